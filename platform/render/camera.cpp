/*
 * Holds one shared screen record and the list of enabled cameras, and does the maths that takes
 * points between world, viewport and screen space. Screen sizes come from SetSize or from
 * SetScreenState, and cameras without a target texture read them on each call, so a resize shows
 * in the next aspect or projection. World points go through the view and projection matrices to
 * viewport coordinates, then through rect to pixels; the way back undoes those steps in reverse.
 * Matrices are rebuilt from the transform and the public fields at each call, so nothing needs
 * refreshing after a change.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include <string>

#include "platform/core/core.h"
#include "platform/render/gpu.h"

namespace platform {

// --- Screen -------------------------------------------------------------------------------

namespace {
struct ScreenState {
  int width = 1080;
  int height = 1920;
  float dpi = 160.0f;
  ScreenRect safeArea{0, 0, 1080, 1920};
  bool safeAreaSet = false;
  bool fullScreen = false;
  void (*fullScreenHandler)(bool) = nullptr;
};
// Built on first use, so static initialisers elsewhere can call Screen without depending on
// initialisation order.
ScreenState& ScreenData() {
  static ScreenState state;
  return state;
}
}  // namespace

int Screen::width() { return ScreenData().width; }
int Screen::height() { return ScreenData().height; }
float Screen::dpi() { return ScreenData().dpi; }
// Until an area is set, the answer follows the current size rather than the stored default
// rectangle.
ScreenRect Screen::safeArea() {
  const ScreenState& s = ScreenData();
  if (!s.safeAreaSet) return ScreenRect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  return s.safeArea;
}
bool Screen::fullScreen() { return ScreenData().fullScreen; }

void Screen::SetFullScreen(bool value) {
  ScreenState& s = ScreenData();
  if (s.fullScreenHandler != nullptr) {
    // With a handler installed the flag is not written here; SetScreenState stores the mode it is
    // given.
    s.fullScreenHandler(value);
  } else {
    s.fullScreen = value;
  }
}

void Screen::SetSize(int width, int height) {
  ScreenState& s = ScreenData();
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  // An area measured for the old size would not fit the new one, so it falls back to the whole
  // screen.
  s.safeAreaSet = false;
}

void Screen::SetDpi(float dpi) { ScreenData().dpi = dpi > 0.0f ? dpi : 160.0f; }

void Screen::SetSafeArea(ScreenRect area) {
  ScreenState& s = ScreenData();
  s.safeArea = area;
  s.safeAreaSet = true;
}

// The handler outlives the reset; dropping it would cut SetFullScreen off from whoever installed
// it.
void Screen::Reset() {
  ScreenState& s = ScreenData();
  auto* handler = s.fullScreenHandler;
  s = ScreenState{};
  s.fullScreenHandler = handler;
}

void render_detail::SetScreenState(int width, int height, float dpi, bool fullScreen) {
  ScreenState& s = ScreenData();
  // Unlike SetSize, an unchanged size keeps the safe area, so repeated reports of the same state
  // do not lose it. This must run before the new sizes are stored.
  if (s.width != width || s.height != height) s.safeAreaSet = false;
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  // A dpi of zero or less keeps the previous value, where SetDpi would go back to 160.
  if (dpi > 0.0f) s.dpi = dpi;
  s.fullScreen = fullScreen;
}

void render_detail::SetScreenFullScreenHandler(void (*handler)(bool)) { ScreenData().fullScreenHandler = handler; }

// --- Cameras ------------------------------------------------------------------------------

namespace {
std::vector<Camera*>& CameraList() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

void Camera::OnEnable() {
  auto& list = CameraList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
  auto& list = CameraList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// This is the live list, not a copy: enabling or disabling a camera while looping over it can
// invalidate the iterators.
const std::vector<Camera*>& Camera::allCameras() { return CameraList(); }

// The list is in order of enabling, so among several tagged cameras the one enabled earliest wins.
Camera* Camera::main() {
  for (Camera* c : CameraList()) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

int Camera::pixelWidth() const {
  const int full = targetTexture ? targetTexture->width() : Screen::width();
  // Rounded and kept at 1 or more so aspect() never divides by zero. A rect.width of 0.5 on a 1080
  // pixel target gives 540.
  return std::max(1, static_cast<int>(std::lround(rect.width * static_cast<float>(full))));
}

int Camera::pixelHeight() const {
  const int full = targetTexture ? targetTexture->height() : Screen::height();
  return std::max(1, static_cast<int>(std::lround(rect.height * static_cast<float>(full))));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

namespace {
// Scale is left out on purpose of the formula: only position and rotation enter, so a scaled
// object does not stretch the view.
Matrix4x4 CameraToWorld(const Camera& camera) {
  const Transform& t = camera.transform();
  return glm::translate(Matrix4x4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}
}  // namespace

Matrix4x4 Camera::worldToCameraMatrix() const { return glm::inverse(CameraToWorld(*this)); }

Matrix4x4 Camera::projectionMatrix() const {
  const float nearPlane = std::max(1e-4f, nearClipPlane);
  // Keeps far beyond near even when the fields are equal or swapped, as the projection divides by
  // their difference.
  const float farPlane = std::max(nearPlane + 1e-3f, farClipPlane);
  if (orthographic) {
    const float h = std::max(1e-4f, orthographicSize);
    const float w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, nearPlane, farPlane);
  }
  const float fov = Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad;
  return glm::perspectiveLH_NO(fov, aspect(), nearPlane, farPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Vector4 clip = viewProjectionMatrix() * Vector4(world, 1.0f);
  // Depth comes from camera space because clip z is not in world units. It is negative behind the
  // camera, which is how callers can tell such points apart.
  const float depthInFront = (worldToCameraMatrix() * Vector4(world, 1.0f)).z;
  const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depthInFront);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  const float fullW = targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width());
  const float fullH =
      targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height());
  // With rect.x and rect.width both 0.5 on a 1080 pixel target, viewport x 0.5 becomes 0.5 * 540 +
  // 540 = 810.
  return Vector3(v.x * static_cast<float>(pixelWidth()) + rect.x * fullW,
                 v.y * static_cast<float>(pixelHeight()) + rect.y * fullH, v.z);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  const float fullW = targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width());
  const float fullH =
      targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height());
  return Vector3((s.x - rect.x * fullW) / static_cast<float>(pixelWidth()),
                 (s.y - rect.y * fullH) / static_cast<float>(pixelHeight()), s.z);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

// Needs v.z as the distance along the view axis. In perspective the offsets grow with it: at 90
// degrees and aspect 1, viewport x 1 at depth 10 lies 10 units to the right, and at depth 0 every
// point falls on the camera itself.
Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const float x = v.x * 2.0f - 1.0f;
  const float y = v.y * 2.0f - 1.0f;
  Vector3 local;
  if (orthographic) {
    local = Vector3(x * orthographicSize * aspect(), y * orthographicSize, v.z);
  } else {
    const float t = std::tan(Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    local = Vector3(x * t * aspect() * v.z, y * t * v.z, v.z);
  }
  return Vector3(CameraToWorld(*this) * Vector4(local, 1.0f));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Ray ray;
  // The ray starts on the near plane, so distances along it are not measured from the camera
  // position.
  ray.origin = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane));
  if (orthographic) {
    ray.direction = transform().forward();
  } else {
    // The direction is taken from the camera through the near plane point, which needs
    // nearClipPlane above 0 to keep the two apart.
    ray.direction = Vec3::Normalized(ray.origin - transform().position());
  }
  return ray;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace platform
