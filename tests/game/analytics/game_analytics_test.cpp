/*
 * Launches the game with its shipped core asset and checks analytics from service start-up to the
 * event bodies stored for sending. The first tests cover the order of the services, play time and
 * the saved records, and one checks the rounding of minutes without a game. The wire tests answer
 * the consent prompt, report events or relaunch, then read each client's outbox. The consent
 * answer is the state they share: it decides whether anything is recorded, and it has to survive a
 * quit and a new launch.
 */
#include "game/analytics/game_analytics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/analytics/outside_initializers.h"
#include "platform/core/core.h"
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
  // The order matters beyond this test: the wire tests below fetch consent as service 0 and
  // analytics as service 1.
  ASSERT_EQ(services.size(), 5u);
  auto* consent = dynamic_cast<UserConsentService*>(services[0]);
  auto* analytics = dynamic_cast<GameAnalytics*>(services[1]);
  EXPECT_NE(dynamic_cast<GameAnalyticsInitializer*>(services[2]), nullptr);
  EXPECT_NE(dynamic_cast<AdjustInitializer*>(services[3]), nullptr);
  EXPECT_NE(dynamic_cast<Korvel::Facebook::FacebookService*>(services[4]), nullptr);
  ASSERT_NE(consent, nullptr) << "consent comes first: analytics reads it when it starts";
  ASSERT_NE(analytics, nullptr);
  EXPECT_TRUE(consent->IsInitialized());
  EXPECT_TRUE(analytics->IsInitialized());
  // The controller must hold the very object the core made, or events would go to a different
  // service from the one checked here.
  EXPECT_EQ(controller->analytics, analytics);
  EXPECT_TRUE(analytics->IsTracking());
  EXPECT_NE(consent->GetConsentText(Korvel::UserConsent::ConsentTypes::GDPR).find("<link=\"https://"),
            std::string::npos);
  EXPECT_FALSE(Logged("could not be found")) << "every service the game looks up exists";

  // Play time is fed by the game controller every frame.
  const double before = analytics->GetStandardProperties().SecondsPlayed;
  // Sixty frames amount to about one second of play, and the tolerance absorbs small differences
  // in frame time.
  Frames(60);
  EXPECT_NEAR(analytics->GetStandardProperties().SecondsPlayed - before, 1.0, 0.05);
}

TEST_F(GameAnalyticsTest, BothRecordsAreSavedUnderTheirKeys) {
  ASSERT_TRUE(core->save.SaveGame());
  for (const char* key : {"UserConsent", "AnalyticsProperties"}) {
    const auto wrapper = core->save.ReadWrapper(key);
    // Both the wrapper and its data can be missing, so they are checked before the data is read.
    ASSERT_TRUE(wrapper && wrapper->data) << key;
    EXPECT_EQ(wrapper->data->front(), '{') << key << " is stored as JSON: " << *wrapper->data;
  }
  // Each record carries its own version number, independent of the other.
  EXPECT_EQ(core->save.ReadWrapper("UserConsent")->version, 1);
  EXPECT_EQ(core->save.ReadWrapper("AnalyticsProperties")->version, 2);
}

TEST(GameEventsTest, WholeMinutesRoundTheSecondsHalfToEvenThenDropTheFraction) {
  struct Case {
    float seconds;
    float minutes;
  };
  // 29.5 rounds to 30 seconds, half a minute, which drops to 0. 89.5 becomes 90, or 1.5 minutes,
  // and drops to 1. 119.4 rounds down to 119 and stays at 1, while 119.5 reaches 120 and gives 2.
  for (const Case c : {Case{0.0f, 0.0f}, Case{29.5f, 0.0f}, Case{89.5f, 1.0f}, Case{119.4f, 1.0f}, Case{119.5f, 2.0f},
                       Case{600.0f, 10.0f}}) {
    EXPECT_EQ(WholeMinutes(c.seconds), c.minutes) << c.seconds;
  }
}

// What the game's events put on the wire, read back from the clients' outboxes (no endpoint is
// configured in the shipped asset, so everything stays there).
class GameEventsWireTest : public GameAnalyticsTest {
protected:
  // A player who has not answered yet, in a zone where the prompt asks: nothing was ever
  // consented to before each test's own answer.
  void SetUp() override {
    // Both values are set before the base SetUp, since that brings the game up and later changes
    // would miss the launch.
    consentAnswered = false;
    timeZone = "CET-1";
    GameAnalyticsTest::SetUp();
  }
  // Returns the bodies stored for one client, named as its outbox file is. DeltaDNA is flushed
  // first, with up to two seconds to finish, and the quit call then commits the queues. Reading
  // the file any earlier could miss events still in memory. Calling this twice in a test repeats
  // the quit call.
  std::vector<std::string> Bodies(const char* client) {
    for (const auto& platform : analytics().Handler().platforms()) {
      if (auto* ddna = dynamic_cast<Korvel::Analytics::DeltaDna::DeltaDnaAnalyticsPlatform*>(platform.get())) {
        ddna->Flush(std::chrono::seconds(2));
      }
    }
    core->OnQuit();  // commits every client's queue
    platform::services::Outbox box(
        platform::Application::PersistentDataPath() + "/outbox/" + std::string(client) + ".sqlite3", 1000);
    std::vector<std::string> bodies;
    for (const auto& e : box.All()) bodies.push_back(e.body);
    return bodies;
  }
  // The cast result is dereferenced unchecked, so this depends on analytics being the second
  // service.
  GameAnalytics& analytics() { return *dynamic_cast<GameAnalytics*>(core->Services()->services()[1]); }
  // Searches the raw text, so a part spanning several fields also fixes their order and number
  // format.
  static bool Has(const std::vector<std::string>& bodies, const std::string& part) {
    for (const auto& b : bodies)
      if (b.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(GameEventsWireTest, RunAndUnlockEventsCarryTheirParametersInOrder) {
  auto* consent = dynamic_cast<UserConsentService*>(core->Services()->services()[0]);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, true);
  // The two runs differ so that both outcomes show. Score 1299 is sent as 1200 and 99 as 0, cut
  // down to whole hundreds. The flag true becomes Starvation and false HigherTierEnemy. Playtime
  // 89.5 goes out as 1.0 minute.
  analytics().RunEnded(1299, 2, true, 61, 3, 4, 5, 89.5f);
  analytics().RunEnded(99, 1, false, 10, 0, 0, 6, 29.5f);
  // The dinosaur index counts from 0 here but from 1 on the wire, so 1 is sent as 2.
  analytics().UnlockedDino(1, 29.5f);
  const auto collect = Bodies("DeltaDNA");
  EXPECT_TRUE(Has(collect,
                  R"("eventParams":{"score":1200,"dinoLevel":2,"wasKilledBy":"Starvation","runDuration":61,)"
                  R"("dinoAbilityActivated":3,"dinoRushActivated":4,"totalRunsStarted":5,"totalPlaytime":1.0,)"));
  EXPECT_TRUE(Has(collect, R"("eventParams":{"score":0,"dinoLevel":1,"wasKilledBy":"HigherTierEnemy",)"));
  EXPECT_TRUE(Has(collect, R"("eventName":"unlockedDino")"));
  EXPECT_TRUE(Has(collect, R"("eventParams":{"dino":2,"totalPlaytime":0.0,)"));
  const auto design = Bodies("GameAnalytics");
  // The value 5.0 is the total of runs started passed in the first call.
  EXPECT_TRUE(Has(design, R"({"category":"design","event_id":"runEnded","value":5.0,)"));
  // One unlock produces a Start and a Complete progression event, both with the dinosaur number as
  // the score.
  EXPECT_TRUE(Has(design, R"({"category":"progression","event_id":"Start:unlockedDino","score":2,)"));
  EXPECT_TRUE(
      Has(design, R"({"category":"progression","event_id":"Complete:unlockedDino","attempt_num":1,"score":2,)"));
}

TEST_F(GameEventsWireTest, WithoutConsentTheDesignClientAndTheAttributionClientRecordNothing) {
  auto* consent = dynamic_cast<UserConsentService*>(core->Services()->services()[0]);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, false);
  // The event is reported after the refusal, so the empty outboxes show that it was dropped and
  // not merely never raised.
  analytics().RunEnded(500, 1, true, 10, 0, 0, 1, 10.0f);
  EXPECT_TRUE(Bodies("GameAnalytics").empty());
  EXPECT_TRUE(Bodies("Adjust").empty());
  EXPECT_TRUE(Bodies("DeltaDNA").empty());
}

TEST_F(GameEventsWireTest, AStoredDenialKeepsEveryClientQuietOnTheNextLaunch) {
  // The stored answer is loaded with the save after the services started; the attribution
  // session and the social activation must still see it.
  auto* consent = dynamic_cast<UserConsentService*>(core->Services()->services()[0]);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, false);
  // Quitting and launching again makes the answer travel through the save, instead of staying in
  // the running service.
  Quit();
  Launch();
  EXPECT_TRUE(Bodies("Adjust").empty());
  EXPECT_TRUE(Bodies("Facebook").empty());
}

TEST_F(GameEventsWireTest, AStoredAcceptanceReportsOneSessionAndOneActivationPerLaunch) {
  auto* consent = dynamic_cast<UserConsentService*>(core->Services()->services()[0]);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, true);
  Quit();
  Launch();
  const auto sessions = Bodies("Adjust");
  const auto social = Bodies("Facebook");
  // The first launch's session waited for the answer, then went with it; the second is its own.
  EXPECT_EQ(sessions.size(), 2u);
  // Activations are picked out by name because this outbox may hold other events, whereas the
  // session outbox must contain exactly two entries. Two is one for the launch in SetUp and one
  // for the relaunch.
  EXPECT_EQ(std::count_if(social.begin(), social.end(),
                          [](const std::string& b) { return b.find("fb_mobile_activate_app") != std::string::npos; }),
            2);
}

}  // namespace
