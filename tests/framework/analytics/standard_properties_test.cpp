/*
 * Checks the record of launches, dates and play time that is kept between runs. It is tested at
 * two levels: PropertiesSaveData on its own, for the exact JSON text and what the parser refuses,
 * and the live StandardProperties, for what loading does to it. Loading is more than copying: it
 * counts the launch, may begin a new session, and treats records of version 1 and 2 differently.
 */
#include "framework/analytics/standard_properties.h"

#include <gtest/gtest.h>

#include "framework/core/core.h"
#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;
using KV::Time::DateTime;
using KV::Time::DateTimeKind;

namespace {

class StandardPropertiesTest : public AnalyticsTest {};

// Dereferences the parse result unchecked, so pass only well-formed UTC text.
DateTime Utc(const char* text) { return *ParseUtcIso8601(text); }

TEST_F(StandardPropertiesTest, RecordRoundTripsThroughTheSaveAndEachLaunchCountsAndIsSeen) {
  Start();
  StandardProperties& first = analytics->GetStandardProperties();
  EXPECT_EQ(first.LaunchCount, 1);
  first.SecondsPlayed = 125.5;
  first.NextLoggedMinute = 3;
  first.RvCount = 4;
  // Copied out, so that the checks after the relaunch do not read through first, which refers to
  // the previous launch's record.
  const DateTime firstSeen = first.FirstSeen;
  const DateTime firstLastSeen = first.LastSeen;

  Relaunch();
  StandardProperties& second = analytics->GetStandardProperties();
  EXPECT_EQ(second.LaunchCount, 2);
  EXPECT_DOUBLE_EQ(second.SecondsPlayed, 125.5);
  EXPECT_EQ(second.NextLoggedMinute, 3);
  EXPECT_EQ(second.RvCount, 4u);
  EXPECT_EQ(second.FirstSeen, firstSeen);
  // Not compared for equality, because the new launch may move LastSeen forward. It must only not
  // go back.
  EXPECT_GE(second.LastSeen.ticks, firstLastSeen.ticks);

  Relaunch();
  EXPECT_EQ(analytics->GetStandardProperties().LaunchCount, 3);
}

// Seconds played are written by hand (into the save's kept text): every value reads back exactly
// and as a floating-point number, whole numbers included.
TEST_F(StandardPropertiesTest, SecondsPlayedReadBackExactly) {
  // Each value strains the number writer differently: whole numbers must keep their floating-point
  // form, 199.98334376327693 needs all 17 digits, and 1e-7 and 4.2e300 are far out in the
  // exponent.
  for (const double seconds : {0.0, 61.0, 199.98334376327693, 1e-7, 123456789.125, 1e15, 4.2e300}) {
    PropertiesSaveData data;
    data.SecondsPlayed = seconds;
    // Starts filled, so a WriteJson that appended instead of replacing would show up in the
    // comparison below.
    std::string kept = "text a save held before";
    data.WriteJson(kept);
    EXPECT_EQ(kept, data.ToJson());
    const auto back = PropertiesSaveData::FromJson(kept);
    ASSERT_TRUE(back) << kept;
    // Exact comparison on purpose: a tolerance would hide a lost last digit.
    EXPECT_EQ(back->SecondsPlayed, seconds) << kept;
  }
}

TEST_F(StandardPropertiesTest, StoredFormIsOneJsonObjectWithIsoDatesInUtc) {
  PropertiesSaveData data;
  data.LaunchCount = 2;
  // Seven fraction digits are the finest step the stored form has. Dates without a fraction are
  // padded with seven zeros.
  data.SessionStart = Utc("2024-05-01T12:00:00.1234567Z");
  data.FirstSeen = Utc("2024-02-29T23:59:59Z");
  data.LastSeen = Utc("2024-05-01T12:00:00Z");
  data.SecondsPlayed = 90.5;
  data.NextLoggedMinute = 2;
  data.RvCount = 3;
  const std::string json = data.ToJson();
  EXPECT_EQ(
      json,
      R"({"LaunchCount":2,"SessionStart":"2024-05-01T12:00:00.1234567Z","FirstSeen":"2024-02-29T23:59:59.0000000Z",)"
      R"("LastSeen":"2024-05-01T12:00:00.0000000Z","SecondsPlayed":90.5,"NextLoggedMinute":2,"RvCount":3})");
  const auto back = PropertiesSaveData::FromJson(json);
  ASSERT_TRUE(back);
  // Comparing the text again covers all seven fields at once.
  EXPECT_EQ(back->ToJson(), json);
  // One bad field voids the whole record instead of falling back to a default. 2023-02-29 is
  // refused because 2023 is no leap year, while 2024-02-29 above is fine.
  for (const char* bad : {"not json", "[]", R"({"FirstSeen":"yesterday"})", R"({"LaunchCount":"two"})",
                          R"({"LastSeen":"2023-02-29T00:00:00Z"})"}) {
    EXPECT_FALSE(PropertiesSaveData::FromJson(bad)) << bad;
  }
}

TEST_F(StandardPropertiesTest, AVersionOneRecordKeepsTheCountInMemory) {
  Start();
  StandardProperties& properties = analytics->GetStandardProperties();
  properties.RvCount = 9;
  PropertiesSaveData stored;
  // The version 1 wrapper below carries this 2 as well, yet it must be ignored there: the 9 in
  // memory stays. The same text marked as version 2 does replace it.
  stored.RvCount = 2;
  stored.FirstSeen = stored.LastSeen = stored.SessionStart = Utc("2024-01-01T00:00:00Z");
  const Korvel::SaveDataWrapper v1(stored.ToJson(), 1);
  properties.LoadSaveDataWrapper(&v1);
  EXPECT_EQ(properties.RvCount, 9u);
  const Korvel::SaveDataWrapper v2(stored.ToJson(), 2);
  properties.LoadSaveDataWrapper(&v2);
  EXPECT_EQ(properties.RvCount, 2u);
}

TEST_F(StandardPropertiesTest, ALoadLongAfterTheLastVisitStartsANewSessionAndAnUnreadableOneStartsFresh) {
  Start();
  StandardProperties& properties = analytics->GetStandardProperties();
  // Makes sure that the false expected further down comes from the load and was not there before.
  ASSERT_TRUE(StandardProperties::IsFirstSession);
  PropertiesSaveData stored;
  stored.LaunchCount = 5;
  stored.FirstSeen = stored.LastSeen = stored.SessionStart = Utc("2024-01-01T00:00:00Z");
  const Korvel::SaveDataWrapper old(stored.ToJson(), 2);
  properties.LoadSaveDataWrapper(&old);
  EXPECT_FALSE(StandardProperties::IsFirstSession);
  EXPECT_GT(properties.SessionStart.ticks, stored.SessionStart.ticks);
  // The stored 5 plus this launch.
  EXPECT_EQ(properties.LaunchCount, 6);

  // JSON cut off in the middle. The count becomes 1, not 7, so nothing of the state in memory is
  // carried over.
  const Korvel::SaveDataWrapper broken(std::string("{\"LaunchCount\":"), 2);
  properties.LoadSaveDataWrapper(&broken);
  EXPECT_EQ(properties.LaunchCount, 1);
  EXPECT_TRUE(Logged("Unable to deserialize save data!"));
}

}  // namespace
