// The outside-service clients: what recording one event costs the frame thread (time and heap
// allocations, the worker's commit excluded), and how long a flush of 1,000 queued events to a
// loopback collector takes end to end (batches over HTTP, the collector's SQLite commit included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/alloc_counter.h"
#include "platform/services/services.h"

namespace {

namespace services = platform::services;

std::string FreshFolder(const char* name) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("chompton-bench-services-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

// A run-ended event as the game records it: eight parameters of mixed types.
const services::WireParams& RunEndedParams() {
  static const services::WireParams params = {{"score", std::int32_t{1200}},
                                              {"dinoLevel", std::int32_t{2}},
                                              {"wasKilledBy", std::string("Starvation")},
                                              {"runDuration", std::int32_t{61}},
                                              {"dinoAbilityActivated", std::int32_t{3}},
                                              {"dinoRushActivated", std::int32_t{4}},
                                              {"totalRunsStarted", std::int32_t{5}},
                                              {"totalPlaytime", 1.0f}};
  return params;
}

void BM_RecordEventOnTheFrameThread(benchmark::State& state) {
  const std::string folder = FreshFolder("record");
  services::UploadPolicy policy;
  policy.capacity = 1u << 20;
  services::CollectClient client(folder, {"", "env", ""}, policy);
  client.Begin();
  std::uint64_t allocations = 0;
  std::int64_t events = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    benchmark::DoNotOptimize(client.RecordEvent("runEnded", RunEndedParams()));
    allocations += bench::AllocationCount() - before;
    ++events;
  }
  client.Stop();
  state.counters["allocs_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
  state.SetItemsProcessed(events);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordEventOnTheFrameThread);

// The same at the game's pace: a few events at a time (a run's end), each burst committed by
// the worker before the next, whose commit is neither timed nor counted. Once the queue's
// entries have their room, recording allocates nothing.
void BM_RecordEventBurstsOnAWarmQueue(benchmark::State& state) {
  const std::string folder = FreshFolder("bursts");
  services::UploadPolicy policy;
  policy.capacity = 1u << 20;
  services::CollectClient client(folder, {"", "env", ""}, policy);
  client.Begin();
  constexpr int kBurst = 4;
  for (int i = 0; i < 8; ++i) {
    for (int e = 0; e < kBurst; ++e) client.RecordEvent("runEnded", RunEndedParams());
    client.Commit(std::chrono::seconds(2));
  }
  std::uint64_t allocations = 0;
  std::int64_t events = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    for (int e = 0; e < kBurst; ++e) benchmark::DoNotOptimize(client.RecordEvent("runEnded", RunEndedParams()));
    allocations += bench::AllocationCount() - before;
    events += kBurst;
    state.PauseTiming();
    client.Commit(std::chrono::seconds(2));
    state.ResumeTiming();
  }
  client.Stop();
  state.counters["allocs_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
  state.SetItemsProcessed(events);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordEventBurstsOnAWarmQueue);

void BM_Flush1000EventsToALoopbackCollector(benchmark::State& state) {
  services::Collector collector(":memory:", "s");
  const int port = collector.Start();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = FreshFolder("flush");
    {
      services::CollectClient client(folder, {"http://127.0.0.1:" + std::to_string(port), "env", ""});
      client.Begin();
      for (int i = 0; i < 1000; ++i) client.RecordEvent("runEnded", RunEndedParams());
      state.ResumeTiming();
      client.SetUploading(true);
      while (!client.Flush(std::chrono::seconds(10))) {
      }
      state.PauseTiming();
    }
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.counters["collector_events"] = static_cast<double>(collector.StoredCount());
}
BENCHMARK(BM_Flush1000EventsToALoopbackCollector)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
