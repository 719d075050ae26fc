/*
 * Reads one client's settings from an asset entry and settles its endpoint, identifier and secret
 * key against the environment. The two readers parse the same entry separately and share out its
 * member: ReadTextSettings takes the texts and skips the capacity, which ReadOutboxCapacity takes.
 */
#include "framework/analytics/client_settings.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/services/services.h"

namespace Korvel::Analytics {

std::map<std::string, std::string> ReadTextSettings(const AssetEntry& entry, const std::string& member,
                                                    const std::vector<std::string>& keys) {
  // With exceptions switched off, a syntax error gives a discarded value, reported below as a
  // missing object.
  const nlohmann::json root = nlohmann::json::parse(entry.json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) throw AssetError(entry.file, entry.pointer, "expected an object");
  std::map<std::string, std::string> out;
  auto it = root.find(member);
  if (it == root.end()) return out;
  const std::string at = entry.pointer + "/" + member;
  if (!it->is_object()) throw AssetError(entry.file, at, "expected an object");
  for (const auto& [key, value] : it->items()) {
    // Skipped before the key check, which would otherwise refuse it as unknown.
    if (key == kOutboxCapacityKey) continue;
    std::string pointer = at;
    pointer += '/';
    pointer += key;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) throw AssetError(entry.file, pointer, "unknown key");
    if (!value.is_string()) throw AssetError(entry.file, pointer, "expected a text");
    out[key] = value.get<std::string>();
  }
  return out;
}

std::size_t ReadOutboxCapacity(const AssetEntry& entry, const std::string& member) {
  const nlohmann::json root = nlohmann::json::parse(entry.json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) throw AssetError(entry.file, entry.pointer, "expected an object");
  auto settings = root.find(member);
  // A member that is not an object gives the default here; ReadTextSettings is the one that
  // reports it.
  if (settings == root.end() || !settings->is_object()) return kDefaultOutboxCapacity;
  auto it = settings->find(kOutboxCapacityKey);
  if (it == settings->end()) return kDefaultOutboxCapacity;
  const std::string pointer = entry.pointer + "/" + member + "/" + kOutboxCapacityKey;
  // A negative or fractional number is not whole: -5 and 2.5 both fail here, while 0 passes and is
  // refused by the range check below.
  const bool whole = it->is_number_unsigned() || (it->is_number_integer() && it->get<long long>() >= 0);
  const auto value = whole ? it->get<unsigned long long>() : 0;
  if (!whole || value < 1 || value > kMaxOutboxCapacity) {
    throw AssetError(entry.file, pointer, "expected a whole number of events from 1 to 1000000");
  }
  return static_cast<std::size_t>(value);
}

std::string ClientEndpoint(const std::string& configured) { return platform::services::EndpointOverride(configured); }

std::string ClientIdentifier(const std::string& configured) {
  // The configured value wins here, whereas in DesignSecretKey the environment does.
  if (!configured.empty()) return configured;
  const char* url = std::getenv("CHOMPTON_ANALYTICS_URL");
  return url != nullptr && *url != '\0' ? "local" : std::string();
}

std::string DesignSecretKey(const std::string& configured) {
  const char* secret = std::getenv("CHOMPTON_GAMEANALYTICS_SECRET");
  // A variable set to nothing counts as unset, so it cannot blank out the configured key.
  return secret != nullptr && *secret != '\0' ? std::string(secret) : configured;
}

}  // namespace Korvel::Analytics
