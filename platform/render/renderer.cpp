/*
 * Keeps one process-wide list of enabled renderers and one of enabled lights, and hands out meshes
 * and materials either shared or as per-object copies. OnEnable and OnDisable move a component in
 * and out of its list. A copy is made on the first plain access and recorded in an owned flag;
 * assigning a new asset clears the flag, so the next plain access clones again. Bounds work
 * through the virtual drawMesh and drawMatrix, so each kind of renderer supplies its own geometry
 * and space.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/core.h"
#include "platform/render/gpu.h"

namespace platform {

namespace {
std::vector<Renderer*>& RendererList() {
  static std::vector<Renderer*> list;
  return list;
}
std::vector<Light*>& LightList() {
  static std::vector<Light*> list;
  return list;
}
// The accessors return references, so an empty slot needs a null pointer object that outlives the
// call.
const MaterialPtr& NoMaterial() {
  static const MaterialPtr none;
  return none;
}
}  // namespace

const MeshPtr& MeshFilter::mesh() {
  if (mesh_ && !owned_) {
    mesh_ = mesh_->Clone();
    owned_ = true;
  }
  return mesh_;
}

Renderer::~Renderer() {
  render_detail::ListRemove(RendererList(), listIndex_,
                            [](Renderer* r) -> std::int32_t& { return RenderSystemAccess::Index(r); });
}

const MaterialPtr& Renderer::sharedMaterial() const { return materials_.empty() ? NoMaterial() : materials_[0]; }

// Replaces slot 0 and leaves later slots alone. materials_ and owned_ must keep the same length,
// because the copying accessors index both with one number.
void Renderer::SetSharedMaterial(MaterialPtr material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    owned_.push_back(false);
  } else {
    materials_[0] = std::move(material);
    owned_[0] = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  materials_ = std::move(materials);
  owned_.assign(materials_.size(), false);
}

const MaterialPtr& Renderer::material() {
  if (materials_.empty() || !materials_[0]) return NoMaterial();
  if (!owned_[0]) {
    auto copy = materials_[0]->Clone();
    copy->name = materials_[0]->name + " (Instance)";
    materials_[0] = std::move(copy);
    owned_[0] = true;
  }
  return materials_[0];
}

const std::vector<MaterialPtr>& Renderer::materials() {
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i] && !owned_[i]) {
      auto copy = materials_[i]->Clone();
      copy->name = materials_[i]->name + " (Instance)";
      materials_[i] = std::move(copy);
      owned_[i] = true;
    }
  }
  return materials_;
}

// Without a mesh, the fourth matrix column, the translation, gives the position of the zero-size
// box.
Bounds Renderer::bounds() const {
  const Mesh* mesh = drawMesh();
  const Matrix4x4 m = drawMatrix();
  if (mesh == nullptr) return Bounds{Vector3(m[3]), Vector3(0.0f)};
  return mesh->bounds().Transformed(m);
}

void Renderer::OnEnable() {
  render_detail::ListAdd(RendererList(), this, listIndex_);
  // Switched on after the last frame: no camera of that frame saw it.
  RenderSystemAccess::SetVisible(*this, render_detail::RenderedFrame(), false);
}

void Renderer::OnDisable() {
  render_detail::ListRemove(RendererList(), listIndex_,
                            [](Renderer* r) -> std::int32_t& { return RenderSystemAccess::Index(r); });
  RenderSystemAccess::SetVisible(*this, render_detail::RenderedFrame(), false);
}

const std::vector<Renderer*>& Renderer::ActiveRenderers() { return RendererList(); }

// Reads sharedMesh(), not mesh(), so drawing never triggers a clone.
const Mesh* MeshRenderer::drawMesh() const {
  MeshFilter* filter = filter_.Get();
  if (filter == nullptr) {
    // A filter added later (or a replaced one) is found on the next draw.
    filter = GetComponent<MeshFilter>();
    filter_.Reset(filter);
  }
  return filter != nullptr ? filter->sharedMesh().get() : nullptr;
}

Matrix4x4 SkinnedMeshRenderer::drawMatrix() const {
  if (const Transform* bone = rootBone.Get()) return bone->localToWorldMatrix();
  return transform().localToWorldMatrix();
}

// The search keeps a repeated enable from listing the light twice.
void Light::OnEnable() {
  auto& list = LightList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Light::OnDisable() {
  auto& list = LightList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Light*>& Light::ActiveLights() { return LightList(); }

// The strict comparison lets the earlier light win a tie: with intensities 1, 2 and 2, the second
// is returned.
Light* Light::Sun() {
  Light* best = nullptr;
  for (Light* l : LightList()) {
    if (l->type != LightType::Directional) continue;
    if (best == nullptr || l->intensity > best->intensity) best = l;
  }
  return best;
}

Color RenderSettings::ambientLight{0.35f, 0.37f, 0.42f, 1.0f};
float RenderSettings::shadowDistance = 60.0f;
int RenderSettings::shadowMapResolution = 1024;

// Repeats the initial values above; change both together.
void RenderSettings::Reset() {
  ambientLight = Color(0.35f, 0.37f, 0.42f, 1.0f);
  shadowDistance = 60.0f;
  shadowMapResolution = 1024;
}

}  // namespace platform
