/*
 * Checks how consent answers are asked for, announced, stored and read back. An answer given
 * through SetConsentStatus changes the state, tells the ConsentChanged listeners if it is
 * different, and is written to the preferences at once, without waiting for a save. Reading is
 * lenient about stored values but strict about consent types passed by callers. Start has to come
 * before the consent service is used, and the settings texts have to be set before Start.
 */
#include "framework/analytics/user_consent_service.h"

#include <gtest/gtest.h>

#include "framework/core/core.h"
#include "tests/framework/analytics/analytics_fixture.h"

using namespace analytics_testing;

namespace {

class UserConsentServiceTest : public AnalyticsTest {
protected:
  std::vector<ConsentTypes> changes;
  // Call it after Start. Changes made earlier are not recorded, which lets a test do its
  // preparation first.
  void Listen() {
    consent->ConsentChanged.Add([this](ConsentTypes t) { changes.push_back(t); });
  }
  // The record as another process would read it from the preferences store right now.
  std::string StoredRecord() {
    // Uses a storage object of its own, so the result comes from the store and not from the
    // service's memory.
    Korvel::SecureStorage reader;
    reader.encrypted = false;
    reader.Initialize();
    const auto wrapper = reader.GetObject<Korvel::SaveDataWrapper>("UserConsent");
    // A record without data gives an empty string, which then fails the comparison instead of
    // crashing.
    return wrapper.data.value_or("");
  }
};

TEST_F(UserConsentServiceTest, ANewInstallAsksBothQuestionsAndEachAnswerIsAnnouncedOnce) {
  Start();
  Listen();
  EXPECT_EQ(consent->GetNecessaryConsent(),
            (std::vector<ConsentTypes>{ConsentTypes::GDPR, ConsentTypes::AgeRestricted}));
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  // The same answer again: it must not be announced, which is why the four calls here lead to
  // three entries in changes.
  consent->SetConsentStatus(ConsentTypes::GDPR, false);
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Denied);
  // A refusal is an answer too, so GDPR is not asked again.
  EXPECT_EQ(consent->GetNecessaryConsent(), std::vector<ConsentTypes>{ConsentTypes::AgeRestricted});
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  consent->SetConsentStatus(ConsentTypes::AgeRestricted, true);
  EXPECT_EQ(changes, (std::vector<ConsentTypes>{ConsentTypes::GDPR, ConsentTypes::GDPR, ConsentTypes::AgeRestricted}));
  EXPECT_TRUE(consent->GetNecessaryConsent().empty());
}

TEST_F(UserConsentServiceTest, AnAnswerIsInTheStoreTheMomentItChangesAndSurvivesARelaunch) {
  Start();
  consent->SetConsentStatus(ConsentTypes::GDPR, true);
  // No save was asked for: a kill now must not lose the answer.
  EXPECT_EQ(StoredRecord(), R"({"GdprAccepted":1,"AgeRestrictedAccepted":-1})");
  consent->SetConsentStatus(ConsentTypes::AgeRestricted, false);
  EXPECT_EQ(StoredRecord(), R"({"GdprAccepted":1,"AgeRestrictedAccepted":0})");
  // Dropping the core without OnQuit imitates a killed process, so only what was written at the
  // moment of the answer can come back.
  core.reset();  // no quit, no save
  Start();
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Accepted);
  EXPECT_EQ(consent->AgeRestrictedAccepted(), ConsentStatus::Denied);
  EXPECT_TRUE(consent->GetNecessaryConsent().empty());
}

TEST_F(UserConsentServiceTest, TheRecordIsWrittenAsTheJsonObjectItIsReadFrom) {
  using Korvel::UserConsent::UserConsentData;
  for (const ConsentStatus gdpr : {ConsentStatus::Undefined, ConsentStatus::Denied, ConsentStatus::Accepted}) {
    UserConsentData data;
    data.GdprAccepted = gdpr;
    data.AgeRestrictedAccepted = ConsentStatus::Accepted;
    // Longer than the new record, so a leftover tail would be seen.
    std::string kept = "an older, longer record held in the save's text";
    data.WriteJson(kept);
    EXPECT_EQ(kept, R"({"GdprAccepted":)" + std::to_string(static_cast<int>(gdpr)) + R"(,"AgeRestrictedAccepted":1})");
    EXPECT_EQ(kept, data.ToJson());
    EXPECT_EQ(UserConsentData::FromJson(kept), data);
  }
}

TEST_F(UserConsentServiceTest, StoredRecordsReadLenientlyAndUnknownTypesAreRefused) {
  // A number outside the known states, such as 7, an absent field and text that is not JSON all
  // read as Undefined. A bad or absent field does not spoil the other: the third row still gets
  // its age answer.
  const struct {
    const char* json;
    ConsentStatus gdpr;
    ConsentStatus age;
  } table[] = {
      {R"({"GdprAccepted":1,"AgeRestrictedAccepted":0})", ConsentStatus::Accepted, ConsentStatus::Denied},
      {R"({"GdprAccepted":7})", ConsentStatus::Undefined, ConsentStatus::Undefined},
      {R"({"AgeRestrictedAccepted":1})", ConsentStatus::Undefined, ConsentStatus::Accepted},
      {"garbage", ConsentStatus::Undefined, ConsentStatus::Undefined},
  };
  Start();
  for (const auto& row : table) {
    // Puts a known answer in place before each load, so a load that merely left the old value
    // alone would fail the rows that expect Undefined.
    consent->SetConsentStatus(ConsentTypes::GDPR, true);
    const Korvel::SaveDataWrapper wrapper(std::string(row.json), 1);
    consent->LoadSaveDataWrapper(&wrapper);
    EXPECT_EQ(consent->GdprAccepted(), row.gdpr) << row.json;
    EXPECT_EQ(consent->AgeRestrictedAccepted(), row.age) << row.json;
  }
  // Listening starts after the table, so changes can only hold something if the refused call below
  // had announced it.
  Listen();
  // The casts make values that name no consent type. The service must throw before it changes or
  // announces anything.
  EXPECT_THROW(consent->SetConsentStatus(static_cast<ConsentTypes>(2), true), std::out_of_range);
  EXPECT_THROW(consent->GetConsentStatus(static_cast<ConsentTypes>(-1)), std::out_of_range);
  EXPECT_THROW(consent->GetConsentText(static_cast<ConsentTypes>(5)), std::out_of_range);
  EXPECT_TRUE(changes.empty());
}

TEST_F(UserConsentServiceTest, TextsComeFromTheSettingsAndMissingSettingsAreLoggedNotFatal) {
  consentSettings.GdprText = "We count runs.";
  Start();
  EXPECT_EQ(consent->GetConsentText(ConsentTypes::GDPR), "We count runs.");
  // Only the GDPR text was set, so this is the default of the settings object.
  EXPECT_EQ(consent->GetConsentText(ConsentTypes::AgeRestricted), "AgeRestrictedText");

  // Made directly, without a core: the null settings are logged during construction, and asking
  // for a text later gives an empty one.
  UserConsentService bare(nullptr);
  EXPECT_TRUE(Logged("Settings are null!"));
  EXPECT_EQ(bare.GetConsentText(ConsentTypes::GDPR), "");
}

}  // namespace
