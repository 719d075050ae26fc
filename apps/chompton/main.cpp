// The game executable: a window with sound, or --headless on the manual clock.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "apps/chompton/options.h"
#include "apps/chompton/startup_profile.h"
#include "framework/analytics/analytics.h"
#include "framework/core/core.h"
#include "game/game_rules.h"
#include "game/game_types.h"
#include "game/run/autoplay_bot.h"
#include "game/run/gameplay_controller.h"
#include "game/screens/consent_prompt_bot.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "template/template_types.h"

int main(int argc, char** argv) {
  chompton::StartupProfile profile;
  std::vector<std::string> args(argv + 1, argv + argc);
  const chompton::ParseResult parsed = chompton::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\nchompton: %s\n", chompton::Usage().c_str(), parsed.error.c_str());
    return 2;
  }
  const chompton::Options& options = parsed.options;
  if (options.help) {
    std::printf("%s", chompton::Usage().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("chompton %s\n", platform::Application::Version().c_str());
    return 0;
  }

  using platform::Application;
  Application::SetHeadless(options.headless);
  const std::string dataDir = options.dataDir.empty() ? Application::DefaultPersistentDataPath() : options.dataDir;
  if (!Application::EnsureFolder(dataDir)) {
    std::fprintf(stderr, "chompton: cannot create the data folder %s\n", dataDir.c_str());
    return 1;
  }
  Application::SetPersistentDataPath(dataDir);
  platform::Logger::OpenLogFile(dataDir);
  platform::Logger::SetStderrShowsLog(options.verbose);
  if (options.seed) platform::Random::InitState(*options.seed);
  profile.Mark("options");

  // The interface's default font (its glyph atlas takes some milliseconds to rasterise) is made on
  // a worker while the assets are read and checked; the first text to wake takes it from there.
  // The atlas is plain pixels until the renderer uploads it, so no GL context is involved.
  std::future<void> fontWarmUp = std::async(std::launch::async, [] { platform::Font::Default(); });
  // The built-in sounds kept in the data folder (a few megabytes) are read on another worker; the
  // library takes them after the audio device is set up, as before (rendering them if none were kept).
  std::future<std::vector<platform::ClipPtr>> keptSounds =
      std::async(std::launch::async, [] { return platform::Audio::ReadKeptBuiltInClips(); });

  std::error_code ec;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  const std::string assets = chompton::ResolveAssetsDir(options.assetsDir, exe);
  Korvel::SecureStorage::SetAssetsFolder(assets);
  // Every asset file is read and checked before anything starts: the game never runs
  // half-configured. The database owns the assets for the life of the process.
  platform::AssetRegistry registry;
  RegisterGameTypes(registry);
  platform::AssetDatabase database(registry, assets);
  if (!database.CheckAll().empty()) {
    for (const auto& error : database.errors()) std::fprintf(stderr, "chompton: %s\n", error.ToString().c_str());
    std::fprintf(stderr, "chompton: %zu asset error(s) in %s; not starting\n", database.errors().size(),
                 assets.c_str());
    return 1;
  }
  int dinoOverride = -1;
  if (!options.dino.empty()) {
    std::vector<std::string> names;
    if (const auto* game = database.Load<AssetGameSettings>("settings/game_settings.json")) {
      for (const auto& dino : game->Data().dinos) names.push_back(dino ? dino->name : std::string());
    }
    dinoOverride = chompton::ResolveDino(options.dino, names);
    if (dinoOverride < 0) {
      std::fprintf(stderr, "chompton: no dinosaur called %s; the dinosaurs are:\n", options.dino.c_str());
      for (std::size_t i = 0; i < names.size(); ++i) std::fprintf(stderr, "  %zu %s\n", i, names[i].c_str());
      return 2;
    }
  }
  if (const auto broken = CheckGameRules(database); !broken.empty()) {
    for (const auto& error : broken) std::fprintf(stderr, "chompton: %s\n", error.ToString().c_str());
    std::fprintf(stderr, "chompton: %zu broken rule(s) in the settings of %s; not starting\n", broken.size(),
                 assets.c_str());
    return 1;
  }
  // The store is opened before anything reads it, so a store that cannot be used stops the game
  // here with the reason, and the files stay as they are for the player to rescue.
  try {
    // A store that stops taking writes later (a full disk) is told once; play goes on and every
    // later save tries again.
    platform::PreferencesStore::Default().OnFirstSaveFailure([dataDir](const std::string& why) {
      std::fprintf(stderr,
                   "chompton: progress cannot be saved in %s (%s); you can play on, the game keeps trying and "
                   "the last save that was written stays\n",
                   dataDir.c_str(), why.c_str());
    });
    if (platform::PreferencesStore::Default().ReadOnly()) {
      std::fprintf(stderr,
                   "chompton: the data folder %s cannot be written: you can play, but progress made now will not "
                   "be saved\n",
                   dataDir.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chompton: %s; not starting (nothing was changed)\n", e.what());
    return 1;
  }
  auto* coreAsset = database.Load<CoreSettingsAsset>("core/core.json");
  Korvel::Core* core = coreAsset != nullptr ? coreAsset->core.get() : nullptr;
  profile.Mark("assets");

  platform::Engine& engine = platform::Engine::Instance();
  Application::SetTargetFrameRate(60);
  if (options.headless) {
    engine.UseManualClock(1.0f / 60.0f);
  } else {
    engine.UseRealClock();
  }
  // Rendering: a GL window unless headless; the null renderer keeps every component working
  // without one. The input room polls SDL events and hands the window its own.
  platform::Graphics::Install();
  // Canvases draw through the renderer's overlay pass (skipped by the null renderer).
  platform::InstallUiRenderBridge();
  // Feedback lists burst particles, shake the camera and flash materials through the renderer.
  platform::Feedback::InstallRenderEffects();
  if (!options.headless) {
    platform::WindowSettings window;
    if (options.windowWidth > 0) {
      window.width = options.windowWidth;
      window.height = options.windowHeight;
    }
    if (!platform::Window::Open(window))
      std::fprintf(stderr, "chompton: no window could be opened; running without a picture\n");
    platform::Input::SetWindowEventSink([](const void* event) { platform::Window::ProcessEvent(event); });
  }
  if (!options.screenshot.empty() && !platform::Window::IsOpen()) {
    std::fprintf(stderr, "chompton: --screenshot needs a window with OpenGL 3.3 (not --headless)\n");
    return 1;
  }
  profile.Mark("graphics");
  // Devices poll at every frame start; headless runs read the scripted source and mix silently.
  platform::Input::Install();
  platform::Audio::Initialize();
  profile.Mark("audio");
  platform::Audio::AddBuiltInClips(keptSounds.get());
  profile.Mark("sounds");
  // The first scene (assets/scenes/main.json) holds the core component, which starts the core
  // when it wakes, and the game controller, which starts the game once the core is up.
  // --consent answers as the player would. An open question is answered on the prompt by the
  // bot's finger (below); an answer given on an earlier launch is changed, as the options screen
  // changes it, the moment the stored answers are loaded and before any client acts on them
  // (listeners run in the order they were added).
  if (!options.consent.empty()) {
    Korvel::Core::AddOnInitialized([accepted = options.consent == "accept"] {
      if (auto* consent = Korvel::Core::GetService<Korvel::UserConsent::UserConsentService>()) {
        if (consent->GdprAccepted() == Korvel::UserConsent::ConsentStatus::Undefined) return;
        consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, accepted);
        consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::AgeRestricted, accepted);
      } else {
        std::fprintf(stderr, "chompton: --consent: the core has no consent service\n");
      }
    });
  }
  database.InstallSceneLoader();
  try {
    platform::SceneManager::LoadSceneImmediate("main");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chompton: start-up failed: %s\n", Korvel::DescribeWithCauses(e).c_str());
    return 1;
  }
  profile.Mark("scene");
  if (core == nullptr || !core->IsInitialized()) {
    std::fprintf(stderr, "chompton: the core did not start\n");
    return 1;
  }
  platform::Debug::Log("Core " + std::string(Korvel::InitializationStateName(core->State())) + " with " +
                       std::to_string(core->Services()->services().size()) + " services, save key " +
                       core->save.PreferenceKey());

  if (dinoOverride >= 0 && BaseGameController::gameController != nullptr) {
    if (auto* run = dynamic_cast<GameplayController*>(BaseGameController::gameController->gameplay.Get())) {
      run->dinoOverride = dinoOverride;
    }
  }

  platform::RunLimits limits;
  limits.frames = options.frames;
  limits.seconds = options.seconds;
  if (options.headless && limits.frames < 0 && limits.seconds < 0) limits.frames = 600;
  // The bot takes the joystick before the game controller starts on the first frame.
  platform::Ref<AutoplayBot> bot;
  if (options.autoplay && BaseGameController::gameController != nullptr) {
    bot.Reset(&AutoplayBot::Install(*BaseGameController::gameController));
    bot->quitOnResult = options.untilResult;
  }
  // The prompt is answered as a finger would, through the event system, never by setting the
  // answer behind the screen's back.
  if ((options.autoplay || !options.consent.empty()) && BaseGameController::gameController != nullptr) {
    ConsentPromptBot::Install(*BaseGameController::gameController, options.consent == "deny"
                                                                       ? ConsentPromptBot::Answer::Deny
                                                                       : ConsentPromptBot::Answer::Accept);
  }
  if (options.profileStartup) profile.PrintAfterFirstFrame(stdout);
  const auto wallStart = std::chrono::steady_clock::now();
  std::int64_t framesRun = 0;
  try {
    framesRun = engine.Run(limits);
  } catch (const std::exception& e) {
    // A component that throws (a store that fails under it, say) ends the game with the reason
    // instead of an abort; what was saved stays saved.
    std::fprintf(stderr, "chompton: stopped: %s\n", Korvel::DescribeWithCauses(e).c_str());
    platform::PreferencesStore::CloseDefault();
    return 1;
  }
  if (AutoplayBot* b = bot.Get()) b->ReportUnfinishedRun();
  if (options.autoplay) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%s\n", AutoplayBot::ExitLine(framesRun, wall).c_str());
    std::fflush(stdout);
  }
  // What the window shows after the last frame, before anything is torn down.
  const bool shotFailed = !options.screenshot.empty() && !platform::Graphics::SaveScreenshot(options.screenshot);
  // The core saves and shuts down on the quit notification.
  engine.SendApplicationQuit();
  engine.Reset();
  // The save at quit did not reach the disk: the session's progress is lost, and says so.
  platform::PreferencesStore::Default().Save();  // a commit the store kept open is tried once more
  const bool lastSaveFailed = platform::PreferencesStore::Default().LastSaveFailed();
  const std::string lastFailure = platform::PreferencesStore::Default().LastSaveFailure();
  platform::PreferencesStore::CloseDefault();
  platform::Audio::Shutdown();
  platform::Window::Close();
  if (shotFailed) {
    std::fprintf(stderr, "chompton: could not write the screenshot %s\n", options.screenshot.c_str());
    return 1;
  }
  if (lastSaveFailed) {
    std::fprintf(stderr, "chompton: the save at quit could not be written (%s); %s keeps the last save that was\n",
                 lastFailure.c_str(), dataDir.c_str());
    return 1;
  }
  return 0;
}
