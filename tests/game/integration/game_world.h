// The real game on the real engine: the shipped assets checked and loaded, the first scene built,
// the core started with its save in a temporary data folder, stepped on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/analytics/analytics.h"
#include "framework/core/core.h"
#include "game/dinosaur/player.h"
#include "game/game_types.h"
#include "game/progression/progression_controller.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "game/screens/end_screen.h"
#include "platform/assets/assets.h"
#include "platform/input/input.h"
#include "platform/storage/storage.h"
#include "template/template_types.h"
#include "tests/support/engine_fixture.h"

namespace game_testing {

// A joystick the test holds.
class HeldStick : public platform::Component, public IJoystick {
public:
  platform::Vector2 Direction() const override { return direction; }
  platform::Vector2 direction{0.0f};
};

class GameWorld : public testing_support::EngineTest {
protected:
  float frameSeconds() const override { return 1.0f / 60.0f; }

  void SetUp() override {
    EngineTest::SetUp();
    if (timeZone != nullptr) {
      ::setenv("TZ", timeZone, 1);
      ::tzset();
    }
    namespace fs = std::filesystem;
    data_ = fs::temp_directory_path() / ("chompton-world-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_);
    fs::create_directories(data_);
    platform::Application::SetPersistentDataPath(data_.string());
    platform::Random::InitState(1);
    const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "CHOMPTON_SOURCE_DIR names the source tree";
    assets_ = std::string(source) + "/assets";
    Korvel::SecureStorage::SetAssetsFolder(assets_);
    Launch();
  }

  void TearDown() override {
    Quit();
    EngineTest::TearDown();
    std::filesystem::remove_all(data_);
    if (timeZone != nullptr) {
      ::unsetenv("TZ");
      ::tzset();
    }
  }

  void Launch() {
    registry_ = std::make_unique<platform::AssetRegistry>();
    RegisterGameTypes(*registry_);
    database_ = std::make_unique<platform::AssetDatabase>(*registry_, assets_);
    for (const auto& e : database_->CheckAll()) ADD_FAILURE() << e.ToString();
    auto* coreAsset = database_->Load<CoreSettingsAsset>("core/core.json");
    ASSERT_NE(coreAsset, nullptr);
    core = coreAsset->core.get();
    platform::Input::Install();
    // The controls tutorial holds the first runs until it is dismissed; only its own tests want it.
    if (!showsTutorial) database_->Load<TutorialSettings>("settings/tutorials.json")->controlsShowCount = 0;
    database_->InstallSceneLoader();
    platform::SceneManager::LoadSceneImmediate("main");
    // A player who answered the consent prompt on an earlier launch: the first run starts at once.
    if (consentAnswered) {
      if (auto* consent = Korvel::Core::GetService<Korvel::UserConsent::UserConsentService>()) {
        consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::AgeRestricted, true);
        consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, true);
      }
    }
    controller = BaseGameController::gameController;
    ASSERT_NE(controller, nullptr);
    stick = &platform::GameObject::Create("Stick").AddComponent<HeldStick>();
    if (holdsTestStick) {
      if (UIController* ui = controller->uiController.Get()) ui->joystick.Reset(stick);
    }
    controller->OnRunStateChanged.Add([this](RunState s) { states.push_back(s); });
    Frames(1);
    run = dynamic_cast<GameplayController*>(controller->gameplay.Get());
    progression = dynamic_cast<ProgressionController*>(controller->progression.Get());
    ASSERT_NE(run, nullptr);
    ASSERT_NE(progression, nullptr);
  }

  void Quit() {
    engine().SendApplicationQuit();
    Kill();
  }

  // The process ends without the quit notification, so without the save at quit.
  void Kill() {
    engine().Reset();
    platform::PreferencesStore::CloseDefault();
    database_.reset();
    registry_.reset();
    controller = nullptr;
    run = nullptr;
    progression = nullptr;
  }

  // Frames until the predicate holds; false when it never did within the limit.
  template <typename Pred>
  bool FramesUntil(Pred pred, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      Frames(1);
    }
    return pred();
  }

  // Up to Gameplay with the stick tilted.
  void EnterGameplay() {
    stick->direction = platform::Vector2(0.0f, 1.0f);
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::Gameplay; }, 600));
    ASSERT_TRUE(run->player) << "the selected dinosaur's template made a player";
  }

  Player& Dino() { return *run->player; }

  // After a defeat: waits for the result screen and presses its continue button, as a player
  // does, then waits for the main menu.
  bool ContinueToMenu(int limit = 600) {
    if (!FramesUntil([this] { return controller->CurrentRunState() == RunState::DefeatMenu; }, limit)) return false;
    auto* end = dynamic_cast<EndScreen*>(controller->uiController->endScreen.Get());
    if (end == nullptr || !end->closeButton) return false;
    end->closeButton->onClick.Invoke();
    return FramesUntil([this] { return controller->CurrentRunState() == RunState::MainMenu; }, 60);
  }

  std::filesystem::path data_;
  std::string assets_;
  std::unique_ptr<platform::AssetRegistry> registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  Korvel::Core* core = nullptr;
  GameController* controller = nullptr;
  GameplayController* run = nullptr;
  ProgressionController* progression = nullptr;
  HeldStick* stick = nullptr;
  // False keeps the scene's own joystick chain (the on-screen stick, keyboard and gamepad).
  bool holdsTestStick = true;
  // False leaves the consent question open, as on a new install.
  bool consentAnswered = true;
  // A POSIX zone for the device ("CET-1" is inside the band that asks for consent); none: the
  // machine's own.
  const char* timeZone = nullptr;
  // True keeps the shipped controls tutorial on the first runs.
  bool showsTutorial = false;
  std::vector<RunState> states;
};

}  // namespace game_testing
