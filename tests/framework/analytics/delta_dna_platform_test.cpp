// The first outside analytics service's adapter end to end: the real analytics service and
// consent service, our collect client, a loopback collector.
#include <gtest/gtest.h>

#include <thread>

#include "tests/framework/analytics/analytics_fixture.h"

namespace analytics_testing {
namespace {

using namespace std::chrono_literals;
using DeltaDna::DeltaDnaAnalyticsPlatform;
using DeltaDna::DeltaDnaClient;
using DeltaDna::DeltaDnaSettings;
namespace services = platform::services;

// Runs the adapter against a collector on the local machine. Launch builds a core with a new
// client on the same data folder, so whatever the outbox kept carries over from one launch to the
// next, while the collector can be replaced independently.
class DeltaDnaTest : public AnalyticsTest {
protected:
  // The collector's port is taken once and kept, so a test can stop and restart it.
  void SetUp() override {
    AnalyticsTest::SetUp();
    StartCollector();
  }
  void TearDown() override {
    // The core goes first, so its client is gone before the collector it sends to.
    core.reset();
    collector.reset();
    AnalyticsTest::TearDown();
  }
  void StartCollector() {
    collector = std::make_unique<services::Collector>(":memory:", "s");
    // The first call passes 0 and gets a free port back. Later calls pass that port again, so a
    // client that was launched earlier still has the right address.
    port = collector->Start(port);
    ASSERT_GT(port, 0);
  }
  void Launch() {
    MakeCore();
    consent = &AddCreated<UserConsentService>(&consentSettings);
    auto settings = std::make_shared<DeltaDnaSettings>();
    settings->collectUrl = "http://127.0.0.1:" + std::to_string(port);
    settings->environmentKey = "env";
    settings->outboxCapacity = capacity;
    // Short intervals keep the tests quick: a retry waits 10 to 20 ms instead of a time suited to
    // real networks.
    services::UploadPolicy fast;
    fast.flushInterval = 20ms;
    fast.retryBase = 10ms;
    fast.retryMax = 20ms;
    auto client = std::make_unique<DeltaDnaClient>(folder_.string(), *settings, fast);
    auto adapter = std::make_unique<DeltaDnaAnalyticsPlatform>(settings, std::move(client));
    // Taken before the adapter moves into the service; valid until the core is destroyed, which is
    // why Quit sets it to null.
    ddna = adapter.get();
    std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms;
    platforms.push_back(std::move(adapter));
    analytics = &AddCreated<AnalyticsService>(std::make_shared<AnalyticsSettings>(), std::move(platforms));
    core->Initialize();
    analytics->StartTracking();
  }
  void Quit() {
    core->OnQuit();
    core.reset();
    ddna = nullptr;
  }
  void Flush() {
    // Tries up to twenty times with a short pause and stops at the first success. Giving up is not
    // a failure here; the checks after the call decide.
    for (int i = 0; i < 20 && !ddna->Client()->Client().Flush(1s); ++i) std::this_thread::sleep_for(10ms);
  }
  std::vector<std::string> Received() const {
    std::vector<std::string> names;
    for (const auto& e : collector->Events()) names.push_back(e.name);
    return names;
  }

  std::unique_ptr<services::Collector> collector;
  int port = 0;
  std::size_t capacity = 1000;
  DeltaDnaAnalyticsPlatform* ddna = nullptr;
};

TEST_F(DeltaDnaTest, FirstLaunchEventsWaitForTheAnswerAndGoOutAfterAccepted) {
  Launch();
  analytics->SendCustomEvent("startVersion", {{"startVersion", "0.1.0"}});
  Flush();
  EXPECT_TRUE(Received().empty());
  // Held, not waiting: the event is stored but may not be sent while the question is open.
  EXPECT_EQ(ddna->Client()->Client().Counts().held, 1);
  // Killed before answering: the held event is still there on the next launch.
  core.reset();
  // The first launch ended without OnQuit, so the event can have survived only in the data folder.
  Launch();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->SendCustomEvent("runStarted", {{"isFirstRun", true}});
  Flush();
  // The event from the first launch arrives ahead of the new one, so the order of recording is
  // kept across launches.
  EXPECT_EQ(Received(), (std::vector<std::string>{"startVersion", "runStarted"}));
}

TEST_F(DeltaDnaTest, HeldEventsAreDiscardedOnDeniedAndNoForgetMeGoesOutForAFreshInstall) {
  Launch();
  analytics->SendCustomEvent("startVersion", {{"startVersion", "0.1.0"}});
  // The denial has to clear the event held so far and also keep out the one sent next.
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  analytics->SendCustomEvent("runStarted", {});
  Flush();
  Quit();
  Launch();  // a later start without consent
  Flush();
  EXPECT_TRUE(Received().empty());
  // Both counts must be zero: an empty collector alone could also mean that events are still
  // stored on the device.
  EXPECT_EQ(ddna->Client()->Client().Counts().waiting + ddna->Client()->Client().Counts().held, 0);
}

TEST_F(DeltaDnaTest, WithdrawingConsentClearsWhatWaitsAndForgetsTheUserOnce) {
  Launch();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  analytics->SendCustomEvent("runStarted", {});
  Flush();
  ASSERT_EQ(Received(), (std::vector<std::string>{"runStarted"}));

  collector.reset();  // the service is unreachable while more events queue
  for (int i = 0; i < 5; ++i) analytics->SendCustomEvent("runEnded", {{"score", std::int32_t{i}}});
  // Nothing can be delivered now, so the five events are still queued when consent is withdrawn.
  ddna->Client()->Client().Flush(1s);
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  analytics->SendCustomEvent("runStarted", {});  // after the withdrawal: dropped
  StartCollector();                              // a fresh collector: only what arrives from now on
  Flush();
  // None of the five queued events arrives, nor the one sent after the withdrawal. The request to
  // forget the user is the one message that still goes out without consent.
  EXPECT_EQ(Received(), (std::vector<std::string>{"ddnaForgetMe"}));

  Quit();
  Launch();  // still denied: nothing more, no second forget-me
  Flush();
  // The collector was not restarted since the last check, so a second request would appear as a
  // second entry.
  EXPECT_EQ(Received(), (std::vector<std::string>{"ddnaForgetMe"}));
}

TEST_F(DeltaDnaTest, WithTheCapAtOneHundredFiveHundredQueuedEventsDropTheOldestFourHundred) {
  // Set before Launch, which copies it into the settings of the new client.
  capacity = 100;
  collector.reset();  // the service is down while the events queue
  Launch();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  for (int i = 0; i < 500; ++i) analytics->SendCustomEvent("runEnded", {{"score", std::int32_t{i}}});
  ddna->Client()->Client().Flush(1s);
  const auto counts = ddna->Client()->Client().Counts();
  EXPECT_EQ(counts.waiting, 100);
  // Scores 0 to 499 are queued with room for 100, so 0 to 399 are dropped and 400 to 499 remain.
  EXPECT_EQ(counts.dropped, 400);
  Quit();

  StartCollector();
  Launch();  // a relaunch with the service back: the newest hundred arrive, once each
  Flush();
  const auto events = collector->Events();
  ASSERT_EQ(events.size(), 100u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Entry i must carry score 400 + i, which checks both which events survived and their order.
    // The comma ends the number, so 400 could not match a longer one such as 4000.
    const std::string score = "\"score\":" + std::to_string(400 + i) + ",";
    EXPECT_NE(events[i].body.find(score), std::string::npos) << events[i].body;
  }
  EXPECT_EQ(collector->RepeatCount(), 0);
  // The drop count is stored with the outbox: the new client still reports 400 after the relaunch.
  EXPECT_EQ(ddna->Client()->Client().Counts().dropped, 400);
}

TEST_F(DeltaDnaTest, APurchaseIsRecordedAsATransactionWithTheStoreAndRoundedAmount) {
  Launch();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  // The amount is sent in cents as a whole number: 2.675 makes 267.5, rounded to 268. The store
  // name in the receipt becomes the server name APPLE, and its payload is passed on as the
  // transaction receipt.
  const PurchaseEventData apple(2.675, "gems", 1, "iap", "USD",
                                R"({"Store":"AppleAppStore","TransactionID":"T-9","Payload":"MIIB-receipt"})");
  ASSERT_TRUE(apple.isValid);
  analytics->SendPurchaseEvent(&apple);
  Flush();
  const auto events = collector->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "transaction");
  for (const char* part :
       {R"("transactionName":"gems")", R"("transactionType":"PURCHASE")", R"("realCurrencyAmount":268)",
        R"("transactionID":"T-9")", R"("transactionServer":"APPLE")", R"("transactionReceipt":"MIIB-receipt")"}) {
    EXPECT_NE(events[0].body.find(part), std::string::npos) << part << " in " << events[0].body;
  }
}

// Without settings Initialize throws, while the later calls must return normally. Exactly two
// matching errors are expected over the whole sequence.
TEST(DeltaDnaAdapterTest, MissingSettingsAreLoggedNotDereferenced) {
  int errors = 0;
  const int listener = platform::Logger::AddListener([&](const platform::LogEntry& e) {
    if (e.type == platform::LogType::Error && e.text.find("No settings available") != std::string::npos) ++errors;
  });
  DeltaDnaAnalyticsPlatform adapter(nullptr);
  EXPECT_THROW(adapter.Initialize(), std::runtime_error);
  adapter.SetTrackingState(true);
  adapter.SetTrackingState(false);
  adapter.SendEvent("runStarted", {});
  // The listener holds a reference to the local counter, so it is removed before the test returns.
  platform::Logger::RemoveListener(listener);
  EXPECT_FALSE(adapter.IsInitialized());
  EXPECT_EQ(errors, 2);
}

}  // namespace
}  // namespace analytics_testing
