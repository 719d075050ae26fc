#include "framework/core/unbiased_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "framework/core/network_time_utility.h"
#include "tests/framework/core/ntp_test_server.h"
#include "tests/support/engine_fixture.h"

using KV::Time::DateTime;
using KV::Time::NetworkTimeUtility;
using KV::Time::TimeStatus;
using KV::Time::UnbiasedTime;
using testing_support::NtpPacket;
using testing_support::NtpTestServer;

namespace {

constexpr std::int64_t kSecond = DateTime::TicksPerSecond;
// 2024-01-01 00:00:00 UTC in NTP seconds.
constexpr std::uint32_t kNtpSeconds2024 = 3'913'056'000u;
constexpr std::int64_t kTicks2024 = 638'396'640'000'000'000;
// A day after this program was built: answers older than the build are refused.
const std::int64_t kTicksSoon = NetworkTimeUtility::BuildDateTicks() + 86'400 * kSecond;
const auto kNtpSecondsSoon = static_cast<std::uint32_t>((kTicksSoon - DateTime::NtpEpochTicks) / kSecond);

TEST(NetworkTimeTest, TicksFromTransmitTimestamp) {
  struct Case {
    std::uint32_t seconds, fraction;
    std::int64_t roundTrip, expected;
  };
  const Case cases[] = {
      {1, 1u << 31, 0, 599'266'080'015'000'000},
      {0, 0, 0, DateTime::NtpEpochTicks},
      {0, 0, 3, DateTime::NtpEpochTicks + 1},  // half the round trip, truncated
      {0, 0xFFFFFFFFu, 0, DateTime::NtpEpochTicks + 9'999'999},
      {kNtpSeconds2024, 0, 2 * kSecond, kTicks2024 + kSecond},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkTimeUtility::TicksFromTimestamp(c.seconds, c.fraction, c.roundTrip), c.expected)
        << c.seconds << " " << c.fraction << " " << c.roundTrip;
  }
  EXPECT_EQ(DateTime::FromTicks(kTicks2024, KV::Time::DateTimeKind::Utc).ToIso8601(), "2024-01-01T00:00:00.0000000Z");
}

TEST(NetworkTimeTest, RequestIsAClientPacketCarryingTheCookie) {
  const auto request = NetworkTimeUtility::BuildRequest(0x0102030405060708ull);
  EXPECT_EQ(request[0], 0x1B);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(request[40 + i], i + 1);
}

TEST(NetworkTimeTest, OnlyAServerAnswerToOurRequestCounts) {
  const std::uint64_t cookie = 0xA1B2C3D4E5F60718ull;
  const NtpPacket request = NetworkTimeUtility::BuildRequest(cookie);
  const NtpPacket good = testing_support::GoodReply(request, kNtpSecondsSoon, 0);
  ASSERT_EQ(NetworkTimeUtility::ReadReply(good, cookie, 0), kTicksSoon);
  NtpPacket v3 = good;
  v3[0] = (3 << 3) | 4;
  EXPECT_EQ(NetworkTimeUtility::ReadReply(v3, cookie, 0), kTicksSoon);

  struct Case {
    const char* name;
    void (*spoil)(NtpPacket&);
  };
  const Case cases[] = {
      {"client mode", [](NtpPacket& p) { p[0] = (4 << 3) | 3; }},
      {"broadcast mode", [](NtpPacket& p) { p[0] = (4 << 3) | 5; }},
      {"version 2", [](NtpPacket& p) { p[0] = (2 << 3) | 4; }},
      {"version 5", [](NtpPacket& p) { p[0] = (5 << 3) | 4; }},
      {"stratum 0 (kiss-o'-death)",
       [](NtpPacket& p) {
         p[1] = 0;
         p[12] = 'R', p[13] = 'A', p[14] = 'T', p[15] = 'E';
       }},
      {"stratum 16", [](NtpPacket& p) { p[1] = 16; }},
      {"leap indicator 3", [](NtpPacket& p) { p[0] = static_cast<std::uint8_t>(p[0] | (3 << 6)); }},
      {"zero transmit", [](NtpPacket& p) { std::fill(p.begin() + 40, p.end(), 0); }},
      {"originate mismatch", [](NtpPacket& p) { p[31] ^= 1; }},
      {"originate zero", [](NtpPacket& p) { std::fill(p.begin() + 24, p.begin() + 32, 0); }},
      {"root delay beyond 16 s", [](NtpPacket& p) { testing_support::PutBigEndian32(p, 4, (16u << 16) + 1); }},
      {"root dispersion beyond 16 s", [](NtpPacket& p) { testing_support::PutBigEndian32(p, 8, 0xFFFFFFFFu); }},
      {"receive a second after transmit",
       [](NtpPacket& p) { testing_support::PutBigEndian32(p, 32, kNtpSecondsSoon + 1); }},
      {"transmit a day before the build",
       [](NtpPacket& p) {
         testing_support::PutBigEndian32(p, 32, kNtpSecondsSoon - 2 * 86'400);
         testing_support::PutBigEndian32(p, 40, kNtpSecondsSoon - 2 * 86'400);
       }},
  };
  for (const Case& c : cases) {
    NtpPacket bad = good;
    c.spoil(bad);
    std::string why;
    EXPECT_FALSE(NetworkTimeUtility::ReadReply(bad, cookie, 0, &why).has_value()) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  EXPECT_FALSE(NetworkTimeUtility::ReadReply(std::span<const std::uint8_t>(good.data(), 47), cookie, 0).has_value());
}

TEST(NetworkTimeTest, RootsWithinSixteenSecondsAreTrusted) {
  const std::uint64_t cookie = 7;
  NtpPacket reply = testing_support::GoodReply(NetworkTimeUtility::BuildRequest(cookie), kNtpSecondsSoon, 0);
  testing_support::PutBigEndian32(reply, 4, 16u << 16);
  testing_support::PutBigEndian32(reply, 8, 16u << 16);
  EXPECT_EQ(NetworkTimeUtility::ReadReply(reply, cookie, 0), kTicksSoon);
}

// The 32-bit seconds wrap in 2036: they are read in the era nearest to the build day, and
// what that still puts before the build day is refused.
TEST(NetworkTimeTest, TimestampEraIsReadFromTheBuildDay) {
  constexpr std::int64_t kPivot2026 = 639'028'224'000'000'000;  // 2026-01-01
  struct Case {
    const char* name;
    std::uint32_t seconds;
    const char* utc;  // null: refused
  };
  const Case cases[] = {
      {"2037 (second era)", 28'402'304u, "2037-01-01T00:00:00.0000000Z"},
      {"the last second of the first era", 0xFFFFFFFFu, "2036-02-07T06:28:15.0000000Z"},
      {"one second, which 1900 and 2036 share", 1u, "2036-02-07T06:28:17.0000000Z"},
      {"2026-01-01, the build day", 3'976'214'400u, "2026-01-01T00:00:00.0000000Z"},
      {"2025-12-31, before the build", 3'976'128'000u, nullptr},
      {"2000", 3'155'673'600u, nullptr},
  };
  for (const Case& c : cases) {
    const std::uint64_t cookie = 99;
    NtpPacket reply = testing_support::GoodReply(NetworkTimeUtility::BuildRequest(cookie), c.seconds, 0);
    std::string why;
    const auto ticks = NetworkTimeUtility::ReadReply(reply, cookie, 0, &why, kPivot2026);
    if (c.utc == nullptr) {
      EXPECT_FALSE(ticks.has_value()) << c.name;
      EXPECT_EQ(why, "transmit time before this program was built") << c.name;
    } else {
      ASSERT_TRUE(ticks.has_value()) << c.name << ": " << why;
      EXPECT_EQ(DateTime::FromTicks(*ticks, KV::Time::DateTimeKind::Utc).ToIso8601(), c.utc) << c.name;
    }
  }
}

// Datagrams that fail the checks do not end the wait; the failure names what was skipped.
TEST(NetworkTimeTest, AForgedDatagramFirstDoesNotHideTheServersAnswer) {
  auto forged = [](const NtpPacket& request) {
    NtpPacket reply = testing_support::GoodReply(request, kNtpSecondsSoon + 3600, 0);
    reply[24] ^= 0xFF;
    return reply;
  };
  std::atomic<bool> answer{true};
  NtpTestServer server([&](const NtpPacket& request) -> std::vector<std::vector<std::uint8_t>> {
    const NtpPacket bad = forged(request);
    std::vector<std::vector<std::uint8_t>> out{{bad.begin(), bad.end()}};
    if (answer) {
      const NtpPacket good = testing_support::GoodReply(request, kNtpSecondsSoon, 0);
      out.emplace_back(good.begin(), good.end());
    }
    return out;
  });
  const auto result = NetworkTimeUtility::Query("127.0.0.1", server.port(), 2.0f);
  ASSERT_TRUE(result.ticks.has_value()) << result.failure;
  EXPECT_LT(*result.ticks - kTicksSoon, kSecond);

  answer = false;
  const auto onlyForged = NetworkTimeUtility::Query("127.0.0.1", server.port(), 0.2f);
  EXPECT_FALSE(onlyForged.ticks.has_value());
  EXPECT_EQ(onlyForged.failure,
            "no reply within the time-out; ignored 1 datagram: reply to another request (originate)");
}

TEST(NetworkTimeTest, ExchangeWithALoopbackServer) {
  NtpTestServer server(NtpTestServer::Answering(kNtpSecondsSoon, 1u << 31));
  const auto result = NetworkTimeUtility::Query("127.0.0.1", server.port(), 2.0f);
  ASSERT_TRUE(result.ticks.has_value()) << result.failure;
  EXPECT_GE(result.roundTripTicks, 0);
  EXPECT_EQ(*result.ticks, kTicksSoon + kSecond / 2 + result.roundTripTicks / 2);
  EXPECT_EQ(server.requests(), 1);
}

TEST(NetworkTimeTest, FailuresGiveNoTicksAndAnEmptyNameIsAnArgumentError) {
  EXPECT_THROW(NetworkTimeUtility::GetNetworkTime("", 123, 1.0f), std::invalid_argument);
  try {
    NetworkTimeUtility::GetNetworkTime("", 123, 1.0f);
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("ntpServer"), std::string::npos);
  }
  NtpTestServer silent(NtpTestServer::Silent());
  const auto timedOut = NetworkTimeUtility::Query("127.0.0.1", silent.port(), 0.02f);
  EXPECT_FALSE(timedOut.ticks.has_value());
  EXPECT_EQ(timedOut.failure, "no reply within the time-out");
  EXPECT_FALSE(NetworkTimeUtility::GetNetworkTime("127.0.0.1", 0, 0.02f).has_value());
  // A server that answers with a reply meant for someone else.
  NtpTestServer stranger([](const NtpPacket& request) {
    NtpPacket reply = testing_support::GoodReply(request, kNtpSecondsSoon, 0);
    reply[24] ^= 0xFF;
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(reply.begin(), reply.end()));
  });
  EXPECT_FALSE(NetworkTimeUtility::GetNetworkTime("127.0.0.1", stranger.port(), 1.0f).has_value());
}

class UnbiasedTimeTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    saved_ = UnbiasedTime::Configured();
    UnbiasedTime::SetDeviceClock([this] { return deviceTicks.load(); });
  }
  void TearDown() override {
    EngineTest::TearDown();  // destroys the clock's object
    UnbiasedTime::SetDeviceClock(nullptr);
    UnbiasedTime::SetLookup(nullptr);
    UnbiasedTime::Configure(saved_);
  }
  UnbiasedTime& StartClock(int port, float timeout = 1.0f) {
    KV::Time::UnbiasedTimeSettings settings;
    settings.ntpServer = "127.0.0.1";
    settings.ntpPort = port;
    settings.timeout = timeout;
    UnbiasedTime::Configure(settings);
    return UnbiasedTime::Instance();
  }
  static void Finish(UnbiasedTime& clock) { ASSERT_TRUE(clock.WaitForRefresh(std::chrono::seconds(10))); }

  std::atomic<std::int64_t> deviceTicks{kTicksSoon + 1000 * kSecond};

private:
  KV::Time::UnbiasedTimeSettings saved_;
};

TEST_F(UnbiasedTimeTest, SilentServerGivesThreeAttemptsThenFailedOnTheDeviceClock) {
  NtpTestServer server(NtpTestServer::Silent());
  UnbiasedTime& clock = StartClock(server.port(), 0.02f);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Updating);
  EXPECT_EQ(&UnbiasedTime::Instance(), &clock);
  Finish(clock);
  EXPECT_EQ(server.requests(), 3);
  EXPECT_EQ(clock.RetryCount(), 3);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Failed);
  EXPECT_FALSE(clock.ConfidenceIsHigh());
  EXPECT_EQ(clock.LastNetworkTicks(), kTicksSoon + 1000 * kSecond);
  // With no network time ever, the device clock gave the base; later moves of it no longer count.
  deviceTicks += 3600 * kSecond;
  Frames(60);  // 1.2 s, counted to the tick
  EXPECT_EQ(clock.UtcNow().ticks, kTicksSoon + 1000 * kSecond + 12 * kSecond / 10);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Failed) << "the next refresh waits for the period";
}

TEST_F(UnbiasedTimeTest, SuccessAppliesNetworkTimeAndDeviceClockChangesDoNotMoveIt) {
  NtpTestServer server(NtpTestServer::Answering(kNtpSecondsSoon));
  UnbiasedTime& clock = StartClock(server.port());
  int told = 0;
  clock.onTimeReceive().Add([&told](bool success, DateTime) { told += success ? 1 : 100; });
  // Before any answer the device clock stands in.
  EXPECT_EQ(clock.UtcNow().ticks, deviceTicks.load());
  Finish(clock);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  EXPECT_TRUE(clock.ConfidenceIsHigh());
  const std::int64_t base = clock.LastNetworkTicks();
  EXPECT_GE(base, kTicksSoon);
  EXPECT_LT(base, kTicksSoon + kSecond);
  EXPECT_EQ(clock.UtcNow().ticks, base);
  EXPECT_EQ(clock.UtcNow().kind, KV::Time::DateTimeKind::Utc);
  EXPECT_EQ(clock.Now().ToUniversalTime().ticks, base);

  deviceTicks -= 86'400 * kSecond;
  Frames(150);  // 3 s on the manual clock, summed from 0.02 s steps (within a tick)
  EXPECT_NEAR(clock.UtcNow().ticks - base, 3 * kSecond, 1);
  EXPECT_NEAR(clock.TimeTicks() - base, 3 * kSecond, 1);
  EXPECT_NEAR(clock.TicksSinceLastUpdate(), 3 * kSecond, 1);
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(UnbiasedTimeTest, RefreshesAfterThePeriodAndAtOnceOnRegainedFocus) {
  NtpTestServer server(NtpTestServer::Answering(kNtpSecondsSoon));
  UnbiasedTime& clock = StartClock(server.port());
  EXPECT_EQ(clock.RefreshInterval(), 64);
  clock.SetRefreshInterval(10);
  EXPECT_EQ(clock.intervalTicks, 100'000'000);
  Finish(clock);
  Frames(50 * 10);  // exactly the period: not yet
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  // The next frame is past the period and sends the refresh. Stepping more frames at once would let
  // a quick answer be polled within the same call, so the refresh is caught the frame it starts.
  Frames(1);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Updating);
  Finish(clock);
  EXPECT_EQ(server.requests(), 2);

  engine().SendApplicationFocus(false);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  engine().SendApplicationFocus(true);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Updating);
  // One refresh at a time: a second focus while one is in flight only polls it (and may
  // already find it answered), it never sends another request.
  engine().SendApplicationFocus(true);
  if (UnbiasedTime::Status() == TimeStatus::Updating) Finish(clock);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  EXPECT_EQ(server.requests(), 3);
}

TEST_F(UnbiasedTimeTest, ALaterFailureKeepsTheLastNetworkBase) {
  std::atomic<bool> answer{true};
  NtpTestServer server([&answer](const NtpPacket& request) -> std::optional<std::vector<std::uint8_t>> {
    if (!answer) return std::nullopt;
    const NtpPacket reply = testing_support::GoodReply(request, kNtpSecondsSoon, 0);
    return std::vector<std::uint8_t>(reply.begin(), reply.end());
  });
  UnbiasedTime& clock = StartClock(server.port(), 0.02f);
  Finish(clock);
  const std::int64_t base = clock.LastNetworkTicks();
  answer = false;
  Frames(50);
  engine().SendApplicationFocus(true);
  Finish(clock);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Failed);
  EXPECT_FALSE(clock.ConfidenceIsHigh());
  EXPECT_EQ(clock.LastNetworkTicks(), base);
  Frames(1);
  EXPECT_EQ(clock.UtcNow().ticks, base + kSecond + kSecond / 50) << "51 frames of 0.02 s since the base";
}

// Every refresh runs on the clock's one kept job: each applies its own answer, none an older one.
TEST_F(UnbiasedTimeTest, EachRefreshAppliesItsOwnAnswer) {
  std::atomic<std::uint32_t> seconds{kNtpSecondsSoon};
  NtpTestServer server([&seconds](const NtpPacket& request) {
    const NtpPacket reply = testing_support::GoodReply(request, seconds.load(), 0);
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(reply.begin(), reply.end()));
  });
  UnbiasedTime& clock = StartClock(server.port());
  for (int i = 0; i < 3; ++i) {
    Finish(clock);
    ASSERT_EQ(UnbiasedTime::Status(), TimeStatus::Success) << i;
    EXPECT_EQ(clock.LastNetworkTicks() / kSecond, (kTicksSoon + i * 60 * kSecond) / kSecond) << i;
    seconds += 60;
    clock.GetTime();
  }
  Finish(clock);
  EXPECT_EQ(server.requests(), 4);
}

// A name the resolver does not know while the network is down, and knows as the loopback
// address once it is up; it counts what it is asked.
std::atomic<bool> lookupsAnswer{false};
std::atomic<int> lookupsMade{0};
std::optional<std::uint32_t> LoopbackWhenUp(const std::string& host) {
  ++lookupsMade;
  if (lookupsAnswer && host == "time.example") return 0x7F000001u;
  return std::nullopt;
}

// Without a network the clock neither asks the resolver at every attempt and refresh nor keeps
// refreshing every period: a failed lookup is remembered for five minutes, and each failed
// refresh after the first doubles the wait, up to sixteen periods. A success, or the player
// coming back to the game, ends both.
TEST_F(UnbiasedTimeTest, OfflineRefreshesBackOffAndReuseTheFailedLookup) {
  NtpTestServer server(NtpTestServer::Answering(kNtpSecondsSoon));
  UnbiasedTime::SetLookup(&LoopbackWhenUp);
  lookupsAnswer = false;
  lookupsMade = 0;
  KV::Time::UnbiasedTimeSettings settings;
  settings.ntpServer = "time.example";
  settings.ntpPort = server.port();
  settings.intervalTicks = 10 * kSecond;
  UnbiasedTime::Configure(settings);
  UnbiasedTime& clock = UnbiasedTime::Instance();
  Finish(clock);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Failed);
  EXPECT_EQ(clock.RetryCount(), 3);
  EXPECT_EQ(lookupsMade.load(), 1) << "the three attempts share one lookup";
  // Frames of 0.02 s until the clock sends its next refresh, which is then collected.
  auto secondsToNextRefresh = [&] {
    int frames = 0;
    while (UnbiasedTime::Status() != TimeStatus::Updating && frames < 100'000) {
      Frames(1);
      ++frames;
    }
    Finish(clock);
    return frames / 50;
  };
  struct Refresh {
    int waited;   // seconds since the last result
    int lookups;  // made so far
  };
  // Sent at 10, 30, 70, 150, 310 (five minutes after the first lookup: asked again) and 470 s.
  const Refresh offline[] = {{10, 1}, {20, 1}, {40, 1}, {80, 1}, {160, 2}, {160, 2}};
  for (const Refresh& expected : offline) {
    EXPECT_EQ(secondsToNextRefresh(), expected.waited);
    EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Failed);
    EXPECT_EQ(lookupsMade.load(), expected.lookups) << "after " << expected.waited << " s";
  }
  EXPECT_EQ(clock.FailedRefreshes(), 7);
  EXPECT_EQ(clock.RefreshWaitTicks(), 160 * kSecond);
  EXPECT_EQ(server.requests(), 0);

  // Back with a network: coming back to the game asks the resolver again at once.
  lookupsAnswer = true;
  engine().SendApplicationFocus(true);
  Finish(clock);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  EXPECT_EQ(lookupsMade.load(), 3);
  EXPECT_EQ(clock.FailedRefreshes(), 0);
  EXPECT_EQ(clock.RefreshWaitTicks(), 10 * kSecond);
  // The answer is kept: the next refreshes, a period apart, ask the server only.
  EXPECT_EQ(secondsToNextRefresh(), 10);
  EXPECT_EQ(secondsToNextRefresh(), 10);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Success);
  EXPECT_EQ(lookupsMade.load(), 3);
  EXPECT_EQ(server.requests(), 3);
  UnbiasedTime::SetLookup(nullptr);
}

TEST_F(UnbiasedTimeTest, DestroyedClockIsMadeAnew) {
  NtpTestServer server(NtpTestServer::Silent());
  UnbiasedTime& first = StartClock(server.port(), 0.02f);
  EXPECT_EQ(first.gameObject().name(), "UnbiasedTimeManager");
  EXPECT_TRUE(first.gameObject().dontDestroyOnLoad());
  platform::DestroyImmediate(first.gameObject());
  EXPECT_EQ(UnbiasedTime::ExistingInstance(), nullptr);
  EXPECT_EQ(UnbiasedTime::Status(), TimeStatus::Uninitialized);
  UnbiasedTime& second = UnbiasedTime::Instance();
  EXPECT_EQ(UnbiasedTime::ExistingInstance(), &second);
  Finish(second);
}

}  // namespace
