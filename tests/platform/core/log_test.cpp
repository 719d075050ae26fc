/*
 * Tests the static Logger through its outputs: listeners, stderr and a log file that rolls over.
 * Its settings are shared by the whole process, so the fixture gives each test its own listener
 * and folder and resets the settings afterwards. The tests cover stack traces per level, rollover,
 * the stderr filter, and the query that tells whether a line would be recorded at all.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep runs that overlap out of each other's folders.
    folder_ =
        std::filesystem::temp_directory_path() / ("chompton-log-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    // The listener captures this, so TearDown has to remove it before the fixture is destroyed.
    id_ = Logger::AddListener([this](const LogEntry& e) { entries.push_back(e); });
    Logger::SetStderrEnabled(false);
  }
  void TearDown() override {
    Logger::RemoveListener(id_);
    // The file is closed before its folder is deleted below.
    Logger::CloseLogFile();
    Logger::SetStderrEnabled(true);
    Logger::SetStderrShowsLog(false);
    Logger::SetStackTraceLogType(LogType::Error, StackTraceLogType::ScriptOnly);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::vector<LogEntry> entries;
  int id_ = 0;
};

TEST_F(LogTest, StackTraceLevelPerKind) {
  // A level applies to the lines logged after it is set, so the three entries below differ only by
  // the setting in force at the time.
  Logger::SetStackTraceLogType(LogType::Error, StackTraceLogType::None);
  Logger::Log(LogType::Error, "[T]", "no trace");
  Logger::SetStackTraceLogType(LogType::Error, StackTraceLogType::Full);
  Logger::Log(LogType::Error, "[T]", "full trace");
  Logger::SetStackTraceLogType(LogType::Error, StackTraceLogType::ScriptOnly);
  Logger::Log(LogType::Error, "[T]", "our frames");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "[T]: no trace");
  EXPECT_TRUE(entries[0].stackTrace.empty());
  // Every build type, the optimised one too, names the function and source line that logged it;
  // script-only keeps our own frames and drops the test runner's library frames.
  EXPECT_NE(entries[1].stackTrace.find("TestBody (" __FILE__ ":"), std::string::npos) << entries[1].stackTrace;
  EXPECT_NE(entries[2].stackTrace.find("TestBody ("), std::string::npos) << entries[2].stackTrace;
  EXPECT_LT(entries[2].stackTrace.size(), entries[1].stackTrace.size());
}

TEST_F(LogTest, FileRollsOverAndKeepsOldFiles) {
  // The limit of 200 is small enough for twenty lines to roll the file over.
  ASSERT_TRUE(Logger::OpenLogFile(folder_.string(), 200));
  for (int i = 0; i < 20; ++i) Logger::Log(LogType::Warning, "", "line number " + std::to_string(i));
  Logger::CloseLogFile();
  const auto log = folder_ / "logs" / "chompton.log";
  EXPECT_TRUE(std::filesystem::exists(log.string() + ".1"));
  EXPECT_FALSE(std::filesystem::exists(log.string() + ".4")) << "only three old files are kept";
  std::ifstream in(log.string() + ".1");
  std::stringstream text;
  text << in.rdbuf();
  // The kind's name precedes the text, and an empty tag leaves no colon between them.
  EXPECT_NE(text.str().find("Warning line number"), std::string::npos);
}

TEST_F(LogTest, PlainLinesStayOffStderrUnlessAskedWhileTheFileKeepsEveryKind) {
  // SetUp turned stderr off, so it has to be on again before the capture means anything.
  Logger::SetStderrEnabled(true);
  ASSERT_TRUE(Logger::OpenLogFile(folder_.string()));
  testing::internal::CaptureStderr();
  Logger::Log(LogType::Log, "", "chatter one");
  Logger::Log(LogType::Warning, "", "a warning");
  Logger::Log(LogType::Error, "", "an error");
  Logger::SetStderrShowsLog(true);
  Logger::Log(LogType::Log, "", "chatter two");
  const std::string err = testing::internal::GetCapturedStderr();
  // This line was logged before plain lines were asked for; "chatter two", of the same kind, came
  // after and gets through.
  EXPECT_EQ(err.find("chatter one"), std::string::npos) << err;
  EXPECT_NE(err.find("a warning"), std::string::npos) << err;
  EXPECT_NE(err.find("an error"), std::string::npos) << err;
  EXPECT_NE(err.find("chatter two"), std::string::npos) << err;
  Logger::CloseLogFile();
  std::ifstream in(folder_ / "logs" / "chompton.log");
  std::stringstream text;
  text << in.rdbuf();
  for (const char* line : {"Log chatter one", "Warning a warning", "Error an error", "Log chatter two"}) {
    EXPECT_NE(text.str().find(line), std::string::npos) << line;
  }
  ASSERT_EQ(entries.size(), 4u) << "listeners see every line";
}

TEST_F(LogTest, ALineIsRecordedOnlyWhereSomethingKeepsIt) {
  // The fixture's listener keeps every kind and would make both answers true in each row, so it
  // goes first.
  Logger::RemoveListener(id_);
  struct Case {
    const char* what;
    // These four choose the outputs that are on; the two below are the answers expected from
    // Records.
    bool stderrOn, showsLog, file, listener;
    bool log, warning;
  };
  for (const Case& c : {Case{"nothing listens", false, false, false, false, false, false},
                        Case{"stderr takes only warnings", true, false, false, false, false, true},
                        Case{"stderr asked for plain lines", true, true, false, false, true, true},
                        Case{"the log file keeps all", false, false, true, false, true, true},
                        Case{"a listener sees all", false, false, false, true, true, true}}) {
    SCOPED_TRACE(c.what);
    Logger::SetStderrEnabled(c.stderrOn);
    Logger::SetStderrShowsLog(c.showsLog);
    if (c.file) {
      ASSERT_TRUE(Logger::OpenLogFile(folder_.string()));
    }
    const int listener = c.listener ? Logger::AddListener([](const LogEntry&) {}) : 0;
    EXPECT_EQ(Logger::Records(LogType::Log), c.log);
    EXPECT_EQ(Logger::Records(LogType::Warning), c.warning);
    // The listener and file are undone here so that the next row starts without them; the stderr
    // flags are set afresh by each row.
    if (c.listener) Logger::RemoveListener(listener);
    Logger::CloseLogFile();
  }
  // TearDown removes id_, so it is given a live listener again.
  id_ = Logger::AddListener([this](const LogEntry& e) { entries.push_back(e); });
}

}  // namespace
