// Frame dispatch cost: N components with an Update, one whole engine frame per iteration.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/core/core.h"

namespace {

class Spinner final : public platform::Component {
public:
  // Work kept tiny so that dispatch dominates the cost; a 1/60 s frame adds 1.5 to the angle.
  void Update() override { angle += platform::Time::DeltaTime() * 90.0f; }
  float angle = 0.0f;
};

void BM_FrameDispatch(benchmark::State& state) {
  platform::Engine& engine = platform::Engine::Instance();
  engine.Reset();
  engine.UseManualClock(1.0f / 60.0f);
  const int count = static_cast<int>(state.range(0));
  // Ten spinners per object; the inner bound trims the last one, so a count of 25 gives 10, 10 and
  // 5.
  for (int i = 0; i < count; i += 10) {
    platform::GameObject& object = platform::GameObject::Create("spinners");
    for (int j = 0; j < 10 && i + j < count; ++j) object.AddComponent<Spinner>();
  }
  engine.RunFrames(3);  // warm: starts run, lists settle
  // Read after the warm frames, so their allocations stay out of allocs_per_frame.
  const std::uint64_t before = bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine.Frame();
    ++frames;
  }
  const std::uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  // The rate is component updates per second; inverting it gives seconds per update: 100 frames of
  // 10000 in 0.05 s make 5e-8, or 50 ns.
  state.counters["ns_per_component"] = benchmark::Counter(static_cast<double>(frames) * count,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine.Reset();
}

}  // namespace

BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
