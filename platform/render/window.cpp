// The SDL window and its GL context. SDL video is the only subsystem started here; events
// arrive through Window::ProcessEvent from whoever polls the queue (the input room).
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/core.h"
#include "platform/render/gl_functions.h"
#include "platform/render/gpu.h"
#include "platform/render/graphics.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {

using namespace render_detail;

namespace {

// SDL is opened at run time (see RuntimeLibrary) when the window opens; a headless run never maps
// it, nor the display and sound servers' libraries it brings.
// clang-format off
#define SDL_CALLS(X) X(GetError) X(WasInit) X(InitSubSystem) X(QuitSubSystem) X(CreateWindow) \
  X(DestroyWindow) X(GetWindowID) X(GetWindowFlags) X(GetWindowSize) X(GetWindowDisplayIndex) \
  X(GetDisplayDPI) X(SetWindowTitle) X(SetWindowFullscreen) X(EnableScreenSaver) \
  X(DisableScreenSaver) X(GL_SetAttribute) X(GL_CreateContext) X(GL_DeleteContext) \
  X(GL_MakeCurrent) X(GL_SwapWindow) X(GL_GetDrawableSize) X(GL_SetSwapInterval) \
  X(GL_GetSwapInterval)
// clang-format on
PLATFORM_SDL_TABLE(SdlCalls, SDL_CALLS);
#undef SDL_CALLS
// Declaring these tables loads nothing. Window::Open calls sdl.Load before its first sdl.Opened(),
// and the other functions here check for a window or context before they reach SDL.
RuntimeFunctions<SdlCalls> sdl(CHOMPTON_SDL2_SONAME);
RuntimeFunctions<render_detail::GlCalls> epoxyLibrary(CHOMPTON_EPOXY_SONAME);

// The one window's state. ownsVideo is set only when Open itself started SDL video, and
// sleepSetting remembers the last time-out setting passed on to SDL.
struct WindowState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool fullScreen = false;
  bool vsync = false;
  bool ownsVideo = false;
  int sleepSetting = 0x7fffffff;
};

WindowState& W() {
  static WindowState state;
  return state;
}

// Given to the GL backend as a plain function pointer, so the backend needs no knowledge of SDL.
void Swap() {
  if (W().window != nullptr) sdl.Opened().GL_SwapWindow(W().window);
}

// Falls back to 96 when the display is unknown, the query fails or the answer is 1 or less. A
// drawable 2560 pixels wide in a window 1280 points wide has scale 2, so 110 DPI becomes 220. The
// scale never drops below 1, and a zero point width counts as scale 1.
float DisplayDpi(SDL_Window* window, int pixelWidth, int pointWidth) {
  float ddpi = 0.0f;
  const int display = sdl.Opened().GetWindowDisplayIndex(window);
  if (display < 0 || sdl.Opened().GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 1.0f) ddpi = 96.0f;
  // SDL reports the DPI of points; pixels are denser on high-DPI screens.
  const float scale = pointWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pointWidth) : 1.0f;
  return ddpi * std::max(1.0f, scale);
}

// Reads the size, DPI and full-screen state back from SDL instead of trusting what was requested.
// It serves as the frame hook and also runs after opening, window events and full-screen switches,
// so repeated calls must stay harmless.
void RefreshScreen() {
  WindowState& w = W();
  if (w.window == nullptr) return;
  int pw = 0, ph = 0, ww = 0, wh = 0;
  sdl.Opened().GL_GetDrawableSize(w.window, &pw, &ph);
  sdl.Opened().GetWindowSize(w.window, &ww, &wh);
  const Uint32 flags = sdl.Opened().GetWindowFlags(w.window);
  // The desktop full-screen flag includes the SDL_WINDOW_FULLSCREEN bit, so this test catches both
  // full-screen modes.
  w.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  SetScreenState(pw, ph, DisplayDpi(w.window, pw, ww), w.fullScreen);
  // The screen sleep time-out setting: keep the display awake when asked to.
  const int sleep = Application::SleepTimeoutSetting();
  // Compared first so that SDL is called only when the setting changes, not on each frame.
  if (sleep != w.sleepSetting) {
    w.sleepSetting = sleep;
    if (sleep == SleepTimeout::NeverSleep) {
      sdl.Opened().DisableScreenSaver();
    } else {
      sdl.Opened().EnableScreenSaver();
    }
  }
}

void ApplyFullScreen(bool value) { Window::SetFullScreen(value); }

}  // namespace

// Brings things up in dependency order: library, video, window, context, GL functions, backend. A
// failure from window creation onwards goes through Close, which copes with a half-built state.
// When a window is already open, the call succeeds and ignores the new settings.
bool Window::Open(const WindowSettings& settings) {
  WindowState& w = W();
  if (w.window != nullptr) return true;
  std::string why;
  if (sdl.Load(&why) == nullptr) {
    Debug::LogWarning("Window: " + why);
    return false;
  }
  // Video may already be running for another user of SDL. In that case ownsVideo stays false and
  // Close leaves the subsystem up.
  if (sdl.Opened().WasInit(SDL_INIT_VIDEO) == 0) {
    if (sdl.Opened().InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Debug::LogWarning(std::string("Window: no display: ") + sdl.Opened().GetError());
      return false;
    }
    w.ownsVideo = true;
  }
  // SDL applies these attributes when it creates the window and context, so they must be set
  // before CreateWindow.
  sdl.Opened().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  sdl.Opened().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  sdl.Opened().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  sdl.Opened().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  sdl.Opened().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  sdl.Opened().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  sdl.Opened().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  sdl.Opened().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // Each side is at least 64: a request for 0 by 720 opens at 64 by 720.
  const int width = std::max(64, settings.width), height = std::max(64, settings.height);
  w.window = sdl.Opened().CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, flags);
  if (w.window == nullptr) {
    Debug::LogWarning(std::string("Window: cannot create a GL window: ") + sdl.Opened().GetError());
    Close();
    return false;
  }
  w.context = sdl.Opened().GL_CreateContext(w.window);
  if (w.context == nullptr) {
    Debug::LogWarning(std::string("Window: no OpenGL 3.3 core context: ") + sdl.Opened().GetError());
    Close();
    return false;
  }
  // The context must be current before the version query below, since epoxy asks the current
  // context.
  sdl.Opened().GL_MakeCurrent(w.window, w.context);
  if (std::string why; render_detail::OpenGl(&why) == nullptr) {
    Debug::LogWarning("Window: no OpenGL library: " + why);
    Close();
    return false;
  }
  // epoxy encodes the version as ten times major plus minor: 3.3 gives 33, while 2.1 gives 21 and
  // is refused.
  if (epoxy_gl_version() < 33) {
    Debug::LogWarning("Window: OpenGL " + std::to_string(epoxy_gl_version()) + " is older than 3.3");
    Close();
    return false;
  }
  std::string error;
  auto backend = CreateGlBackend(!epoxy_is_desktop_gl(), &Swap, error);
  if (!backend) {
    Debug::LogError("Window: the renderer could not start: " + error);
    Close();
    return false;
  }
  SetBackend(std::move(backend));
  SetFrameHook(&RefreshScreen);
  SetScreenFullScreenHandler(&ApplyFullScreen);
  // Needs the context created above; SetVSync returns false without one. Its result is not treated
  // as a failure to open.
  SetVSync(settings.vsync);
  // Publishes the real size and DPI at once, without waiting for the first frame hook.
  RefreshScreen();
  return true;
}

// Each SDL teardown step checks its own handle or flag, so this works after a partial Open and
// when called twice. The hook and handler are removed before the window they act on is destroyed,
// and the context is deleted before its window.
void Window::Close() {
  WindowState& w = W();
  // GPU objects go first, while their context still exists.
  SetBackend(nullptr);
  SetFrameHook(nullptr);
  SetScreenFullScreenHandler(nullptr);
  if (w.context != nullptr) sdl.Opened().GL_DeleteContext(w.context);
  if (w.window != nullptr) sdl.Opened().DestroyWindow(w.window);
  w.context = nullptr;
  w.window = nullptr;
  if (w.ownsVideo) sdl.Opened().QuitSubSystem(SDL_INIT_VIDEO);
  w.ownsVideo = false;
  // Restores the starting value, so that the next window's first refresh compares the time-out
  // setting afresh.
  w.sleepSetting = 0x7fffffff;
}

bool Window::IsOpen() { return W().window != nullptr; }

// The pointer must refer to an SDL_Event. Events for other windows are dropped by comparing window
// ids.
void Window::ProcessEvent(const void* sdlEvent) {
  if (sdlEvent == nullptr || W().window == nullptr) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  if (e.type != SDL_WINDOWEVENT || e.window.windowID != sdl.Opened().GetWindowID(W().window)) return;
  switch (e.window.event) {
    // One resize can send several of these events. RefreshScreen rereads the whole state, so
    // handling each is fine; a display change matters because the DPI may differ.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      RefreshScreen();
      break;
    // Only asks the application to quit; the window stays open until Close is called.
    case SDL_WINDOWEVENT_CLOSE:
      Application::Quit();
      break;
    default:
      break;
  }
}

// Uses the desktop full-screen mode, which keeps the display's resolution. The refresh runs after
// a failure too, so the published state follows the window's actual flags.
void Window::SetFullScreen(bool value) {
  WindowState& w = W();
  if (w.window == nullptr) return;
  if (sdl.Opened().SetWindowFullscreen(w.window, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Debug::LogWarning(std::string("Window: fullscreen switch failed: ") + sdl.Opened().GetError());
  }
  RefreshScreen();
}

bool Window::fullScreen() { return W().fullScreen; }

// Tries adaptive sync (-1) first, where a late frame swaps at once, then ordinary sync (1) if the
// driver refuses. The stored state is read back from the driver, so -1 also counts as on.
bool Window::SetVSync(bool on) {
  WindowState& w = W();
  if (w.context == nullptr) return false;
  bool ok;
  if (on) {
    ok = sdl.Opened().GL_SetSwapInterval(-1) == 0 || sdl.Opened().GL_SetSwapInterval(1) == 0;
  } else {
    ok = sdl.Opened().GL_SetSwapInterval(0) == 0;
  }
  w.vsync = sdl.Opened().GL_GetSwapInterval() != 0;
  return ok;
}

bool Window::vsync() { return W().vsync; }

void Window::SetTitle(const std::string& title) {
  if (W().window != nullptr) sdl.Opened().SetWindowTitle(W().window, title.c_str());
}

bool Graphics::SaveScreenshot(const std::string& path) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  if (!ReadScreenPixels(rgba, width, height)) {
    Debug::LogError("Screenshot: no GPU window to read from (" + path + ")");
    return false;
  }
  // PNG rows run top-down; GL gives them bottom-up. Alpha is forced opaque: the window shows none.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> flipped(rgba.size());
  // With height 1080, source row 0 lands in row 1079 and source row 1079 in row 0. At width 100
  // each row is 400 bytes.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&flipped[static_cast<std::size_t>(height - 1 - y) * row], &rgba[static_cast<std::size_t>(y) * row],
                row);
  }
  // Alpha is the fourth byte of each pixel, so the walk starts at index 3 and steps by 4.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)) == 0) {
    Debug::LogError("Screenshot: cannot write " + path);
    return false;
  }
  return true;
}

namespace render_detail {

// Stays null until OpenGl succeeds. Close does not clear it, so a reopened window uses the same
// function table.
const GlCalls* gl = nullptr;

// A failed load leaves gl null, so the next call tries again; after a success the library is not
// loaded twice.
const GlCalls* OpenGl(std::string* why) {
  if (gl == nullptr) gl = epoxyLibrary.Load(why);
  return gl;
}

}  // namespace render_detail

}  // namespace platform
