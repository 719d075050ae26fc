// Cameras, the screen they draw to and the render textures they can draw into instead.
// Screen and viewport points: pixels / 0..1 with the origin at the bottom-left, z the distance
// in world units in front of the camera.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/core.h"

namespace platform {

struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const ScreenRect&) const = default;
};

// The drawable surface in pixels. A window keeps it up to date; headless runs start at
// 1080 x 1920, 160 dpi, and tests may set their own sizes.
class Screen {
public:
  static int width();
  static int height();
  static float dpi();
  // The part of the screen clear of notches and rounded corners (the whole screen on desktops).
  static ScreenRect safeArea();
  static bool fullScreen();
  // In a window this switches between windowed and desktop fullscreen.
  static void SetFullScreen(bool value);

  // For headless runs and tests; a window overrides them on its next resize.
  static void SetSize(int width, int height);  // also resets the safe area; sizes clamp to >= 1
  static void SetDpi(float dpi);
  static void SetSafeArea(ScreenRect area);
  static void Reset();
};

// An offscreen colour + depth target a camera can draw into. Its texture handle is what the
// interface shows (see Graphics::DrawScreenTriangles). Headless it holds no pixels but keeps
// its size and handle, so the code around it runs the same.
class RenderTexture {
public:
  // Throws std::invalid_argument for sizes outside 1..8192.
  RenderTexture(int width, int height, int depthBits = 24);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }
  // Handle in the same space as Graphics::CreateTexture; stays the same for the life of the
  // texture.
  std::uint64_t textureHandle() const { return handle_; }
  // RGBA8 rows bottom-up of what the last camera drew here; false headless.
  bool ReadPixels(std::vector<std::uint8_t>& rgba) const;

private:
  int width_;
  int height_;
  int depth_;
  std::uint64_t handle_;
};
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera final : public Component {
public:
  bool orthographic = false;
  float orthographicSize = 5.0f;  // [world units, > 0] half the view height
  float fieldOfView = 60.0f;      // [degrees, 1..179] vertical
  float nearClipPlane = 0.3f;     // [world units, > 0]
  float farClipPlane = 1000.0f;   // [world units, > near]
  Color backgroundColor{0.35f, 0.55f, 0.8f, 1.0f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  float depth = 0.0f;           // lower draws first
  int cullingMask = ~0;         // bit per object layer
  ScreenRect rect{0, 0, 1, 1};  // viewport in 0..1 of the target
  RenderTexturePtr targetTexture;

  // The enabled camera tagged "MainCamera" (the first one found), or nullptr.
  static Camera* main();
  static const std::vector<Camera*>& allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  // Pixel size of what it draws to: its target texture, else the screen, times rect.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4x4 worldToCameraMatrix() const;  // camera space: +Z forward, +Y up
  Matrix4x4 projectionMatrix() const;     // clip depth -1..1
  Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  void OnEnable() override;
  void OnDisable() override;

private:
  std::int32_t listIndex_ = -1;
};

}  // namespace platform
