// chompton-tool ntp query HOST[:PORT]: one refresh of the unbiased clock against a server,
// printed as one JSON line.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/tools/tool_command.h"
#include "framework/core/core.h"
#include "platform/codec/codec.h"

namespace {

using KV::Time::DateTime;
using KV::Time::UnbiasedTime;

int Query(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "query" || args[1].empty()) {
    std::fprintf(stderr, "chompton-tool ntp: usage: ntp query HOST[:PORT]\n");
    return 2;
  }
  KV::Time::UnbiasedTimeSettings settings;
  std::string host = args[1];
  // Splits at the last colon. Without one the whole text is the host and ntpPort keeps the default
  // of the settings.
  const auto colon = host.rfind(':');
  if (colon != std::string::npos) {
    const std::string portText = host.substr(colon + 1);
    host = host.substr(0, colon);
    int port = 0;
    // At most five digits keeps std::stoi from overflowing, and the digit test refuses signs and
    // spaces. "70000" passes here with five digits and is then refused by the range test; "123456"
    // already fails here.
    bool digits = !portText.empty() && portText.size() <= 5;
    for (char c : portText) digits = digits && c >= '0' && c <= '9';
    if (digits) port = std::stoi(portText);
    if (!digits || port < 1 || port > 65535 || host.empty()) {
      std::fprintf(stderr, "chompton-tool ntp: bad server \"%s\": expected HOST[:PORT] with a port in 1..65535\n",
                   args[1].c_str());
      return 2;
    }
    settings.ntpPort = port;
  }
  settings.ntpServer = host;

  std::atomic<int> retries{0};
  const KV::Time::TimeData data = UnbiasedTime::GetTimeFromNTP(settings, 0, retries, nullptr);
  // Without a network time this is 0, and the utc field then shows the date of tick zero, so a
  // reader must look at status first.
  const std::int64_t ticks = data.NetworkTicks.value_or(0);
  // The failure may carry a host name or a system message, so it is written as a JSON string.
  const std::string failure = platform::Json::WriteStringObject({{"failure", data.failure}});
  // The outer object has no closing brace in the format. The failure object loses its opening
  // brace and is appended, so {"failure":"x"} becomes "failure":"x"} and its last brace closes the
  // whole line.
  std::printf("{\"status\":\"%s\",\"confidence\":%s,\"ticks\":%lld,\"roundTripTicks\":%lld,\"utc\":\"%s\",%s\n",
              KV::Time::TimeStatusName(data.Status), data.ConfidenceIsHigh ? "true" : "false",
              static_cast<long long>(ticks), static_cast<long long>(data.roundTripTicks),
              DateTime::FromTicks(ticks, KV::Time::DateTimeKind::Utc).ToIso8601().c_str(),
              failure.substr(failure.find('{') + 1).c_str());
  // The JSON line is printed on failure too; the exit code tells the two apart.
  return data.Status == KV::Time::TimeStatus::Success ? 0 : 1;
}

const chompton_tool::ToolCommandRegistration registration({
    "ntp",
    "ask a time server for the time the way the game's clock does",
    "                 ntp query HOST[:PORT]   one refresh (3 attempts); prints status, confidence,\n"
    "                                         ticks, roundTripTicks and utc as one JSON line\n",
    Query,
});

}  // namespace
