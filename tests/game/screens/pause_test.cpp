// The pause screen on the real game: a paused run stands still (its clock, hunger and enemies),
// resumes where it was, and a run left from the pause screen ends once, as a defeat does; its
// options button opens the options screen over the paused run and comes back to it.
#include <gtest/gtest.h>

#include <memory>

#include "game/actors/base_enemy.h"
#include "game/dinosaur/player_analytics.h"
#include "game/input/tarput_module.h"
#include "game/screens/hud.h"
#include "game/screens/pause_screen.h"
#include "game/screens/ui_ability.h"
#include "game/screens/ui_options.h"
#include "platform/ui/ui.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;

// Stands in for the game's analytics service to see the run-ended report.
class RecordingAnalytics : public IGameAnalytics, public IPlayerAnalytics {
public:
  void StartTracking() override {}
  void SendStartVersion(const std::string&) override {}
  void UpdatePlayTime(float) override {}
  void RunEnded(int aScore, int, bool aHunger, int, int, int, int, float) override {
    ++reports;
    score = aScore;
    hunger = aHunger;
  }
  int reports = 0;
  int score = -1;
  bool hunger = true;
};

class PauseTest : public GameWorld {
protected:
  void SetUp() override {
    GameWorld::SetUp();
    if (HasFatalFailure()) return;
    auto* hud = dynamic_cast<HUD*>(controller->uiController->hud.Get());
    ASSERT_NE(hud, nullptr);
    pause = hud->pauseScreen.Get();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->pauseButton && pause->resumeButton && pause->leaveButton && pause->panel);
    controller->analytics = &analytics;
  }
  void TearDown() override {
    if (controller != nullptr) controller->analytics = nullptr;
    GameWorld::TearDown();
  }

  PauseScreen* pause = nullptr;
  RecordingAnalytics analytics;
};

TEST_F(PauseTest, APausedRunStandsStillAndResumesWhereItWas) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Frames(30);
  std::vector<platform::Ref<BaseEnemy>> enemies = run->level->CurrentLevel()->enemies;
  std::vector<platform::Vector3> where;
  for (auto& e : enemies) where.push_back(e ? e->transform().position() : platform::Vector3(0.0f));
  const int health = Dino().CurrentHealth();
  const float clock = controller->GameTime();
  const float hungerLeft = Dino().hungerTimer.end - Dino().hungerTimer.CurrentTime();

  pause->pauseButton->onClick.Invoke();
  ASSERT_TRUE(pause->IsOpen());
  EXPECT_TRUE(pause->panel->activeSelf());
  Frames(60 * 30);  // half a minute: hunger would have ticked several times
  EXPECT_FLOAT_EQ(controller->GameTime(), clock);
  EXPECT_EQ(Dino().CurrentHealth(), health);
  EXPECT_NEAR(Dino().hungerTimer.end - Dino().hungerTimer.CurrentTime(), hungerLeft, 1e-4f);
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    if (!enemies[i]) continue;
    EXPECT_EQ(enemies[i]->transform().position(), where[i]) << enemies[i]->gameObject().name();
  }
  EXPECT_EQ(controller->CurrentRunState(), RunState::Gameplay);

  pause->resumeButton->onClick.Invoke();
  EXPECT_FALSE(pause->IsOpen());
  EXPECT_FALSE(pause->panel->activeSelf());
  Frames(30);
  EXPECT_GT(controller->GameTime(), clock);
  EXPECT_EQ(controller->CurrentRunState(), RunState::Gameplay);
}

TEST_F(PauseTest, LosingFocusPausesARunButNotTheMenu) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  pause->OnApplicationFocus(false);
  EXPECT_TRUE(pause->IsOpen());
  pause->Resume();
  pause->OnApplicationPause(true);
  EXPECT_TRUE(pause->IsOpen());
  pause->Resume();
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  pause->OnApplicationFocus(false);
  EXPECT_FALSE(pause->IsOpen());
  EXPECT_TRUE(controller->IsRunning());
}

TEST_F(PauseTest, LeavingAPausedRunEndsItOnceWithTheDefeatsReportAndSave) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->IncreaseScore(60);
  const int score = run->totalScoreGained;
  ASSERT_GT(score, 0);
  pause->Pause();
  pause->leaveButton->onClick.Invoke();
  pause->leaveButton->onClick.Invoke();  // a second tap on the closing screen
  EXPECT_FALSE(pause->IsOpen());
  ASSERT_TRUE(ContinueToMenu());
  EXPECT_EQ(std::count(states.begin(), states.end(), RunState::DefeatEndSequence), 1);
  EXPECT_EQ(analytics.reports, 1);
  EXPECT_EQ(analytics.score, score);
  EXPECT_FALSE(analytics.hunger);
  EXPECT_FALSE(Dino().killedByHunger);
  EXPECT_EQ(progression->LastScore(), score);
  EXPECT_EQ(progression->MaxScore(), score);
  EXPECT_TRUE(controller->IsRunning()) << "time runs again after leaving";
  EXPECT_FLOAT_EQ(platform::Time::TimeScale(), 1.0f);
}

TEST_F(PauseTest, ARunLeftBeforeItsFirstInputNeverWalksOnIntoGameplay) {
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::WaitForInput; }, 600));
  pause->Pause();
  pause->LeaveRun();
  stick->direction = platform::Vector2(0.0f, 1.0f);
  ASSERT_TRUE(ContinueToMenu());
  Frames(60);
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
  EXPECT_EQ(std::count(states.begin(), states.end(), RunState::Gameplay), 0);
  EXPECT_EQ(analytics.reports, 1);
}

// A finger on the screen: what it taps must be what is drawn on top there.
TEST_F(PauseTest, OptionsOpenOverThePausedRunAndCloseBackToThePauseScreen) {
  UIOptions* options = pause->options.Get();
  ASSERT_TRUE(options != nullptr && pause->optionsButton && options->closeButton && options->musicDown);
  auto* module = dynamic_cast<TarputModule*>(controller->touchModule.Get());
  ASSERT_NE(module, nullptr);
  auto touches = std::make_shared<platform::ScriptedUiInput>();
  touches->hasMouse = false;
  module->SetInput(touches);
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      touches->EndFrame();
    }
  };
  auto tapAt = [&](platform::Vector2 at) {
    touches->Touch(1, at, platform::UiTouch::Phase::Began);
    step(1);
    touches->Touch(1, at, platform::UiTouch::Phase::Ended);
    step(45);  // past the buttons' click guard
  };
  auto tap = [&](platform::Component* target) {
    ASSERT_TRUE(target->gameObject().activeInHierarchy()) << target->gameObject().name() << " is on screen";
    const platform::Vector2 at = target->GetComponent<platform::RectTransform>()->ScreenRect().center();
    touches->Touch(1, at, platform::UiTouch::Phase::Began);
    step(1);
    touches->Touch(1, at, platform::UiTouch::Phase::Ended);
    step(45);  // past the buttons' click guard
  };

  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  ASSERT_NO_FATAL_FAILURE(tap(pause->pauseButton.Get()));
  ASSERT_TRUE(pause->IsOpen());
  const float clock = controller->GameTime();

  ASSERT_NO_FATAL_FAILURE(tap(pause->optionsButton.Get()));
  EXPECT_TRUE(options->IsOpen());
  EXPECT_TRUE(pause->OptionsOpen());
  ASSERT_TRUE(pause->menu);
  EXPECT_FALSE(pause->menu->activeSelf()) << "the options screen takes the pause screen's place";
  EXPECT_TRUE(pause->panel->activeSelf()) << "over the pause screen's backdrop";
  ASSERT_TRUE(options->resetButton);
  EXPECT_FALSE(options->resetButton->gameObject().activeSelf()) << "no progress reset in the middle of a run";
  const float music = options->options->State().musicVolume;
  ASSERT_NO_FATAL_FAILURE(tap(options->musicDown.Get()));
  EXPECT_LT(options->options->State().musicVolume, music);
  // The HUD stays up behind the screen; a finger where its special-move button is lands on the
  // options screen, not on the button.
  auto* hud = dynamic_cast<HUD*>(controller->uiController->hud.Get());
  ASSERT_TRUE(hud != nullptr && hud->ability && hud->ability->specialMoveButton);
  platform::Button* move = hud->ability->specialMoveButton.Get();
  ASSERT_TRUE(move->gameObject().activeInHierarchy());
  const int presses = run->abilityActivationCount;
  tapAt(move->GetComponent<platform::RectTransform>()->ScreenRect().center());
  EXPECT_EQ(run->abilityActivationCount, presses) << "the options screen is drawn and hit above the HUD";
  {
    // In a landscape window the options screen is fitted to the middle; the button beside it is
    // still out of reach behind the backdrop.
    struct ScreenBack {
      ~ScreenBack() { platform::UiScreen::Reset(); }
    } screenBack;
    platform::UiScreen::SetSize(1280, 720);
    step(2);
    const platform::Rect box = move->GetComponent<platform::RectTransform>()->ScreenRect();
    const platform::Rect card = options->GetComponent<platform::RectTransform>()->ScreenRect();
    ASSERT_FALSE(card.Contains(box.center())) << "the button lies beside the options screen";
    tapAt(box.center());
    EXPECT_EQ(run->abilityActivationCount, presses) << "1280x720";
  }
  step(2);

  ASSERT_NO_FATAL_FAILURE(tap(options->closeButton.Get()));
  EXPECT_FALSE(options->IsOpen());
  EXPECT_TRUE(pause->IsOpen()) << "still paused";
  EXPECT_TRUE(pause->panel->activeSelf());
  EXPECT_TRUE(pause->menu->activeSelf());
  EXPECT_FLOAT_EQ(controller->GameTime(), clock);
  EXPECT_EQ(controller->CurrentRunState(), RunState::Gameplay);

  // Resuming while the options are open closes them with the pause screen.
  ASSERT_NO_FATAL_FAILURE(tap(pause->optionsButton.Get()));
  pause->Resume();
  EXPECT_FALSE(options->IsOpen());
  EXPECT_FALSE(pause->panel->activeSelf());
  step(30);
  EXPECT_GT(controller->GameTime(), clock);

  // From the menu's gear the screen has its progress reset again, and closing it there leaves
  // the pause screen shut.
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  options->Open();
  EXPECT_TRUE(options->resetButton->gameObject().activeSelf());
  options->Close();
  EXPECT_FALSE(pause->IsOpen());
  EXPECT_FALSE(pause->panel->activeSelf());
}

}  // namespace
