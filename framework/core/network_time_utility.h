// One NTP exchange (client mode, RFC 5905) with a time server: the request, the checks a
// reply must pass to count as the server's answer to that request, and the conversion of
// its transmit timestamp to 100-ns ticks since 0001-01-01 UTC.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string>

#include "platform/net/net.h"

namespace KV::Time {

struct NtpQueryResult {
  std::optional<std::int64_t> ticks;  // UTC, with half the round trip added
  std::int64_t roundTripTicks = 0;
  std::string failure;  // why there are no ticks
};

class NetworkTimeUtility {
public:
  static constexpr const char* DefaultServer = "pool.ntp.org";
  static constexpr int DefaultPort = 123;
  static constexpr float DefaultTimeout = 5.0f;
  static constexpr std::size_t PacketSize = 48;
  using Packet = std::array<std::uint8_t, PacketSize>;

  // Blocks the calling thread for at most the time-out (seconds); run it on a worker. Datagrams
  // that fail the checks are skipped and the wait goes on until the time-out.
  // Throws std::invalid_argument naming "ntpServer" when the name is empty; every network
  // failure and every reply that fails the checks gives no ticks.
  static std::optional<std::int64_t> GetNetworkTime(const std::string& ntpServer = DefaultServer,
                                                    int port = DefaultPort, float timeout = DefaultTimeout);
  // The same exchange on the shared task pool.
  static std::future<std::optional<std::int64_t>> GetNetworkTimeAsync(const std::string& ntpServer = DefaultServer,
                                                                      int port = DefaultPort,
                                                                      float timeout = DefaultTimeout);
  // The exchange with its round trip and the reason for a failure.
  static NtpQueryResult Query(const std::string& ntpServer, int port, float timeout);
  // The same into result, whose failure text keeps its room from one query to the next.
  static void Query(const std::string& ntpServer, int port, float timeout, NtpQueryResult& result);
  // The same with the server's address from `host` at `nowSeconds` (its clock): a name is not
  // looked up anew for every query, nor a failed lookup repeated at once. An address that gave
  // no answer is forgotten, so the next query asks the resolver for another.
  static void Query(const std::string& ntpServer, int port, float timeout, NtpQueryResult& result,
                    platform::Dns::CachedHost& host, double nowSeconds);

  // Leap 0, version 3, client mode, and the cookie in the transmit field: a server copies
  // that field into its reply's originate field, which is how a reply is tied to us.
  static Packet BuildRequest(std::uint64_t cookie);
  // Roots farther than this from their reference clock cannot vouch for the time (RFC 5905's
  // largest dispersion).
  static constexpr std::int64_t MaxRootDistanceSeconds = 16;

  // The day this program was built (UTC ticks since 0001-01-01): no genuine answer is older,
  // and the 32-bit seconds of a timestamp are read in the era that puts them at or after it.
  static std::int64_t BuildDateTicks();

  // The ticks a reply stands for, or none (with the reason) when it is not a usable answer
  // to the request that carried cookie. Times are read and checked against notBeforeTicks.
  static std::optional<std::int64_t> ReadReply(std::span<const std::uint8_t> reply, std::uint64_t cookie,
                                               std::int64_t roundTripTicks, std::string* why = nullptr);
  static std::optional<std::int64_t> ReadReply(std::span<const std::uint8_t> reply, std::uint64_t cookie,
                                               std::int64_t roundTripTicks, std::string* why,
                                               std::int64_t notBeforeTicks);
  // S seconds and F/2^32 of a second since 1900-01-01, plus half the round trip.
  static std::int64_t TicksFromTimestamp(std::uint32_t seconds, std::uint32_t fraction, std::int64_t roundTripTicks);
  // The same with S read in the era (of 2^32 seconds) nearest to pivotTicks; none when that
  // puts it before the pivot.
  static std::optional<std::int64_t> TicksFromTimestamp(std::uint32_t seconds, std::uint32_t fraction,
                                                        std::int64_t roundTripTicks, std::int64_t pivotTicks);

private:
  // The request and the wait for its answer, with the server's address known.
  static void Exchange(std::uint32_t address, int port, float timeout, NtpQueryResult& result);
};

}  // namespace KV::Time
