// The whole game booted in a real window for the render benchmarks: the shipped assets in a
// scratch data folder, the manual 60 Hz clock, the bot playing and the consent prompt answered
// as a finger would, plus a clock around the render system's part of each frame.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_boot.h"
#include "framework/core/core.h"
#include "game/game_types.h"
#include "game/run/autoplay_bot.h"
#include "game/run/gameplay_controller.h"
#include "game/screens/consent_prompt_bot.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"

namespace bench {

// Wall time spent in the render system's part of a frame (culling, batching, GL submission and
// the swap, which waits for the software rasteriser to finish): one system runs just before the
// render system and one just after it.
class DrawClock {
public:
  DrawClock() : start_(*this, 99, true), end_(*this, 101, false) {
    platform::Engine::Instance().AddSystem(start_);
    platform::Engine::Instance().AddSystem(end_);
  }
  ~DrawClock() {
    platform::Engine::Instance().RemoveSystem(start_);
    platform::Engine::Instance().RemoveSystem(end_);
  }
  DrawClock(const DrawClock&) = delete;
  DrawClock& operator=(const DrawClock&) = delete;
  // Milliseconds of the last frame's render part.
  double lastMillis() const { return lastMs_; }

private:
  class Edge final : public platform::EngineSystem {
  public:
    Edge(DrawClock& clock, int order, bool start) : clock_(clock), order_(order), start_(start) {}
    void OnRender() override {
      const auto now = std::chrono::steady_clock::now();
      if (start_) {
        clock_.begin_ = now;
      } else {
        clock_.lastMs_ = std::chrono::duration<double, std::milli>(now - clock_.begin_).count();
      }
    }
    int Order() const override { return order_; }

  private:
    DrawClock& clock_;
    int order_;
    bool start_;
  };
  std::chrono::steady_clock::time_point begin_{};
  double lastMs_ = 0.0;
  Edge start_, end_;
};

// The median of a sample (0 when empty); reorders the sample.
inline double Median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// The value below which `fraction` of the sample lies; reorders the sample.
inline double Quantile(std::vector<double>& values, double fraction) {
  if (values.empty()) return 0.0;
  const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[static_cast<std::size_t>(at)];
}

class GameInWindow {
public:
  // Opens a window of width x height points (no high-DPI scaling, no vsync). opened() is false
  // when there is no display or no GL 3.3 context.
  GameInWindow(int width, int height) {
    platform::WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.vsync = false;
    settings.highDpi = false;
    settings.resizable = false;
    if (!platform::Window::Open(settings)) return;
    opened_ = true;
    data_ = bench::ScratchDataFolder("chompton-bench-window-" + std::to_string(width) + "x" + std::to_string(height));
    database_ = bench::BootGame(registry_, CHOMPTON_BENCH_ASSETS, data_, false);
    platform::SceneManager::LoadSceneImmediate("main");
    controller_ = BaseGameController::gameController;
    bot_ = &AutoplayBot::Install(*controller_);
    bot_->out = nullptr;
    // A fresh data folder asks for consent before any run may start.
    ConsentPromptBot::Install(*controller_, ConsentPromptBot::Answer::Accept).out = nullptr;
  }
  ~GameInWindow() {
    if (!opened_) return;
    bench::StopGame();
    platform::UninstallUiRenderBridge();
    platform::Graphics::Uninstall();
    platform::Window::Close();
    std::filesystem::remove_all(data_);
  }
  GameInWindow(const GameInWindow&) = delete;
  GameInWindow& operator=(const GameInWindow&) = delete;

  bool opened() const { return opened_; }
  GameController& controller() const { return *controller_; }
  AutoplayBot& bot() const { return *bot_; }
  RunState State() const { return controller_->CurrentRunState(); }
  GameplayController* run() const { return dynamic_cast<GameplayController*>(controller_->gameplay.Get()); }
  // Frames until the bot is in a run (at most `limit`); true when it got there.
  bool IntoRun(int limit = 1200) {
    for (int i = 0; i < limit && State() != RunState::Gameplay; ++i) platform::Engine::Instance().Frame();
    return State() == RunState::Gameplay;
  }

private:
  bool opened_ = false;
  std::filesystem::path data_;
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  GameController* controller_ = nullptr;
  AutoplayBot* bot_ = nullptr;
};

}  // namespace bench
