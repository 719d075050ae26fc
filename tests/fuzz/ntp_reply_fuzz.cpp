// The network-time reply reader on hostile datagrams. The originate field is taken as the
// cookie, so the checks behind it are reached too. A reply that is accepted must stand for a
// time at or after the build day and must have passed every check.
#include <cstdint>
#include <span>
#include <string>

#include "framework/core/network_time_utility.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
std::uint64_t Read64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using KV::Time::NetworkTimeUtility;
  const std::uint64_t cookie = size >= 32 ? Read64(data + 24) : 1;
  const std::int64_t roundTrip = size > 48 ? static_cast<std::int64_t>(data[48]) * 1000 : 0;
  std::string why;
  const auto ticks = NetworkTimeUtility::ReadReply(std::span<const std::uint8_t>(data, size), cookie, roundTrip, &why);
  if (ticks) {
    if (*ticks < NetworkTimeUtility::BuildDateTicks()) __builtin_trap();
    if (!why.empty()) __builtin_trap();
    if ((data[0] & 7) != 4 || data[1] == 0 || data[1] > 15) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();  // every refusal says why
  }
  return 0;
}
