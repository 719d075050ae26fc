// Timers, ranges, the combo counter and version texts.
#include <gtest/gtest.h>

#include <set>

#include "template/api_timer.h"
#include "template/app_version.h"
#include "template/ranges.h"
#include "template/timed_combo_counter.h"
#include "template/timer.h"
#include "tests/support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// A timer whose clock the test sets.
class ClockTimer : public Timer {
public:
  using Timer::Timer;
  // Timer reads its time through this virtual call, so these tests need neither the engine nor
  // real waiting.
  float CurrentTime() const override { return now; }
  float now = 0.0f;
};

TEST(TimerTest, TwoSecondTimerIsDoneOnlyAfterItsEndAndStaysDone) {
  ClockTimer t(2.0f);
  t.now = 10.0f;
  t.Start();
  t.now = 12.0f;
  // Started at 10 with a duration of 2, the timer ends at 12. Exactly at the end it is not done
  // yet, because the comparison is strict.
  EXPECT_FALSE(t.IsDone());
  t.now = 12.0001f;
  EXPECT_TRUE(t.IsDone());
  t.now = 11.0f;  // latched: a clock that reads earlier again changes nothing
  EXPECT_TRUE(t.IsDone());
  EXPECT_TRUE(t.IsRunning());  // still running after done, until stopped
  t.Stop();
  EXPECT_FALSE(t.IsRunning());
  // Stop clears the latched done state together with running.
  EXPECT_FALSE(t.IsDone());
}

TEST(TimerTest, AutoStartTimerReadsDoneBeforeItsFirstStart) {
  // The second argument makes an unstarted timer read as done, so code that waits on it can act at
  // once the first time. Start then begins a normal run of 3.
  ClockTimer t(3.0f, true);
  EXPECT_TRUE(t.IsDone());
  t.Start();
  EXPECT_FALSE(t.IsDone());
  ClockTimer plain(3.0f);
  EXPECT_FALSE(plain.IsDone());
}

TEST(TimerTest, StartOnceKeepsDurationAndLerpAndTextFollowTheClock) {
  ClockTimer t(5.0f);
  t.now = 1.0f;
  // The 2 applies to this run only, from 1 to 3, and the stored duration stays 5. At 1.5 the
  // progress is 0.5 / 2 = 0.25.
  t.StartOnce(2.0f);
  EXPECT_EQ(t.duration, 5.0f);
  t.now = 1.5f;
  EXPECT_FLOAT_EQ(t.LerpValue(), 0.25f);
  // The text matches the 1.5 s left, not the 0.5 s gone by.
  EXPECT_EQ(t.ToString(1, "s"), "1.5s");
  t.now = 9.0f;
  // The conversion gives the same progress as LerpValue, held at 1: (9 - 1) / 2 would be 4.
  EXPECT_FLOAT_EQ(static_cast<float>(t), 1.0f);
}

TEST(MinMaxTest, IntDrawsExcludeTheUpperEndUnlessInclusive) {
  // A fixed seed gives the same draws on every run, so the sets below cannot differ by chance.
  platform::Random::InitState(7);
  MinMaxInt range(1, 3);
  std::set<int> plain, inclusive;
  for (int i = 0; i < 400; ++i) {
    plain.insert(range.GetRandom());
    inclusive.insert(range.GetRandomInclusive());
  }
  EXPECT_EQ(plain, (std::set<int>{1, 2}));
  EXPECT_EQ(inclusive, (std::set<int>{1, 2, 3}));
  // With equal ends the half-open range is empty, and the draw returns that end.
  EXPECT_EQ(MinMaxInt(4, 4).GetRandom(), 4);
}

TEST(MinMaxTest, IntLerpRoundsHalvesToEvenAndClamps) {
  const MinMaxInt range(0, 10);
  EXPECT_EQ(range.Lerp(0.25f), 2);  // 2.5
  EXPECT_EQ(range.Lerp(0.75f), 8);  // 7.5
  // 0.35f lies slightly below 0.35, but the float product with 10 rounds to exactly 3.5. Done in
  // double it would stay below the half and round to 3.
  EXPECT_EQ(range.Lerp(0.35f), 4);  // 3.5
  EXPECT_EQ(range.Lerp(2.0f), 10);
  EXPECT_EQ(range.Lerp(-1.0f), 0);
  // The upper end counts as inside, although GetRandom never draws it here.
  EXPECT_TRUE(range.CheckBounds(10));
  EXPECT_FALSE(range.CheckBounds(11));
}

TEST(MinMaxTest, FloatRangeAndSettings) {
  const MinMaxFloat range(2.0f, 4.0f);
  EXPECT_FLOAT_EQ(range.Lerp(1.5f), 4.0f);
  EXPECT_FLOAT_EQ(range.InverseLerp(3.0f), 0.5f);
  EXPECT_FLOAT_EQ(range.Clamp(9.0f), 4.0f);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(range.CheckBounds(range.GetRandom()));
  const FloatSetting setting(7.0f, 0.0f, 5.0f);
  // Only Start() applies the limits. Code that uses the conversion gets the stored 7 even though
  // the maximum is 5.
  EXPECT_FLOAT_EQ(setting.Start(), 5.0f);              // clamped
  EXPECT_FLOAT_EQ(static_cast<float>(setting), 7.0f);  // raw
  EXPECT_FLOAT_EQ(FloatSetting().start, 1.0f);
  EXPECT_EQ(static_cast<int>(IntSetting(3, 0, 9)), 3);
}

TEST(AppVersionTest, VersionTexts) {
  // Missing parts become 0, and so does a part that is not wholly a number: "3a" is not read as 3.
  // A fourth part is dropped and does not end up in Build.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {{"2.7", "2.7.0"}, {"x.3.1", "0.3.1"}, {"", "0.0.0"}, {"1.4.2.9", "1.4.2"}, {"3a.1.1", "0.1.1"}};
  for (const auto& c : cases) {
    const AppVersion v = AppVersion::FromVersionString(c.text);
    EXPECT_EQ(v.ToString(), c.expected) << c.text;
    EXPECT_EQ(v.Build, 0);
  }
  AppVersion v = AppVersion::FromVersionString("1.2.3");
  v.Build = 4;
  // 10234 is 1 * 10000 + 2 * 100 + 3 * 10 + 4, with the build number as the last digit.
  EXPECT_EQ(v.BundleCode(), 10234);
}

TEST(AppVersionTest, CanUpgradeToOnlyStrictlyNewerVersions) {
  EXPECT_FALSE(AppVersion::FromVersionString("1.2.3").CanUpgradeTo(1, 2, 3));
  EXPECT_TRUE(AppVersion::FromVersionString("1.2.2").CanUpgradeTo(1, 2, 3));
  // The major number decides first, so the larger minor and patch numbers of 0.9.9 do not count.
  EXPECT_TRUE(AppVersion::FromVersionString("0.9.9").CanUpgradeTo(1, 2, 3));
  EXPECT_FALSE(AppVersion::FromVersionString("2.0.0").CanUpgradeTo(1, 2, 3));
  EXPECT_TRUE(AppVersion::FromVersionString("1.9").IsOlderOrSameMajor(1));
  EXPECT_FALSE(AppVersion::FromVersionString("2.0").IsOlderOrSameMajor(1));
}

TEST(ApiTimerTest, ShortBlocksLogTicksAndLongOnesMilliseconds) {
  std::int64_t now = 0;
  // The clock captures a local by reference, so it has to be taken out again before this test
  // returns.
  ApiTimer::SetClockForTesting([&now] { return now; });
  {
    ApiTimer timer("Lazy Cleanup");
    now = 5000;
    EXPECT_EQ(timer.Dispose(), "Profiled Lazy Cleanup: 5000 ticks ");
  }
  {
    ApiTimer timer("Load");
    timer.addMessage = "(town)";
    now += 2 * ApiTimer::TicksPerSecond;
    // The start was taken at 5000, so only the two seconds added since then count.
    EXPECT_EQ(timer.Dispose(), "Profiled Load: 2000ms (town)");
    now += 5;
    EXPECT_EQ(timer.Dispose(), "Profiled Load: 2000ms (town)");  // once only
  }
  EXPECT_EQ(ApiTimer::FormatLine("x", 9999, ""), "Profiled x: 9999 ticks ");
  EXPECT_EQ(ApiTimer::FormatLine("x", 10000 + 1500000, ""), "Profiled x: 2ms ");  // 1.51 ms rounds to 2
  ApiTimer::SetClockForTesting(nullptr);
}

class ComboTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    combo = &platform::GameObject::Create("Combo").AddComponent<TimedComboCounter>();
    combo->onComboCounterChange.Add([this](int v) { scores.push_back(v); });
    combo->onIsRunning.Add([this](bool v) { running.push_back(v); });
    // The listeners are attached first, so they also hear what Initialize reports: one false for
    // running and no score.
    combo->Initialize(FloatSetting(2.0f, 0.0f, 3.0f), IntSetting(1, 0, 10));
  }
  TimedComboCounter* combo = nullptr;
  std::vector<int> scores;
  std::vector<bool> running;
};

TEST_F(ComboTest, AddingToAnIdleCounterStartsAtTheStartValue) {
  // On an idle counter the 5 is not added: the score becomes the start value 1. The next 5 gives
  // 6, and 50 more is cut to 10.
  EXPECT_EQ(combo->AddComboScore(5), 1);
  EXPECT_TRUE(combo->isRunning);
  EXPECT_EQ(combo->AddComboScore(5), 6);
  EXPECT_EQ(combo->AddComboScore(50), 10);  // clamped to the combo range
  EXPECT_EQ(scores, (std::vector<int>{1, 6, 10}));
}

TEST_F(ComboTest, CountdownRunsOutAndResetsToTheMinimum) {
  combo->AddTime(0.5f);  // idle: starts at start + add
  EXPECT_FLOAT_EQ(combo->ComboTimer(), 2.5f);
  combo->AddTime(5.0f);
  EXPECT_FLOAT_EQ(combo->ComboTimer(), 3.0f);  // clamped to the time range
  Frames(149);                                 // 2.98 s at 50 frames per second
  EXPECT_TRUE(combo->isRunning);
  // 149 frames leave about 0.02 s, one frame's worth. Running two keeps float rounding from
  // deciding the outcome.
  Frames(2);
  EXPECT_FALSE(combo->isRunning);
  // Running out goes to the range minimum 0, not back to the start value 1.
  EXPECT_FLOAT_EQ(combo->ComboScore(), 0.0f);
  // The first false comes from Initialize. The second AddTime adds no entry because the counter
  // was already running.
  EXPECT_EQ(running, (std::vector<bool>{false, true, false}));
}

}  // namespace
