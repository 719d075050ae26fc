/*
 * Asks an NTP server for the time over UDP and turns its answer into DateTime ticks. Query
 * validates its input and resolves the name, then Exchange sends one request and hands each
 * datagram to ReadReply until one is accepted or the time runs out. A random cookie ties the reply
 * to the request. Network failures come back as text in NtpQueryResult, while an empty server name
 * throws. A CachedHost passed in by the caller carries the address from one query to the next.
 */
#include "framework/core/network_time_utility.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <stdexcept>

#include "framework/core/date_time.h"
#include "platform/net/net.h"

namespace KV::Time {

namespace {

// Shifting bytes together gives the same value on any host byte order. There is no bounds check,
// so ReadReply tests the packet size before it reads.
std::uint32_t ReadBigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | static_cast<std::uint32_t>(bytes[at + 3]);
}

std::uint64_t ReadBigEndian64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint64_t>(ReadBigEndian32(bytes, at)) << 32) | ReadBigEndian32(bytes, at + 4);
}

// Unpredictable, so that an off-path sender cannot forge the originate field.
std::uint64_t NewCookie() {
  // One generator per thread, so queries running on pool threads need no lock.
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }()};
  // Zero is drawn again, because a zero cookie would match a reply whose originate field was left
  // empty.
  std::uint64_t cookie = 0;
  while (cookie == 0) cookie = generator();
  return cookie;
}

// A zero time-out would mean "wait for ever" to the socket; keep at least a millisecond.
int TimeoutMilliseconds(float seconds) {
  const float ms = seconds * 1000.0f;
  // Written as a negation so that NaN also ends up at one millisecond. The cap below keeps the
  // cast to int within range.
  if (!(ms >= 1.0f)) return 1;
  if (ms > 3'600'000.0f) return 3'600'000;
  return static_cast<int>(ms);
}

bool Reject(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return false;
}

#ifndef CHOMPTON_BUILD_UNIX_SECONDS
#error "CHOMPTON_BUILD_UNIX_SECONDS (the build day, seconds since 1970) is set by the build"
#endif

// NTP short format: 16 bits of seconds, 16 of fraction.
bool BeyondRootDistance(std::uint32_t shortFormat) {
  // The comparison is strict, so a value exactly at the limit passes.
  return shortFormat > (static_cast<std::uint32_t>(NetworkTimeUtility::MaxRootDistanceSeconds) << 16);
}

}  // namespace

NetworkTimeUtility::Packet NetworkTimeUtility::BuildRequest(std::uint64_t cookie) {
  Packet request{};
  // Binary 00 011 011: leap indicator 0, version 3, mode 3 (client), in the same bit layout that
  // ReadReply takes apart.
  request[0] = 0x1B;
  // The cookie takes the place of the transmit timestamp, most significant byte first. A server
  // copies that field into the originate field of its reply, at byte 24, where ReadReply compares
  // it.
  for (int i = 0; i < 8; ++i) request[40 + i] = static_cast<std::uint8_t>(cookie >> (56 - 8 * i));
  return request;
}

std::int64_t NetworkTimeUtility::TicksFromTimestamp(std::uint32_t seconds, std::uint32_t fraction,
                                                    std::int64_t roundTripTicks) {
  const std::int64_t whole = static_cast<std::int64_t>(seconds) * DateTime::TicksPerSecond;
  const std::int64_t part =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(fraction) * DateTime::TicksPerSecond) >> 32);
  // Half the round trip stands for the way back. A fraction of 0x80000000 gives 5,000,000 ticks
  // (half a second), and a 40 ms round trip adds another 200,000.
  return whole + part + roundTripTicks / 2 + DateTime::NtpEpochTicks;
}

std::int64_t NetworkTimeUtility::BuildDateTicks() {
  return DateTime::UnixEpochTicks + static_cast<std::int64_t>(CHOMPTON_BUILD_UNIX_SECONDS) * DateTime::TicksPerSecond;
}

// NTP seconds are 32 bits wide and wrap, so the reading nearest the pivot is chosen. With the
// pivot at 4,294,967,290 s and a received value of 4, the wrapped difference is 10 and the full
// count 4,294,967,300, which is 4 s into the next era.
std::optional<std::int64_t> NetworkTimeUtility::TicksFromTimestamp(std::uint32_t seconds, std::uint32_t fraction,
                                                                   std::int64_t roundTripTicks,
                                                                   std::int64_t pivotTicks) {
  const std::int64_t pivotSeconds = (pivotTicks - DateTime::NtpEpochTicks) / DateTime::TicksPerSecond;
  // The signed distance from the pivot's own 32-bit seconds: within 68 years either way.
  const auto ahead = static_cast<std::int32_t>(seconds - static_cast<std::uint32_t>(pivotSeconds));
  const std::int64_t full = pivotSeconds + ahead;
  // The seconds go in as zero because the full count may not fit 32 bits; that call supplies the
  // fraction, half the round trip and the epoch.
  const std::int64_t ticks = TicksFromTimestamp(0, fraction, roundTripTicks) + full * DateTime::TicksPerSecond;
  if (ticks < pivotTicks) return std::nullopt;
  return ticks;
}

std::optional<std::int64_t> NetworkTimeUtility::ReadReply(std::span<const std::uint8_t> reply, std::uint64_t cookie,
                                                          std::int64_t roundTripTicks, std::string* why) {
  return ReadReply(reply, cookie, roundTripTicks, why, BuildDateTicks());
}

std::optional<std::int64_t> NetworkTimeUtility::ReadReply(std::span<const std::uint8_t> reply, std::uint64_t cookie,
                                                          std::int64_t roundTripTicks, std::string* why,
                                                          std::int64_t notBeforeTicks) {
  auto check = [&]() -> bool {
    // The size test must stay first, since the checks after it index into the packet.
    if (reply.size() < PacketSize) return Reject(why, "short reply");
    // The first byte packs leap (2 bits), version (3) and mode (3): 0x24 reads as leap 0, version
    // 4, mode 4 and passes.
    const int leap = reply[0] >> 6;
    const int version = (reply[0] >> 3) & 0x7;
    const int mode = reply[0] & 0x7;
    const int stratum = reply[1];
    if (mode != 4) return Reject(why, "not a server reply (mode)");
    if (version != 3 && version != 4) return Reject(why, "unsupported version");
    // Stratum 0 is a kiss-o'-death message: the server refuses to give the time.
    if (stratum == 0) return Reject(why, "kiss-o'-death");
    if (stratum > 15) return Reject(why, "unsynchronised server (stratum)");
    if (leap == 3) return Reject(why, "unsynchronised server (leap indicator)");
    if (ReadBigEndian64(reply, 40) == 0) return Reject(why, "no transmit time");
    if (ReadBigEndian64(reply, 24) != cookie) return Reject(why, "reply to another request (originate)");
    if (BeyondRootDistance(ReadBigEndian32(reply, 4))) return Reject(why, "root delay beyond 16 s");
    if (BeyondRootDistance(ReadBigEndian32(reply, 8))) return Reject(why, "root dispersion beyond 16 s");
    // Timestamps wrap with the era, so the order is that of their difference.
    const auto served = static_cast<std::int64_t>(ReadBigEndian64(reply, 40) - ReadBigEndian64(reply, 32));
    if (served < 0) return Reject(why, "receive time after the transmit time");
    return true;
  };
  if (!check()) return std::nullopt;
  auto ticks =
      TicksFromTimestamp(ReadBigEndian32(reply, 40), ReadBigEndian32(reply, 44), roundTripTicks, notBeforeTicks);
  // A time before the pivot is the one case that leaves ticks empty here. On success why is left
  // untouched.
  if (!ticks) Reject(why, "transmit time before this program was built");
  return ticks;
}

NtpQueryResult NetworkTimeUtility::Query(const std::string& ntpServer, int port, float timeout) {
  NtpQueryResult result;
  Query(ntpServer, port, timeout, result);
  return result;
}

void NetworkTimeUtility::Query(const std::string& ntpServer, int port, float timeout, NtpQueryResult& result) {
  // A host of its own for this query alone: the name is looked up as it always was.
  platform::Dns::CachedHost host;
  Query(ntpServer, port, timeout, result, host, 0.0);
}

void NetworkTimeUtility::Query(const std::string& ntpServer, int port, float timeout, NtpQueryResult& result,
                               platform::Dns::CachedHost& host, double nowSeconds) {
  if (ntpServer.empty()) throw std::invalid_argument("Value cannot be null. (Parameter 'ntpServer')");
  // Callers may reuse a result, so an old time must not remain beside a new failure.
  result.ticks.reset();
  result.roundTripTicks = 0;
  result.failure.clear();
  // Checked before Exchange narrows the port to 16 bits, where 65536 would turn into 0.
  if (port <= 0 || port > 65535) {
    result.failure.assign("bad port");
    return;
  }
  // If the counter has not moved after a failed Resolve, no new lookup was made, and the message
  // says so.
  const int lookupsBefore = host.lookups();
  const auto address = host.Resolve(ntpServer, nowSeconds);
  if (!address) {
    result.failure.assign("cannot resolve ").append(ntpServer);
    if (host.lookups() == lookupsBefore) result.failure.append(" (remembered)");
    return;
  }
  Exchange(*address, port, timeout, result);
  // The server behind a kept address may have left (pool names hand out others): ask again.
  if (!result.ticks) host.Forget();
}

void NetworkTimeUtility::Exchange(std::uint32_t address, int port, float timeout, NtpQueryResult& result) {
  platform::UdpSocket socket;
  // The steps run in order and stop at the first failure, whose text is then taken from the
  // socket.
  if (!socket.Open() || !socket.Connect({address, static_cast<std::uint16_t>(port)}) ||
      !socket.SetReceiveTimeout(TimeoutMilliseconds(timeout))) {
    result.failure.assign(socket.lastError());
    return;
  }
  const std::uint64_t cookie = NewCookie();
  // The same buffer later receives the replies and overwrites the request, which is why the cookie
  // is kept apart for the comparison.
  Packet buffer = BuildRequest(cookie);
  if (!socket.Send(buffer)) {
    result.failure.assign(socket.lastError());
    return;
  }
  const std::int64_t sent = platform::Stopwatch::GetTimestamp();
  // Deadline in stopwatch units: 2000 ms at a frequency of 1,000,000,000 per second is
  // 2,000,000,000 counts after sending.
  const std::int64_t deadline = sent + static_cast<std::int64_t>(static_cast<double>(TimeoutMilliseconds(timeout)) *
                                                                 platform::Stopwatch::Frequency() / 1000.0);
  // A datagram that fails the checks (sent by someone who guessed our port, or a stale answer)
  // does not end the wait: the server's own answer may still come before the time-out.
  int ignored = 0;
  std::string lastReason;
  for (;;) {
    const platform::ReceiveResult got = socket.Receive(buffer);
    const std::int64_t received = platform::Stopwatch::GetTimestamp();
    // Updated on every pass, so after a time-out it holds the time spent waiting, not a round
    // trip.
    result.roundTripTicks = (received - sent) * DateTime::TicksPerSecond / platform::Stopwatch::Frequency();
    if (got.status == platform::SocketStatus::Ok) {
      // The span covers only the bytes just received, so remains of the request or of an earlier
      // datagram are not read as part of a short one.
      result.ticks = ReadReply(std::span<const std::uint8_t>(buffer.data(), got.bytes), cookie, result.roundTripTicks,
                               &lastReason);
      if (result.ticks) return;
      ++ignored;
    } else if (got.status != platform::SocketStatus::TimedOut) {
      result.failure.assign(socket.lastError());
      return;
    }
    // Each further wait gets only what is left: after a stray datagram at 300 ms of 1000, the next
    // receive waits 700. This way strays cannot stretch the total. Under one millisecond the loop
    // ends, as zero would wait for ever.
    const std::int64_t left = (deadline - received) * 1000 / platform::Stopwatch::Frequency();
    if (got.status == platform::SocketStatus::TimedOut || left < 1 ||
        !socket.SetReceiveTimeout(static_cast<int>(left))) {
      break;
    }
  }
  result.failure.assign("no reply within the time-out");
  if (ignored == 1) result.failure.append("; ignored 1 datagram: ").append(lastReason);
  if (ignored > 1) {
    // Sixteen characters hold any 32-bit int, so the to_chars result needs no error check.
    char count[16];
    const auto end = std::to_chars(count, count + sizeof count, ignored).ptr;
    result.failure.append("; ignored ").append(count, end).append(" datagrams, the last: ").append(lastReason);
  }
}

// The reason for a failure is dropped here; call Query when it is needed.
std::optional<std::int64_t> NetworkTimeUtility::GetNetworkTime(const std::string& ntpServer, int port, float timeout) {
  return Query(ntpServer, port, timeout).ticks;
}

std::future<std::optional<std::int64_t>> NetworkTimeUtility::GetNetworkTimeAsync(const std::string& ntpServer, int port,
                                                                                 float timeout) {
  // Checked before the task is queued, so the exception is thrown to the caller at once and not
  // from inside the task.
  if (ntpServer.empty()) throw std::invalid_argument("Value cannot be null. (Parameter 'ntpServer')");
  // The lambda captures copies, because the caller's string may be gone by the time the task runs.
  return platform::TaskPool::Shared().Run(
      [ntpServer, port, timeout] { return GetNetworkTime(ntpServer, port, timeout); });
}

}  // namespace KV::Time
