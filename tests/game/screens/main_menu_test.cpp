// The main menu of the shipped scene between runs: hidden during a run, shown after the defeat with
// the best and last score and the selected dinosaur on its stand, and its start button, pressed
// with a finger through the real event system and touch module, opens the next run.
#include <gtest/gtest.h>

#include <memory>

#include "game/dinosaur/player.h"
#include "game/effects/primitive_rig.h"
#include "game/input/tarput_module.h"
#include "game/screens/menu_dino_preview.h"
#include "game/screens/ui_main_menu.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;
using platform::UiTouch;
using platform::Vector2;

class MainMenuTest : public GameWorld {
protected:
  void SetUp() override {
    GameWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Wire());
  }

  void Wire() {
    UIController* ui = controller->uiController.Get();
    ASSERT_NE(ui, nullptr);
    menu = dynamic_cast<UIMainMenu*>(ui->mainMenu.Get());
    ASSERT_NE(menu, nullptr) << "the UI controller holds the scene's main menu";
    ASSERT_TRUE(menu->startButton && menu->highscoreText && menu->scoreText && menu->selectionName && menu->preview);
    cameras = dynamic_cast<CameraController*>(controller->camera.Get());
    ASSERT_NE(cameras, nullptr);
    module = dynamic_cast<TarputModule*>(controller->touchModule.Get());
    ASSERT_NE(module, nullptr);
    touches = std::make_shared<platform::ScriptedUiInput>();
    touches->hasMouse = false;
    module->SetInput(touches);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      touches->EndFrame();
    }
  }

  // A finger lands on the start button's centre and lifts again.
  void TapStart() {
    const Vector2 at = menu->startButton->GetComponent<platform::RectTransform>()->ScreenRect().center();
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step();
  }

  void PlayToDefeat(int gained) {
    ASSERT_NO_FATAL_FAILURE(EnterGameplay());
    run->IncreaseScore(gained);
    Dino().LoseHealth(Dino().CurrentHealth() + 10);
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::MainMenu; }, 600));
    Step(2);
  }

  bool MenuShown() const { return menu->gameObject().activeInHierarchy(); }

  platform::FollowCamera* LiveCamera() const {
    for (platform::CameraBrain* brain : platform::CameraBrain::ActiveBrains()) {
      if (platform::FollowCamera* live = brain->ActiveVirtualCamera()) return live;
    }
    return nullptr;
  }

  UIMainMenu* menu = nullptr;
  CameraController* cameras = nullptr;
  TarputModule* module = nullptr;
  std::shared_ptr<platform::ScriptedUiInput> touches;
};

TEST_F(MainMenuTest, AfterADefeatTheMenuShowsTheScoresAndAFingerOnStartOpensTheNextRun) {
  // The first launch goes straight into a run: no menu, the player camera is live.
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_FALSE(MenuShown());
  ASSERT_NE(LiveCamera(), nullptr);
  EXPECT_FALSE(LiveCamera()->gameObject().transform().IsChildOf(cameras->mainMenuView->transform()));

  progression->SetMaxScore(12345);  // a best run from before, with a thousands separator to show
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  const int score = run->totalScoreGained;
  ASSERT_GT(score, 0);

  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(menu->highscoreText->lastText(), "BEST 12,345");
  EXPECT_EQ(menu->scoreText->lastText(), "LAST " + std::to_string(score));
  EXPECT_TRUE(menu->highscoreText->gameObject().activeSelf());
  EXPECT_TRUE(menu->scoreText->gameObject().activeSelf());
  EXPECT_EQ(menu->selectionName->lastText(), "Rex");
  EXPECT_TRUE(menu->startButton->IsInteractable());

  // The menu's fixed view is live and shows the selected dinosaur's model, without its body.
  ASSERT_TRUE(cameras->mainMenuView->activeInHierarchy());
  platform::FollowCamera* live = LiveCamera();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->gameObject().transform().IsChildOf(cameras->mainMenuView->transform()));
  EXPECT_FALSE(live->follow);
  platform::GameObject* model = menu->preview->Model();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->activeInHierarchy());
  EXPECT_FALSE(model->GetComponentsInChildren<PrimitivePart>().empty());
  platform::GameObject& stand = menu->preview->gameObject();
  EXPECT_EQ(stand.GetComponentInChildren<Player>(true), nullptr);
  EXPECT_EQ(stand.GetComponentInChildren<platform::Rigidbody>(true), nullptr);
  EXPECT_EQ(stand.GetComponentInChildren<platform::Collider>(true), nullptr);

  const int runsBefore = progression->RunsStarted();
  TapStart();
  EXPECT_EQ(progression->RunsStarted(), runsBefore + 1);
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_EQ(progression->CurrentDinoSelected(), menu->CurrentSelection());
  EXPECT_FALSE(MenuShown());
  EXPECT_FALSE(cameras->mainMenuView->activeInHierarchy());
  ASSERT_NE(LiveCamera(), nullptr);
  EXPECT_FALSE(LiveCamera()->gameObject().transform().IsChildOf(cameras->mainMenuView->transform()));
}

TEST_F(MainMenuTest, ATapOffTheButtonOrWhileInteractionIsBlockedStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  ASSERT_TRUE(MenuShown());
  const int runsBefore = progression->RunsStarted();

  // Elsewhere on the menu: the menu takes the finger, so neither the button nor the stick reacts.
  touches->Touch(1, Vector2(540, 900), UiTouch::Phase::Began);
  Step();
  touches->Touch(1, Vector2(540, 900), UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);

  controller->interaction().Block(InteractionBlockReason::GenericButtonPress, 30.0f);
  TapStart();
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
  EXPECT_EQ(progression->RunsStarted(), runsBefore);

  controller->interaction().Unblock();
  Step(40);  // past the button's own click guard from any earlier press
  TapStart();
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_EQ(progression->RunsStarted(), runsBefore + 1);
}

TEST_F(MainMenuTest, SubmitOnTheMenuStartsTheNextRunLikeATap) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(20));
  ASSERT_TRUE(MenuShown());
  const int runsBefore = progression->RunsStarted();
  touches->buttonsPressedThisFrame["Submit"] = true;  // Enter, or a gamepad's A
  Step();
  EXPECT_EQ(progression->RunsStarted(), runsBefore + 1);
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_FALSE(MenuShown());
}

TEST_F(MainMenuTest, ASecondLaunchOpensOnTheMenuWithTheStoredScores) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  const int score = run->totalScoreGained;
  Quit();
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(2);
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu) << "a run was started before: no quick start";
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(menu->highscoreText->lastText(), "BEST " + std::to_string(score));
  EXPECT_EQ(menu->scoreText->lastText(), "LAST " + std::to_string(score));
  ASSERT_NE(menu->preview->Model(), nullptr);
}

TEST_F(MainMenuTest, ScoresOfZeroAreHidden) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().LoseHealth(Dino().CurrentHealth() + 10);  // nothing eaten: the run scored 0
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::MainMenu; }, 600));
  ASSERT_TRUE(MenuShown());
  EXPECT_FALSE(menu->highscoreText->gameObject().activeSelf());
  EXPECT_FALSE(menu->scoreText->gameObject().activeSelf());
}

}  // namespace
