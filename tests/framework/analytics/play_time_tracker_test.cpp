/*
 * Drives the play time tracker through the analytics service with made-up time steps and reads
 * back what a fake platform received. Two outputs are told apart: properties, set for each minute
 * the tracker notices, and minutesPlayed events, sent for chosen minutes only. Tracking, GDPR
 * consent and the static first-session flag are set up beforehand, and single tests then change
 * one of them.
 */
#include "framework/analytics/play_time_tracker.h"

#include <gtest/gtest.h>

#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;

namespace {

class PlayTimeTrackerTest : public AnalyticsTest {
protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    StandardProperties::IsFirstSession = true;
    Start();
    consent->SetConsentStatus(ConsentTypes::GDPR, true);
    analytics->StartTracking();
  }
  // What the platform was told, one "name=value" per call, in order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : fakes[0]->properties) out.push_back(name + "=" + ParameterText(value));
    return out;
  }
  // Doubles as a check: an event with another name, or with more than the one parameter, fails the
  // test that asked.
  std::vector<int> MinutesPlayed() const {
    std::vector<int> minutes;
    for (const auto& [name, data] : fakes[0]->events) {
      EXPECT_EQ(name, "minutesPlayed");
      EXPECT_EQ(data.size(), 1u);
      minutes.push_back(std::get<std::int32_t>(*data.Find("minutesPassed")));
    }
    return minutes;
  }
};

// The rows sit around the places where the step changes: 15 and 30 count but 35 does not, from 40
// to 120 it goes by twenties, so 70 does not count, and nothing listed after 120 does.
TEST(PlayTimeMinutes, ReportedMinutesThinOutWithTime) {
  const struct {
    int minute;
    bool reported;
  } table[] = {{0, false},  {1, true},   {10, true},   {11, false},  {14, false}, {15, true},
               {30, true},  {35, false}, {40, true},   {60, true},   {70, false}, {80, true},
               {100, true}, {120, true}, {121, false}, {130, false}, {140, false}};
  for (const auto& row : table) EXPECT_EQ(PlayTimeTracker::IsReportedMinute(row.minute), row.reported) << row.minute;
}

TEST_F(PlayTimeTrackerTest, SixtyFiveSecondsInSmallStepsReportMinutesZeroAndOne) {
  // 650 steps of 0.1 s make 65 s. The five seconds past the minute absorb the float rounding.
  // Minute 0 sets its properties at the first step but sends no event.
  for (int i = 0; i < 65 * 10; ++i) analytics->UpdatePlayTime(0.1f);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"first_Session_Minutes=0", "game_Time=0", "first_Session_Minutes=1",
                                                 "game_Time=1"}));
  EXPECT_EQ(MinutesPlayed(), std::vector<int>{1});
  EXPECT_EQ(analytics->GetStandardProperties().NextLoggedMinute, 2);
}

TEST_F(PlayTimeTrackerTest, AfterTenMinutesOnlyGameTimeGoesOnAndBigStepsSkipMinutes) {
  // 659 s played: one more second makes 660, minute 11. Adding 240 gives 900, minute 15, and 901
  // is still minute 15. Minutes 12 to 14 are not made up for.
  analytics->GetStandardProperties().SecondsPlayed = 10 * 60 + 59;
  analytics->GetStandardProperties().NextLoggedMinute = 11;
  analytics->UpdatePlayTime(1.0f);       // minute 11: property only
  analytics->UpdatePlayTime(4 * 60.0f);  // a long load: straight to minute 15
  analytics->UpdatePlayTime(1.0f);       // still minute 15: nothing
  EXPECT_EQ(Reports(), (std::vector<std::string>{"game_Time=11", "game_Time=15"}));
  EXPECT_EQ(MinutesPlayed(), std::vector<int>{15});
}

TEST_F(PlayTimeTrackerTest, WithTrackingOffTimeCountsButNothingIsReported) {
  analytics->StopTracking();
  analytics->UpdatePlayTime(61.0f);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(MinutesPlayed().empty());
  EXPECT_DOUBLE_EQ(analytics->GetStandardProperties().SecondsPlayed, 61.0);
  // The next minute after tracking resumes is reported as usual.
  analytics->StartTracking();
  // 61 s plus 60 s is 121 s, so this is minute 2. Minute 1, passed while tracking was off, is not
  // sent late.
  analytics->UpdatePlayTime(60.0f);
  EXPECT_EQ(MinutesPlayed(), std::vector<int>{2});
}

TEST_F(PlayTimeTrackerTest, ALaterSessionSetsNoFirstSessionMinutes) {
  // Cleared after SetUp has started the session, so the tracker has to look at the flag when it
  // reports.
  StandardProperties::IsFirstSession = false;
  analytics->UpdatePlayTime(60.0f);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"game_Time=1"}));
}

}  // namespace
