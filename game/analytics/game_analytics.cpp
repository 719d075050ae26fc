/*
 * Sends the game's events through the analytics service and builds that service from its asset
 * entry. GameEvents fills one reused record per event and hands it to SendCustomEvent; run ends
 * and unlocks also go to GameAnalyticsInitializer when the core has one. The registered reader
 * fills a creator with settings, and CreateService turns these into a GameAnalytics with a single
 * DeltaDna platform, which Disable flushes before shutting down.
 */
#include "game/analytics/game_analytics.h"

#include <cmath>

#include "framework/core/core.h"
#include "game/analytics/outside_initializers.h"
#include "platform/core/core.h"

using Korvel::Analytics::EventParameters;
namespace DeltaDna = Korvel::Analytics::DeltaDna;

float WholeMinutes(float gameTimeSeconds) {
  // Rounding comes before the division, so 59.6 s becomes 60 and counts as a full minute, where
  // rounding down alone would give 0.
  const double seconds = platform::Mathf::RoundHalfEven(static_cast<double>(gameTimeSeconds));
  return std::floor(static_cast<float>(seconds) / 60.0f);
}

namespace {
// The second analytics client, when the core made it.
GameAnalyticsInitializer* DesignEvents() { return Korvel::Core::GetService<GameAnalyticsInitializer>(); }
}  // namespace

// Each reserved count equals the number of parameters its event sets below, so a parameter added
// to an event needs its count raised here as well.
GameEvents::GameEvents(GameAnalytics& owner) : service(&owner) {
  startVersion_.Reserve(1);
  runStarted_.Reserve(3);
  runEnded_.Reserve(8);
  unlockedDino_.Reserve(2);
}

void GameEvents::StartVersion(const std::string& currentVersion) {
  // The record still holds the previous event's values, so each event empties its record before
  // filling it.
  startVersion_.Clear();
  startVersion_.Set("startVersion", currentVersion);
  service->SendCustomEvent("startVersion", startVersion_);
}

void GameEvents::RunStarted(bool firstRun, int runsStarted, float totalGameTime) {
  runStarted_.Clear();
  runStarted_.Set("isFirstRun", firstRun)
      .Set("totalRunsStarted", std::int32_t{runsStarted})
      .Set("totalPlaytime", WholeMinutes(totalGameTime));
  service->SendCustomEvent("runStarted", runStarted_);
}

void GameEvents::RunEnded(int score, int dinoLevel, bool killedByHunger, int runDuration, int abilityCount,
                          int rushCount, int totalRunsStarted, float totalGameTime) {
  runEnded_.Clear();
  // Integer division drops the last two digits, so the score goes out in steps of 100: 1278 is
  // sent as 1200 and 99 as 0.
  runEnded_.Set("score", std::int32_t{score / 100 * 100})
      .Set("dinoLevel", std::int32_t{dinoLevel})
      .Set("wasKilledBy", killedByHunger ? "Starvation" : "HigherTierEnemy")
      .Set("runDuration", std::int32_t{runDuration})
      .Set("dinoAbilityActivated", std::int32_t{abilityCount})
      .Set("dinoRushActivated", std::int32_t{rushCount})
      .Set("totalRunsStarted", std::int32_t{totalRunsStarted})
      .Set("totalPlaytime", WholeMinutes(totalGameTime));
  service->SendCustomEvent("runEnded", runEnded_);
  // The value of this design event is the number of runs started, not the score.
  if (auto* design = DesignEvents()) design->NewDesignEvent("runEnded", static_cast<float>(totalRunsStarted));
}

void GameEvents::UnlockedDino(int dino, float totalGameTime) {
  unlockedDino_.Clear();
  // The dinosaur's index counts from 0 and is sent counting from 1, here and in the progression
  // events: index 0 goes out as 1.
  unlockedDino_.Set("dino", std::int32_t{dino + 1}).Set("totalPlaytime", WholeMinutes(totalGameTime));
  service->SendCustomEvent("unlockedDino", unlockedDino_);
  if (auto* design = DesignEvents()) {
    // An unlock is a single moment, so its start and its completion are sent back to back with the
    // same number.
    design->NewProgressionEvent("Start", "unlockedDino", dino + 1);
    design->NewProgressionEvent("Complete", "unlockedDino", dino + 1);
  }
}

GameAnalytics::GameAnalytics(std::shared_ptr<const Korvel::Analytics::AnalyticsSettings> settings,
                             std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms)
    : AnalyticsService(std::move(settings), std::move(platforms)), events_(*this) {}

// The flush, given 1500 milliseconds, must come before the base class disables the service. The
// handler lists its platforms by interface, so the cast picks out the DeltaDna ones and passes
// over others.
void GameAnalytics::Disable() {
  for (const auto& platform : Handler().platforms()) {
    if (auto* ddna = dynamic_cast<DeltaDna::DeltaDnaAnalyticsPlatform*>(platform.get())) {
      ddna->Flush(std::chrono::milliseconds(1500));
    }
  }
  AnalyticsService::Disable();
}

Korvel::ITarpService* AnalyticsServiceCreatorQM73::CreateService() {
  // The endpoint and key are resolved in a copy, so the creator's own settings stay as read and a
  // further call starts from the same values.
  auto resolved = std::make_shared<DeltaDna::DeltaDnaSettings>(deltaDnaSettings);
  resolved->collectUrl = Korvel::Analytics::ClientEndpoint(deltaDnaSettings.collectUrl);
  resolved->environmentKey = Korvel::Analytics::ClientIdentifier(deltaDnaSettings.environmentKey);
  std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms;
  platforms.push_back(std::make_unique<DeltaDna::DeltaDnaAnalyticsPlatform>(resolved));
  service_ = std::make_unique<GameAnalytics>(std::make_shared<Korvel::Analytics::AnalyticsSettings>(settings),
                                             std::move(platforms));
  // The creator keeps ownership. The pointer holds until the creator is destroyed or CreateService
  // runs again, which replaces the service.
  return service_.get();
}

namespace {

DeltaDna::DdnaLogLevel ReadLogLevel(const Korvel::AssetEntry& entry, const std::string& key, const std::string& text) {
  static const std::pair<const char*, DeltaDna::DdnaLogLevel> kLevels[] = {{"DEBUG", DeltaDna::DdnaLogLevel::DEBUG},
                                                                           {"INFO", DeltaDna::DdnaLogLevel::INFO},
                                                                           {"WARNING", DeltaDna::DdnaLogLevel::WARNING},
                                                                           {"ERROR", DeltaDna::DdnaLogLevel::ERROR}};
  for (const auto& [name, level] : kLevels) {
    // The match is exact and case-sensitive: "debug" is refused like an unknown word, with an
    // error that points at the setting's own key.
    if (text == name) return level;
  }
  throw Korvel::AssetError(entry.file, entry.pointer + "/deltaDnaSettings/" + key,
                           "expected DEBUG, INFO, WARNING or ERROR");
}

}  // namespace

void RegisterGameServiceCreators() {
  Korvel::Analytics::RegisterAnalyticsServiceCreators();
  Korvel::Facebook::RegisterFacebookServiceCreator();
  RegisterOutsideInitializers();
  Korvel::ServiceCreatorRegistry::Register("AnalyticsServiceCreatorQM73", [](const Korvel::AssetEntry& entry) {
    auto creator = std::make_unique<AnalyticsServiceCreatorQM73>();
    creator->settings = Korvel::Analytics::ReadAnalyticsSettings(entry);
    const auto texts = Korvel::Analytics::ReadTextSettings(
        entry, "deltaDnaSettings", {"debugLogLevel", "releaseLogLevel", "collectUrl", "environmentKey", "hashSecret"});
    auto& d = creator->deltaDnaSettings;
    // A setting whose key is not among the texts keeps the default of DeltaDnaSettings. The two
    // log levels are the ones converted here, so a bad level name stops the reading with an
    // AssetError.
    for (const auto& [key, value] : texts) {
      if (key == "debugLogLevel") d.debugLogLevel = ReadLogLevel(entry, key, value);
      if (key == "releaseLogLevel") d.releaseLogLevel = ReadLogLevel(entry, key, value);
      if (key == "collectUrl") d.collectUrl = value;
      if (key == "environmentKey") d.environmentKey = value;
      if (key == "hashSecret") d.hashSecret = value;
    }
    d.outboxCapacity = Korvel::Analytics::ReadOutboxCapacity(entry, "deltaDnaSettings");
    return creator;
  });
}
