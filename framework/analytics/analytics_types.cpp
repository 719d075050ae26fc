/*
 * Turns JSON entries of the core asset into analytics settings and a consent service creator.
 * Parse builds the tree, OnlyKeys refuses unexpected members, and failed checks become AssetErrors
 * that carry the file and a pointer to the spot. The creator function runs when the registry is
 * asked for its type, so registration has to come before that.
 */
#include "framework/analytics/analytics_types.h"

#include <nlohmann/json.hpp>
#include <set>

namespace Korvel::Analytics {

namespace {

using Json = nlohmann::json;

Json Parse(const AssetEntry& entry) {
  try {
    return Json::parse(entry.json);
  } catch (const Json::parse_error& e) {
    throw AssetError(entry.file, entry.pointer, std::string("not JSON: ") + e.what());
  }
}

// The pointer in the error grows by the offending key: an unknown "Foo" under "/a/settings" is
// reported as "/a/settings/Foo".
void OnlyKeys(const AssetEntry& entry, const Json& object, const std::string& pointer,
              const std::set<std::string>& known) {
  if (!object.is_object()) throw AssetError(entry.file, pointer, "expected an object");
  for (const auto& [key, value] : object.items()) {
    if (known.count(key) == 0) throw AssetError(entry.file, pointer + "/" + key, "unknown key");
  }
}

std::string Text(const AssetEntry& entry, const Json& value, const std::string& pointer) {
  if (!value.is_string()) throw AssetError(entry.file, pointer, "expected a text");
  return value.get<std::string>();
}

}  // namespace

AnalyticsSettings ReadAnalyticsSettings(const AssetEntry& entry) {
  const Json root = Parse(entry);
  AnalyticsSettings settings;
  auto it = root.find("settings");
  // A root that is not an object also ends here with default settings, since find then returns
  // end().
  if (it == root.end()) return settings;
  const std::string at = entry.pointer + "/settings";
  OnlyKeys(entry, *it, at, {"logAnalyticsEvents"});
  if (auto log = it->find("logAnalyticsEvents"); log != it->end()) {
    if (!log->is_boolean()) throw AssetError(entry.file, at + "/logAnalyticsEvents", "expected a boolean");
    settings.logAnalyticsEvents = log->get<bool>();
  }
  return settings;
}

void RegisterAnalyticsServiceCreators() {
  ServiceCreatorRegistry::Register("UserConsentServiceCreator", [](const AssetEntry& entry) {
    const Json root = Parse(entry);
    OnlyKeys(entry, root, entry.pointer, {"type", "settings"});
    auto creator = std::make_unique<UserConsent::UserConsentServiceCreator>();
    // An entry without settings makes a service that logs their absence, as an unset scene
    // reference would.
    if (auto it = root.find("settings"); it != root.end()) {
      const std::string at = entry.pointer + "/settings";
      OnlyKeys(entry, *it, at, {"GdprText", "AgeRestrictedText"});
      UserConsent::UserConsentSettings settings;
      // A text that is left out keeps the default of UserConsentSettings.
      if (auto text = it->find("GdprText"); text != it->end()) settings.GdprText = Text(entry, *text, at + "/GdprText");
      if (auto text = it->find("AgeRestrictedText"); text != it->end())
        settings.AgeRestrictedText = Text(entry, *text, at + "/AgeRestrictedText");
      // An empty settings object still counts as present, so the creator then holds default
      // settings and not none.
      creator->settings = settings;
    }
    return creator;
  });
}

}  // namespace Korvel::Analytics
