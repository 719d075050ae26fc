/*
 * Turns the graphics under each enabled canvas into textured triangle batches and hands them to a
 * render backend. The screen metrics, the list of enabled canvases and the backend pointer are
 * function-local statics shared by the whole process. A draw pass picks the root canvases, sorts
 * them, lays each one out and then builds its batches; layout has to come first because vertices
 * are placed with the world matrices it sets. Canvas groups are looked up by climbing from an
 * object towards the root, multiplying opacity or testing a flag on the way.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphic.h"

namespace platform {

namespace {

struct ScreenState {
  int width = 1080;
  int height = 1920;
  float dpi = 160.0f;
  Rect safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
};
ScreenState& Screen() {
  static ScreenState state;
  return state;
}

// Canvases in the order they were enabled. The pointers are not owned: OnDisable must take a
// canvas out before it goes away.
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> list;
  return list;
}

UiRenderBackend*& Backend() {
  static UiRenderBackend* backend = nullptr;
  return backend;
}

}  // namespace

int UiScreen::width() { return Screen().width; }
int UiScreen::height() { return Screen().height; }
float UiScreen::dpi() { return Screen().dpi; }
Rect UiScreen::safeArea() { return Screen().safeArea; }
// Clamping to at least 1 keeps ComputeScale from taking the logarithm of zero. The safe area is
// overwritten here, so a custom one has to be set after the size.
void UiScreen::SetSize(int width, int height) {
  Screen().width = std::max(1, width);
  Screen().height = std::max(1, height);
  Screen().safeArea = Rect{0.0f, 0.0f, static_cast<float>(Screen().width), static_cast<float>(Screen().height)};
}
void UiScreen::SetDpi(float dpi) { Screen().dpi = dpi; }
void UiScreen::SetSafeArea(Rect area) { Screen().safeArea = area; }
void UiScreen::Reset() { Screen() = ScreenState{}; }

// Although const, this adds a RectTransform to the object when it has none, so callers can rely on
// the reference.
RectTransform& Canvas::rectTransform() const {
  RectTransform* rt = GetComponent<RectTransform>();
  if (rt == nullptr) rt = &gameObject().AddComponent<RectTransform>();
  return *rt;
}

float CanvasScaler::ComputeScale(float screenWidth, float screenHeight) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  // Interpolating the logarithms keeps a 2x wider and 2x shorter screen at the same scale.
  const float logW = std::log2(screenWidth / referenceResolution.x);
  // With a 1080 x 1920 reference on a 2160 x 1920 screen, logW is 1 and logH is 0: a match of 0
  // gives scale 2, 1 gives 1, and 0.5 gives about 1.41.
  const float logH = std::log2(screenHeight / referenceResolution.y);
  const float m = Mathf::Clamp01(matchWidthOrHeight);
  return std::pow(2.0f, logW + (logH - logW) * m);
}

void Canvas::UpdateLayout() {
  const float w = static_cast<float>(UiScreen::width());
  const float h = static_cast<float>(UiScreen::height());
  const CanvasScaler* scaler = GetComponent<CanvasScaler>();
  scaleFactor_ = scaler != nullptr ? scaler->ComputeScale(w, h) : 1.0f;
  // Written as a negated comparison so that NaN is caught along with zero and negative values; the
  // size below is divided by this factor.
  if (!(scaleFactor_ > 0.0f) || !std::isfinite(scaleFactor_)) scaleFactor_ = 1.0f;
  RectTransform& rt = rectTransform();
  // The screen dictates the box of a canvas without a parent rect; a nested one keeps its own
  // placement and is just laid out.
  if (rt.parentRect() == nullptr) {
    transform().SetLocalScale(Vector3(scaleFactor_, scaleFactor_, 1.0f));
    transform().SetLocalRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    if (rt.pivot() != Vector2(0.5f)) rt.SetPivot(Vector2(0.5f));
    // The size is in canvas units: a 2160 x 3840 screen at scale 2 gives 1080 x 1920, which the
    // local scale brings back to screen pixels. Comparing first leaves an unchanged rect
    // untouched.
    if (rt.sizeDelta() != Vector2(w, h) / scaleFactor_) rt.SetSizeDelta(Vector2(w, h) / scaleFactor_);
    if (rt.anchoredPosition() != Vector2(w, h) * 0.5f) rt.SetAnchoredPosition(Vector2(w, h) * 0.5f);
  }
  rt.ApplyLayout();
}

namespace {
// Depth first, a node's own graphics before its children's, so children are drawn over their
// parent. An inactive object cuts off its whole subtree, while a disabled graphic leaves out just
// itself.
void CollectGraphics(const Transform& node, std::vector<Graphic*>& out) {
  if (!node.gameObject().activeInHierarchy()) return;
  for (const auto& c : node.gameObject().components()) {
    if (auto* g = ComponentCast<Graphic>(c.get()); g != nullptr && g->isActiveAndEnabled()) out.push_back(g);
  }
  for (const Transform* child : node.children()) CollectGraphics(*child, out);
}
}  // namespace

std::vector<Graphic*> Canvas::GraphicsInOrder() const {
  std::vector<Graphic*> out;
  CollectGraphics(transform(), out);
  return out;
}

void Canvas::GraphicsInOrder(std::vector<Graphic*>& out) const {
  out.clear();
  CollectGraphics(transform(), out);
}

// Appends to the list without clearing it, so the caller empties it between canvases.
void Canvas::BuildBatches(std::vector<UiDrawBatch>& out) {
  std::vector<Graphic::SubMesh> meshes;
  for (Graphic* g : GraphicsInOrder()) {
    if (g->drawColor().a <= 0.0f) continue;
    meshes.clear();
    g->PopulateMeshes(meshes);
    const Matrix4x4& m = g->transform().localToWorldMatrix();
    const Color tint = g->tintColor() * Color(1.0f, 1.0f, 1.0f, CanvasGroup::GroupAlpha(g->gameObject()));
    for (const Graphic::SubMesh& sub : meshes) {
      if (sub.mesh.indices.empty()) continue;
      // Merges with the last batch alone. Textures A, B, A make three batches, since joining both
      // A runs would change what covers what.
      if (out.empty() || out.back().texture != sub.texture) out.push_back(UiDrawBatch{sub.texture, {}, {}});
      UiDrawBatch& batch = out.back();
      // Mesh indices start at 0, so they are shifted past the vertices already in the batch: after
      // a first quad of 4 vertices, 0, 1, 2 become 4, 5, 6.
      const auto base = static_cast<std::uint32_t>(batch.vertices.size());
      for (const UiVertex& v : sub.mesh.vertices) {
        const Vector4 p = m * Vector4(v.position, 0.0f, 1.0f);
        batch.vertices.push_back(UiVertex{Vector2(p), v.uv, v.color * tint});
      }
      for (std::uint32_t i : sub.mesh.indices) batch.indices.push_back(base + i);
    }
  }
}

const std::vector<Canvas*>& Canvas::ActiveCanvases() { return Canvases(); }

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : Canvases()) c->UpdateLayout();
}

void Canvas::DrawAll(UiRenderBackend& backend) {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvases()) {
    // A canvas with a parent rect and another canvas above it is left out, because the walk of the
    // outer canvas descends into its graphics.
    if (c->rectTransform().parentRect() == nullptr || FindCanvas(c->gameObject()) == c) roots.push_back(c);
  }
  // Stable, so canvases of equal sorting order keep the order in which they were enabled.
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<UiDrawBatch> batches;
  const int w = UiScreen::width();
  const int h = UiScreen::height();
  for (Canvas* c : roots) {
    c->UpdateLayout();
    batches.clear();
    c->BuildBatches(batches);
    for (const UiDrawBatch& b : batches) {
      // A batch without a texture gets handle 0, and handle 0 is not drawn.
      const std::uint64_t handle = b.texture ? b.texture->BackendHandle(backend) : 0;
      if (handle != 0) backend.Draw(b, handle, w, h);
    }
  }
}

void Canvas::SetRenderBackend(UiRenderBackend* backend) { Backend() = backend; }
UiRenderBackend* Canvas::renderBackend() { return Backend(); }

void Canvas::OnEnable() {
  Canvases().push_back(this);
  UpdateLayout();
}
void Canvas::OnDisable() { std::erase(Canvases(), this); }

// A group of 0.5 inside one of 0.8 gives 0.4; if the inner one ignores its parents, the result is
// 0.5, as its own alpha is applied before the climb stops.
float CanvasGroup::GroupAlpha(const GameObject& object) {
  float alpha = 1.0f;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
      alpha *= g->alpha;
      if (g->ignoreParentGroups) break;
    }
  }
  return alpha;
}

// One blocking group is enough to refuse, unless a nearer enabled group that ignores its parents
// ends the climb first. Disabled groups are passed over entirely.
bool CanvasGroup::AllowsInteraction(const GameObject& object) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) break;
    }
  }
  return true;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
      if (!g->blocksRaycasts) return false;
      if (g->ignoreParentGroups) break;
    }
  }
  return true;
}

// Does not stop at the first hit, so the outermost canvas wins; the object itself is included.
Canvas* FindCanvas(const GameObject& object) {
  Canvas* found = nullptr;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  }
  return found;
}

}  // namespace platform
