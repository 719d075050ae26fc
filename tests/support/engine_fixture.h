// A fresh headless engine per test: manual clock, empty scene, log lines captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace testing_support {

// Resets the shared engine around each test and steps it by hand, 0.02 s a frame unless a derived
// fixture overrides frameSeconds. Log entries written in between are collected for Logged to
// search. Derived fixtures call this SetUp before their own.
class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine().Reset();
    engine().UseManualClock(frameSeconds());
    listener_ = platform::Logger::AddListener([this](const platform::LogEntry& e) { logs.push_back(e); });
  }
  void TearDown() override {
    // The listener captures this, so it must go before the fixture does.
    platform::Logger::RemoveListener(listener_);
    engine().Reset();
  }
  virtual float frameSeconds() const { return 1.0f / 50.0f; }
  static platform::Engine& engine() { return platform::Engine::Instance(); }
  void Frames(int n) { engine().RunFrames(n); }

  bool Logged(const std::string& text) const {
    for (const auto& e : logs) {
      if (e.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<platform::LogEntry> logs;

private:
  int listener_ = 0;
};

}  // namespace testing_support
