// The in-run screens of the shipped scene on the real game: the HUD's bars and badge, the size
// hint, the floating health bars, the controls tutorial, the border warning and the result screen.
#include "game/screens/hud.h"

#include <gtest/gtest.h>

#include "game/actors/base_obstacle.h"
#include "game/screens/border_effect_ui.h"
#include "game/screens/end_screen.h"
#include "game/screens/hunger_bar.h"
#include "game/screens/opening_prompt.h"
#include "game/screens/size_indicator.h"
#include "game/screens/threat_ui.h"
#include "game/screens/ui_ability.h"
#include "game/screens/ui_controls_tutorial.h"
#include "game/screens/ui_health_bars.h"
#include "game/screens/ui_progress_bar.h"
#include "game/screens/ui_score_multiplier.h"
#include "platform/render/render.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;

// Tests that change the run or the player, or call a widget directly, let frames pass and then
// read the widgets' public state. SetUp launches the world and finds the HUD, on which every test
// builds. Most tests then call EnterGameplay before they deal damage, add score or press buttons.
// Time moves in two ways: Frames and Seconds advance the whole game, while Tick on a single
// animator advances only that animator.
class HudTest : public GameWorld {
protected:
  void SetUp() override {
    GameWorld::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the next line would use the controller of a failed launch.
    if (HasFatalFailure()) return;
    hud = dynamic_cast<HUD*>(controller->uiController->hud.Get());
    ASSERT_NE(hud, nullptr) << "the interface controller holds the scene's HUD";
    // Handles such as multiplier and borderEffect are later dereferenced without a check, so a
    // missing one has to end the test here.
    ASSERT_TRUE(hud->healthBar && hud->scoreBar && hud->ability && hud->multiplier && hud->dinoTierText &&
                hud->borderEffect && hud->controlsTutorial && hud->openingPrompt && hud->threatUI);
  }

  // Counts 60 frames to the second. The cast truncates, so the added 0.5 rounds to the nearest
  // frame: 1.4 s gives 84 frames and 0.1 s gives 6.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
  UI_ScoreMultiplier& Badge() { return *hud->multiplier; }
  HungerBar& Bar() { return *hud->healthBar; }
  bool Shown(const platform::Component* c) const { return c != nullptr && c->gameObject().activeInHierarchy(); }

  // Not owned: it points into the launched scene and is set again by each test's SetUp.
  HUD* hud = nullptr;
};

// The log is read right after SetUp, so this covers what the launch wrote and nothing that play
// would add.
TEST_F(HudTest, TheShippedSceneWiresEveryScreenSeam) { EXPECT_FALSE(Logged("Seam ")); }

TEST_F(HudTest, TheHudIsShownDuringARunOnlyWithTheRunsScoreAndTheMovesButton) {
  EXPECT_TRUE(hud->gameObject().activeSelf()) << "the first launch is in a run";
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->IncreaseScore(120);
  // The expected text comes from the run's own total, so the test does not depend on how the 120
  // points are turned into a score.
  EXPECT_EQ(hud->scoreBar->lastText(), std::to_string(run->totalScoreGained));
  EXPECT_FLOAT_EQ(Bar().scoreFillbar->fillAmount(), run->ProgressToNextLevel());
  EXPECT_TRUE(hud->ability->gameObject().activeSelf()) << "the dinosaur's move has a skill entry";
  EXPECT_EQ(hud->ability->skillName->lastText(), "Dash");
  // Ten more than the current health ends the run whatever the dinosaur's health is.
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  Frames(1);
  EXPECT_FALSE(hud->gameObject().activeSelf());
}

TEST_F(HudTest, TheBadgeShowsTwoOnTheThirdKillAndSurvivesAKillDuringItsHideDelay) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  UI_ScoreMultiplier& badge = Badge();
  EXPECT_FALSE(badge.gameObject().activeSelf());
  // No frame passes between the kills, so the streak cannot lapse while it is being built.
  for (int kill = 0; kill < 3; ++kill) Dino().IncreaseKillCount();
  ASSERT_FLOAT_EQ(Dino().CurrentMultiplier(), 2.0f);
  EXPECT_TRUE(badge.gameObject().activeSelf());
  EXPECT_EQ(badge.scoreMultiplier->lastText(), "x2");

  hud->UpdateScoreMultiplier(1.0f);  // the kill window lapsed: "Lose", then hidden
  EXPECT_TRUE(badge.IsHiding());
  Seconds(1.0f);
  hud->UpdateScoreMultiplier(3.0f);  // a kill within the delay
  EXPECT_FALSE(badge.IsHiding());
  // Now 2 s have passed since the streak lapsed, beyond the 1.5 s delay, so a hide that was still
  // pending would have taken effect.
  Seconds(1.0f);
  EXPECT_TRUE(badge.gameObject().activeSelf()) << "the pending hide must not take the new streak away";
  EXPECT_EQ(badge.scoreMultiplier->lastText(), "x3");

  hud->UpdateScoreMultiplier(1.0f);
  // 84 frames, then 12 more, put the two checks on either side of the 90 frames that make up 1.5
  // s.
  Seconds(1.4f);
  EXPECT_TRUE(badge.gameObject().activeSelf());
  Seconds(0.2f);
  EXPECT_FALSE(badge.gameObject().activeSelf()) << "hidden 1.5 s after the streak ended";
}

TEST_F(HudTest, ANewRunOpensWithANormalHealthBarNotTheLastRunsNearDeathOne) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().LoseHealth(Dino().CurrentHealth() - 1);  // 1 health left: near death
  EXPECT_TRUE(Bar().isPlayingHealthLow);
  // Near death has a fill bar of its own, and exactly one of the two bars is active at a time.
  EXPECT_FALSE(Bar().fillbar->gameObject().activeSelf());
  EXPECT_TRUE(Bar().nearDeathFillbar->gameObject().activeSelf());
  // Only 1 health is left, so this ends the run while the near-death look is still on, which is
  // the state that must not carry over.
  Dino().LoseHealth(10);
  ASSERT_TRUE(ContinueToMenu());

  run->StartNewLevel();
  Frames(2);
  ASSERT_TRUE(run->player);
  EXPECT_FALSE(Bar().isPlayingHealthLow);
  EXPECT_TRUE(Bar().fillbar->gameObject().activeSelf());
  EXPECT_FALSE(Bar().nearDeathFillbar->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(Bar().fillbar->fillAmount(), Dino().RemainingHealth());
  // The comparison above would also pass if both values were close to zero, so this makes sure
  // that the new run really starts with a healthy bar.
  EXPECT_GT(Bar().fillbar->fillAmount(), 0.5f);
}

TEST_F(HudTest, TheSizeHintNamesTheTierNeededAndHidesAfterItsTime) {
  // Before the first input, so the dinosaur targets nothing of its own.
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::WaitForInput; }, 600));
  platform::GameObject* hint = hud->dinoTierObject.Get();
  ASSERT_NE(hint, nullptr);
  struct Case {
    int tier;
    const char* shown;
  };
  // Tiers count from 1 into the size table; one outside the table shows its number.
  const Case cases[] = {{2, "M"}, {5, "XXL"}, {0, "0"}, {9, "9"}};
  for (const Case& c : cases) {
    hud->ShowDinoText(c.tier);
    EXPECT_TRUE(hint->activeSelf()) << c.tier;
    EXPECT_EQ(hud->dinoTierText->text->lastText(), std::string("TOO BIG! NEED SIZE ") + c.shown) << c.tier;
  }
  Seconds(1.5f);
  hud->ShowDinoText(2);  // a new target restarts the time
  // 3 s after the last hint of the loop but only 1.5 s after the restart. The hint is gone 2.1 s
  // after a show, so it can still be visible here only if the second call restarted its time.
  Seconds(1.5f);
  // Called by hand so that the expiry is evaluated at this moment, whether or not the current run
  // state updates the HUD.
  hud->HandleUpdate();
  EXPECT_TRUE(hint->activeSelf());
  Seconds(0.6f);
  hud->HandleUpdate();
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(HudTest, TheMovesButtonFiresItsReadyAnimationOncePerChangeAndHidesTheSweepWhileReady) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  UI_Ability& button = *hud->ability;
  platform::UiAnimator& anim = *button.anim;
  button.UpdateSpecialMoveCooldown(0.25f);
  // The call above only requests the change; the animator takes the transition on its next tick,
  // so each state check needs a tick first.
  anim.Tick(0.01f);
  EXPECT_EQ(anim.currentState(), "Cooling");
  EXPECT_TRUE(button.cooldown->gameObject().activeSelf());
  // The sweep shows the part still to wait: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(button.cooldown->fillAmount(), 0.75f);
  button.UpdateSpecialMoveCooldown(1.0f);
  anim.Tick(0.01f);
  EXPECT_EQ(anim.currentState(), "Activate");
  EXPECT_FALSE(button.cooldown->gameObject().activeSelf());
  EXPECT_TRUE(button.specialMoveIcon->gameObject().activeSelf());
  anim.Tick(1.0f);  // the clip ends and returns to Ready
  button.UpdateSpecialMoveCooldown(1.0f);
  anim.Tick(0.01f);
  EXPECT_EQ(anim.currentState(), "Ready") << "ready again is no new transition";
}

TEST_F(HudTest, PressingTheMovesButtonUsesTheMoveAndCountsEveryPress) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  const int before = run->abilityActivationCount;
  hud->ability->specialMoveButton->onClick.Invoke();
  hud->ability->specialMoveButton->onClick.Invoke();  // cooling down now: still counted
  EXPECT_EQ(run->abilityActivationCount, before + 2);
}

TEST_F(HudTest, AHealthBarFollowsADamagedObstacleAndThePoolIsEmptyAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  auto* bars = dynamic_cast<UI_HealthBarsManager*>(run->healthBars.Get());
  ASSERT_NE(bars, nullptr) << "the run's health bars are the HUD's screen-space pool";
  BaseObstacle* obstacle = nullptr;
  platform::Camera* camera = platform::Camera::main();
  ASSERT_NE(camera, nullptr);
  for (auto& ref : run->level->CurrentLevel()->obstacles) {
    BaseObstacle* o = ref.Get();
    // The obstacle needs health to spare so that it survives losing half, and a positive z means
    // that it is in front of the camera, where a screen position makes sense.
    if (o != nullptr && o->health > 1.0f && camera->WorldToScreenPoint(o->transform().position()).z > 0.0f) {
      obstacle = o;
      break;
    }
  }
  ASSERT_NE(obstacle, nullptr);
  // The amount is worked out before the call, so an undamaged obstacle with 8 health loses 4 and
  // its bar reads 4 / 8 = 0.5.
  obstacle->TakeDamage(obstacle->health * 0.5f, true);
  ASSERT_EQ(bars->ActiveCount(), 1);
  auto* bar = dynamic_cast<UI_HealthBar*>(obstacle->HealthBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->gameObject().activeInHierarchy());
  EXPECT_NEAR(bar->Fill(), 0.5f, 1e-4f);
  // Gives the bar a frame to move to its obstacle before the positions are compared.
  Frames(1);
  // Drawn over the obstacle's bar point as the camera sees it.
  platform::Transform& point = obstacle->healthBarLocation ? *obstacle->healthBarLocation : obstacle->transform();
  const platform::Vector3 screen = camera->WorldToScreenPoint(point.position());
  const platform::Rect box = bar->GetComponent<platform::RectTransform>()->ScreenRect();
  EXPECT_NEAR(box.center().x, screen.x, 2.0f);
  EXPECT_NEAR(box.center().y, screen.y, 2.0f);

  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  run->StartNewLevel();
  Frames(1);
  EXPECT_EQ(bars->ActiveCount(), 0);
  // The bar is still read after the restart, which relies on the pool switching a returned bar off
  // and keeping the object. The obstacle belongs to the previous run and is not touched again.
  EXPECT_FALSE(bar->gameObject().activeSelf());
}

TEST_F(HudTest, TheBorderPulsesOnceNearDeathAndStopsWhenHealthComesBack) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  BorderEffectUI& border = *hud->borderEffect;
  EXPECT_TRUE(border.gameObject().activeSelf()) << "shown in Gameplay";
  struct Step {
    // The share of health lost, so 0.97 means that 3 % is left.
    float danger;
    bool pulsing;
    const char* state;
  };
  // 5 % health to 3 % starts the pulse once; back to 5 % stops it; further evaluations above the
  // threshold change nothing.
  const Step steps[] = {{0.95f, false, "Idle"},
                        {0.97f, true, "Pulse"},
                        {0.98f, true, "Pulse"},
                        {0.95f, false, "Idle"},
                        {0.97f, true, "Pulse"}};
  for (const Step& s : steps) {
    // One call does several things: it returns whether the border is pulsing and also sets the
    // animator's speed and the group's alpha, which are checked below.
    EXPECT_EQ(border.ReevaluateColor(s.danger), s.pulsing) << s.danger;
    border.animator->Tick(0.01f);
    EXPECT_EQ(border.animator->currentState(), s.state) << s.danger;
    // The speed rises with the danger: 0.95 gives 0.96 + 0.7125 = 1.6725.
    EXPECT_FLOAT_EQ(border.animator->speed, 0.96f + s.danger * 0.75f);
  }
  EXPECT_GT(border.canvasGroup->alpha, 0.9f);
  border.ReevaluateColor(0.0f);
  EXPECT_FLOAT_EQ(border.canvasGroup->alpha, 0.0f);
}

TEST_F(HudTest, AShowDuringThePromptsHideKeepsItShown) {
  OpeningPrompt& prompt = *hud->openingPrompt;
  prompt.Show();
  prompt.Hide();
  // Short enough that the hide is still under way when the prompt is shown again.
  Seconds(0.1f);
  prompt.Show();
  // Long enough for the earlier hide to have finished if it had not been cancelled; the last part
  // of the test shows that a hide completes within this time.
  Seconds(1.0f);
  EXPECT_TRUE(prompt.IsShown());
  prompt.Hide();
  Seconds(1.0f);
  EXPECT_FALSE(prompt.IsShown());
}

TEST_F(HudTest, TheEndScreenShowsTheRunsNumbersAfterADefeatAndIsHiddenAfterContinue) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->IncreaseScore(40);
  // The second call matters for the count below: each score gain counts as one destroyed object,
  // whatever its points, so 40 and 25 give "2 DESTROYED".
  run->IncreaseScore(25);
  auto* end = dynamic_cast<EndScreen*>(controller->uiController->endScreen.Get());
  ASSERT_NE(end, nullptr);
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::DefeatMenu; }, 600));
  EXPECT_TRUE(end->gameObject().activeInHierarchy());
  Seconds(0.6f);
  EXPECT_EQ(end->score->lastText(), std::to_string(run->totalScoreGained));
  EXPECT_EQ(end->objectsDestroyed->lastText(), "2 DESTROYED");
  EXPECT_TRUE(end->progressBar->newBest->activeSelf()) << "the first scoring run is a new best";
  // The bar fills over time, so its final amount can be compared only once the filling has
  // stopped.
  Seconds(3.0f);
  EXPECT_FALSE(end->progressBar->IsFilling());
  EXPECT_NEAR(end->progressBar->fillBar->fillAmount(),
              static_cast<float>(progression->MilestoneProgress()) /
                  static_cast<float>(progression->Settings().CalculateMilestone(progression->MilestonesCompleted())),
              0.02f);

  end->closeButton->onClick.Invoke();
  Frames(1);
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
  EXPECT_FALSE(end->gameObject().activeSelf()) << "the result screen must not stay over the menu";
  EXPECT_TRUE(controller->uiController->mainMenu->gameObject().activeSelf());
  end->CloseEndScreen();  // already in the menu: nothing changes
  // The close button accounts for one of the two entries into the menu; a third would mean that
  // the repeated close entered it again.
  EXPECT_EQ(std::count(states.begin(), states.end(), RunState::MainMenu), 2);
}

class TutorialTest : public HudTest {
protected:
  void SetUp() override {
    // Has to be set before the base SetUp, because the launch happens in there.
    showsTutorial = true;
    HudTest::SetUp();
  }
};

TEST_F(TutorialTest, TheTutorialRefusesToCloseBeforeItsDelayAndStopsAfterTheConfiguredRuns) {
  UI_ControlsTutorial& tutorial = *hud->controlsTutorial;
  // The run waits for a first input, and this push provides it. The test never releases the stick.
  stick->direction = platform::Vector2(0.0f, 1.0f);
  Seconds(0.5f);
  ASSERT_TRUE(hud->ControlsTutorialOpen()) << "the first run opens it";
  EXPECT_FALSE(tutorial.continueText->activeSelf());
  Seconds(1.0f);
  tutorial.continueButton->onClick.Invoke();
  Seconds(1.0f);
  EXPECT_TRUE(hud->ControlsTutorialOpen()) << "pressed before the delay: still open";
  EXPECT_NE(controller->CurrentRunState(), RunState::Gameplay) << "the run waits for it";
  // Brings the total to 5.5 s since the stick was pushed, by which time the delay is over and the
  // continue text is visible.
  Seconds(3.0f);
  EXPECT_TRUE(tutorial.continueText->activeSelf());
  tutorial.continueButton->onClick.Invoke();
  Seconds(1.0f);
  EXPECT_FALSE(hud->ControlsTutorialOpen());
  EXPECT_EQ(controller->CurrentRunState(), RunState::Gameplay);

  // Shown while the runs started are at most the count: with a count of 2, run 2 shows it and
  // run 3 does not.
  database_->Load<TutorialSettings>("settings/tutorials.json")->controlsShowCount = 2;
  for (int runNumber = 2; runNumber <= 3; ++runNumber) {
    Dino().LoseHealth(Dino().CurrentHealth() + 10);
    ASSERT_TRUE(ContinueToMenu());
    run->StartNewLevel();
    Frames(1);
    EXPECT_EQ(hud->ControlsTutorialOpen(), runNumber == 2) << runNumber;
    // Longer than the 5.5 s that were enough above, so in run 2 the press on the next line is
    // accepted.
    Seconds(6.0f);
    if (hud->ControlsTutorialOpen()) tutorial.continueButton->onClick.Invoke();
    // Both runs must reach Gameplay, run 2 after the tutorial is closed and run 3 without one,
    // before the next round deals its damage.
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::Gameplay; }, 600));
  }
}

}  // namespace
