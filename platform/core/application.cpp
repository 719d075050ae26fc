/*
 * Holds the process-wide application settings and answers questions about the platform and build.
 * The static methods mostly read or write one shared state object, and the rest of the program
 * acts on those values. SDL is reached through a table loaded at run time, and its two users, the
 * data folder lookup and link opening, both cope when it is not available.
 * DefaultPersistentDataPath only proposes a folder: SetPersistentDataPath must store it and
 * EnsureFolder create it.
 */
#include "platform/core/application.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_misc.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/runtime_library.h"

#ifndef CHOMPTON_APP_ID
// The build can define this and the version itself; these values are only fallbacks.
#define CHOMPTON_APP_ID "com.chompton.game"
#endif
#ifndef CHOMPTON_VERSION
#define CHOMPTON_VERSION "0.0.0"
#endif

namespace platform {

namespace {

// SDL is opened at run time (see RuntimeLibrary): only for the per-user folder and links here.
// clang-format off
#define SDL_CALLS(X) X(GetPrefPath) X(free) X(OpenURL)
// clang-format on
PLATFORM_SDL_TABLE(SdlCalls, SDL_CALLS);
#undef SDL_CALLS
RuntimeFunctions<SdlCalls> sdl(CHOMPTON_SDL2_SONAME);

struct AppState {
  std::string identifier = CHOMPTON_APP_ID;
  std::string version = CHOMPTON_VERSION;
  std::string dataPath;
  int targetFrameRate = -1;
  int sleepTimeout = SleepTimeout::SystemSetting;
  bool focused = true;
  bool quitRequested = false;
  bool headless = false;
};
// Built on the first call, so code that runs during static initialisation can already use it.
AppState& State() {
  static AppState state;
  return state;
}
}  // namespace

const std::string& Application::Identifier() { return State().identifier; }
void Application::SetIdentifier(std::string identifier) { State().identifier = std::move(identifier); }
const std::string& Application::Version() { return State().version; }

// Android compilers define __linux__ as well, so __ANDROID__ has to be tested first.
RuntimePlatform Application::Platform() {
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#elif defined(__linux__)
  return RuntimePlatform::LinuxPlayer;
#else
  return RuntimePlatform::Unknown;
#endif
}

const char* Application::PlatformFamily() {
  switch (Platform()) {
    case RuntimePlatform::LinuxPlayer:
      return "Linux";
    case RuntimePlatform::WindowsPlayer:
      return "Windows";
    case RuntimePlatform::OSXPlayer:
      return "macOS";
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "iOS";
    case RuntimePlatform::Unknown:
      break;
  }
  return "Unknown";
}

bool Application::IsMobilePlatform() {
  return Platform() == RuntimePlatform::Android || Platform() == RuntimePlatform::IPhonePlayer;
}

// Follows NDEBUG, the same switch that turns assert off.
bool Application::IsDevelopmentBuild() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

bool Application::IsHeadless() { return State().headless; }
void Application::SetHeadless(bool headless) { State().headless = headless; }

const std::string& Application::PersistentDataPath() { return State().dataPath; }
void Application::SetPersistentDataPath(std::string path) { State().dataPath = std::move(path); }

// Tries the environment variable, then SDL's per-user folder, then HOME, and last a folder
// relative to the working directory. An empty variable counts as unset.
std::string Application::DefaultPersistentDataPath() {
  if (const char* env = std::getenv("CHOMPTON_DATA_DIR"); env != nullptr && *env != '\0') return env;
  const SdlCalls* library = sdl.Load();
  if (char* pref = library != nullptr ? library->GetPrefPath("Chompton", "chompton") : nullptr) {
    std::string path = pref;
    // SDL allocated this string, so SDL's own free must release it, after the copy is made.
    library->free(pref);
    // SDL ends the path with a separator. For "/a/b/", parent_path() in EnsureFolder would give
    // "/a/b" instead of "/a".
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
  }
  if (const char* home = std::getenv("HOME")) return std::string(home) + "/.local/share/chompton";
  return "chompton-data";
}

bool Application::EnsureFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing folder is accepted as it is, with its permissions unchanged.
  if (fs::is_directory(path, ec)) return true;
  // Create parents normally and the data folder itself private to the user.
  const fs::path target(path);
  // A bare name such as "chompton-data" has no parent to create. A failure here is not checked
  // because the mkdir below then fails too.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // mkdir also fails if something else created the folder since the first check, so a directory
  // found now still counts as success.
  if (::mkdir(path.c_str(), 0700) != 0 && !fs::is_directory(path, ec)) return false;
  return fs::is_directory(path, ec);
}

int Application::TargetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate = framesPerSecond; }
int Application::SleepTimeoutSetting() { return State().sleepTimeout; }
void Application::SetSleepTimeout(int value) { State().sleepTimeout = value; }
bool Application::IsFocused() { return State().focused; }
void Application::SetFocused(bool focused) { State().focused = focused; }
// Only raises a flag; whoever runs the main loop has to poll IsQuitRequested and stop.
void Application::Quit() { State().quitRequested = true; }
bool Application::IsQuitRequested() { return State().quitRequested; }
void Application::ClearQuitRequest() { State().quitRequested = false; }

// Headless runs return before SDL is loaded. SDL reports success as 0, which means the request was
// handed over, not that a page opened.
bool Application::OpenURL(const std::string& url) {
  if (url.empty() || IsHeadless()) return false;
  const SdlCalls* library = sdl.Load();
  return library != nullptr && library->OpenURL(url.c_str()) == 0;
}

}  // namespace platform
