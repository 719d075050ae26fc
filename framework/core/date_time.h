// A point in time as 100-ns ticks since 0001-01-01 00:00, marked as UTC or local time.
// The network clock and everything that reads it (the core, the interaction blocker,
// analytics sessions) pass time around in this form.
#pragma once

#include <cstdint>
#include <string>

namespace KV::Time {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

struct DateTime {
  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
  // 1970-01-01 and 1900-01-01 on the same scale.
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
  static constexpr std::int64_t NtpEpochTicks = 599'266'080'000'000'000;
  // 9999-12-31 23:59:59.9999999
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;

  std::int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;

  static DateTime MinValue() { return {}; }
  static DateTime FromTicks(std::int64_t ticks, DateTimeKind kind);
  // The device's wall clock, which the player can move.
  static std::int64_t DeviceUtcTicks();

  // Local and unspecified values are taken as local time when converting to UTC.
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;

  // "2024-05-01T12:00:00.1234567Z" for UTC, no suffix otherwise.
  std::string ToIso8601() const;
  // The same text appended to out.
  void AppendIso8601(std::string& out) const;
  // Civil parts of this value as it stands (no conversion).
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  bool operator==(const DateTime&) const = default;
};

// The local zone's offset from UTC, in ticks, at a UTC instant.
std::int64_t LocalUtcOffsetTicks(std::int64_t utcTicks);

}  // namespace KV::Time
