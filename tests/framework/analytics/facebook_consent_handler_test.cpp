/*
 * Checks that the Facebook consent handler hooks onto the consent service, switches the client's
 * auto logging by the GDPR answer and lets go again. The tests call Start before they touch the
 * consent service, and build the client first because the handler is made on top of it. Two of
 * them measure by the ConsentChanged listener count, taken before the client exists, so listeners
 * from elsewhere do not matter.
 */
#include <gtest/gtest.h>

#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;
using Korvel::Facebook::FacebookClient;
using Korvel::Facebook::FacebookConsentHandler;

namespace {

class FacebookConsentHandlerTest : public AnalyticsTest {};

TEST_F(FacebookConsentHandlerTest, DisposeTakesBothListenersOffTheConsentServiceIncludingAPendingActivation) {
  Start();
  const std::size_t before = consent->ConsentChanged.ListenerCount();
  FacebookClient client(folder_.string(), {});
  {
    FacebookConsentHandler handler(client);
    handler.Initialize();
    // Unanswered: the client's gate, the change listener and the one-shot activation wait.
    EXPECT_EQ(consent->ConsentChanged.ListenerCount(), before + 3);
  }
  // The client is still alive here, so its gate leaves together with the handler and not with the
  // client.
  EXPECT_EQ(consent->ConsentChanged.ListenerCount(), before);
  consent->SetConsentStatus(ConsentTypes::GDPR, true);  // nothing is left to react
  EXPECT_FALSE(client.AutoLogAppEventsEnabled());
}

TEST_F(FacebookConsentHandlerTest, TheActivationListenerLeavesOnceItHasReportedAndAutoLoggingFollowsGdpr) {
  Start();
  const std::size_t before = consent->ConsentChanged.ListenerCount();
  FacebookClient client(folder_.string(), {});
  FacebookConsentHandler handler(client);
  handler.Initialize();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  EXPECT_TRUE(client.AutoLogAppEventsEnabled());
  EXPECT_EQ(consent->ConsentChanged.ListenerCount(), before + 2) << "the gate and the change listener stay";
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  EXPECT_FALSE(client.AutoLogAppEventsEnabled());
}

TEST_F(FacebookConsentHandlerTest, AHandlerThatOutlivesTheConsentServiceIsDisposedSafely) {
  Start();
  FacebookClient client(folder_.string(), {});
  // Held by pointer so that the test picks the order: the handler goes after the service it
  // listened to.
  auto handler = std::make_unique<FacebookConsentHandler>(client);
  handler->Initialize();
  core.reset();  // the service goes first
  EXPECT_NO_FATAL_FAILURE(handler.reset());
}

}  // namespace
