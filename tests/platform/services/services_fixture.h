// A fresh data folder per test, apart from other processes' folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace platform::services {

// Gives each test an empty folder named after the process, suite and test, and deletes it
// afterwards, so tests running side by side do not share files.
class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = (std::filesystem::temp_directory_path() /
              ("chompton-services-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name()))
                 .string();
    // Clears what an aborted run with the same process id may have left.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

}  // namespace platform::services
