// The window, the render system and the drawing hooks other rooms build on: textures made
// from pixels, screen-space triangle batches for 2D overlays, callbacks that run after the
// cameras, frame statistics and screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/camera.h"

namespace platform {

struct WindowSettings {
  std::string title = "Chompton";
  int width = 540;   // [points, >= 64] the size before high-DPI scaling
  int height = 960;  // [points, >= 64]
  bool resizable = true;
  bool fullScreen = false;
  bool vsync = true;
  bool highDpi = true;
  bool hidden = false;  // for tests that only read pixels back
};

// The one SDL window with its OpenGL 3.3 core context. Only SDL video is started here; the
// input room polls the SDL event queue and hands window events to ProcessEvent (wire it with
// Input::SetWindowEventSink). Nothing here reads the event queue itself.
class Window {
public:
  // Opens the window and the GPU renderer. Returns false, logs why and leaves the null
  // renderer in place when there is no display or no usable GL 3.3 context.
  static bool Open(const WindowSettings& settings = {});
  static void Close();
  static bool IsOpen();
  // Handles resize, close and display-change events; pass a `const SDL_Event*`. Other event
  // types are ignored, so it is safe to hand it everything.
  static void ProcessEvent(const void* sdlEvent);
  static void SetFullScreen(bool value);
  static bool fullScreen();
  // Asks for vsync (adaptive first, then plain); false when the driver refuses.
  static bool SetVSync(bool on);
  static bool vsync();
  static void SetTitle(const std::string& title);
};

struct RenderStats {
  int drawCalls = 0;  // GPU draw commands (counted the same way by the null renderer)
  int batches = 0;    // instanced mesh batches
  int instances = 0;  // mesh renderers drawn (all passes of all cameras)
  int shadowCasters = 0;
  int particles = 0;
  int cameras = 0;
  int overlayDraws = 0;
};

// One vertex of a 2D overlay: screen pixels with +Y up, texture coordinates, colour.
struct ScreenVertex {
  Vector2 position{0.0f};
  Vector2 uv{0.0f};
  Color color = Colors::White;
};

class Graphics {
public:
  // Registers the render system with the engine (idempotent). Until a window opens it uses
  // the null renderer: cameras, culling, batching, particles and the rig all run, no GL.
  static void Install();
  static void Uninstall();
  static bool IsGpu();  // a window with a GL context is open

  // Draws every camera (render-texture cameras first, then by depth), then the overlays,
  // and presents. The engine calls this once a frame; tests may call it directly.
  // advance = false renders the same state again (no particle step, no rig step).
  static void RenderFrame(bool advance = true);
  static const RenderStats& lastFrameStats();

  // Textures for overlays. Handle 0 is never valid; a destroyed handle draws white.
  // CreateTexture throws std::invalid_argument for bad sizes or a short pixel buffer.
  static std::uint64_t CreateTexture(int width, int height, const std::uint8_t* rgba);
  static void UpdateTexture(std::uint64_t handle, int width, int height, const std::uint8_t* rgba);
  static void DestroyTexture(std::uint64_t handle);
  static bool TextureExists(std::uint64_t handle);

  // Callbacks run after the cameras each frame, lowest order first; they draw 2D with
  // DrawScreenTriangles. Returns an id for RemoveOverlay.
  static int AddOverlay(std::function<void()> draw, int order = 0);
  static void RemoveOverlay(int id);
  // One draw of textured, coloured triangles in screen pixels, alpha-blended, no depth.
  // Only valid inside an overlay callback (logged and ignored elsewhere). texture 0: white.
  static void DrawScreenTriangles(const ScreenVertex* vertices, int vertexCount, const std::uint32_t* indices,
                                  int indexCount, std::uint64_t texture = 0);

  // Reads back what the window shows now by rendering the current state once more without
  // advancing (RGBA8, rows bottom-up). False without a GPU window.
  static bool ReadScreenPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);
  // Writes a PNG of the screen; false (and logged) without a GPU window or when writing fails.
  static bool SaveScreenshot(const std::string& path);
};

}  // namespace platform
