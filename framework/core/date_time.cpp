/*
 * Splits 100-ns tick counts into calendar fields, writes them as ISO 8601 text and converts them
 * between UTC and local time. The part getters and the text writer go through ToCivil, which works
 * on the ticks as they stand and ignores the kind. Both conversions take their offset from
 * LocalUtcOffsetTicks and build the result with FromTicks, which clamps it. Nothing is cached, so
 * reading several parts repeats the whole split.
 */
#include "framework/core/date_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace KV::Time {

namespace {

// An offset applied near year 1 or year 9999 stops at the end of the range instead of leaving it.
// A DateTime filled in directly through its fields does not pass through here.
std::int64_t Clamp(std::int64_t ticks) {
  if (ticks < 0) return 0;
  if (ticks > DateTime::MaxTicks) return DateTime::MaxTicks;
  return ticks;
}

struct Civil {
  int year, month, day, hour, minute, second;
  std::int64_t fraction;  // ticks within the second
};

// Days since 0001-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
Civil ToCivil(std::int64_t ticks) {
  const std::int64_t days = ticks / DateTime::TicksPerDay;
  std::int64_t rest = ticks % DateTime::TicksPerDay;
  // Years are counted from March so that a leap day comes last. Day 0 gives z = 306, then yoe 0,
  // doy 306, mp 10, d 1, m 1 and y 1, which is 0001-01-01.
  const std::int64_t z = days - 719'162 + 719'468;  // shift to days since 0000-03-01
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  // The corrections take out the leap days gathered so far, so that dividing by 365 gives the year
  // within the 400-year era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, hence the added one.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  Civil c{};
  c.year = static_cast<int>(y);
  c.month = static_cast<int>(m);
  c.day = static_cast<int>(d);
  c.hour = static_cast<int>(rest / (3600 * DateTime::TicksPerSecond));
  rest %= 3600 * DateTime::TicksPerSecond;
  c.minute = static_cast<int>(rest / (60 * DateTime::TicksPerSecond));
  rest %= 60 * DateTime::TicksPerSecond;
  c.second = static_cast<int>(rest / DateTime::TicksPerSecond);
  c.fraction = rest % DateTime::TicksPerSecond;
  return c;
}

}  // namespace

DateTime DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) { return DateTime{Clamp(ticks), kind}; }

std::int64_t DateTime::DeviceUtcTicks() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return UnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() * 10;
}

std::int64_t LocalUtcOffsetTicks(std::int64_t utcTicks) {
  const std::int64_t unixSeconds = (utcTicks - DateTime::UnixEpochTicks) / DateTime::TicksPerSecond;
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // With no answer from the C library the offset is zero, so a conversion changes only the kind.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int64_t>(local.tm_gmtoff) * DateTime::TicksPerSecond;
}

DateTime DateTime::ToUniversalTime() const {
  if (kind == DateTimeKind::Utc) return *this;
  // The offset is looked up at the local reading taken as UTC, then corrected once so
  // that readings near a daylight-saving change land on the right side of it.
  std::int64_t offset = LocalUtcOffsetTicks(ticks);
  // Take a zone that goes from +1 to +2 at 01:00 UTC. A local 01:30 is first looked up as 01:30
  // UTC and gets +2; the second lookup, at 23:30 UTC, gets +1, and the result is 00:30 UTC.
  offset = LocalUtcOffsetTicks(ticks - offset);
  return FromTicks(ticks - offset, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  // An unspecified value is read as UTC here but as local time in ToUniversalTime, so either call
  // shifts it.
  if (kind == DateTimeKind::Local) return *this;
  return FromTicks(ticks + LocalUtcOffsetTicks(ticks), DateTimeKind::Local);
}

std::string DateTime::ToIso8601() const {
  std::string text;
  AppendIso8601(text);
  return text;
}

void DateTime::AppendIso8601(std::string& out) const {
  const Civil c = ToCivil(ticks);
  char text[96];  // roomy enough for any int the compiler can imagine in each field
  const int n =
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", c.year, c.month, c.day, c.hour,
                    c.minute, c.second, static_cast<long long>(c.fraction), kind == DateTimeKind::Utc ? "Z" : "");
  // snprintf returns the length it wanted, not the length it wrote; the limit keeps append inside
  // the buffer.
  if (n > 0) out.append(text, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof text) - 1)));
}

int DateTime::Year() const { return ToCivil(ticks).year; }
int DateTime::Month() const { return ToCivil(ticks).month; }
int DateTime::Day() const { return ToCivil(ticks).day; }
int DateTime::Hour() const { return ToCivil(ticks).hour; }
int DateTime::Minute() const { return ToCivil(ticks).minute; }
int DateTime::Second() const { return ToCivil(ticks).second; }

}  // namespace KV::Time
