// The whole game drawn in a real window: a frame of the main menu, with every dinosaur's entry
// filming its live model into its own texture, against a frame of a run under the bot. Both are
// timed in the same process, so the ratio says what the menu's previews cost next to a run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/render/game_window.h"
#include "game/dinosaur/player.h"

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
  bench::GameInWindow game(540, 960);
  if (!game.opened()) {
    state.SkipWithError("no display or GL 3.3 context (run under xvfb-run)");
    return;
  }
  platform::Engine& engine = platform::Engine::Instance();
  GameController& controller = game.controller();
  double runMs = 0.0;
  double menuMs = 0.0;
  for (auto _ : state) {
    if (!game.IntoRun()) {
      state.SkipWithError("the bot never got into a run: run_frame_ms would measure a menu");
      return;
    }
    engine.RunFrames(120);
    runMs = FrameMillis(240, [&] { engine.Frame(); });
    // The run ends; the bot stays on the menu, which rests on its entries once it has shown
    // what the run earned.
    game.bot().menuDelay = 1e9f;
    GameplayController* run = game.run();
    if (run != nullptr && run->player) run->player->LoseHealth(run->player->CurrentHealth() + 1000);
    for (int i = 0; i < 3600 && controller.CurrentRunState() != RunState::MainMenu; ++i) engine.Frame();
    engine.RunFrames(900);
    menuMs = FrameMillis(240, [&] { engine.Frame(); });
  }
  state.counters["run_frame_ms"] = runMs;
  state.counters["menu_frame_ms"] = menuMs;
  state.counters["menu_over_run"] = runMs > 0.0 ? menuMs / runMs : 0.0;
  state.counters["menu_entries"] = controller.GetGameSettings().DinosAvailable();
}
BENCHMARK(BM_MenuAgainstRunFrame_Gl)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
