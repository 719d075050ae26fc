// Canvases (screen-space roots scaled to a reference resolution), canvas groups (opacity,
// interactable and raycast flags for a subtree), the screen metrics the canvases read, and
// the drawing interface through which a render backend shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/rect_transform.h"

namespace platform {

class Graphic;
class UiTexture;

// Screen size, dots per inch and safe area as the interface sees them. The render room's
// window feeds these; headless runs and tests set them directly.
class UiScreen {
public:
  static int width();
  static int height();
  static float dpi();
  static Rect safeArea();
  static void SetSize(int width, int height);  // also resets the safe area to the full screen
  static void SetDpi(float dpi);
  static void SetSafeArea(Rect area);
  static void Reset();  // 1080 x 1920 portrait, 160 dpi, full safe area
};

struct UiVertex {
  Vector2 position;  // screen pixels, +Y up
  Vector2 uv;
  Color color;
};

// One draw call: triangles of one texture, in screen pixels.
struct UiDrawBatch {
  std::shared_ptr<UiTexture> texture;
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// What a renderer implements to show canvases. Textures are uploaded lazily on first use.
class UiRenderBackend {
public:
  virtual ~UiRenderBackend() = default;
  virtual std::uint64_t CreateTexture(int width, int height, const std::uint8_t* rgba) = 0;  // 0: failed
  virtual void DestroyTexture(std::uint64_t handle) = 0;
  virtual void Draw(const UiDrawBatch& batch, std::uint64_t texture, int screenWidth, int screenHeight) = 0;
};

class Canvas final : public Component {
public:
  enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;

  RectTransform& rectTransform() const;
  float scaleFactor() const { return scaleFactor_; }
  // Sizes the canvas to the screen with the scaler's factor and lays out its boxes.
  void UpdateLayout();
  // Triangles of every visible graphic under the canvas, in drawing order.
  void BuildBatches(std::vector<UiDrawBatch>& out);
  // Graphics under the canvas in drawing order (later ones are drawn on top).
  std::vector<Graphic*> GraphicsInOrder() const;
  // The same into a list the caller keeps, so a per-frame caller reuses its storage.
  void GraphicsInOrder(std::vector<Graphic*>& out) const;

  static const std::vector<Canvas*>& ActiveCanvases();
  static void ForceUpdateCanvases();
  // Draws every active root canvas, lowest sorting order first.
  static void DrawAll(UiRenderBackend& backend);
  // The backend the interface draws through, set by the render bridge (none headless).
  static void SetRenderBackend(UiRenderBackend* backend);
  static UiRenderBackend* renderBackend();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { UpdateLayout(); }

private:
  float scaleFactor_ = 1.0f;
};

// Scales its canvas so that a layout made for the reference resolution fits the screen.
class CanvasScaler final : public Component {
public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.0f;  // 0: match width, 1: match height [0..1]
  float scaleFactor = 1.0f;         // for ConstantPixelSize

  float ComputeScale(float screenWidth, float screenHeight) const;
};

class CanvasGroup final : public Component {
public:
  float alpha = 1.0f;  // [0..1]
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The combined opacity, interactivity and raycast flags of the groups above an object.
  static float GroupAlpha(const GameObject& object);
  static bool AllowsInteraction(const GameObject& object);
  static bool AllowsRaycasts(const GameObject& object);
};

// Draws the canvases through the render room's overlay hook (skipped without a GPU) and keeps
// UiScreen in step with the render room's screen. Idempotent; false when that room is not built.
bool InstallUiRenderBridge();
void UninstallUiRenderBridge();

// The root canvas above an object, or none.
Canvas* FindCanvas(const GameObject& object);

}  // namespace platform
