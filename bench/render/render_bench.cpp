// Frame submission of a town-sized scene: 5,000 objects of 20 kinds, a sun with shadows and a
// camera that sees most of them. The null case measures the CPU side (culling, batching,
// instance data); the GL case adds the real driver (run under xvfb-run on CI machines).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "bench/alloc_counter.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

namespace {

using namespace platform;

void BuildTown(int objects, int kinds) {
  Engine::Instance().Reset();
  Engine::Instance().UseManualClock(1.0f / 60.0f);
  GameObject& cam = GameObject::Create("Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition(Vector3(0, 300, -30));
  cam.transform().LookAt(Vector3(0, 0, 0));
  cam.AddComponent<Camera>().farClipPlane = 600.0f;
  RenderSettings::shadowDistance = 400.0f;  // the whole town casts
  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetRotation(Quat::Euler(50, -30, 0));
  sun.AddComponent<Light>();
  std::vector<MeshPtr> meshes;
  std::vector<MaterialPtr> materials;
  for (int k = 0; k < kinds; ++k) {
    // Each kind a small merged model, as the town's props are.
    const float h = 1.0f + static_cast<float>(k % 5);
    meshes.push_back(
        CombineMeshes({{Primitives::Box(Vector3(1.5f, h, 1.5f)), glm::translate(Matrix4x4(1.0f), Vector3(0, h / 2, 0)),
                        Color(0.5f + 0.02f * k, 0.6f, 0.7f, 1)},
                       {Primitives::Cylinder(0.4f, 1.0f, 8), glm::translate(Matrix4x4(1.0f), Vector3(0, h + 0.5f, 0)),
                        Colors::White}}));
    auto m = Material::Create(Color(1, 1, 1, 1));
    m->useVertexColors = true;
    materials.push_back(m);
  }
  const int side = 71;
  for (int i = 0; i < objects; ++i) {
    GameObject& go = GameObject::Create("Prop");
    go.transform().SetPosition(
        Vector3(static_cast<float>(i % side - side / 2) * 2.5f, 0, static_cast<float>(i / side - side / 2) * 2.5f));
    go.AddComponent<MeshFilter>().SetSharedMesh(meshes[static_cast<std::size_t>(i % kinds)]);
    MeshRenderer& r = go.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(materials[static_cast<std::size_t>(i % kinds)]);
    // Highlighted objects carry their own material copies; batching must not split for them.
    if (i % 50 == 0) r.material()->SetColor(Colors::Red);
  }
}

void Report(benchmark::State& state, std::uint64_t allocsBefore) {
  state.counters["allocs/frame"] =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
  const RenderStats& s = Graphics::lastFrameStats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["shadowCasters"] = s.shadowCasters;
  state.counters["batches"] = s.batches;
}

void BM_SubmitFrame_NullBackend(benchmark::State& state) {
  BuildTown(5000, 20);
  Graphics::Install();
  Graphics::RenderFrame();
  const std::uint64_t allocsBefore = bench::AllocationCount();
  for (auto _ : state) Graphics::RenderFrame();
  Report(state, allocsBefore);
  Graphics::Uninstall();
  Engine::Instance().Reset();
}
BENCHMARK(BM_SubmitFrame_NullBackend)->Unit(benchmark::kMillisecond);

void BM_SubmitFrame_GlBackend(benchmark::State& state) {
  WindowSettings settings;
  settings.width = 540;
  settings.height = 960;
  settings.vsync = false;
  settings.highDpi = false;
  if (!Window::Open(settings)) {
    state.SkipWithError("no display or GL 3.3 context (run under xvfb-run)");
    return;
  }
  BuildTown(5000, 20);
  Graphics::Install();
  Graphics::RenderFrame();
  const std::uint64_t allocsBefore = bench::AllocationCount();
  for (auto _ : state) Graphics::RenderFrame();
  Report(state, allocsBefore);
  Graphics::Uninstall();
  Engine::Instance().Reset();
  Window::Close();
}
BENCHMARK(BM_SubmitFrame_GlBackend)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
