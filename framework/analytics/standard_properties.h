// The standard user properties and the session record behind them, stored under
// "AnalyticsProperties" as one JSON object (version 2; version 1 had no rewarded-ad count).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/core.h"

namespace Korvel::Analytics {

class AnalyticsService;

// The stored form; date-times are ISO 8601 texts in UTC.
struct PropertiesSaveData {
  int LaunchCount = 1;
  KV::Time::DateTime SessionStart;
  KV::Time::DateTime FirstSeen;
  KV::Time::DateTime LastSeen;
  double SecondsPlayed = 0.0;
  int NextLoggedMinute = 0;
  std::uint32_t RvCount = 0;

  std::string ToJson() const;
  // The same text into out (its content replaced; its memory kept).
  void WriteJson(std::string& out) const;
  // None for text that is not such an object or a date that does not read. A member that is
  // missing keeps its default.
  static std::optional<PropertiesSaveData> FromJson(const std::string& json);
};

// "2024-05-01T12:00:00.1234567Z" (fraction optional, "Z" or no suffix) as UTC; none otherwise.
std::optional<KV::Time::DateTime> ParseUtcIso8601(const std::string& text);

class StandardProperties : public ISaveDataHandler {
public:
  static constexpr const char* SAVE_KEY = "AnalyticsProperties";
  static constexpr int SAVE_VERSION = 2;
  // A check this long or longer after LastSeen starts a new session.
  static constexpr std::int64_t SESSION_GAP_TICKS = 3 * 60 * KV::Time::DateTime::TicksPerSecond;

  explicit StandardProperties(AnalyticsService& owner);

  // Each goes through the service's SetProperty (tracking on, Standard platforms with consent).
  void SetStartAppVersion(const std::string& appVersion);
  void SetSegment(const std::string& segment);
  void SetRVCount(std::uint32_t rvCount);
  void CheckSession();

  std::string SaveDataKey() const override { return SAVE_KEY; }
  int SaveDataVersion() const override { return SAVE_VERSION; }
  bool IsDirtySaveData() const override { return true; }
  void SetIsDirtySaveData(bool) override {}
  void CreateNewSaveData() override;
  std::optional<std::string> GetSaveData() override { return ToSaveData().ToJson(); }
  bool WriteSaveData(std::string& out) override {
    ToSaveData().WriteJson(out);
    return true;
  }
  void LoadSaveDataWrapper(const SaveDataWrapper* loaded) override;
  void ReloadSaveDataWrapper(const SaveDataWrapper* loaded) override;

  PropertiesSaveData ToSaveData() const;

  // True from program start until a session check finds a new session.
  static bool IsFirstSession;
  int LaunchCount = 1;
  KV::Time::DateTime SessionStart;
  KV::Time::DateTime FirstSeen;
  KV::Time::DateTime LastSeen;
  double SecondsPlayed = 0.0;
  int NextLoggedMinute = 0;
  std::uint32_t RvCount = 0;

private:
  static KV::Time::DateTime Now();
  // Copies a stored record in and checks the session; false when a fresh record was made instead.
  bool TakeOver(const SaveDataWrapper* loaded);
  AnalyticsService* service;
};

}  // namespace Korvel::Analytics
