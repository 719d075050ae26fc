/*
 * Checks how the analytics entries of a core asset become services and settings. Creators are
 * registered first, then the JSON is parsed and the core initialized, after which the consent
 * service can be looked up. Bad entries must raise an AssetError that carries the path of the
 * faulty value. The readers for analytics settings and outbox capacity are also called directly on
 * hand-made entries.
 */
#include "framework/analytics/analytics_types.h"

#include <gtest/gtest.h>

#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;

namespace {

class AnalyticsTypesTest : public AnalyticsTest {};

TEST_F(AnalyticsTypesTest, TheCoreAssetMakesTheConsentServiceWithItsTexts) {
  // Comes before parsing, so that the creator type named in the JSON is known by then.
  RegisterAnalyticsServiceCreators();
  core = Korvel::ParseCoreAsset(
      R"({"encrypted":false,"serviceCreators":[{"type":"UserConsentServiceCreator","settings":{"GdprText":"Count runs?"}}]})",
      "core.json");
  core->networkTime = clockSettings;
  core->Initialize();
  auto* service = Korvel::Core::GetService<UserConsentService>();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->IsInitialized());
  EXPECT_EQ(service->GetConsentText(ConsentTypes::GDPR), "Count runs?");
  // The JSON gives no text for this question, so the default stays in place beside the changed
  // GDPR text.
  EXPECT_EQ(service->GetConsentText(ConsentTypes::AgeRestricted), "AgeRestrictedText");
}

TEST_F(AnalyticsTypesTest, MistakesInTheEntriesNameTheirPlace) {
  RegisterAnalyticsServiceCreators();
  // The paths count list entries from zero. A misspelt key is refused, not ignored, and a text
  // given as a number is reported at the key itself.
  const struct {
    const char* json;
    const char* message;
  } table[] = {
      {R"({"serviceCreators":[{"type":"UserConsentServiceCreator","setings":{}}]})", "/serviceCreators/0/setings"},
      {R"({"serviceCreators":[{"type":"UserConsentServiceCreator","settings":{"GdprText":3}}]})",
       "/serviceCreators/0/settings/GdprText"},
  };
  for (const auto& row : table) {
    try {
      Korvel::ParseCoreAsset(row.json, "core.json");
      // Reached when nothing was thrown; without it an accepted bad entry would pass unnoticed.
      ADD_FAILURE() << row.json << " was accepted";
    } catch (const Korvel::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
  Korvel::AssetEntry entry{"X", R"({"type":"X","settings":{"logAnalyticsEvents":"yes"}})", "core.json",
                           "/serviceCreators/1"};
  EXPECT_THROW(ReadAnalyticsSettings(entry), Korvel::AssetError);
  // The entry is reused with a real boolean; false is checked so that a reader that ignores the
  // key cannot pass by returning true.
  entry.json = R"({"type":"X","settings":{"logAnalyticsEvents":false}})";
  EXPECT_FALSE(ReadAnalyticsSettings(entry).logAnalyticsEvents);
}

TEST_F(AnalyticsTypesTest, AnOutboxCapacityIsAWholeNumberOfEventsFromOneToAMillion) {
  // A missing key gives the default, and both ends, 1 and 1000000, are accepted. 100.0 is refused
  // although its value is whole, as is the number in quotes.
  const struct {
    const char* settings;
    std::size_t expected;  // 0: refused
  } table[] = {
      {R"({"url":""})", kDefaultOutboxCapacity},
      {R"({"url":"","outboxCapacity":100})", 100},
      {R"({"outboxCapacity":1})", 1},
      {R"({"outboxCapacity":1000000})", 1000000},
      {R"({"outboxCapacity":0})", 0},
      {R"({"outboxCapacity":-5})", 0},
      {R"({"outboxCapacity":1000001})", 0},
      {R"({"outboxCapacity":100.0})", 0},
      {R"({"outboxCapacity":"100"})", 0},
  };
  for (const auto& row : table) {
    const Korvel::AssetEntry entry{"X", std::string(R"({"type":"X","settings":)") + row.settings + "}", "core.json",
                                   "/serviceCreators/2"};
    // The capacity is not one of the texts, and no text reader trips over it.
    EXPECT_NO_THROW(ReadTextSettings(entry, "settings", {"url"})) << row.settings;
    // Zero can mark a refused row because it is itself outside the accepted range.
    if (row.expected != 0) {
      EXPECT_EQ(ReadOutboxCapacity(entry, "settings"), row.expected) << row.settings;
      continue;
    }
    try {
      ReadOutboxCapacity(entry, "settings");
      ADD_FAILURE() << row.settings << " was accepted";
    } catch (const Korvel::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("/serviceCreators/2/settings/outboxCapacity"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
