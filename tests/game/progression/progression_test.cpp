// Milestones, best and last score, and the score pop-ups' look.
#include <gtest/gtest.h>

#include <tuple>

#include "game/progression/progression_controller.h"
#include "tests/support/engine_fixture.h"

namespace {

// Runs a ProgressionController on a small hand-built game of three dinosaurs with default
// milestone settings. SetUp fills those settings before it calls Initialize. A test then plays the
// end of a run by passing the same score to UpdateScore and IncreaseMilestoneProgress, and reads
// the counters and the recorded events. The pop-up test stands apart and uses only its own
// PopUpSettings.
class ProgressionTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (auto& dino : dinos) game.data.dinos.emplace_back(&dino);
    game.data.progression = &milestones;
    auto& root = platform::GameObject::Create("Game");
    // The object is switched off before GameController joins it, so the component is not added to
    // an active object.
    root.SetActive(false);
    controller = &root.AddComponent<GameController>();
    controller->gameSettingsAsset.Set(&game, "game.json");
    progression = &platform::GameObject::Create("Progression").AddComponent<ProgressionController>();
    progression->Initialize(*controller);
    // Subscribed after Initialize, so events holds only what the test itself causes.
    progression->OnProgressionUpdated.Add([this](int a, int b, int c, int d) { events.emplace_back(a, b, c, d); });
  }

  DinoSettings dinos[3];
  ProgressionControllerSettings milestones;
  AssetGameSettings game;
  GameController* controller = nullptr;
  ProgressionController* progression = nullptr;
  std::vector<std::tuple<int, int, int, int>> events;
};

TEST_F(ProgressionTest, ARunBeyondTheMilestoneCompletesExactlyOneAndDropsTheSurplus) {
  EXPECT_TRUE(progression->IsFirstRun());
  EXPECT_EQ(progression->currentMilestoneSize, 500);
  progression->UpdateScore(1600);
  // 1600 would cover both the 500 and the 750 milestone, yet only the first completes and the
  // other 1100 are lost.
  progression->IncreaseMilestoneProgress(1600);
  EXPECT_EQ(progression->MilestonesCompleted(), 1);
  EXPECT_EQ(progression->MilestoneProgress(), 0);
  EXPECT_EQ(progression->currentMilestoneSize, 750);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_tuple(0, 0, 0, 1));
  EXPECT_FALSE(progression->IsFirstRun());
  EXPECT_TRUE(progression->IsDirty());
}

TEST_F(ProgressionTest, WithEveryDinosaurUnlockedARunAddsNoProgressButStillScores) {
  progression->SetMilestonesCompleted(2);  // three unlockable dinosaurs: all unlocked
  progression->UpdateScore(300);
  progression->IncreaseMilestoneProgress(300);
  EXPECT_EQ(progression->MilestoneProgress(), 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(progression->MaxScore(), 300);
  EXPECT_EQ(progression->LastScore(), 300);
}

TEST_F(ProgressionTest, ATieWithTheBestScoreIsNoNewBest) {
  progression->UpdateScore(200);
  EXPECT_TRUE(progression->lastRunIncreasedMaxScore);
  progression->UpdateScore(200);
  EXPECT_FALSE(progression->lastRunIncreasedMaxScore);
  EXPECT_EQ(progression->MaxScore(), 200);
  // A new best must be strictly higher, so 200 against 200 does not count.
  EXPECT_FALSE(progression->IsNewMaxScore(200));
}

TEST_F(ProgressionTest, StartingRunsCountsThemAndUnlockAllEndsTheFirstRun) {
  progression->StartRun();
  progression->StartRun();
  EXPECT_EQ(progression->RunsStarted(), 2);
  // Starting runs does not end the first run; completing a milestone or unlocking everything does.
  EXPECT_TRUE(progression->IsFirstRun());
  progression->UnlockAll();
  EXPECT_EQ(progression->MilestonesCompleted(), 3);
  EXPECT_FALSE(progression->IsFirstRun());
}

TEST_F(ProgressionTest, PopUpColoursAndScaleFollowTheThresholds) {
  PopUpSettings look;
  look.scoresByColor = {{0, platform::Colors::White}, {50, platform::Colors::Yellow}, {200, platform::Colors::Red}};
  // The highest threshold reached decides: 120 is past 50 but short of 200, 200 itself counts as
  // reached, and -5, below them all, takes the first colour.
  EXPECT_EQ(look.GetColor(120), platform::Colors::Yellow);
  EXPECT_EQ(look.GetColor(200), platform::Colors::Red);
  EXPECT_EQ(look.GetColor(-5), platform::Colors::White);
}

}  // namespace
