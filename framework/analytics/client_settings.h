// Settings of the outside clients as the core asset writes them: flat objects of texts inside a
// creator's entry, and the environment variables that point every client at a local collector.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "framework/core/core.h"

namespace Korvel::Analytics {

// The member of every client's settings object that caps its outbox, and its bounds.
inline constexpr const char* kOutboxCapacityKey = "outboxCapacity";
inline constexpr std::size_t kDefaultOutboxCapacity = 1000;
inline constexpr std::size_t kMaxOutboxCapacity = 1000000;

// The texts of entry[member] (an object); only the listed keys are allowed and each must be a
// text, apart from "outboxCapacity", which ReadOutboxCapacity reads. A missing member gives an
// empty map. Problems are AssetErrors naming the pointer.
std::map<std::string, std::string> ReadTextSettings(const AssetEntry& entry, const std::string& member,
                                                    const std::vector<std::string>& keys);

// entry[member]["outboxCapacity"]: the most events the client's outbox keeps before the oldest
// are dropped, a whole number [Limit: 1..1000000]; kDefaultOutboxCapacity when it is missing.
// Anything else is an AssetError naming the pointer.
std::size_t ReadOutboxCapacity(const AssetEntry& entry, const std::string& member);

// The endpoint a client talks to: CHOMPTON_ANALYTICS_URL when set, else the configured one.
std::string ClientEndpoint(const std::string& configured);
// An identifier (environment key, game key, app id) for a client: the configured one, or "local"
// when it is empty and CHOMPTON_ANALYTICS_URL points the client at a collector. Identifiers
// are not secrets; secret keys never get such a stand-in.
std::string ClientIdentifier(const std::string& configured);
// The second analytics service's secret key: CHOMPTON_GAMEANALYTICS_SECRET when set, else the
// configured one (empty by default: the key belongs to a real account and stays out of assets).
std::string DesignSecretKey(const std::string& configured);

}  // namespace Korvel::Analytics
