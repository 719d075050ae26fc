// What the running application knows about itself: identifier, version, platform family,
// build kind, persistent data folder, frame-rate target, screen sleep, focus and quitting.
#pragma once

#include <string>

namespace platform {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, Unknown };

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

class Application {
public:
  // Reverse-domain bundle name; a build setting, default "com.chompton.game".
  static const std::string& Identifier();
  static void SetIdentifier(std::string identifier);
  static const std::string& Version();  // the project version, "0.1.0"
  static RuntimePlatform Platform();
  static const char* PlatformFamily();  // "Linux", "Windows", "macOS", "Android", "iOS"
  static bool IsMobilePlatform();
  static bool IsDevelopmentBuild();  // on in Debug builds
  static bool IsHeadless();
  static void SetHeadless(bool headless);

  // The persistent data folder; set once at start-up from --data-dir and friends.
  static const std::string& PersistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // CHOMPTON_DATA_DIR, else the per-user preference folder of the desktop.
  static std::string DefaultPersistentDataPath();
  // Creates the folder (and parents) with owner-only permissions when missing. False on failure.
  static bool EnsureFolder(const std::string& path);

  static int TargetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);  // <= 0: as fast as possible
  static int SleepTimeoutSetting();
  static void SetSleepTimeout(int value);  // SleepTimeout::NeverSleep keeps the screen on

  static bool IsFocused();
  static void SetFocused(bool focused);  // the window or the input room reports focus
  static void Quit();
  static bool IsQuitRequested();
  static void ClearQuitRequest();
  // Opens a web address in the user's browser; false when nothing could open it.
  static bool OpenURL(const std::string& url);
};

}  // namespace platform
