// An analytics platform that fails never holds up the game: the run-ended report is sent just
// before the defeat sequence, and the run must still reach the result screen and the menu.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "game/analytics/game_analytics.h"
#include "tests/game/integration/game_world.h"

namespace {

using namespace Korvel::Analytics;

// Consents when told, then fails every event it is handed.
class FailingPlatform : public IAnalyticsPlatform {
public:
  void Initialize() override {}
  void SendEvent(const std::string& name, const EventParameters&) override {
    handed.push_back(name);
    throw std::runtime_error("the upload queue is gone");
  }
  void SetProperty(const std::string&, const ParameterValue&) override {
    throw std::runtime_error("the property store is gone");
  }
  void SendPurchaseEvent(const PurchaseEventData&) override {}
  void SetTrackingState(bool state) override { consent = state; }
  bool HasConsent() const override { return consent; }
  PlatformType Type() const override { return PlatformType::Standard; }

  std::vector<std::string> handed;
  bool consent = false;
};

class FailingPlatformTest : public game_testing::GameWorld {
protected:
  // The game's analytics service with only the failing platform, in the place of the shipped one.
  void UseFailingPlatform() {
    std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms;
    auto platform = std::make_unique<FailingPlatform>();
    failing = platform.get();
    platforms.push_back(std::move(platform));
    analytics = std::make_unique<GameAnalytics>(std::make_shared<AnalyticsSettings>(), std::move(platforms));
    analytics->Initialize();
    analytics->StartTracking();
    shipped = controller->analytics;
    controller->analytics = analytics.get();
  }
  void TearDown() override {
    if (controller != nullptr && shipped != nullptr) controller->analytics = shipped;
    GameWorld::TearDown();
    analytics.reset();
  }

  std::unique_ptr<GameAnalytics> analytics;
  FailingPlatform* failing = nullptr;
  IGameAnalytics* shipped = nullptr;
};

TEST_F(FailingPlatformTest, ARunWhoseEndReportFailsStillReachesTheResultScreenAndTheMenu) {
  UseFailingPlatform();
  ASSERT_TRUE(failing->HasConsent()) << "the player accepted on an earlier launch";
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  states.clear();
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  EXPECT_EQ(states, (std::vector<RunState>{RunState::DefeatEndSequence, RunState::DefeatMenu, RunState::MainMenu}));
  ASSERT_FALSE(failing->handed.empty());
  EXPECT_EQ(failing->handed.back(), "runEnded");
  EXPECT_TRUE(Logged("the upload queue is gone")) << "the failure is logged, not swallowed";
  // Play time keeps being fed and the failing property calls stop nothing either.
  EXPECT_NO_THROW(analytics->UpdatePlayTime(61.0f));
}

}  // namespace
