// A frame of a run under the bot, drawn in a real window (software GL under xvfb-run on CI
// machines), at the phone's portrait size and at a landscape desktop size, both in one run.
// Each frame is timed on its own; the counters are medians over the gameplay frames:
// frame_ms the whole frame, draw_ms the render system's part of it (culling, batching, GL
// submission and the swap, which waits for the rasteriser), frame_cpu_ms the processor time of
// every thread of the process in the frame (the rasteriser's threads too: the work, however
// loaded the machine is), and what the GPU was asked to do.
//
// CHOMPTON_BENCH_SCREENSHOT_DIR=D also writes D/run-WxH.png of the last measured frame: the
// clock is manual and the seed fixed, so two builds can be compared picture against picture.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/render/game_window.h"

namespace {

// Processor time of the whole process, every thread (the rasteriser's too), in milliseconds.
double ProcessCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_RunFrame_Gl(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  bench::GameInWindow game(width, height);
  if (!game.opened()) {
    state.SkipWithError("no display or GL 3.3 context (run under xvfb-run)");
    return;
  }
  platform::Engine& engine = platform::Engine::Instance();
  if (!game.IntoRun()) {
    state.SkipWithError("the bot never got into a run: the figures would measure a menu");
    return;
  }
  bench::DrawClock drawClock;
  const int wanted = 600;  // ten seconds of play
  std::vector<double> frameMs, cpuMs, drawMs, drawCalls, batches, instances, shadowCasters, overlayDraws, cameras;
  for (auto _ : state) {
    engine.RunFrames(120);  // past the first uploads of the run's meshes and textures
    for (auto* v :
         {&frameMs, &cpuMs, &drawMs, &drawCalls, &batches, &instances, &shadowCasters, &overlayDraws, &cameras})
      v->clear();
    for (int i = 0; i < wanted * 4 && static_cast<int>(frameMs.size()) < wanted; ++i) {
      // A dinosaur that died is brought back by the bot; the menu frames in between do not count.
      const bool inRun = game.State() == RunState::Gameplay;
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ProcessCpuMillis();
      engine.Frame();
      const double cpu = ProcessCpuMillis() - cpuStart;
      const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      if (!inRun || game.State() != RunState::Gameplay) continue;
      frameMs.push_back(spent.count());
      cpuMs.push_back(cpu);
      drawMs.push_back(drawClock.lastMillis());
      const platform::RenderStats& s = platform::Graphics::lastFrameStats();
      drawCalls.push_back(s.drawCalls);
      batches.push_back(s.batches);
      instances.push_back(s.instances);
      shadowCasters.push_back(s.shadowCasters);
      overlayDraws.push_back(s.overlayDraws);
      cameras.push_back(s.cameras);
    }
  }
  if (frameMs.empty()) {
    state.SkipWithError("no frame of the measured window was a run frame");
    return;
  }
  state.counters["gameplay_frames"] = static_cast<double>(frameMs.size());
  state.counters["frame_ms"] = bench::Median(frameMs);
  state.counters["frame_p90_ms"] = bench::Quantile(frameMs, 0.9);
  state.counters["frame_cpu_ms"] = bench::Median(cpuMs);
  state.counters["draw_ms"] = bench::Median(drawMs);
  state.counters["draw_p90_ms"] = bench::Quantile(drawMs, 0.9);
  state.counters["draw_calls"] = bench::Median(drawCalls);
  state.counters["batches"] = bench::Median(batches);
  state.counters["instances"] = bench::Median(instances);
  state.counters["shadow_casters"] = bench::Median(shadowCasters);
  state.counters["overlay_draws"] = bench::Median(overlayDraws);
  state.counters["cameras"] = bench::Median(cameras);
  // What the window really got: a window manager or a small screen may not give the size asked.
  state.counters["pixels_w"] = platform::Screen::width();
  state.counters["pixels_h"] = platform::Screen::height();
  if (const char* dir = std::getenv("CHOMPTON_BENCH_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') {
    platform::Graphics::SaveScreenshot(std::string(dir) + "/run-" + std::to_string(width) + "x" +
                                       std::to_string(height) + ".png");
  }
}
BENCHMARK(BM_RunFrame_Gl)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
