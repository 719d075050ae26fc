#include "game/analytics/game_analytics.h"

#include <gtest/gtest.h>

#include "tests/game/integration/game_world.h"

namespace {

using Korvel::UserConsent::UserConsentService;

class GameAnalyticsTest : public game_testing::GameWorld {};

TEST_F(GameAnalyticsTest, TheCoreAssetMakesConsentThenAnalyticsAndTheGameTracksThroughIt) {
  // The shipped asset as the game reads it: the save keys, the clock and the listener too.
  EXPECT_FALSE(core->save.secure.key1.empty());
  EXPECT_EQ(core->networkTime.ntpServer, "pool.ntp.org");
  EXPECT_EQ(core->save.autoSaveInterval, 120.0f);
  EXPECT_EQ(core->onInitialize.size(), 1u);

  const auto& services = core->Services()->services();
  ASSERT_EQ(services.size(), 2u);
  auto* consent = dynamic_cast<UserConsentService*>(services[0]);
  auto* analytics = dynamic_cast<GameAnalytics*>(services[1]);
  ASSERT_NE(consent, nullptr) << "consent comes first: analytics reads it when it starts";
  ASSERT_NE(analytics, nullptr);
  EXPECT_TRUE(consent->IsInitialized());
  EXPECT_TRUE(analytics->IsInitialized());
  EXPECT_EQ(controller->analytics, analytics);
  EXPECT_TRUE(analytics->IsTracking());
  EXPECT_NE(consent->GetConsentText(Korvel::UserConsent::ConsentTypes::GDPR).find("<link=\"https://"),
            std::string::npos);
  EXPECT_FALSE(Logged("could not be found")) << "every service the game looks up exists";

  // Play time is fed by the game controller every frame.
  const double before = analytics->GetStandardProperties().SecondsPlayed;
  Frames(60);
  EXPECT_NEAR(analytics->GetStandardProperties().SecondsPlayed - before, 1.0, 0.05);
}

TEST_F(GameAnalyticsTest, BothRecordsAreSavedUnderTheirKeys) {
  ASSERT_TRUE(core->save.SaveGame());
  for (const char* key : {"UserConsent", "AnalyticsProperties"}) {
    const auto wrapper = core->save.ReadWrapper(key);
    ASSERT_TRUE(wrapper && wrapper->data) << key;
    EXPECT_EQ(wrapper->data->front(), '{') << key << " is stored as JSON: " << *wrapper->data;
  }
  EXPECT_EQ(core->save.ReadWrapper("UserConsent")->version, 1);
  EXPECT_EQ(core->save.ReadWrapper("AnalyticsProperties")->version, 2);
}

}  // namespace
