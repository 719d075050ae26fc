// One save of the game as an autosave makes it: every handler's data collected, the dictionary
// encoded (XML, gzip, AES, Base64) and written into the preferences store's ring, on the game's
// real save after a stretch of play.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/game_boot.h"
#include "framework/core/core.h"
#include "game/game_types.h"
#include "game/progression/progression_controller.h"
#include "game/run/autoplay_bot.h"
#include "game/screens/consent_prompt_bot.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"

namespace {

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The headless game on the shipped assets in a scratch data folder, played by the bot into a run.
class PlayedGame {
public:
  PlayedGame() {
    data_ = bench::ScratchDataFolder("chompton-bench-save");
    database_ = bench::BootGame(registry_, CHOMPTON_BENCH_ASSETS, data_, true);
    platform::Engine& engine = platform::Engine::Instance();
    platform::SceneManager::LoadSceneImmediate("main");
    GameController* controller = BaseGameController::gameController;
    AutoplayBot::Install(*controller).out = nullptr;
    ConsentPromptBot::Install(*controller, ConsentPromptBot::Answer::Accept).out = nullptr;
    engine.RunFrames(900);
  }
  ~PlayedGame() {
    bench::StopGame();
    std::filesystem::remove_all(data_);
  }

private:
  std::filesystem::path data_;
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
};

// Between two saves a frame of play runs (untimed), so every save has something new to write
// (the seconds played move on), as a real autosave has. The reported time is the save alone.
// With `growing` the progression's record also gains digits from save to save (its scores and
// run count climb from where the warm-up left them at 0 towards the largest ones), as a session's
// autosaves do: the save grows after its buffers were sized, and allocs_per_save stays 0.
void BM_GameSave(benchmark::State& state, bool growing) {
  PlayedGame game;
  Korvel::Core* core = Korvel::Core::Instance();
  if (core == nullptr || !core->save.EnableSaveGame()) {
    state.SkipWithError("the core did not start: there is no save to write");
    return;
  }
  platform::Engine& engine = platform::Engine::Instance();
  platform::PreferencesStore& store = platform::PreferencesStore::Default();
  GameController* controller = BaseGameController::gameController;
  auto* progression =
      controller != nullptr ? dynamic_cast<ProgressionController*>(controller->progression.Get()) : nullptr;
  if (growing && progression == nullptr) {
    state.SkipWithError("no progression to grow");
    return;
  }
  // The record at its shortest: every number one digit.
  const auto setRecord = [progression](std::int64_t value) {
    const int v = static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
    progression->SetMaxScore(v);
    progression->SetLastScore(v);
    progression->SetMilestoneProgress(v);
    progression->SetRunsStarted(v);
  };
  if (growing) setRecord(0);
  // Warm-up: the first saves size whatever the save keeps between saves.
  for (int i = 0; i < 20; ++i) {
    engine.Frame();
    core->save.SaveGame();
  }
  std::int64_t grown = 1;
  std::int64_t saves = 0;
  std::int64_t written = 0;
  std::uint64_t allocs = 0;
  std::uint64_t library = 0;
  double cpu = 0.0;
  const std::uint64_t commitsBefore = store.CommitCount();
  for (auto _ : state) {
    engine.Frame();
    if (growing) {
      // A digit more every few saves, up to the largest number a field holds.
      grown = std::min<std::int64_t>(grown + grown / 4 + 1, std::numeric_limits<int>::max());
      setRecord(grown);
    }
    const std::uint64_t allocsBefore = bench::AllocationCount();
    const std::uint64_t libraryBefore = bench::LibraryAllocationCount();
    const double cpuStart = ThreadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = core->save.SaveGame();
    const auto end = std::chrono::steady_clock::now();
    cpu += ThreadCpuMicros() - cpuStart;
    allocs += bench::AllocationCount() - allocsBefore;
    library += bench::LibraryAllocationCount() - libraryBefore;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++saves;
    if (ok) ++written;
  }
  const double n = saves > 0 ? static_cast<double>(saves) : 1.0;
  state.counters["allocs_per_save"] = static_cast<double>(allocs) / n;
  // What the C libraries underneath (the cipher, the digest, the database) took with malloc.
  state.counters["library_allocs_per_save"] = static_cast<double>(library) / n;
  // The time above is wall clock and includes the commit's wait for the disk (the store syncs
  // its log at every commit); this is the processor's share: encoding and SQLite's own work.
  state.counters["save_cpu_us"] = cpu / n;
  state.counters["commits_per_save"] = static_cast<double>(store.CommitCount() - commitsBefore) / n;
  state.counters["saves_written"] = static_cast<double>(written) / n;
  state.counters["blob_bytes"] = static_cast<double>(store.GetString(core->save.PreferenceKey()).size());
  // CHOMPTON_BENCH_SAVE_TRACE=N: N more saves with the allocation trace armed, and where they allocated.
  if (const char* traceSaves = std::getenv("CHOMPTON_BENCH_SAVE_TRACE")) {
    for (int i = 0, count = std::atoi(traceSaves); i < count; ++i) {
      engine.Frame();
      bench::ArmAllocationTrace(true);
      core->save.SaveGame();
      bench::ArmAllocationTrace(false);
    }
    bench::PrintAllocationTrace(stdout, 60, 12);
  }
}
BENCHMARK_CAPTURE(BM_GameSave, steady, false)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_GameSave, growing, true)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
