// Draws the canvases through the render room's overlay hook and keeps the interface's screen
// metrics in step with the render room's screen.
#include "platform/ui/graphic.h"

#ifdef CHOMPTON_UI_HAS_RENDER
#include "platform/render/render.h"
#endif

namespace platform {

#ifdef CHOMPTON_UI_HAS_RENDER
namespace {

class OverlayBackend final : public UiRenderBackend {
public:
  // The bridge lives until the process exits, and so do textures held by other statics (the
  // default font's, say) that may go after it: they must find no backend rather than this one.
  ~OverlayBackend() override {
    if (Canvas::renderBackend() == this) Canvas::SetRenderBackend(nullptr);
  }
  std::uint64_t CreateTexture(int width, int height, const std::uint8_t* rgba) override {
    try {
      return Graphics::CreateTexture(width, height, rgba);
    } catch (const std::exception& e) {
      Logger::Log(LogType::Error, "UI", e.what());
      return 0;
    }
  }
  void DestroyTexture(std::uint64_t handle) override { Graphics::DestroyTexture(handle); }
  void Draw(const UiDrawBatch& batch, std::uint64_t texture, int, int) override {
    vertices_.clear();
    for (const UiVertex& v : batch.vertices) vertices_.push_back(ScreenVertex{v.position, v.uv, v.color});
    Graphics::DrawScreenTriangles(vertices_.data(), static_cast<int>(vertices_.size()), batch.indices.data(),
                                  static_cast<int>(batch.indices.size()), texture);
  }

private:
  std::vector<ScreenVertex> vertices_;
};

void SyncScreen() {
  if (UiScreen::width() != Screen::width() || UiScreen::height() != Screen::height()) {
    UiScreen::SetSize(Screen::width(), Screen::height());
  }
  UiScreen::SetDpi(Screen::dpi());
  const ScreenRect s = Screen::safeArea();
  UiScreen::SetSafeArea(Rect{s.x, s.y, s.width, s.height});
}

class ScreenSync final : public EngineSystem {
public:
  void OnFrameStart() override { SyncScreen(); }
  int Order() const override { return 40; }
};

struct BridgeState {
  OverlayBackend backend;
  ScreenSync sync;
  int overlay = 0;
};
BridgeState& State() {
  static BridgeState state;
  return state;
}

}  // namespace
#endif

bool InstallUiRenderBridge() {
#ifdef CHOMPTON_UI_HAS_RENDER
  BridgeState& s = State();
  if (s.overlay != 0) return true;
  Engine::Instance().AddSystem(s.sync);
  SyncScreen();
  Canvas::SetRenderBackend(&s.backend);
  s.overlay = Graphics::AddOverlay(
      [] {
        // Headless runs have no GPU: layout and events still work, drawing is skipped.
        if (!Graphics::IsGpu()) return;
        SyncScreen();
        Canvas::DrawAll(State().backend);
      },
      100);
  return true;
#else
  return false;
#endif
}

void UninstallUiRenderBridge() {
#ifdef CHOMPTON_UI_HAS_RENDER
  BridgeState& s = State();
  if (s.overlay == 0) return;
  Graphics::RemoveOverlay(s.overlay);
  s.overlay = 0;
  Engine::Instance().RemoveSystem(s.sync);
  if (Canvas::renderBackend() == &s.backend) Canvas::SetRenderBackend(nullptr);
#endif
}

}  // namespace platform
