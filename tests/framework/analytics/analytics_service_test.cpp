/*
 * Drives the real analytics service against recording platforms and checks what gets through. An
 * event passes when tracking is on and the GDPR question is accepted; it then goes to the
 * platforms of its type, or to one picked by class. Most tests therefore follow the same order:
 * Start, the consent answer, StartTracking, then sending. Other tests cover throwing platforms,
 * the content of event records, the log lines and the play time count.
 */
#include "framework/analytics/analytics_service.h"

#include <gtest/gtest.h>

#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;

namespace {

class AnalyticsServiceTest : public AnalyticsTest {};

// One row of the gate table; the name appears in the failure trace, so a broken combination can be
// told from the others.
struct GateCase {
  const char* name;
  bool tracking;
  int gdpr;  // -1 unanswered, 0 denied, 1 accepted
  bool delivered;
};

TEST_F(AnalyticsServiceTest, EventsReachAPlatformOnlyWhileTrackingAndWithAcceptedConsent) {
  const GateCase cases[] = {
      {"not tracking, accepted", false, 1, false}, {"tracking, unanswered", true, -1, false},
      {"tracking, denied", true, 0, false},        {"not tracking, denied", false, 0, false},
      {"tracking, accepted", true, 1, true},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row begins as a new install; otherwise an answer stored by an earlier row could decide
    // this one.
    Wipe();
    Start();
    // For -1 no call is made at all, which leaves the question unanswered instead of denied.
    if (c.gdpr >= 0) consent->SetConsentStatus(ConsentTypes::GDPR, c.gdpr == 1);
    if (c.tracking) analytics->StartTracking();
    analytics->SendCustomEvent("runStarted", {{"isFirstRun", true}});
    analytics->SetProperty("segment", std::string("a"));
    EXPECT_EQ(Fake().events.size(), c.delivered ? 1u : 0u);
    EXPECT_EQ(Fake().properties.size(), c.delivered ? 1u : 0u);
    // Nothing about an event is logged for a platform that may not have it; the lines about
    // delivered events are a development build's only.
    EXPECT_EQ(Logged("Sending 'runStarted'"), c.delivered && platform::Application::IsDevelopmentBuild());
    // The log collects across rows, so a line from a delivered event would otherwise be found
    // again by a later row.
    logs.clear();
  }
}

// Three events are sent, one in each consent state, with tracking on throughout. "before" does not
// turn up after the answer is accepted, so an event without consent is dropped here and not kept
// for later.
TEST_F(AnalyticsServiceTest, AnAnswerGivenWhileTrackingAppliesToTheVeryNextEvent) {
  Start();
  analytics->StartTracking();
  EXPECT_EQ(Fake().initialized, 1);
  analytics->SendCustomEvent("before", {});
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->SendCustomEvent("after", {});
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  analytics->SendCustomEvent("withdrawn", {});
  EXPECT_EQ(Fake().EventNames(), std::vector<std::string>{"after"});
  // The age question does not move the platforms.
  const std::size_t states = Fake().trackingStates.size();
  consent->SetConsentStatus(ConsentTypes::AgeRestricted, true);
  // Compares the number of calls, not just the state, so even a repeated call with the same value
  // would fail.
  EXPECT_EQ(Fake().trackingStates.size(), states);
}

TEST_F(AnalyticsServiceTest, StopTrackingDropsEventsButPlatformsKeepTheirConsentState) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  analytics->StopTracking();
  analytics->SendCustomEvent("late", {});
  EXPECT_TRUE(Fake().events.empty());
  // The stop acts in the service: the platform was told of the accepted answer and is not told
  // otherwise, yet "late" does not reach it.
  EXPECT_TRUE(Fake().HasConsent());
}

TEST_F(AnalyticsServiceTest, AThrowingPlatformIsLoggedAndTheOthersStillReceive) {
  Start(2);
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  // Setting the flags after Start is early enough, since platforms are initialized by
  // StartTracking.
  Fake(0).failInitialize = true;
  Fake(0).failSend = true;
  analytics->StartTracking();
  EXPECT_EQ(Fake(1).initialized, 1);
  // The run-ended report goes out just before the defeat sequence: it must not stop it.
  EXPECT_NO_THROW(analytics->SendCustomEvent("runEnded", {{"score", std::int32_t{1200}}}));
  // The second platform comes after the failing one, so receiving the event proves that the loop
  // went on past the exception.
  EXPECT_EQ(Fake(1).EventNames(), std::vector<std::string>{"runEnded"});
  EXPECT_TRUE(Logged("upload queue is gone"));
  EXPECT_TRUE(Logged("client refused to start"));
}

TEST_F(AnalyticsServiceTest, ParametersArriveInInsertionOrderWithTheirTypes) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  EventParameters data;
  data.Add("score", std::int32_t{1200}).Add("wasKilledBy", "Starvation").Add("isFirstRun", false);
  // Adding "score" again replaces its value and keeps its place: 1300 is expected first, where
  // 1200 was put, and there is no second entry.
  data.Add("totalPlaytime", 3.0f).Add("rv", std::uint32_t{7}).Add("score", std::int32_t{1300});
  analytics->SendCustomEvent("runEnded", data);
  ASSERT_EQ(Fake().events.size(), 1u);
  std::vector<std::string> seen;
  for (const auto& [name, value] : Fake().events[0].second)
    seen.push_back(name + ":" + ParameterTypeName(value) + "=" + ParameterText(value));
  EXPECT_EQ(seen, (std::vector<std::string>{"score:int=1300", "wasKilledBy:string=Starvation", "isFirstRun:bool=false",
                                            "totalPlaytime:float=3", "rv:uint=7"}));
}

// The game reuses one record per event: what reaches a platform is only what was set since the
// record was last cleared, whatever names and types its kept entries held before.
TEST_F(AnalyticsServiceTest, AReusedRecordCarriesOnlyWhatWasSetSinceItWasCleared) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  EventParameters record;
  record.Set("score", std::int32_t{1200}).Set("wasKilledBy", "HigherTierEnemy").Set("totalPlaytime", 3.0f);
  record.Set("score", std::int32_t{1300});
  analytics->SendCustomEvent("runEnded", record);
  record.Clear();
  // The names return in the other order and with swapped types, so a kept entry that held on to
  // its old type or position would show up in the second event.
  record.Set("wasKilledBy", std::int32_t{2}).Set("score", "Starvation");
  analytics->SendCustomEvent("runEnded", record);
  record.Clear();
  analytics->SendCustomEvent("empty", record);
  record.Set("rv", std::uint32_t{7}).Set("isFirstRun", true);
  analytics->SendCustomEvent("last", record);

  auto texts = [](const EventParameters& data) {
    std::vector<std::string> seen;
    for (const auto& [name, value] : data)
      seen.push_back(name + ":" + ParameterTypeName(value) + "=" + ParameterText(value));
    return seen;
  };
  // The fake stores its own copy of each record, so the four events can be compared after the
  // record has been cleared and filled again.
  ASSERT_EQ(Fake().events.size(), 4u);
  EXPECT_EQ(
      texts(Fake().events[0].second),
      (std::vector<std::string>{"score:int=1300", "wasKilledBy:string=HigherTierEnemy", "totalPlaytime:float=3"}));
  EXPECT_EQ(texts(Fake().events[1].second), (std::vector<std::string>{"wasKilledBy:int=2", "score:string=Starvation"}));
  EXPECT_TRUE(Fake().events[2].second.empty());
  EXPECT_EQ(texts(Fake().events[3].second), (std::vector<std::string>{"rv:uint=7", "isFirstRun:bool=true"}));
  // A name set before the last clear must not be found, even if storage for it is still kept.
  EXPECT_EQ(record.Find("totalPlaytime"), nullptr);
  EXPECT_EQ(record.Entries().size(), 2u);
  EXPECT_EQ(record, (EventParameters{{"rv", std::uint32_t{7}}, {"isFirstRun", true}}));

  // A copy of the record, or one assigned over a longer record, holds the same two entries.
  EventParameters longer{{"a", 1.0f}, {"b", std::string("text")}, {"c", false}, {"d", std::int32_t{4}}};
  // Four entries are overwritten by two; "c" and "d" must not remain behind them.
  longer = record;
  EXPECT_EQ(texts(longer), texts(record));
  EXPECT_EQ(longer, record);
  // Equality looks at the number of entries too: a matching first entry alone is not enough.
  EXPECT_NE(longer, (EventParameters{{"rv", std::uint32_t{7}}}));
}

TEST_F(AnalyticsServiceTest, EventsGoToTheirTypeAndPurchasesToEveryPlatformWithConsent) {
  Start(1, 1);
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  analytics->SendSpecialEvent("special", {});
  analytics->SendCustomEvent("custom", {});
  // The last argument is the store's receipt as JSON text; the check of isValid below makes sure
  // that the purchase is a sendable one before delivery is tested.
  const PurchaseEventData purchase(0.99, "coins", 1, "iap", "EUR",
                                   R"({"Store":"AppleAppStore","TransactionID":"t1","Payload":"MIIT"})");
  ASSERT_TRUE(purchase.isValid);
  analytics->SendPurchaseEvent(&purchase);
  // A null purchase is logged and goes nowhere, which is why both lists below hold a single
  // "coins".
  analytics->SendPurchaseEvent(nullptr);
  EXPECT_EQ(Fake(0).EventNames(), std::vector<std::string>{"custom"});
  EXPECT_EQ(Fake(1).EventNames(), std::vector<std::string>{"special"});
  EXPECT_EQ(Fake(0).purchases, std::vector<std::string>{"coins"});
  EXPECT_EQ(Fake(1).purchases, std::vector<std::string>{"coins"});
  EXPECT_TRUE(Logged("Purchase event data is null, won't send event."));
}

TEST_F(AnalyticsServiceTest, ToASinglePlatformByClassAndAnErrorWhenNoneIsOfIt) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  analytics->SendCustomEventToPlatform<FakePlatform>("direct", {});
  analytics->SetPropertyToSpecificPlatform<FakePlatform>("segment", std::string("b"));
  EXPECT_EQ(Fake().EventNames(), std::vector<std::string>{"direct"});
  ASSERT_EQ(Fake().properties.size(), 1u);
  // Derived from the fake but never added as a platform. The running FakePlatform is not an Other,
  // so the lookup finds nothing and throws.
  struct Other : FakePlatform {};
  EXPECT_THROW(analytics->SendCustomEventToPlatform<Other>("nowhere", {}), std::logic_error);
}

TEST_F(AnalyticsServiceTest, DevelopmentBuildsLogEachEventWithThePlatformsClassName) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->StartTracking();
  analytics->SendCustomEvent("runStarted", {});
  // The class name is written with a dot, so analytics_testing::FakePlatform appears as
  // analytics_testing.FakePlatform. The same check expects no line in other builds.
  EXPECT_EQ(Logged("[Analytics] Sending 'runStarted' event to analytics_testing.FakePlatform."),
            platform::Application::IsDevelopmentBuild());
}

TEST_F(AnalyticsServiceTest, DisabledServiceCountsNoPlayTimeAndMissingSettingsAreRefused) {
  Start();
  analytics->UpdatePlayTime(30.0f);
  // Play time counts without StartTracking. After Disable the second 30 seconds add nothing, so
  // the total stays at 30 and does not become 60.
  EXPECT_DOUBLE_EQ(analytics->GetStandardProperties().SecondsPlayed, 30.0);
  analytics->Disable();
  analytics->UpdatePlayTime(30.0f);
  EXPECT_DOUBLE_EQ(analytics->GetStandardProperties().SecondsPlayed, 30.0);
  EXPECT_THROW(AnalyticsService(nullptr, {}), std::invalid_argument);
}

}  // namespace
