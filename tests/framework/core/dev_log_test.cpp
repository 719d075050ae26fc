/*
 * Listens to the platform logger while DevLog is called and checks which kinds get through, how a
 * line is tagged and formatted, and how the tag is made from an application identifier. The
 * fixture gathers each entry in lines for the length of one test, so a message that DevLog drops
 * shows as a missing entry.
 */
#include "framework/core/dev_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"

using Korvel::DevLog;
using platform::LogType;

namespace {

class DevLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The listener captures this, so TearDown has to remove it by id_ before the fixture is
    // destroyed.
    id_ = platform::Logger::AddListener([this](const platform::LogEntry& e) { lines.push_back(e); });
  }
  void TearDown() override { platform::Logger::RemoveListener(id_); }
  std::vector<platform::LogEntry> lines;

private:
  int id_ = 0;
};

TEST_F(DevLogTest, OnlyErrorsAssertsAndExceptionsPass) {
  DevLog::Log("Core", "plain");
  DevLog::LogWarning("Core", "careful");
  DevLog::Log(static_cast<LogType>(7), "Core", "unknown kind");
  EXPECT_TRUE(lines.empty());
  DevLog::LogError("Core", "broken");
  DevLog::Log(LogType::Assert, "Save", "assert");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "[GAME][Core]: broken");
  EXPECT_EQ(lines[0].type, LogType::Error);
  EXPECT_EQ(lines[1].text, "[GAME][Save]: assert");
}

TEST_F(DevLogTest, FormattingWithArguments) {
  DevLog::LogError("Core", "value {0} of {1}", 3, "x");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "[GAME][Core]: value 3 of x");
}

TEST_F(DevLogTest, BrokenFormatIsStillLoggedWithTheError) {
  // {1} has no argument, so the raw format is logged with the error appended instead of the
  // message being lost.
  DevLog::LogError("Core", "{0} and {1}", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "[GAME][Core]: {0} and {1} (FORMAT EXCEPTION: Index (zero based) must be greater than or equal to zero and "
            "less than the size of the argument list.)");
  EXPECT_EQ(DevLog::FormatSafely(nullptr, 1), "(ARGUMENT NULL EXCEPTION: Value cannot be null. (Parameter 'format'))");
}

TEST_F(DevLogTest, ExceptionsAlwaysPrintUntagged) {
  DevLog::LogException("Core", std::runtime_error("it broke"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, LogType::Exception);
  EXPECT_EQ(lines[0].text, "std::runtime_error: it broke");
  EXPECT_NE(lines[0].stackTrace.find("TestBody ("), std::string::npos) << lines[0].stackTrace;
}

TEST(DevLogTag, IsTheLastSegmentInUpperCase) {
  // The tag is what follows the last dot: the whole text without a dot, nothing after a closing
  // one.
  const std::pair<const char*, const char*> cases[] = {
      {"com.chompton.game", "GAME"}, {"studio.app.rampage", "RAMPAGE"}, {"nodots", "NODOTS"}, {"trailing.", ""}};
  for (auto [id, tag] : cases) EXPECT_EQ(DevLog::MakeTag(id), tag) << id;
  // This identifier is why the tests above expect [GAME].
  EXPECT_EQ(platform::Application::Identifier(), "com.chompton.game");
}

}  // namespace
