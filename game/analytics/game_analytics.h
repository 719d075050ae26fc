// The game's analytics service: the framework's service with the game's event catalogue, found
// by the game controller among the core's services, and the creator the core asset names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/analytics/analytics.h"
#include "template/game_controller.h"

class GameAnalytics;

// The game's events, each sent through the service's SendCustomEvent.
class GameEvents {
public:
  explicit GameEvents(GameAnalytics& owner) : service(&owner) {}
  // "startVersion" with the application version of the first launch.
  void StartVersion(const std::string& currentVersion);

private:
  GameAnalytics* service;
};

class GameAnalytics : public Korvel::Analytics::AnalyticsService, public IGameAnalytics {
public:
  GameAnalytics(std::shared_ptr<const Korvel::Analytics::AnalyticsSettings> settings,
                std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms);

  GameEvents& Events() { return events_; }

  void StartTracking() override { AnalyticsService::StartTracking(); }
  void SendStartVersion(const std::string& version) override { events_.StartVersion(version); }
  void UpdatePlayTime(float deltaTime) override { AnalyticsService::UpdatePlayTime(deltaTime); }

private:
  GameEvents events_;
};

// Makes the GameAnalytics service with its platforms.
class AnalyticsServiceCreatorQM73 : public Korvel::ServiceCreator {
public:
  Korvel::Analytics::AnalyticsSettings settings;
  Korvel::ITarpService* CreateService() override;

private:
  std::unique_ptr<GameAnalytics> service_;
};

// The game's service creators, by the names the core asset uses.
void RegisterGameServiceCreators();
