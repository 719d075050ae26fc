/*
 * Turns dotted version text into three numbers, writes them back as text and compares them.
 * Parsing is lenient: a bad part becomes 0 and parts past the third are ignored, so "1.2.x.9"
 * reads as 1.2.0.
 */
#include "framework/core/app_version.h"

#include <charconv>
#include <tuple>
#include <vector>

#include "platform/core/core.h"

namespace {
int ParsePart(const std::string& text) {
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // A part is a whole decimal number or it counts as 0 ("3a" is not a number).
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The error code catches an empty part and a value too big for int; the pointer test catches
  // trailing characters.
  if (ec != std::errc() || ptr != last) return 0;
  return value;
}
}  // namespace

Korvel::AppVersion Korvel::AppVersion::FromVersionString(const std::string& version) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = version.find('.', begin);
    parts.push_back(version.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
    if (dot == std::string::npos) break;
    begin = dot + 1;
  }
  Korvel::AppVersion v;
  if (parts.size() > 0) v.Major = ParsePart(parts[0]);
  if (parts.size() > 1) v.Minor = ParsePart(parts[1]);
  if (parts.size() > 2) v.Patch = ParsePart(parts[2]);
  return v;
}

Korvel::AppVersion Korvel::AppVersion::FromCurrentVersion() {
  return FromVersionString(platform::Application::Version());
}

std::string Korvel::AppVersion::VersionString() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
}

bool Korvel::AppVersion::CanUpgradeTo(int major, int minor, int patch) const {
  // Tuples compare from left to right, so 1.9.9 can upgrade to 2.0.0; an equal version gives
  // false.
  return std::tie(major, minor, patch) > std::tie(Major, Minor, Patch);
}
