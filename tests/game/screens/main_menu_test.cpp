// The main menu of the shipped scene between runs: hidden during a run, shown after the defeat with
// the best and last score and the selected dinosaur on its stand, and its start button, pressed
// with a finger through the real event system and touch module, opens the next run.
#include <gtest/gtest.h>

#include <memory>

#include "game/dinosaur/player.h"
#include "game/effects/primitive_rig.h"
#include "game/input/tarput_module.h"
#include "game/run/autoplay_bot.h"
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
    ASSERT_TRUE(menu->startButton && menu->highscoreText && menu->scoreText && menu->selectionName &&
                menu->uiSnappingScrollRect && menu->scrollControl && menu->progressBar);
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
    ASSERT_TRUE(ContinueToMenu());
    Step(2);
  }

  bool MenuShown() const { return menu->gameObject().activeInHierarchy(); }

  // Until the menu has finished showing what the last run earned.
  bool WaitIdle(int frames = 1200) {
    return FramesUntil([this] { return !menu->IsBusy() && !menu->scrollControl->IsScrolling(); }, frames);
  }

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
  ASSERT_TRUE(WaitIdle());

  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(menu->highscoreText->lastText(), "BEST 12,345");
  EXPECT_EQ(menu->scoreText->lastText(), "LAST " + std::to_string(score));
  EXPECT_TRUE(menu->highscoreText->gameObject().activeSelf());
  EXPECT_TRUE(menu->scoreText->gameObject().activeSelf());
  EXPECT_EQ(menu->selectionName->lastText(), "Rex");
  EXPECT_TRUE(menu->startButton->IsInteractable());

  // The menu's fixed view is live; each entry films its dinosaur's model, without its body, into
  // the texture that the entry shows.
  ASSERT_TRUE(cameras->mainMenuView->activeInHierarchy());
  platform::FollowCamera* live = LiveCamera();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->gameObject().transform().IsChildOf(cameras->mainMenuView->transform()));
  EXPECT_FALSE(live->follow);
  ASSERT_EQ(static_cast<int>(menu->entries.size()), controller->GetGameSettings().DinosAvailable());
  UIDinoEntry* entry = menu->Entry(0);
  ASSERT_NE(entry, nullptr);
  platform::GameObject* model = entry->Model();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->activeInHierarchy());
  EXPECT_EQ(model->layer(), UIDinoEntry::kPreviewLayer);
  EXPECT_FALSE(model->GetComponentsInChildren<PrimitivePart>().empty());
  EXPECT_EQ(model->GetComponentInChildren<Player>(true), nullptr);
  EXPECT_EQ(model->GetComponentInChildren<platform::Rigidbody>(true), nullptr);
  EXPECT_EQ(model->GetComponentInChildren<platform::Collider>(true), nullptr);
  ASSERT_TRUE(entry->cam && entry->renderTarget && entry->Texture());
  EXPECT_EQ(entry->cam->targetTexture, entry->Texture());
  EXPECT_EQ(entry->cam->cullingMask, 1 << UIDinoEntry::kPreviewLayer);
  ASSERT_NE(entry->renderTarget->texture, nullptr);

  const int runsBefore = progression->RunsStarted();
  TapStart();
  EXPECT_EQ(progression->RunsStarted(), runsBefore + 1);
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_EQ(progression->CurrentDinoSelected(), menu->CurrentSelection());
  EXPECT_FALSE(MenuShown());
  EXPECT_FALSE(cameras->mainMenuView->activeInHierarchy());
  ASSERT_NE(LiveCamera(), nullptr);
  EXPECT_FALSE(LiveCamera()->gameObject().transform().IsChildOf(cameras->mainMenuView->transform()));
  EXPECT_FALSE(entry->cam->isActiveAndEnabled()) << "a hidden menu films nothing";
}

TEST_F(MainMenuTest, ATapOffTheButtonOrWhileInteractionIsBlockedStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  ASSERT_TRUE(MenuShown());
  ASSERT_TRUE(WaitIdle());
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
  ASSERT_TRUE(WaitIdle());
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
  ASSERT_NE(menu->Entry(0), nullptr);
  ASSERT_NE(menu->Entry(0)->Model(), nullptr);
}

TEST_F(MainMenuTest, ScoresOfZeroAreHidden) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().LoseHealth(Dino().CurrentHealth() + 10);  // nothing eaten: the run scored 0
  ASSERT_TRUE(ContinueToMenu());
  ASSERT_TRUE(MenuShown());
  EXPECT_FALSE(menu->highscoreText->gameObject().activeSelf());
  EXPECT_FALSE(menu->scoreText->gameObject().activeSelf());
}

}  // namespace

// The selection flows need a roster of at least three dinosaurs, as the shipped settings have.
class MenuSelectionTest : public MainMenuTest {
protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GE(controller->GetGameSettings().DinosAvailable(), 3) << "the roster lists several dinosaurs";
    ASSERT_GE(controller->GetGameSettings().ActualDinosAvailable(), 3);
  }

  int Milestone() const { return controller->GetGameSettings().progression->CalculateMilestone(0); }

  void Tap(platform::Component& target) {
    const Vector2 at = target.GetComponent<platform::RectTransform>()->ScreenRect().center();
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step();
  }

  // A finger drags across the list by `entries` entry widths (positive: toward the next entry), after
  // the few pixels the event system needs before it calls a press a drag.
  void DragList(float entries) {
    auto* list = menu->uiSnappingScrollRect->GetComponent<platform::RectTransform>();
    const platform::Rect screen = list->ScreenRect();
    const float entryWidth = menu->Entry(0)->EntryRectTransform()->ScreenRect().width;
    const float travel = entryWidth * entries;
    const float sign = travel < 0.0f ? -1.0f : 1.0f;
    const float threshold = static_cast<float>(platform::EventSystem::current()->pixelDragThreshold) + 1.0f;
    // Centred on the list, so the finger stays on the screen whichever way it goes.
    Vector2 at(screen.center().x + travel * 0.5f + sign * threshold, screen.center().y);
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    at.x -= sign * threshold;
    touches->Touch(1, at, UiTouch::Phase::Moved);
    Step();
    const int steps = 6;
    for (int i = 0; i < steps; ++i) {
      at.x -= travel / steps;
      touches->Touch(1, at, UiTouch::Phase::Moved);
      Step();
    }
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step();
  }
};

TEST_F(MenuSelectionTest, CompletingAMilestoneScrollsToTheNewDinosaurAndUnlocksIt) {
  progression->SetMilestoneProgress(Milestone() - 10);  // earned in runs before
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  ASSERT_EQ(progression->MilestonesCompleted(), 1);
  ASSERT_TRUE(MenuShown());
  EXPECT_TRUE(menu->IsBusy()) << "the gain is animated";
  TapStart();
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu) << "no start while the animation runs";
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(menu->CurrentSelection(), 1);
  EXPECT_EQ(menu->uiSnappingScrollRect->CurrentTargetIndex, 1);
  UIDinoEntry* unlocked = menu->Entry(1);
  EXPECT_TRUE(unlocked->IsBusy()) << "its unlock played";
  Step(90);
  EXPECT_EQ(unlocked->renderTarget->color(), platform::Colors::White) << "the lock tint is gone";
  EXPECT_TRUE(menu->startButton->IsInteractable());
  EXPECT_NE(menu->Entry(2)->renderTarget->color(), platform::Colors::White) << "the next one stays locked";
}

TEST_F(MenuSelectionTest, ProgressWithoutAMilestoneFillsTheBarAndReturnsToTheSelection) {
  progression->SetMilestoneProgress(Milestone() / 2);
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(40));
  ASSERT_EQ(progression->MilestonesCompleted(), 0);
  ASSERT_TRUE(menu->IsBusy());
  bool visitedNext = false;
  for (int i = 0; i < 1200 && (menu->IsBusy() || menu->scrollControl->IsScrolling()); ++i) {
    Step();
    visitedNext |= menu->CurrentSelection() == 1;
  }
  EXPECT_TRUE(visitedNext) << "the list showed the dinosaur being worked toward";
  EXPECT_EQ(menu->CurrentSelection(), 0);
  EXPECT_TRUE(menu->startButton->IsInteractable());
}

TEST_F(MenuSelectionTest, ALockedDinosaurCanBeViewedButNeverStarted) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(0));
  ASSERT_TRUE(WaitIdle());
  Tap(*menu->rightButton);
  Tap(*menu->rightButton);  // ignored while the first move runs, or a second step: both end locked
  ASSERT_TRUE(WaitIdle());
  ASSERT_GE(menu->CurrentSelection(), 1);
  EXPECT_FALSE(menu->startButton->IsInteractable());
  EXPECT_FALSE(menu->statsParent->gameObject().activeSelf());
  const int runsBefore = progression->RunsStarted();
  menu->StartLevel();  // even a start that bypasses the button
  Step();
  EXPECT_EQ(progression->RunsStarted(), runsBefore);
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
}

TEST_F(MenuSelectionTest, DraggingStillWorksAfterAnArrowPress) {
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(0));
  ASSERT_TRUE(WaitIdle());
  Tap(*menu->rightButton);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(menu->CurrentSelection(), 1);
  DragList(-0.6f);  // back toward the first entry
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(menu->CurrentSelection(), 0);
  DragList(0.4f);  // not far enough: snaps back
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(menu->CurrentSelection(), 0);
  DragList(0.6f);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(menu->CurrentSelection(), 1);
}

TEST_F(MenuSelectionTest, TheMenuOpensOnTheDinosaurLastPlayed) {
  progression->SetMilestonesCompleted(2);
  progression->SetCurrentDinoSelected(2);
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(0));
  Quit();
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(3);
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(menu->CurrentSelection(), 2);
  EXPECT_EQ(menu->uiSnappingScrollRect->CurrentTargetIndex, 2);
  EXPECT_EQ(menu->selectionName->lastText(), controller->GetGameSettings().GetDinoSettings(2)->name);
}

TEST_F(MenuSelectionTest, TheBotScrollsToTheLastUnlockedDinosaurAndPressesPlayWithAFinger) {
  progression->SetMilestonesCompleted(2);
  ASSERT_NO_FATAL_FAILURE(PlayToDefeat(0));
  ASSERT_TRUE(WaitIdle());
  for (int i = 0; i < 2; ++i) {
    menu->MoveLeft();
    ASSERT_TRUE(WaitIdle());
  }
  ASSERT_EQ(menu->CurrentSelection(), 0);
  module->SetInput(nullptr);  // the bot's taps come through the device's touch input
  AutoplayBot& bot = AutoplayBot::Install(*controller);
  bot.out = nullptr;
  const int runsBefore = progression->RunsStarted();
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::GameplayStart; }, 1200));
  EXPECT_EQ(progression->RunsStarted(), runsBefore + 1);
  EXPECT_EQ(progression->CurrentDinoSelected(), 2) << "the press on PLAY stored the selection";
  ASSERT_TRUE(run->player);
  EXPECT_EQ(run->player->Dino().name, controller->GetGameSettings().GetDinoSettings(2)->name);
}
