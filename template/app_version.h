// The application's version text as numbers, for save conversions and version checks.
#pragma once

#include <string>

class AppVersion {
public:
  static constexpr const char* BundleFormat = "{0}{1}{2}{3}";

  // "1.4.2" -> 1, 4, 2; a missing or unparsable part gives 0; further parts are ignored.
  static AppVersion FromVersionString(const std::string& version);
  static AppVersion FromCurrentVersion();

  std::string VersionString() const;
  std::string ToString() const { return VersionString(); }
  int BundleCode() const { return Major * 10000 + Minor * 100 + Patch * 10 + Build; }
  bool IsOlderOrSameMajor(int major) const { return major >= Major; }
  // True when (major, minor, patch) is strictly newer than this version.
  bool CanUpgradeTo(int major, int minor, int patch) const;

  int Major = 0;
  int Minor = 0;
  int Patch = 0;
  int Build = 0;
};
