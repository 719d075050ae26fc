// The game's analytics service: the framework's service with the game's event catalogue, found
// by the game controller among the core's services, and the creator the core asset names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/analytics/analytics.h"
#include "game/dinosaur/player_analytics.h"
#include "game/progression/progression_controller.h"
#include "game/run/gameplay_controller.h"
#include "template/game_controller.h"

class GameAnalytics;

// Game time in whole minutes as the events carry it: seconds rounded half to even, over 60,
// rounded down (89.5 s -> 1, 29.5 s -> 0).
float WholeMinutes(float gameTimeSeconds);

// The game's events, each sent through the service's SendCustomEvent; the run-ended and unlock
// events also go to the second analytics client as design and progression events. The event
// names and parameter names stay the same for ever; the values are the caller's.
class GameEvents {
public:
  explicit GameEvents(GameAnalytics& owner);
  // "startVersion" with the application version of the first launch.
  void StartVersion(const std::string& currentVersion);
  void RunStarted(bool firstRun, int runsStarted, float totalGameTime);
  void RunEnded(int score, int dinoLevel, bool killedByHunger, int runDuration, int abilityCount, int rushCount,
                int totalRunsStarted, float totalGameTime);
  void UnlockedDino(int dino, float totalGameTime);

private:
  GameAnalytics* service;
  // One record per event, reused: a warm record builds its next event without allocating.
  Korvel::Analytics::EventParameters startVersion_;
  Korvel::Analytics::EventParameters runStarted_;
  Korvel::Analytics::EventParameters runEnded_;
  Korvel::Analytics::EventParameters unlockedDino_;
};

class GameAnalytics : public Korvel::Analytics::AnalyticsService,
                      public IGameAnalytics,
                      public IRunAnalytics,
                      public IPlayerAnalytics,
                      public IProgressionAnalytics {
public:
  GameAnalytics(std::shared_ptr<const Korvel::Analytics::AnalyticsSettings> settings,
                std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms);

  GameEvents& Events() { return events_; }

  // Gives the outside client a last chance to upload before the process ends.
  void Disable() override;

  void StartTracking() override { AnalyticsService::StartTracking(); }
  void SendStartVersion(const std::string& version) override { events_.StartVersion(version); }
  void UpdatePlayTime(float deltaTime) override { AnalyticsService::UpdatePlayTime(deltaTime); }
  void RunStarted(bool firstRun, int runsStarted, float totalGameTime) override {
    events_.RunStarted(firstRun, runsStarted, totalGameTime);
  }
  void RunEnded(int score, int dinoLevel, bool killedByHunger, int durationSeconds, int specialMoveCount, int rushCount,
                int runsStarted, float totalGameTime) override {
    events_.RunEnded(score, dinoLevel, killedByHunger, durationSeconds, specialMoveCount, rushCount, runsStarted,
                     totalGameTime);
  }
  void UnlockedDino(int dino, float totalGameTime) override { events_.UnlockedDino(dino, totalGameTime); }

private:
  GameEvents events_;
};

// Makes the GameAnalytics service with the first outside analytics service's adapter as its
// only platform.
class AnalyticsServiceCreatorQM73 : public Korvel::ServiceCreator {
public:
  Korvel::Analytics::AnalyticsSettings settings;
  Korvel::Analytics::DeltaDna::DeltaDnaSettings deltaDnaSettings;
  Korvel::ITarpService* CreateService() override;

private:
  std::unique_ptr<GameAnalytics> service_;
};

// The game's service creators, by the names the core asset uses.
void RegisterGameServiceCreators();
