// The game's runtime started the way the game starts it, on a scratch data folder, for the
// benchmarks that play the real game (the town, a save, a frame in a window).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/core.h"
#include "game/game_types.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"

namespace bench {

// An empty folder of its own under the temporary directory: `name` and the process id.
inline std::filesystem::path ScratchDataFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Engine on the manual 60 Hz clock, the random seed `seed`, the game's types and core settings from `assets`,
// the renderer with the interface and feedback bridges, input and the mixer, and the scene loader:
// what is left is loading "main". Headless, the game caps at 60 frames a second and synthesises
// its built-in sounds, as `chompton --headless` does; a window opened before keeps its own pace.
inline std::unique_ptr<platform::AssetDatabase> BootGame(platform::AssetRegistry& registry, const std::string& assets,
                                                         const std::filesystem::path& data, bool headless,
                                                         std::uint64_t seed = 1) {
  platform::Engine& engine = platform::Engine::Instance();
  engine.Reset();
  engine.UseManualClock(1.0f / 60.0f);
  if (headless) platform::Application::SetHeadless(true);
  platform::Application::SetPersistentDataPath(data.string());
  platform::Random::InitState(seed);
  Korvel::SecureStorage::SetAssetsFolder(assets);
  RegisterGameTypes(registry);
  auto database = std::make_unique<platform::AssetDatabase>(registry, assets);
  database->Load("core/core.json");
  if (headless) platform::Application::SetTargetFrameRate(60);
  platform::Graphics::Install();
  platform::InstallUiRenderBridge();
  platform::Feedback::InstallRenderEffects();
  platform::Input::Install();
  platform::Audio::Initialize();
  if (headless) platform::Audio::SynthesiseBuiltInClips();
  database->InstallSceneLoader();
  return database;
}

// The game told to quit and the engine emptied, the preferences store closed and the mixer shut:
// the next BootGame starts from nothing left of this one.
inline void StopGame() {
  platform::Engine& engine = platform::Engine::Instance();
  engine.SendApplicationQuit();
  engine.Reset();
  platform::PreferencesStore::CloseDefault();
  platform::Audio::Shutdown();
}

}  // namespace bench
