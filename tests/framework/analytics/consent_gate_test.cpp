// The consent gate of the clients that have no consent calls of their own.
#include "framework/analytics/consent_gate.h"

#include <gtest/gtest.h>

#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;
using namespace std::chrono_literals;

namespace {

class ConsentGateTest : public AnalyticsTest {};

TEST_F(ConsentGateTest, ADenialFoundAtStartDeletesWhatAnEarlierConsentLeftUndelivered) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  {
    // No endpoint: what is recorded stays in the outbox, as with the service unreachable.
    platform::services::DesignClient client(folder_.string(), {"", "game", "secret"});
    client.Begin();
    ConsentGate gate(consent, client);
    ASSERT_EQ(gate.Route(), ConsentRoute::Send);
    client.RecordDesign("runEnded", 1.0f);
    client.RecordDesign("runEnded", 2.0f);
    ASSERT_TRUE(client.Commit(2s));
    ASSERT_EQ(client.Counts().waiting, 2);
  }
  // The answer changes while no client runs (another launch's options, the consent tool).
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  Relaunch();
  platform::services::DesignClient client(folder_.string(), {"", "game", "secret"});
  client.Begin();
  ConsentGate gate(consent, client);
  EXPECT_EQ(gate.Route(), ConsentRoute::Drop);
  ASSERT_TRUE(client.Commit(2s));
  EXPECT_EQ(client.Counts().waiting + client.Counts().held, 0);
  EXPECT_FALSE(client.IsUploading());
}

}  // namespace
