// The whole game drawn in a real window: a frame of the main menu, with every dinosaur's entry
// filming its live model into its own texture, against a frame of a run under the bot. Both are
// timed in the same process, so the ratio says what the menu's previews cost next to a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/core.h"
#include "game/dinosaur/player.h"
#include "game/game_types.h"
#include "game/run/autoplay_bot.h"
#include "game/run/gameplay_controller.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"

namespace {

// Milliseconds of wall time per frame over `frames` frames.
template <typename Frame>
double FrameMillis(int frames, Frame&& frame) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / frames;
}

void BM_MenuAgainstRunFrame_Gl(benchmark::State& state) {
  platform::WindowSettings settings;
  settings.width = 540;
  settings.height = 960;
  settings.vsync = false;
  settings.highDpi = false;
  if (!platform::Window::Open(settings)) {
    state.SkipWithError("no display or GL 3.3 context (run under xvfb-run)");
    return;
  }
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("chompton-bench-screens-" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  platform::Engine& engine = platform::Engine::Instance();
  engine.Reset();
  engine.UseManualClock(1.0f / 60.0f);
  platform::Application::SetPersistentDataPath(data.string());
  platform::Random::InitState(1);
  Korvel::SecureStorage::SetAssetsFolder(CHOMPTON_BENCH_ASSETS);
  platform::AssetRegistry registry;
  RegisterGameTypes(registry);
  platform::AssetDatabase database(registry, CHOMPTON_BENCH_ASSETS);
  database.Load("core/core.json");
  platform::Graphics::Install();
  platform::InstallUiRenderBridge();
  platform::Feedback::InstallRenderEffects();
  platform::Input::Install();
  platform::Audio::Initialize();
  database.InstallSceneLoader();
  platform::SceneManager::LoadSceneImmediate("main");
  GameController* controller = BaseGameController::gameController;
  AutoplayBot& bot = AutoplayBot::Install(*controller);
  bot.out = nullptr;
  auto* run = dynamic_cast<GameplayController*>(controller->gameplay.Get());

  double runMs = 0.0;
  double menuMs = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < 900 && controller->CurrentRunState() != RunState::Gameplay; ++i) engine.Frame();
    engine.RunFrames(120);
    runMs = FrameMillis(240, [&] { engine.Frame(); });
    // The run ends; the bot stays on the menu, which rests on its entries once it has shown
    // what the run earned.
    bot.menuDelay = 1e9f;
    if (run != nullptr && run->player) run->player->LoseHealth(run->player->CurrentHealth() + 1000);
    for (int i = 0; i < 3600 && controller->CurrentRunState() != RunState::MainMenu; ++i) engine.Frame();
    engine.RunFrames(900);
    menuMs = FrameMillis(240, [&] { engine.Frame(); });
  }
  state.counters["run_frame_ms"] = runMs;
  state.counters["menu_frame_ms"] = menuMs;
  state.counters["menu_over_run"] = runMs > 0.0 ? menuMs / runMs : 0.0;
  state.counters["menu_entries"] = controller->GetGameSettings().DinosAvailable();
  engine.SendApplicationQuit();
  engine.Reset();
  platform::PreferencesStore::CloseDefault();
  platform::Audio::Shutdown();
  platform::Graphics::Uninstall();
  platform::Window::Close();
  fs::remove_all(data);
}
BENCHMARK(BM_MenuAgainstRunFrame_Gl)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
