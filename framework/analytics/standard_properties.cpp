/*
 * Keeps the session record and sends user properties to the analytics service. On load, stored
 * JSON goes through FromJson into TakeOver, which fills the fields and then runs CheckSession; on
 * save, ToSaveData copies the fields out and WriteJson turns them into text. The two paths are
 * separate: the property setters send their value on and change no field of the record. Date-times
 * are written in UTC and compared as UTC ticks.
 */
#include "framework/analytics/standard_properties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "framework/analytics/analytics_service.h"
#include "framework/analytics/standard_events.h"
#include "framework/core/core.h"

namespace Korvel::Analytics {

using KV::Time::DateTime;
using KV::Time::DateTimeKind;

// Shared by the whole process and not part of the saved record. CheckSession clears it; making a
// fresh record leaves it as it is.
bool StandardProperties::IsFirstSession = true;

namespace {

constexpr const char* kCategory = "AnalyticsCore";

// Days from 0001-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
  static constexpr int kCumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Leap days are counted over the full years before this one. For 2024-03-01: 2023 * 365 + 505 -
  // 20 + 5 = 738885, then 59 for January and February, 1 for the leap day and 0 for the first of
  // the month give 738945.
  const int y = year - 1;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  std::int64_t days = static_cast<std::int64_t>(y) * 365 + y / 4 - y / 100 + y / 400;
  days += kCumulative[month - 1] + (leap && month > 2 ? 1 : 0) + (day - 1);
  return days;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<DateTime> ParseUtcIso8601(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  // The widths are upper limits, so six matches alone would let short fields through. %n reports
  // the characters read: "2024-5-01T12:00:00" stops at 18 instead of 19.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &consumed) !=
          6 ||
      consumed != 19) {
    return std::nullopt;
  }
  // The month is checked before DaysInMonth runs, because it indexes the table there and the one
  // in DaysFromCivil. February 29 passes for 2024 and fails for 2023.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  std::int64_t fraction = 0;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::int64_t scale = DateTime::TicksPerSecond;
    ++at;
    const std::size_t digitsFrom = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Each digit is worth a tenth of the one before: ".25" adds 2 * TicksPerSecond / 10 and 5 *
      // TicksPerSecond / 100. Once scale has shrunk to 0, further digits are read but add nothing,
      // so excess precision is cut, not rounded.
      scale /= 10;
      fraction += (text[at] - '0') * scale;
      ++at;
    }
    if (at == digitsFrom) return std::nullopt;
  }
  if (at < text.size() && text[at] == 'Z') ++at;
  // Leftover text refuses the whole value, so an offset such as "+02:00" ends here instead of
  // being taken for UTC.
  if (at != text.size()) return std::nullopt;
  const std::int64_t ticks = DaysFromCivil(year, month, day) * DateTime::TicksPerDay +
                             ((hour * 60 + minute) * 60 + second) * DateTime::TicksPerSecond + fraction;
  return DateTime::FromTicks(ticks, DateTimeKind::Utc);
}

std::string PropertiesSaveData::ToJson() const {
  std::string text;
  WriteJson(text);
  return text;
}

namespace {

template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// As a JSON writer gives a double: the shortest text that reads back as the same value, with
// ".0" on a whole number so it reads as a floating-point number again; null for NaN and infinity.
void AppendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
  if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) out += ".0";
}

}  // namespace

void PropertiesSaveData::WriteJson(std::string& out) const {
  // Dates are digits, '-', ':', '.', 'T' and 'Z': nothing in them needs escaping.
  out.assign("{\"LaunchCount\":");
  AppendInteger(out, LaunchCount);
  out += ",\"SessionStart\":\"";
  SessionStart.ToUniversalTime().AppendIso8601(out);
  out += "\",\"FirstSeen\":\"";
  FirstSeen.ToUniversalTime().AppendIso8601(out);
  out += "\",\"LastSeen\":\"";
  LastSeen.ToUniversalTime().AppendIso8601(out);
  out += "\",\"SecondsPlayed\":";
  AppendDouble(out, SecondsPlayed);
  out += ",\"NextLoggedMinute\":";
  AppendInteger(out, NextLoggedMinute);
  out += ",\"RvCount\":";
  AppendInteger(out, RvCount);
  out += '}';
}

std::optional<PropertiesSaveData> PropertiesSaveData::FromJson(const std::string& text) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  PropertiesSaveData data;
  bool ok = true;
  // A missing member leaves out untouched, which lets version 1 records without RvCount load. A
  // member of the wrong type, 3.0 included, clears ok, and the whole record is then refused even
  // if the others read well.
  auto integer = [&](const char* name, auto& out) {
    auto it = json.find(name);
    if (it == json.end()) return;
    if (it->is_number_integer()) {
      out = it->get<std::remove_reference_t<decltype(out)>>();
    } else {
      ok = false;
    }
  };
  auto date = [&](const char* name, DateTime& out) {
    auto it = json.find(name);
    if (it == json.end()) return;
    std::optional<DateTime> parsed = it->is_string() ? ParseUtcIso8601(it->get<std::string>()) : std::nullopt;
    if (parsed) {
      out = *parsed;
    } else {
      ok = false;
    }
  };
  integer("LaunchCount", data.LaunchCount);
  date("SessionStart", data.SessionStart);
  date("FirstSeen", data.FirstSeen);
  date("LastSeen", data.LastSeen);
  if (auto it = json.find("SecondsPlayed"); it != json.end()) {
    if (it->is_number()) {
      data.SecondsPlayed = it->get<double>();
    } else {
      ok = false;
    }
  }
  integer("NextLoggedMinute", data.NextLoggedMinute);
  integer("RvCount", data.RvCount);
  if (!ok) return std::nullopt;
  return data;
}

StandardProperties::StandardProperties(AnalyticsService& owner) : service(&owner) {}

DateTime StandardProperties::Now() {
  if (Core* core = Core::Instance()) return core->CurrentTimeUtc();
  return DateTime::FromTicks(DateTime::DeviceUtcTicks(), DateTimeKind::Utc);
}

void StandardProperties::SetStartAppVersion(const std::string& appVersion) {
  if (appVersion.empty()) {
    DevLog::LogError(kCategory, "No app version was given.");
    return;
  }
  service->SetProperty(StandardPropertiesConfig::START_APP_VERSION, appVersion);
}

void StandardProperties::SetSegment(const std::string& segment) {
  if (segment.empty()) {
    DevLog::LogError(kCategory, "No segment was given.");
    return;
  }
  service->SetProperty(StandardPropertiesConfig::SEGMENT, segment);
}

void StandardProperties::SetRVCount(std::uint32_t rvCount) {
  service->SetProperty(StandardPropertiesConfig::RV_COUNT, rvCount);
}

void StandardProperties::CheckSession() {
  const DateTime now = Now();
  const std::int64_t since = now.ToUniversalTime().ticks - LastSeen.ToUniversalTime().ticks;
  // The gap is 180 seconds: 179 keep the session, 180 start a new one. A clock set back gives a
  // negative difference and keeps it too. LastSeen is not moved here, so another call past the gap
  // restarts the session again unless LastSeen has been updated.
  if (since == 0 || since < SESSION_GAP_TICKS) return;
  SessionStart = now;
  IsFirstSession = false;
}

void StandardProperties::CreateNewSaveData() {
  LaunchCount = 1;
  SessionStart = Now();
  FirstSeen = Now();
  LastSeen = Now();
  SecondsPlayed = 0.0;
  NextLoggedMinute = 0;
  RvCount = 0;
}

PropertiesSaveData StandardProperties::ToSaveData() const {
  // Filled by position: the order must match the members of PropertiesSaveData, and two swapped
  // dates would still compile.
  return {LaunchCount, SessionStart, FirstSeen, LastSeen, SecondsPlayed, NextLoggedMinute, RvCount};
}

bool StandardProperties::TakeOver(const SaveDataWrapper* loaded) {
  if (loaded == nullptr || !loaded->data) {
    CreateNewSaveData();
    return false;
  }
  // Parsed into a separate object first, so an unreadable record never leaves the fields half
  // replaced.
  const std::optional<PropertiesSaveData> data = PropertiesSaveData::FromJson(*loaded->data);
  if (!data) {
    DevLog::LogError(SAVE_KEY, "Unable to deserialize save data!");
    CreateNewSaveData();
    return false;
  }
  LaunchCount = data->LaunchCount;
  SessionStart = data->SessionStart;
  FirstSeen = data->FirstSeen;
  LastSeen = data->LastSeen;
  SecondsPlayed = data->SecondsPlayed;
  NextLoggedMinute = data->NextLoggedMinute;
  if (loaded->version > 1) RvCount = data->RvCount;  // version 1 had no count
  CheckSession();
  return true;
}

void StandardProperties::LoadSaveDataWrapper(const SaveDataWrapper* loaded) {
  // A fresh record already counts this launch as 1 and has LastSeen at the present, so it is left
  // as made.
  if (!TakeOver(loaded)) return;
  // This load is the launch: count it and remember when it was, so both mean what they say.
  ++LaunchCount;
  // Set only after TakeOver has compared the stored time with the present; any earlier, the gap
  // would be about 0 and no new session would be found.
  LastSeen = Now();
}

// A restart after a slot load is no new launch: the record is taken over as it is stored.
void StandardProperties::ReloadSaveDataWrapper(const SaveDataWrapper* loaded) { TakeOver(loaded); }

}  // namespace Korvel::Analytics
