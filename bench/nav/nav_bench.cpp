// Scan cost of one 64 x 64 town region with 40 buildings (a scan happens in play, on first
// approach, so it must fit a frame), of a region with its neighbours, of a rescan with nothing
// changed, and the cost of path queries across a region. allocs_per_scan counts heap allocations
// (operator new) per scan once the path finder is warm: 0 is the goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

namespace {

using namespace platform;

struct Building {
  Vector3 center;
  Vector3 half;
  float yaw;
};

// 40 buildings on a jittered 8 x 5 grid of blocks, with streets between them, some turned.
std::vector<Building> Town() {
  std::vector<Building> town;
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 8; ++col) {
      const float cx = 4.0f + static_cast<float>(col) * 8.0f + Random::Range(-0.8f, 0.8f);
      const float cz = 6.4f + static_cast<float>(row) * 12.8f + Random::Range(-1.0f, 1.0f);
      const Vector3 half{Random::Range(1.5f, 2.6f), Random::Range(2.0f, 8.0f), Random::Range(2.0f, 4.2f)};
      town.push_back({{cx, half.y, cz}, half, Random::Range(0, 3) == 0 ? Random::Range(0.0f, 40.0f) : 0.0f});
    }
  }
  return town;
}

// Buildings of Town() for a region whose corner is at (x0, z0).
void AddColliders(const std::vector<Building>& town, float x0, float z0) {
  for (const Building& b : town) {
    GameObject& go = GameObject::Create("Building");
    go.transform().SetPositionAndRotation(b.center + Vector3(x0, 0, z0), Quat::Euler(0, b.yaw, 0));
    go.AddComponent<BoxCollider>().SetSize(b.half * 2.0f);
  }
}

struct World {
  GameObject* object = nullptr;
  PathFinder* finder = nullptr;
  std::vector<Building> buildings;

  // fromPhysics: the buildings are static box colliders, as in the game's level.
  explicit World(bool fromPhysics = false) {
    Engine::Instance().Reset();
    Random::InitState(7);
    buildings = Town();
    object = &GameObject::Create("PathFinder");
    finder = &object->AddComponent<PathFinder>();
    finder->AddGraph(NavGraph{"town", {0, 0, 64, 64}});
    if (fromPhysics) {
      AddColliders(buildings, 0, 0);
      return;
    }
    finder->AddGeometrySource([this](const NavRect& area, NavGeometry& out) {
      for (const Building& b : buildings) {
        const NavRect footprint{b.center.x - 2 * b.half.x, b.center.z - 2 * b.half.z, 4 * b.half.x, 4 * b.half.z};
        if (footprint.Overlaps(area)) out.AddBox(b.center, b.half, Quat::Euler(0, b.yaw, 0));
      }
    });
  }
  ~World() { Engine::Instance().Reset(); }
};

// Arg: scan threads (1: the whole scan on the calling thread; 0: one per core).
// Heap allocations per iteration over the timed loop.
class AllocsPerIteration {
public:
  explicit AllocsPerIteration(benchmark::State& state) : state_(state), before_(bench::AllocationCount()) {}
  ~AllocsPerIteration() {
    const auto n = static_cast<double>(state_.iterations());
    state_.counters["allocs_per_scan"] = n > 0 ? static_cast<double>(bench::AllocationCount() - before_) / n : 0.0;
  }

private:
  benchmark::State& state_;
  std::uint64_t before_;
};

void BM_ScanRegion64x64With40Buildings(benchmark::State& state) {
  World world;
  world.finder->settings.scanThreads = static_cast<int>(state.range(0));
  world.finder->Scan(0);  // the mesh itself is set up once; every scan after that is a rebuild
  {
    AllocsPerIteration allocs(state);
    for (auto _ : state) {
      world.finder->ClearScan(0);
      benchmark::DoNotOptimize(world.finder->Scan(0));
    }
  }
  state.counters["polygons"] = world.finder->polygonCount();
}
BENCHMARK(BM_ScanRegion64x64With40Buildings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same town as static box colliders gathered from the physics world.
void BM_ScanRegionFromPhysicsColliders(benchmark::State& state) {
  World world(true);
  world.finder->Scan(0);
  {
    AllocsPerIteration allocs(state);
    for (auto _ : state) {
      world.finder->ClearScan(0);
      benchmark::DoNotOptimize(world.finder->Scan(0));
    }
  }
  state.counters["polygons"] = world.finder->polygonCount();
}
BENCHMARK(BM_ScanRegionFromPhysicsColliders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same region scanned again with nothing changed: its shapes are gathered, no tile is built.
void BM_RescanUnchangedRegionFromPhysicsColliders(benchmark::State& state) {
  World world(true);
  world.finder->Scan(0);
  const std::uint64_t tilesBefore = world.finder->tilesBuilt();
  {
    AllocsPerIteration allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(world.finder->Scan(0));
  }
  state.counters["tiles_built_per_scan"] =
      static_cast<double>(world.finder->tilesBuilt() - tilesBefore) / static_cast<double>(state.iterations());
  state.counters["polygons"] = world.finder->polygonCount();
}
BENCHMARK(BM_RescanUnchangedRegionFromPhysicsColliders)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Entering a region of a 5 x 5 town of 64 x 64 regions: the region and its eight neighbours, as
// the level scans them. Arg 0: one scan per region; 1: one scan of all nine, their tiles side by
// side; 2: the same after their tiles were built ahead (given 300 ms, outside the timing), as the
// level has them built when the dinosaur enters the next region. The CPU column is the calling
// thread's share.
void BM_ScanRegionWithNeighbours(benchmark::State& state) {
  Engine::Instance().Reset();
  Random::InitState(7);
  auto& finder = GameObject::Create("PathFinder").AddComponent<PathFinder>();
  for (int rz = 0; rz < 5; ++rz) {
    for (int rx = 0; rx < 5; ++rx) {
      const float x0 = static_cast<float>(rx) * 64.0f;
      const float z0 = static_cast<float>(rz) * 64.0f;
      finder.AddGraph(NavGraph{"region", {x0, z0, 64, 64}});
      AddColliders(Town(), x0, z0);
    }
  }
  finder.Scan(0);
  std::vector<int> nine;
  for (int rz = 1; rz <= 3; ++rz) {
    for (int rx = 1; rx <= 3; ++rx) nine.push_back(rz * 5 + rx);
  }
  const bool together = state.range(0) != 0;
  const bool ahead = state.range(0) == 2;
  {
    AllocsPerIteration allocs(state);
    for (auto _ : state) {
      for (int r : nine) finder.ClearScan(r);
      if (ahead) {
        state.PauseTiming();
        finder.BuildAhead(nine);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
      }
      if (together) {
        benchmark::DoNotOptimize(finder.Scan(nine));
      } else {
        for (int r : nine) benchmark::DoNotOptimize(finder.Scan(r));
      }
    }
  }
  state.counters["polygons"] = finder.polygonCount();
  Engine::Instance().Reset();
}
BENCHMARK(BM_ScanRegionWithNeighbours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each iteration waits 300 ms outside the timing: a few are enough.
BENCHMARK(BM_ScanRegionWithNeighbours)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_1000PathQueriesAcrossRegion(benchmark::State& state) {
  World world;
  world.finder->Scan(0);
  // Endpoints on the mesh, far apart (opposite halves of the region).
  Random::InitState(11);
  std::vector<std::pair<Vector3, Vector3>> pairs;
  while (pairs.size() < 1000) {
    Vector3 a, b;
    if (!world.finder->SamplePosition({Random::Range(1.0f, 20.0f), 0, Random::Range(1.0f, 63.0f)}, 2.0f, a)) continue;
    if (!world.finder->SamplePosition({Random::Range(44.0f, 63.0f), 0, Random::Range(1.0f, 63.0f)}, 2.0f, b)) continue;
    pairs.emplace_back(a, b);
  }
  NavPath path;
  std::size_t corners = 0;
  int complete = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) {
      world.finder->FindPath(a, b, path);
      corners += path.corners.size();
      complete += path.status == NavPathStatus::Complete ? 1 : 0;
    }
    benchmark::DoNotOptimize(corners);
  }
  state.counters["complete%"] = 100.0 * complete / (1000.0 * static_cast<double>(state.iterations()));
  state.counters["corners/path"] = static_cast<double>(corners) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_1000PathQueriesAcrossRegion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
