#include "game/analytics/game_analytics.h"

#include "framework/core/core.h"

using Korvel::Analytics::EventParameters;

void GameEvents::StartVersion(const std::string& currentVersion) {
  service->SendCustomEvent("startVersion", EventParameters{{"startVersion", currentVersion}});
}

GameAnalytics::GameAnalytics(std::shared_ptr<const Korvel::Analytics::AnalyticsSettings> settings,
                             std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms)
    : AnalyticsService(std::move(settings), std::move(platforms)), events_(*this) {}

Korvel::ITarpService* AnalyticsServiceCreatorQM73::CreateService() {
  // The outside analytics service's adapter joins this list once its client exists; until then
  // events stop at the handler, as they do for a platform without consent.
  std::vector<std::unique_ptr<Korvel::Analytics::IAnalyticsPlatform>> platforms;
  service_ = std::make_unique<GameAnalytics>(std::make_shared<Korvel::Analytics::AnalyticsSettings>(settings),
                                             std::move(platforms));
  return service_.get();
}

void RegisterGameServiceCreators() {
  Korvel::Analytics::RegisterAnalyticsServiceCreators();
  Korvel::ServiceCreatorRegistry::Register("AnalyticsServiceCreatorQM73", [](const Korvel::AssetEntry& entry) {
    auto creator = std::make_unique<AnalyticsServiceCreatorQM73>();
    creator->settings = Korvel::Analytics::ReadAnalyticsSettings(entry);
    return creator;
  });
}
