// The town under the bot, headless: one whole frame on today's town, on a town four times larger
// with the same density and on today's town with four times the civilians, and the physics step
// alone. Each larger town reports its frame cost as a ratio to today's from the same run.
//
// Every town plays a fixed window of frames on the manual clock in a few rounds, each round the
// game of another seed, so runs of the benchmark play the same games and mostly only the machine
// differs (a few timers, the interface's among them, follow the real clock: on a busy machine a
// game can then take another turn); the summary printed at the end gives each ratio over all
// rounds, from the least-disturbed and round by round.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_boot.h"
#include "framework/core/core.h"
#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_projectile.h"
#include "game/actors/power_up.h"
#include "game/dinosaur/player.h"
#include "game/game_types.h"
#include "game/run/autoplay_bot.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "game/run/threat_controller.h"
#include "game/screens/consent_prompt_bot.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"

namespace {

// This thread's processor time in microseconds: the ratios compare work, not how busy the
// machine was while each town ran.
double CpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The towns: the shipped assets, and copies of them whose level the town generator laid out
// larger or denser at build time.
enum class TownKind { Today, Large, Dense };

const char* AssetsOf(TownKind kind) {
  switch (kind) {
    case TownKind::Today:
      return CHOMPTON_BENCH_ASSETS;
    case TownKind::Large:
      return CHOMPTON_BENCH_LARGE_TOWN_ASSETS;
    case TownKind::Dense:
      return CHOMPTON_BENCH_DENSE_TOWN_ASSETS;
  }
  return CHOMPTON_BENCH_ASSETS;
}

// Boots the game on a town's assets in a scratch data folder, with the bot playing.
class Town {
public:
  // `dino` >= 0: every run uses that dinosaur of the roster, as --dino does.
  // `seed`: the random seed the game plays with (one game per seed).
  explicit Town(TownKind kind = TownKind::Today, int dino = -1, std::uint64_t seed = 1) {
    const char* assets = AssetsOf(kind);
    data_ = bench::ScratchDataFolder("chompton-bench-town");
    // The same runtime the headless game runs on: null renderer with the interface and feedback
    // bridges, the silent mixer with the built-in sounds, so a frame costs what it costs there.
    database_ = bench::BootGame(registry_, assets, data_, true, seed);
    platform::Engine& engine = platform::Engine::Instance();
    platform::SceneManager::LoadSceneImmediate("main");
    controller_ = BaseGameController::gameController;
    if (auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get()); run != nullptr && dino >= 0) {
      run->dinoOverride = dino;
    }
    bot_ = &AutoplayBot::Install(*controller_);
    bot_->out = nullptr;
    // A first launch asks for consent before any run may start: answered as the headless game's
    // bot answers it, with a finger on the prompt.
    ConsentPromptBot::Install(*controller_, ConsentPromptBot::Answer::Accept).out = nullptr;
    // Warm-up: into the run and past the first allocations of pools and paths.
    for (int i = 0; i < 600 && controller_->CurrentRunState() != RunState::Gameplay; ++i) engine.Frame();
    // A hot town: the threat at its third level brings waves of soldiers that shoot, so the
    // measured frames include volleys, flying shots, explosions and the spawned enemies' updates.
    if (auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get())) {
      if (ThreatController* threat = run->threat.Get()) threat->AddThreatScore(900.0f);
    }
    // Not hidden: what these frames allocate (a pool or list still growing) is reported beside the
    // measured window's figure, so a growth that only the warm-up sees shows as well.
    const std::uint64_t before = bench::AllocationCount();
    engine.RunFrames(kWarmFrames);
    warmAllocsPerFrame_ = static_cast<double>(bench::AllocationCount() - before) / kWarmFrames;
  }
  static constexpr int kWarmFrames = 300;
  // Allocations per frame over the hot town's warm-up, after the run started.
  double WarmAllocsPerFrame() const { return warmAllocsPerFrame_; }
  ~Town() {
    bench::StopGame();
    std::filesystem::remove_all(data_);
  }
  RunState State() const { return controller_->CurrentRunState(); }
  bool Paused() const { return controller_->IsPaused(); }
  Player* Dino() const {
    auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get());
    return run != nullptr ? run->player.Get() : nullptr;
  }
  int DinoIndex(const std::string& name) const {
    const GameSettings& game = controller_->GetGameSettings();
    for (int i = 0; i < game.DinosAvailable(); ++i) {
      if (const DinoSettings* d = game.GetDinoSettings(i); d != nullptr && d->name == name) return i;
    }
    return -1;
  }
  int Spawned() const {
    auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get());
    const ThreatController* threat = run != nullptr ? run->threat.Get() : nullptr;
    return threat != nullptr ? static_cast<int>(threat->Spawned().size()) : 0;
  }
  // Enemies the threat waves have brought into this run so far.
  int SpawnedThisRun() const {
    auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get());
    const ThreatController* threat = run != nullptr ? run->threat.Get() : nullptr;
    return threat != nullptr ? threat->SpawnedThisRun() : 0;
  }
  // Keeps the run going: a dinosaur that died is brought back by the bot from the menu.
  // What stands around the dinosaur: the town's enemies and obstacles switched on within
  // `radius` of it (on the ground plane), in `enemies` and `obstacles`. Nothing without a dinosaur.
  bool CountNear(float radius, int& enemies, int& obstacles) const {
    auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get());
    Level* level = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
    const Player* dino = Dino();
    if (level == nullptr || dino == nullptr || !dino->gameObject().activeInHierarchy()) return false;
    const platform::Vector3 at = dino->transform().position();
    auto near = [&](const platform::Component& c) {
      if (!c.gameObject().activeInHierarchy()) return false;
      const platform::Vector3 p = c.transform().position();
      return (p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z) <= radius * radius;
    };
    enemies = obstacles = 0;
    for (const auto& e : level->enemies) enemies += e && near(*e.Get()) ? 1 : 0;
    for (const auto& o : level->obstacles) obstacles += o && near(*o.Get()) ? 1 : 0;
    return true;
  }
  int ActiveEnemies() const {
    auto* run = dynamic_cast<GameplayController*>(controller_->gameplay.Get());
    Level* level = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
    LevelRegion* region = level != nullptr ? level->ActiveRegion() : nullptr;
    return region != nullptr ? static_cast<int>(region->enemies.size()) : 0;
  }

private:
  std::filesystem::path data_;
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  GameController* controller_ = nullptr;
  AutoplayBot* bot_ = nullptr;
  double warmAllocsPerFrame_ = 0.0;
};

// Frames each town plays after its warm-up (200 seconds of play), and in how many rounds. One game
// can run hot (a wave in the thick of the crowd) or calm (a long walk to a crate): the figures
// need a few of them.
constexpr int kMeasuredFrames = 12000;
constexpr int kRepetitions = 5;

// Each town's rounds so far: the least-disturbed one (the minimum frame cost), the mean over all
// of them and each one's own cost, for the ratios and the closing summary.
//
// The towns take turns: round 1 plays today's town, the large one, the dense one and today's
// physics step, all with seed 1, then round 2 does it again with seed 2, and so on. A machine
// that gets slower or faster over the run (other work on it, clocks) so weighs on every town
// alike, and each round's ratios compare towns measured side by side on the same seed.
struct Tally {
  double least = std::numeric_limits<double>::infinity();
  double micros = 0.0;
  std::int64_t frames = 0;
  std::vector<double> rounds;  // each round's cost a frame, in order
  void Add(double total, std::int64_t count) {
    if (count <= 0) return;
    least = std::min(least, total / static_cast<double>(count));
    micros += total;
    frames += count;
    rounds.push_back(total / static_cast<double>(count));
  }
  bool Known() const { return frames > 0; }
  double Mean() const { return micros / static_cast<double>(frames); }
};
struct Tallies {
  Tally today;
  Tally large;
  Tally dense;
  Tally step;  // the physics steps inside the frames of today's town
  Tally& Of(TownKind kind) { return kind == TownKind::Today ? today : kind == TownKind::Large ? large : dense; }
};
Tallies tallies;

// Clocks the physics room's fixed steps where the engine runs them: one system just before it in
// the fixed step and one just after (the physics room's place is 100), so what lies between is
// the physics step alone, as a playing town's frame pays for it.
class StepClock {
public:
  explicit StepClock(platform::Engine& engine) : engine_(engine), before_(*this), after_(*this) {
    engine_.AddSystem(before_);
    engine_.AddSystem(after_);
  }
  ~StepClock() {
    engine_.RemoveSystem(before_);
    engine_.RemoveSystem(after_);
  }
  StepClock(const StepClock&) = delete;
  StepClock& operator=(const StepClock&) = delete;
  void Reset() {
    micros_ = 0.0;
    steps_ = 0;
  }
  double Micros() const { return micros_; }
  std::int64_t Steps() const { return steps_; }

private:
  struct Before final : platform::EngineSystem {
    explicit Before(StepClock& c) : clock(c) {}
    void OnFixedStep(float /*dt*/) override {
      // A paused game steps no physics: the game switches the engine's step off then.
      clock.timing_ = clock.engine_.autoSimulation();
      if (clock.timing_) clock.start_ = CpuMicros();
    }
    int Order() const override { return 99; }
    StepClock& clock;
  };
  struct After final : platform::EngineSystem {
    explicit After(StepClock& c) : clock(c) {}
    void OnFixedStep(float /*dt*/) override {
      if (!clock.timing_) return;
      clock.micros_ += CpuMicros() - clock.start_;
      ++clock.steps_;
      clock.timing_ = false;
    }
    int Order() const override { return 101; }
    StepClock& clock;
  };
  platform::Engine& engine_;
  Before before_;
  After after_;
  bool timing_ = false;
  double start_ = 0.0;
  double micros_ = 0.0;
  std::int64_t steps_ = 0;
};

// allocs_per_frame counts every frame of the measured window, restarts and autosaves included;
// allocs_per_gameplay_frame only frames that stay in Gameplay from start to end, the main paths.
void BM_TownFrame(benchmark::State& state, TownKind kind, std::uint64_t seed) {
  Town town(kind, -1, seed);
  if (town.State() != RunState::Gameplay) {
    state.SkipWithError("the bot never got into a run: the figures would measure a menu");
    return;
  }
  platform::Engine& engine = platform::Engine::Instance();
  const std::int64_t shotsBefore = ProjectilePool::Instance().EnemyShots();
  // The physics steps the engine takes inside the measured frames, for the frame's share of
  // physics (its two systems join the engine's list before anything is counted).
  StepClock steps(engine);
  const std::uint64_t allocsBefore = bench::AllocationCount();
  const std::uint64_t libraryBefore = bench::LibraryAllocationCount();
  // CHOMPTON_BENCH_ALLOC_TRACE=window: the trace is armed over the measured frames themselves (the
  // timing then includes the capture of each allocating stack), for the one-offs a later window
  // no longer sees.
  const char* traceFrames = std::getenv("CHOMPTON_BENCH_ALLOC_TRACE");
  const bool traceWindow = traceFrames != nullptr && std::string_view(traceFrames) == "window";
  if (traceWindow) bench::ArmAllocationTrace(true);
  // CHOMPTON_BENCH_NEAR=1: every 10th frame counts what stands within the appearance sphere's
  // reach of the dinosaur (the counting is left out of the timing), to tell a town whose frames
  // cost more per thing from one that has more things around the dinosaur.
  const bool countNear = std::getenv("CHOMPTON_BENCH_NEAR") != nullptr;
  double nearMicros = 0.0;
  std::int64_t nearSamples = 0, nearEnemies = 0, nearObstacles = 0;
  const double start = CpuMicros();
  std::int64_t frames = 0;
  std::int64_t gameplayFrames = 0;
  std::uint64_t gameplayAllocs = 0;
  std::uint64_t gameplayLibrary = 0;
  for (auto _ : state) {
    const RunState before = town.State();
    const std::uint64_t frameStart = bench::AllocationCount();
    const std::uint64_t libraryStart = bench::LibraryAllocationCount();
    engine.Frame();
    ++frames;
    if (countNear && frames % 10 == 0) {
      const double countStart = CpuMicros();
      int e = 0, o = 0;
      if (town.CountNear(45.0f, e, o)) {
        ++nearSamples;
        nearEnemies += e;
        nearObstacles += o;
      }
      nearMicros += CpuMicros() - countStart;
    }
    if (before == RunState::Gameplay && town.State() == RunState::Gameplay) {
      ++gameplayFrames;
      gameplayAllocs += bench::AllocationCount() - frameStart;
      gameplayLibrary += bench::LibraryAllocationCount() - libraryStart;
    }
  }
  const double micros = CpuMicros() - start - nearMicros;
  if (nearSamples > 0) {
    state.counters["near_enemies"] = static_cast<double>(nearEnemies) / static_cast<double>(nearSamples);
    state.counters["near_obstacles"] = static_cast<double>(nearObstacles) / static_cast<double>(nearSamples);
  }
  if (traceWindow) {
    bench::ArmAllocationTrace(false);
    std::printf("measured window of BM_TownFrame:\n");
    bench::PrintAllocationTrace(stdout, 200, 14);
  }
  const std::uint64_t allocs = bench::AllocationCount() - allocsBefore;
  const std::uint64_t library = bench::LibraryAllocationCount() - libraryBefore;
  const double frameMicros = frames > 0 ? micros / static_cast<double>(frames) : 0.0;
  state.counters["frame_cpu_us"] = frameMicros;
  tallies.Of(kind).Add(micros, frames);
  if (steps.Steps() > 0) {
    const double stepMicros = steps.Micros() / static_cast<double>(steps.Steps());
    state.counters["step_cpu_us"] = stepMicros;
    // A whole frame over one physics step of those same frames.
    state.counters["frame_over_step"] = frameMicros / stepMicros;
    if (kind == TownKind::Today) tallies.step.Add(steps.Micros(), steps.Steps());
  }
  // Against today's town of the same round.
  if (kind != TownKind::Today && tallies.today.Known()) {
    state.counters["ratio_to_today"] = frameMicros / tallies.today.rounds.back();
  }
  state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
  state.counters["allocs_per_gameplay_frame"] =
      gameplayFrames > 0 ? static_cast<double>(gameplayAllocs) / static_cast<double>(gameplayFrames) : 0.0;
  state.counters["allocs_per_warmup_frame"] = town.WarmAllocsPerFrame();
  // The same for what the C libraries underneath take with malloc directly (every thread).
  state.counters["library_allocs_per_frame"] =
      frames > 0 ? static_cast<double>(library) / static_cast<double>(frames) : 0.0;
  state.counters["library_allocs_per_gameplay_frame"] =
      gameplayFrames > 0 ? static_cast<double>(gameplayLibrary) / static_cast<double>(gameplayFrames) : 0.0;
  state.counters["active_enemies"] = town.ActiveEnemies();
  state.counters["enemy_shots"] = static_cast<double>(ProjectilePool::Instance().EnemyShots() - shotsBefore);
  state.counters["spawned_enemies"] = town.Spawned();
  // What the frame walks: the physics world's bodies and colliders, the renderers switched on.
  state.counters["bodies"] = platform::Physics::bodyCount();
  state.counters["colliders"] = platform::Physics::colliderCount();
  state.counters["renderers"] = static_cast<double>(platform::Renderer::ActiveRenderers().size());
  state.counters["sim_frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // CHOMPTON_BENCH_ALLOC_TRACE=N: after timing, plays N more frames with the allocation trace
  // armed and prints the stacks that allocated most.
  static bool traced = false;
  if (traceFrames != nullptr && !traceWindow && !traced) {
    traced = true;
    bench::ArmAllocationTrace(true);
    for (int i = 0, n = std::atoi(traceFrames); i < n; ++i) engine.Frame();
    bench::ArmAllocationTrace(false);
    bench::PrintAllocationTrace(stdout, 200, 14);
  }
}

// The arsenal at work: the pack dinosaur with a machine gun on its back, the bot summoning the
// pack whenever it may. allocs_per_arsenal_frame counts only Gameplay frames with the pack out
// and the gun mounted (a dinosaur remade after a defeat gets its gun again).
void BM_ArsenalFrame(benchmark::State& state) {
  int howler = -1;
  {
    Town probe;
    howler = probe.DinoIndex("Howler");
  }
  Town town(TownKind::Today, howler);
  platform::Engine& engine = platform::Engine::Instance();
  auto arm = [&town] {
    Player* dino = town.Dino();
    if (dino != nullptr && town.State() == RunState::Gameplay && dino->activePowerUps.empty()) {
      dino->ObtainPowerUp(PowerUpType::MachineGun);
    }
  };
  // Warm-up with the gun and the pack at work: the projectile pool, the members and their
  // feedbacks reach their working size before anything is counted.
  for (int i = 0; i < 900; ++i) {
    arm();
    engine.Frame();
  }
  std::int64_t frames = 0;
  std::int64_t arsenalFrames = 0;
  std::uint64_t arsenalAllocs = 0;
  std::int64_t volleys = 0;
  // The same frames without the two events that make objects: a threat wave bringing enemies
  // in, and a crate mounting a weapon of another kind. What is left is the arsenal's own work.
  std::int64_t quietFrames = 0;
  std::uint64_t quietAllocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    arm();
    state.ResumeTiming();
    Player* dino = town.Dino();
    const bool armed = dino != nullptr && !dino->activePowerUps.empty() && dino->SpecialSkillActive();
    BasePowerUp* gun = armed ? dino->activePowerUps[0].Get() : nullptr;
    const int volleysBefore = gun != nullptr ? gun->Volleys() : 0;
    const int spawnedBefore = town.SpawnedThisRun();
    const RunState before = town.State();
    const std::uint64_t frameStart = bench::AllocationCount();
    engine.Frame();
    ++frames;
    if (armed && before == RunState::Gameplay && town.State() == RunState::Gameplay && town.Dino() == dino) {
      const std::uint64_t made = bench::AllocationCount() - frameStart;
      ++arsenalFrames;
      arsenalAllocs += made;
      const bool sameGun = !dino->activePowerUps.empty() && dino->activePowerUps[0].Get() == gun;
      if (sameGun) volleys += gun->Volleys() - volleysBefore;
      if (sameGun && town.SpawnedThisRun() == spawnedBefore) {
        ++quietFrames;
        quietAllocs += made;
      }
    }
  }
  state.counters["arsenal_frames"] = static_cast<double>(arsenalFrames);
  state.counters["volleys"] = static_cast<double>(volleys);
  state.counters["allocs_per_arsenal_frame"] =
      arsenalFrames > 0 ? static_cast<double>(arsenalAllocs) / static_cast<double>(arsenalFrames) : 0.0;
  state.counters["allocs_per_arsenal_frame_between_waves"] =
      quietFrames > 0 ? static_cast<double>(quietAllocs) / static_cast<double>(quietFrames) : 0.0;
  // CHOMPTON_BENCH_ARSENAL_TRACE=N: N more frames, traced only while they are of the kind counted
  // above (an armed dinosaur with its pack out, in Gameplay), and the stacks that allocated most.
  if (const char* traceFrames = std::getenv("CHOMPTON_BENCH_ARSENAL_TRACE")) {
    for (int i = 0, n = std::atoi(traceFrames); i < n; ++i) {
      arm();
      Player* dino = town.Dino();
      const bool armed = dino != nullptr && !dino->activePowerUps.empty() && dino->SpecialSkillActive();
      bench::ArmAllocationTrace(armed && town.State() == RunState::Gameplay);
      engine.Frame();
      bench::ArmAllocationTrace(false);
    }
    bench::PrintAllocationTrace(stdout, 200, 24);
  }
}

// One physics step of today's town while it plays: the fixed steps the engine takes in the
// town's own frames, each timed where it runs (see StepClock), one iteration per step. A town
// stopped still would leave the step nothing to refresh; its cost is reported beside, as
// still_town_step_cpu_us. (frame_over_step, in BM_TownFrame and the summary, sets each frame
// against the steps taken inside those same frames: one game, not two.)
void BM_TownPhysicsStep(benchmark::State& state, std::uint64_t seed) {
  Town town(TownKind::Today, -1, seed);
  platform::Engine& engine = platform::Engine::Instance();
  const float step = platform::Time::FixedDeltaTime();
  double micros = 0.0;
  std::int64_t steps = 0;
  {
    StepClock clock(engine);
    for (auto _ : state) {
      clock.Reset();
      // Frames until the engine took a step (a frame between two fixed steps takes none).
      for (int i = 0; i < 600 && clock.Steps() == 0; ++i) engine.Frame();
      const std::int64_t taken = std::max<std::int64_t>(1, clock.Steps());
      state.SetIterationTime(clock.Micros() / 1e6 / static_cast<double>(taken));
      micros += clock.Micros();
      steps += clock.Steps();
    }
  }
  const double stillStart = CpuMicros();
  constexpr int kStillSteps = 2000;
  for (int i = 0; i < kStillSteps; ++i) platform::Physics::Simulate(step);
  state.counters["still_town_step_cpu_us"] = (CpuMicros() - stillStart) / kStillSteps;
  const double stepMicros = steps > 0 ? micros / static_cast<double>(steps) : 0.0;
  state.counters["step_cpu_us"] = stepMicros;
  state.counters["active_enemies"] = town.ActiveEnemies();
}

// The figures the towns are judged by, over all rounds (mean), from each figure's
// least-disturbed round (least) and round by round with their median.
void PrintSummary() {
  if (!tallies.today.Known()) return;
  const auto ratio = [](const char* name, const Tally& of, const Tally& to) {
    if (!of.Known()) return;
    std::printf("  %s: mean %.3f, least %.3f", name, of.Mean() / to.Mean(), of.least / to.least);
    // Each round's own ratio, and their median.
    std::vector<double> each;
    for (std::size_t i = 0; i < of.rounds.size() && i < to.rounds.size(); ++i)
      each.push_back(of.rounds[i] / to.rounds[i]);
    if (each.empty()) {
      std::printf("\n");
      return;
    }
    std::printf(", by round");
    for (double r : each) std::printf(" %.3f", r);
    std::sort(each.begin(), each.end());
    const std::size_t mid = each.size() / 2;
    std::printf(" (median %.3f)\n", each.size() % 2 == 1 ? each[mid] : 0.5 * (each[mid - 1] + each[mid]));
  };
  std::printf("town figures over %d rounds of %d frames: today %.1f us a frame (least %.1f us)\n", kRepetitions,
              kMeasuredFrames, tallies.today.Mean(), tallies.today.least);
  ratio("large/today", tallies.large, tallies.today);
  ratio("dense/today", tallies.dense, tallies.today);
  ratio("frame_over_step", tallies.today, tallies.step);
}

}  // namespace

// The towns and today's physics step in rounds (see Tally), then the arsenal.
void RegisterTownBenchmarks() {
  const std::pair<const char*, TownKind> towns[] = {
      {"today", TownKind::Today}, {"large", TownKind::Large}, {"dense", TownKind::Dense}};
  for (int round = 1; round <= kRepetitions; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    // Every town of a round plays the game of the same seed; each round another one.
    const auto seed = static_cast<std::uint64_t>(round);
    for (const auto& [name, kind] : towns) {
      benchmark::RegisterBenchmark(("BM_TownFrame/" + std::string(name) + suffix).c_str(), BM_TownFrame, kind, seed)
          ->Unit(benchmark::kMicrosecond)
          ->Iterations(kMeasuredFrames);
    }
    benchmark::RegisterBenchmark(("BM_TownPhysicsStep" + suffix).c_str(), BM_TownPhysicsStep, seed)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations(kMeasuredFrames / 2);
  }
  benchmark::RegisterBenchmark("BM_ArsenalFrame", BM_ArsenalFrame)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(kMeasuredFrames / 2);
}

int main(int argc, char** argv) {
  RegisterTownBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
