// The render system: once a frame it steps particles and camera rigs, culls and batches every
// renderer per camera on the CPU, and hands the result to the backend (GL or null).
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/core/core.h"
#include "platform/render/camera_rig.h"
#include "platform/render/gpu.h"
#include "platform/render/particle_system.h"
#include "platform/render/render.h"

namespace platform {

using namespace render_detail;

namespace {

struct TextureEntry {
  TexturePtr texture;  // made from pixels
  const RenderTexture* renderTexture = nullptr;
};

struct BatchKey {
  const Mesh* mesh;
  const Texture2D* texture;
  int subMesh;
  std::uint32_t flags;
  bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
  std::size_t operator()(const BatchKey& k) const {
    std::size_t h = std::hash<const void*>()(k.mesh);
    h = h * 31 + std::hash<const void*>()(k.texture);
    h = h * 31 + static_cast<std::size_t>(k.subMesh) * 8 + k.flags;
    return h;
  }
};

struct Plane {
  Vector3 n;
  float d;
};

struct Frustum {
  Plane planes[6];
  explicit Frustum(const Matrix4x4& m) {
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
      const float len = glm::length(Vector3(p[i]));
      planes[i] = {Vector3(p[i]) / len, p[i].w / len};
    }
  }
  bool Intersects(const Bounds& b) const {
    for (const Plane& pl : planes) {
      const float r = glm::dot(b.extents, glm::abs(pl.n));
      if (glm::dot(pl.n, b.center) + pl.d < -r) return false;
    }
    return true;
  }
};

// Batches of one pass, grouped by what must stay the same inside one instanced draw. The key
// index and the per-batch lists outlive the frame, so a warm frame allocates nothing; slots
// unused this frame are skipped, and the index is dropped only when it grows far past what a
// frame uses (meshes made and destroyed in play).
class BatchBuilder {
public:
  void Begin() {
    for (std::size_t slot : order_) lists_[slot].clear();
    if (index_.size() > 1024 && index_.size() > order_.size() * 4) {
      index_.clear();
      lists_.clear();
      batches_.clear();
      stamps_.clear();
      extents_.clear();
      firstUse_.clear();
    }
    order_.clear();
    ++frame_;
  }
  // `extent` is how big the instance is on screen at most (half its world box's diagonal).
  void Add(const MeshBatch& shape, const InstanceData& data, float extent) {
    const BatchKey key{shape.mesh, shape.texture, shape.subMesh,
                       (shape.vertexColors ? 1u : 0u) | (shape.lit ? 2u : 0u) | (shape.transparent ? 4u : 0u) |
                           (shape.receiveShadows ? 8u : 0u)};
    auto [it, inserted] = index_.try_emplace(key, lists_.size());
    const std::size_t slot = it->second;
    if (inserted) {
      lists_.emplace_back();
      batches_.push_back(shape);
      stamps_.push_back(0);
      extents_.push_back(0.0f);
      firstUse_.push_back(0);
    }
    if (stamps_[slot] != frame_) {
      // First use this frame: the key's mesh may be a new one at a dead one's address.
      stamps_[slot] = frame_;
      batches_[slot] = shape;
      extents_[slot] = extent;
      firstUse_[slot] = order_.size();
      order_.push_back(slot);
    }
    extents_[slot] = std::max(extents_[slot], extent);
    lists_[slot].push_back(data);
  }
  // Appends the instances to the frame buffer and returns the batches pointing into it,
  // opaque ones first, smallest first; transparent ones in the order their first object was added.
  void Finish(std::vector<InstanceData>& frame, std::vector<MeshBatch>& out) {
    // Opaque batches go smallest first: the wide surfaces under everything (ground, water,
    // roads) come last, so the depth test throws away their hidden fragments before they are
    // shaded instead of shading them and painting over them. Ties keep first-use order.
    auto extent = [this](std::size_t slot) { return batches_[slot].transparent ? 0.0f : extents_[slot]; };
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      if (extent(a) != extent(b)) return extent(a) < extent(b);
      return firstUse_[a] < firstUse_[b];
    });
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t slot : order_) {
        MeshBatch b = batches_[slot];
        if (b.transparent != (pass == 1)) continue;
        b.firstInstance = static_cast<int>(frame.size());
        b.instanceCount = static_cast<int>(lists_[slot].size());
        frame.insert(frame.end(), lists_[slot].begin(), lists_[slot].end());
        out.push_back(b);
      }
    }
  }

private:
  std::unordered_map<BatchKey, std::size_t, BatchKeyHash> index_;
  std::vector<std::vector<InstanceData>> lists_;
  std::vector<MeshBatch> batches_;
  std::vector<std::uint64_t> stamps_;  // frame in which each slot was last used
  std::vector<float> extents_;         // the largest instance of each slot this frame
  std::vector<std::size_t> firstUse_;  // each slot's place in this frame's first-use order
  std::vector<std::size_t> order_;     // slots used this frame, in first-use order
  std::uint64_t frame_ = 0;
};

struct CameraWork {
  CameraPass pass;
  int firstBatch = 0;
  int batchCount = 0;
  std::vector<ParticleVertex> particles;
};

class RenderSystem final : public EngineSystem {
public:
  void OnRender() override { Graphics::RenderFrame(true); }
  int Order() const override { return 100; }
};

struct State {
  std::unique_ptr<Backend> backend = std::make_unique<NullBackend>();
  RenderSystem system;
  bool installed = false;
  RenderStats stats;
  std::unordered_map<std::uint64_t, TextureEntry> textures;
  std::uint64_t nextHandle = 1;
  struct Overlay {
    int id;
    int order;
    std::function<void()> draw;
  };
  std::vector<Overlay> overlays;
  int nextOverlay = 1;
  bool inOverlay = false;
  void (*frameHook)() = nullptr;

  // Frame scratch, kept to avoid allocations per frame.
  BatchBuilder builder;
  std::vector<InstanceData> instances;
  std::vector<MeshBatch> batches;
  std::vector<CameraWork> cameraWork;
  std::vector<Camera*> cameras;
  // The frame's copies of the active particle systems and camera brains, and one system's
  // particles while its quads are made.
  std::vector<ParticleSystem*> systems;
  std::vector<CameraBrain*> brains;
  std::vector<Particle> particleCopies;

  // Every rendered frame gets a number; a renderer marked with the current one was seen in it.
  std::uint32_t frame = 0;
  // Every frame keeps its cameras' view volumes, for boxes asked about later (Renderer::InView).
  // A frame without a GPU keeps only these: visibility and the instance count are worked out
  // when someone asks, so a headless frame never walks the renderers.
  struct CullView {
    Frustum frustum;
    int cullingMask;
  };
  bool lazyCulling = false;
  bool lazyInstancesCounted = false;
  std::vector<CullView> cullViews;
};

// Never destroyed: meshes and textures held in statics may die after everything else.
State& S() {
  static State* state = new State();
  return *state;
}

bool InMask(int mask, const GameObject& object) { return ((static_cast<unsigned>(mask) >> object.layer()) & 1u) != 0; }

// Adds every visible sub-mesh of a renderer to the builder; returns true when anything was added.
bool AddRenderer(BatchBuilder& builder, Renderer& r, const Mesh& mesh, const Matrix4x4& model, const Bounds& world,
                 bool shadowPass) {
  const auto& mats = r.sharedMaterials();
  const int subs = std::min(mesh.subMeshCount(), static_cast<int>(mats.size()));
  bool any = false;
  for (int s = 0; s < subs; ++s) {
    const Material* m = mats[static_cast<std::size_t>(s)].get();
    if (m == nullptr || mesh.GetTriangles(s).empty()) continue;
    MeshBatch shape;
    shape.mesh = &mesh;
    shape.subMesh = s;
    if (shadowPass) {
      if (m->blendMode == Material::BlendMode::Transparent) continue;
    } else {
      shape.texture = m->mainTexture().get();
      shape.vertexColors = m->useVertexColors && !mesh.colors().empty();
      shape.lit = m->lit;
      shape.transparent = m->blendMode == Material::BlendMode::Transparent;
      shape.receiveShadows = r.receiveShadows;
    }
    InstanceData data;
    data.model = model;
    data.color = m->color();
    data.uvScaleOffset = Vector4(m->mainTextureScale(), m->mainTextureOffset());
    builder.Add(shape, data, glm::length(world.extents));
    any = true;
  }
  return any;
}

// What AddRenderer would add anything for, without building the batch entries.
bool HasDrawableSubMesh(const Renderer& r, const Mesh& mesh) {
  const auto& mats = r.sharedMaterials();
  const int subs = std::min(mesh.subMeshCount(), static_cast<int>(mats.size()));
  for (int s = 0; s < subs; ++s) {
    if (mats[static_cast<std::size_t>(s)] != nullptr && !mesh.GetTriangles(s).empty()) return true;
  }
  return false;
}

// What a camera's pass would draw of a renderer on a frame without a GPU.
bool SeenBy(const Renderer& r, const State::CullView& view) {
  if (!r.isActiveAndEnabled() || !InMask(view.cullingMask, r.gameObject())) return false;
  const Mesh* mesh = r.drawMesh();
  if (mesh == nullptr) return false;
  return view.frustum.Intersects(mesh->bounds().Transformed(r.drawMatrix())) && HasDrawableSubMesh(r, *mesh);
}

// The light's view: the sun's rotation undone.
Matrix4x4 LightView(const Light& sun) {
  const Quaternion rotation =
      Quat::LookRotation(sun.direction(), std::abs(sun.direction().y) > 0.99f ? Vectors::Forward : Vectors::Up);
  return glm::inverse(glm::mat4_cast(rotation));
}

// The radius of the sphere around the near part of a camera's view that gets shadows; it sets
// how many shadow texels a world unit gets.
float ShadowSphere(const Camera* reference, Vector3& centre) {
  centre = Vector3(0.0f);
  float radius = RenderSettings::shadowDistance * 0.5f;
  if (reference == nullptr) return radius;
  const Transform& t = reference->transform();
  if (reference->orthographic) {
    radius = std::max(radius, reference->orthographicSize * std::max(1.0f, reference->aspect()) * 1.1f);
    centre = t.position() + t.forward() * std::min(RenderSettings::shadowDistance * 0.5f, radius);
  } else {
    const float d = RenderSettings::shadowDistance;
    const float tanHalf = std::tan(reference->fieldOfView * Mathf::Deg2Rad * 0.5f);
    const float farHalfWidth = d * tanHalf * std::max(1.0f, reference->aspect());
    centre = t.position() + t.forward() * (d * 0.5f);
    radius = std::sqrt(d * d * 0.25f + farHalfWidth * farHalfWidth * 2.0f) * 0.75f;
  }
  return radius;
}

// A convex polygon of at most a few dozen corners, kept on the stack.
struct Polygon {
  std::array<Vector3, 24> points;
  int count = 0;
};

// Keeps the part of `in` where dot(n, p) + d >= 0.
Polygon ClipPolygon(const Polygon& in, Vector3 n, float d) {
  Polygon out;
  for (int i = 0; i < in.count; ++i) {
    const Vector3 a = in.points[static_cast<std::size_t>(i)];
    const Vector3 b = in.points[static_cast<std::size_t>((i + 1) % in.count)];
    const float da = glm::dot(n, a) + d, db = glm::dot(n, b) + d;
    if (da >= 0.0f && out.count < 24) out.points[static_cast<std::size_t>(out.count++)] = a;
    if ((da >= 0.0f) != (db >= 0.0f) && out.count < 24) {
      out.points[static_cast<std::size_t>(out.count++)] = a + (b - a) * (da / (da - db));
    }
  }
  return out;
}

// Corners of the part of the world that can show a shadow on screen: the reference camera's view
// up to the shadow distance, cut down to the box around what it sees that receives shadows.
// Returns the number of points written (0: nothing on screen can show a shadow).
int ShadowedRegion(const Camera& cam, const Bounds& receivers, std::array<Vector3, 256>& out) {
  const Transform& t = cam.transform();
  const float nearZ = cam.nearClipPlane;
  const float farZ = std::max(nearZ * 1.01f, std::min(cam.farClipPlane, RenderSettings::shadowDistance));
  const float tanHalf = std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f);
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) {
    const float z = (i & 4) != 0 ? farZ : nearZ;
    const float h = z * tanHalf, w = h * cam.aspect();
    corners[i] =
        t.position() + t.forward() * z + t.right() * ((i & 1) != 0 ? w : -w) + t.up() * ((i & 2) != 0 ? h : -h);
  }
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  Vector3 middle(0.0f);
  for (const Vector3& c : corners) middle += c * 0.125f;
  struct HalfSpace {
    Vector3 n;
    float d;
  };
  HalfSpace frustum[6];
  for (int f = 0; f < 6; ++f) {
    const Vector3 a = corners[kFaces[f][0]], b = corners[kFaces[f][1]], c = corners[kFaces[f][2]];
    Vector3 n = glm::normalize(glm::cross(b - a, c - a));
    if (glm::dot(n, middle - a) < 0.0f) n = -n;
    frustum[f] = {n, -glm::dot(n, a)};
  }
  const Vector3 lo = receivers.min(), hi = receivers.max();
  const HalfSpace box[6] = {{Vector3(1, 0, 0), -lo.x}, {Vector3(-1, 0, 0), hi.x}, {Vector3(0, 1, 0), -lo.y},
                            {Vector3(0, -1, 0), hi.y}, {Vector3(0, 0, 1), -lo.z}, {Vector3(0, 0, -1), hi.z}};
  int count = 0;
  auto keep = [&](const Polygon& p) {
    for (int i = 0; i < p.count && count < static_cast<int>(out.size()); ++i)
      out[static_cast<std::size_t>(count++)] = p.points[static_cast<std::size_t>(i)];
  };
  // Every corner of the intersection lies on a face of the view cut by the box, or on a face of
  // the box cut by the view.
  for (const auto& face : kFaces) {
    Polygon p;
    for (int k : face) p.points[static_cast<std::size_t>(p.count++)] = corners[k];
    for (const HalfSpace& h : box) p = ClipPolygon(p, h.n, h.d);
    keep(p);
  }
  for (int f = 0; f < 6; ++f) {
    Polygon p;
    for (int k = 0; k < 4; ++k) {
      // Box corner k of face f: walk the face's square in its own plane.
      const int axis = f / 2;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vector3 q;
      q[axis] = (f % 2 == 0) ? lo[axis] : hi[axis];
      q[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
      q[v] = (k >= 2) ? hi[v] : lo[v];
      p.points[static_cast<std::size_t>(p.count++)] = q;
    }
    for (const HalfSpace& h : frustum) p = ClipPolygon(p, h.n, h.d);
    keep(p);
  }
  return count;
}

// The light's view-projection for the shadow map and the map's size in texels. The map keeps the
// texel density the sphere around the near view gives at full resolution, and covers only the
// region that can show a shadow on screen, so a view that sees little fills a smaller map.
struct ShadowFit {
  Matrix4x4 viewProjection{1.0f};
  int size = 0;  // 0: nothing on screen can show a shadow
};

ShadowFit FitShadowMap(const Light& sun, const Camera* reference, const Bounds* receivers, int resolution) {
  ShadowFit fit;
  Vector3 centre;
  const float radius = ShadowSphere(reference, centre);
  const Matrix4x4 view = LightView(sun);
  float texel = 2.0f * radius / static_cast<float>(resolution);
  Vector3 lo, hi;
  if (reference != nullptr && !reference->orthographic) {
    if (receivers == nullptr) return fit;  // the camera sees nothing that takes a shadow
    std::array<Vector3, 256> points;
    const int n = ShadowedRegion(*reference, *receivers, points);
    if (n == 0) return fit;
    lo = hi = Vector3(view * Vector4(points[0], 1.0f));
    for (int i = 1; i < n; ++i) {
      const Vector3 p = Vector3(view * Vector4(points[static_cast<std::size_t>(i)], 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // A texel of margin each side for filtering and for the snap below.
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f * texel;
    if (extent / texel > static_cast<float>(resolution)) {
      // Wider than the full map at that density: the whole map, texels a little coarser (in
      // steps, so they do not change size with every camera move).
      texel = std::ceil(extent / static_cast<float>(resolution) / (texel * 0.125f)) * (texel * 0.125f);
      fit.size = resolution;
    } else {
      fit.size = std::clamp(static_cast<int>(std::ceil(extent / texel / 64.0f)) * 64, 64, resolution);
    }
  } else {
    const Vector3 c = Vector3(view * Vector4(centre, 1.0f));
    lo = c - Vector3(radius);
    hi = c + Vector3(radius);
    fit.size = resolution;
  }
  // Snap to whole texels so the map does not shimmer as the camera moves.
  const float half = 0.5f * texel * static_cast<float>(fit.size);
  const float cx = std::floor((lo.x + hi.x) * 0.5f / texel) * texel;
  const float cy = std::floor((lo.y + hi.y) * 0.5f / texel) * texel;
  // Casters up-light of the region still throw shadows into it.
  fit.viewProjection = glm::orthoLH_NO(cx - half, cx + half, cy - half, cy + half, lo.z - 100.0f, hi.z + 1.0f) * view;
  return fit;
}

// A copy of `from` in `to`, which takes as much room as `from` has: a list that fills up to what
// it held before (systems switched on again) finds its copy ready for it.
template <typename T>
void CopyInto(std::vector<T>& to, const std::vector<T>& from) {
  if (to.capacity() < from.capacity()) to.reserve(from.capacity());
  to.assign(from.begin(), from.end());
}

void BuildParticles(const Camera& camera, std::vector<ParticleVertex>& out, int& count, std::vector<Particle>& buffer) {
  const Transform& t = camera.transform();
  const Vector3 right = t.right();
  const Vector3 up = t.up();
  // Room for a busy screen up front and for this frame's quads, so a new peak grows the kept
  // list once rather than step by step.
  constexpr std::size_t kParticlesReserved = 2048;
  std::size_t live = 0;
  for (ParticleSystem* ps : ParticleSystem::ActiveSystems()) live += static_cast<std::size_t>(ps->particleCount());
  const std::size_t wanted = out.size() + 4 * std::max(live, kParticlesReserved);
  if (out.capacity() < wanted) out.reserve(std::max(wanted, 2 * out.capacity()));
  if (buffer.capacity() < kParticlesReserved) buffer.reserve(kParticlesReserved);
  for (ParticleSystem* ps : ParticleSystem::ActiveSystems()) {
    if (!ps->isActiveAndEnabled() || ps->particleCount() == 0 || !InMask(camera.cullingMask, ps->gameObject()))
      continue;
    const Matrix4x4 toWorld = ps->simulationToWorld();
    const int n = ps->GetParticles(buffer);
    for (int i = 0; i < n; ++i) {
      const Particle& p = buffer[static_cast<std::size_t>(i)];
      const Vector3 centre = Vector3(toWorld * Vector4(p.position, 1.0f));
      const float half = ps->CurrentSize(p) * 0.5f;
      const Color c = ps->CurrentColor(p);
      const Vector3 r = right * half, u = up * half;
      out.push_back({centre - r - u, {0, 0}, c});
      out.push_back({centre + r - u, {1, 0}, c});
      out.push_back({centre + r + u, {1, 1}, c});
      out.push_back({centre - r + u, {0, 1}, c});
      ++count;
    }
  }
}

Lighting SceneLighting() {
  Lighting l;
  l.ambient = Vector3(RenderSettings::ambientLight);
  if (Light* sun = Light::Sun()) {
    l.direction = Vec3::Normalized(sun->direction());
    l.color = Vector3(sun->color) * std::max(0.0f, sun->intensity);
    l.shadows = sun->shadows != LightShadows::None && sun->shadowStrength > 0.0f;
    l.softShadows = sun->shadows == LightShadows::Soft;
    l.shadowStrength = Mathf::Clamp01(sun->shadowStrength);
    l.shadowBias = std::max(0.0f, sun->shadowBias);
  }
  return l;
}

}  // namespace

// --- render_detail hooks ------------------------------------------------------------------

void render_detail::SetBackend(std::unique_ptr<Backend> backend) {
  S().backend = backend ? std::move(backend) : std::make_unique<NullBackend>();
}
Backend& render_detail::CurrentBackend() { return *S().backend; }
void render_detail::SetFrameHook(void (*hook)()) { S().frameHook = hook; }
void render_detail::OnMeshDestroyed(std::uint64_t id) { S().backend->ForgetMesh(id); }
void render_detail::OnTextureDestroyed(std::uint64_t id) { S().backend->ForgetTexture(id); }

// --- RenderTexture --------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depthBits) : width_(width), height_(height), depth_(depthBits) {
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    throw std::invalid_argument("RenderTexture: size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 1..8192");
  }
  State& s = S();
  handle_ = s.nextHandle++;
  s.textures[handle_].renderTexture = this;
}

RenderTexture::~RenderTexture() {
  State& s = S();
  s.textures.erase(handle_);
  s.backend->ForgetRenderTexture(*this);
}

bool RenderTexture::ReadPixels(std::vector<std::uint8_t>& rgba) const {
  return S().backend->ReadRenderTexture(*this, rgba);
}

// --- Graphics -------------------------------------------------------------------------------

void Graphics::Install() {
  State& s = S();
  if (s.installed) return;
  Engine::Instance().AddSystem(s.system);
  s.installed = true;
}

void Graphics::Uninstall() {
  State& s = S();
  if (!s.installed) return;
  Engine::Instance().RemoveSystem(s.system);
  s.installed = false;
}

bool Graphics::IsGpu() { return S().backend->isGpu(); }

const RenderStats& Graphics::lastFrameStats() {
  State& s = S();
  if (s.lazyCulling && !s.lazyInstancesCounted) {
    s.lazyInstancesCounted = true;
    int instances = 0;
    for (const Renderer* r : Renderer::ActiveRenderers()) {
      if (!r->isVisible()) continue;  // also leaves out what was switched on after the frame
      for (const State::CullView& view : s.cullViews) instances += SeenBy(*r, view) ? 1 : 0;
    }
    s.stats.instances = instances;
  }
  return s.stats;
}

std::uint64_t Graphics::CreateTexture(int width, int height, const std::uint8_t* rgba) {
  if (rgba == nullptr) throw std::invalid_argument("Graphics::CreateTexture: no pixels");
  std::vector<std::uint8_t> pixels(rgba, rgba + static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) * 4);
  auto texture = std::make_shared<Texture2D>(width, height, std::move(pixels));
  State& s = S();
  const std::uint64_t handle = s.nextHandle++;
  s.textures[handle].texture = std::move(texture);
  return handle;
}

void Graphics::UpdateTexture(std::uint64_t handle, int width, int height, const std::uint8_t* rgba) {
  State& s = S();
  auto it = s.textures.find(handle);
  if (it == s.textures.end() || !it->second.texture) {
    Debug::LogWarning("Graphics::UpdateTexture: no texture " + std::to_string(handle));
    return;
  }
  if (rgba == nullptr) throw std::invalid_argument("Graphics::UpdateTexture: no pixels");
  std::vector<std::uint8_t> pixels(rgba, rgba + static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) * 4);
  if (width == it->second.texture->width() && height == it->second.texture->height()) {
    it->second.texture->SetPixels(std::move(pixels));
  } else {
    it->second.texture = std::make_shared<Texture2D>(width, height, std::move(pixels));
  }
}

void Graphics::DestroyTexture(std::uint64_t handle) {
  State& s = S();
  auto it = s.textures.find(handle);
  if (it == s.textures.end() || !it->second.texture) return;  // render textures die with their owner
  s.textures.erase(it);
}

bool Graphics::TextureExists(std::uint64_t handle) { return S().textures.count(handle) != 0; }

int Graphics::AddOverlay(std::function<void()> draw, int order) {
  State& s = S();
  const int id = s.nextOverlay++;
  s.overlays.push_back({id, order, std::move(draw)});
  std::stable_sort(s.overlays.begin(), s.overlays.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  return id;
}

void Graphics::RemoveOverlay(int id) {
  auto& list = S().overlays;
  for (auto& o : list) {
    if (o.id == id) o.draw = nullptr;  // removed after the current pass, safe inside a callback
  }
  if (!S().inOverlay)
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return !o.draw; }), list.end());
}

void Graphics::DrawScreenTriangles(const ScreenVertex* vertices, int vertexCount, const std::uint32_t* indices,
                                   int indexCount, std::uint64_t texture) {
  State& s = S();
  if (!s.inOverlay) {
    Debug::LogWarning("Graphics::DrawScreenTriangles called outside an overlay callback; ignored");
    return;
  }
  if (vertices == nullptr || indices == nullptr || vertexCount <= 0 || indexCount <= 0) return;
  for (int i = 0; i < indexCount; ++i) {
    if (indices[i] >= static_cast<std::uint32_t>(vertexCount)) {
      Debug::LogError("Graphics::DrawScreenTriangles: index " + std::to_string(indices[i]) + " is past the " +
                      std::to_string(vertexCount) + " vertices; draw skipped");
      return;
    }
  }
  TextureSource source;
  if (texture != 0) {
    auto it = s.textures.find(texture);
    if (it != s.textures.end()) {
      source.texture = it->second.texture.get();
      source.renderTexture = it->second.renderTexture;
    }
  }
  s.backend->DrawScreen(vertices, vertexCount, indices, indexCount - indexCount % 3, source);
  ++s.stats.overlayDraws;
}

void Graphics::RenderFrame(bool advance) {
  State& s = S();
  if (s.frameHook != nullptr) s.frameHook();
  if (advance) {
    const float dt = Time::DeltaTime();
    const float unscaled = Time::UnscaledDeltaTime();
    // Copies: a system may be disabled by code reading it, which edits the list.
    CopyInto(s.systems, ParticleSystem::ActiveSystems());
    for (ParticleSystem* ps : s.systems) {
      if (ps->isActiveAndEnabled()) ps->Simulate(ps->main.useUnscaledTime ? unscaled : dt);
    }
    CopyInto(s.brains, CameraBrain::ActiveBrains());
    for (CameraBrain* b : s.brains) {
      if (b->isActiveAndEnabled()) b->ManualUpdate(dt);
    }
  }

  Backend& backend = *s.backend;
  RenderStats stats;
  backend.BeginFrame(Screen::width(), Screen::height());

  // Cameras: render-texture targets first (the screen may show them), then by depth.
  s.cameras.clear();
  for (Camera* c : Camera::allCameras()) {
    if (c->isActiveAndEnabled()) s.cameras.push_back(c);
  }
  // The instance id makes the order total, so a plain sort (which needs no scratch buffer) is stable enough.
  std::sort(s.cameras.begin(), s.cameras.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->GetInstanceID() < b->GetInstanceID();
  });

  // Renderers marked with an older frame number count as unseen: nothing needs resetting.
  ++s.frame;
  s.cullViews.clear();
  s.lazyInstancesCounted = false;

  Lighting lighting = SceneLighting();
  s.instances.clear();
  s.batches.clear();
  const auto& renderers = Renderer::ActiveRenderers();

  // Without a GPU nothing is drawn: no shadow casters are gathered, no batches are built, and the
  // cameras' view volumes are kept for visibility questions instead of culling every renderer.
  const bool drawing = backend.isGpu();
  s.lazyCulling = !drawing;

  // The camera the shadows are fitted to, and the box around what it sees that takes shadows.
  const bool shadowsWanted = drawing && lighting.shadows && !s.cameras.empty();
  const Camera* reference = nullptr;
  if (shadowsWanted) {
    reference = Camera::main();
    if (reference == nullptr || !reference->isActiveAndEnabled()) reference = s.cameras.back();
  }
  Bounds receivers;
  bool anyReceiver = false;

  // Never shrunk: a camera that comes back finds its kept lists.
  if (s.cameraWork.size() < s.cameras.size()) s.cameraWork.resize(s.cameras.size());
  for (std::size_t ci = 0; ci < s.cameras.size(); ++ci) {
    Camera& cam = *s.cameras[ci];
    CameraWork& work = s.cameraWork[ci];
    work.particles.clear();
    CameraPass& pass = work.pass;
    pass.viewProjection = cam.viewProjectionMatrix();
    pass.clearColor = cam.backgroundColor;
    pass.clearFlags = cam.clearFlags;
    pass.target = cam.targetTexture.get();
    const int fullW = pass.target != nullptr ? pass.target->width() : Screen::width();
    const int fullH = pass.target != nullptr ? pass.target->height() : Screen::height();
    pass.viewportX = static_cast<int>(std::lround(cam.rect.x * static_cast<float>(fullW)));
    pass.viewportY = static_cast<int>(std::lround(cam.rect.y * static_cast<float>(fullH)));
    pass.viewportWidth = cam.pixelWidth();
    pass.viewportHeight = cam.pixelHeight();

    const Frustum frustum(pass.viewProjection);
    s.builder.Begin();
    if (drawing) {
      for (Renderer* r : renderers) {
        if (!r->isActiveAndEnabled() || !InMask(cam.cullingMask, r->gameObject())) continue;
        const Mesh* mesh = r->drawMesh();
        if (mesh == nullptr) continue;
        const Matrix4x4 model = r->drawMatrix();
        const Bounds world = mesh->bounds().Transformed(model);
        if (!frustum.Intersects(world)) continue;
        if (AddRenderer(s.builder, *r, *mesh, model, world, false)) {
          RenderSystemAccess::SetVisible(*r, s.frame, true);
          ++stats.instances;
          if (&cam == reference && r->receiveShadows) {
            if (!anyReceiver) {
              receivers = world;
              anyReceiver = true;
            } else {
              receivers.Encapsulate(world.min());
              receivers.Encapsulate(world.max());
            }
          }
        }
      }
    }
    s.cullViews.push_back({frustum, cam.cullingMask});
    work.firstBatch = static_cast<int>(s.batches.size());
    s.builder.Finish(s.instances, s.batches);
    work.batchCount = static_cast<int>(s.batches.size()) - work.firstBatch;
    BuildParticles(cam, work.particles, stats.particles, s.particleCopies);
  }

  // Shadow casters whose shadow can fall where the reference camera looks.
  int shadowFirst = 0, shadowCount = 0, shadowSize = 0;
  if (shadowsWanted) {
    const int resolution = std::clamp(RenderSettings::shadowMapResolution, 256, 4096);
    const ShadowFit fit = FitShadowMap(*Light::Sun(), reference, anyReceiver ? &receivers : nullptr, resolution);
    lighting.lightViewProjection = fit.viewProjection;
    shadowSize = fit.size;
  }
  if (shadowSize > 0) {
    const Frustum lightFrustum(lighting.lightViewProjection);
    s.builder.Begin();
    for (Renderer* r : renderers) {
      if (r->shadowCastingMode == ShadowCastingMode::Off || !r->isActiveAndEnabled()) continue;
      const Mesh* mesh = r->drawMesh();
      if (mesh == nullptr) continue;
      const Matrix4x4 model = r->drawMatrix();
      const Bounds world = mesh->bounds().Transformed(model);
      if (!lightFrustum.Intersects(world)) continue;
      if (AddRenderer(s.builder, *r, *mesh, model, world, true)) ++stats.shadowCasters;
    }
    shadowFirst = static_cast<int>(s.batches.size());
    s.builder.Finish(s.instances, s.batches);
    shadowCount = static_cast<int>(s.batches.size()) - shadowFirst;
  }

  backend.UploadInstances(s.instances);
  if (shadowCount > 0) backend.RenderShadowMap(lighting, shadowSize, s.batches.data() + shadowFirst, shadowCount);
  for (std::size_t ci = 0; ci < s.cameras.size(); ++ci) {
    const CameraWork& work = s.cameraWork[ci];
    backend.BeginCamera(work.pass, lighting);
    for (int b = 0; b < work.batchCount; ++b)
      backend.DrawBatch(s.batches[static_cast<std::size_t>(work.firstBatch + b)]);
    backend.DrawParticles(work.particles, work.pass.viewProjection);
  }
  stats.batches = static_cast<int>(s.batches.size());
  stats.cameras = static_cast<int>(s.cameras.size());

  // Overlays after every camera.
  backend.BeginOverlay(Screen::width(), Screen::height());
  s.stats.overlayDraws = 0;
  s.inOverlay = true;
  for (std::size_t i = 0; i < s.overlays.size(); ++i) {
    if (!s.overlays[i].draw) continue;
    auto draw = s.overlays[i].draw;  // the callback may add or remove overlays
    try {
      draw();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Overlay callback failed: ") + e.what());
    }
  }
  s.inOverlay = false;
  s.overlays.erase(std::remove_if(s.overlays.begin(), s.overlays.end(), [](const auto& o) { return !o.draw; }),
                   s.overlays.end());
  stats.overlayDraws = s.stats.overlayDraws;

  backend.EndFrame(advance);
  stats.drawCalls = backend.drawCalls;
  s.stats = stats;
}

std::uint32_t render_detail::RenderedFrame() { return S().frame; }

bool Renderer::isVisible() const {
  const State& s = S();
  if (visibleFrame_ == s.frame) return visible_;
  if (!s.lazyCulling) return false;  // not drawn by any camera of the last frame
  bool seen = false;
  for (const State::CullView& view : s.cullViews) seen = seen || SeenBy(*this, view);
  RenderSystemAccess::SetVisible(*this, s.frame, seen);
  return seen;
}

bool Renderer::InView(const Bounds& box, int layer) {
  const unsigned bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
  for (const State::CullView& view : S().cullViews) {
    if ((static_cast<unsigned>(view.cullingMask) & bit) != 0 && view.frustum.Intersects(box)) return true;
  }
  return false;
}

bool Graphics::ReadScreenPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!IsGpu()) return false;
  RenderFrame(false);
  return S().backend->ReadScreen(rgba, width, height);
}

}  // namespace platform
