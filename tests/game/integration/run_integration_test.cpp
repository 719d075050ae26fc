// One run of the real game, start to defeat, and the run's scoring rules on the live dinosaur.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/base_enemy.h"
#include "game/actors/power_up.h"
#include "game/dinosaur/pack_member.h"
#include "game/progression/score_pop_up_controller.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;

class RunTest : public GameWorld {
protected:
  // The shipped character settings, changed for this test only (the database is per test).
  CharacterSettings& Character() { return *database_->Load<CharacterSettings>("settings/character.json"); }
};

TEST_F(RunTest, FirstLaunchWalksTheRunStatesToDefeatAndBackAndCountsTheRun) {
  // The very first launch starts a run by itself.
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  // A run is counted when it starts, not when it ends.
  EXPECT_EQ(progression->RunsStarted(), 1);
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->IncreaseScore(40);
  // Read back from the run instead of assuming 40, because the gain depends on the multiplier.
  const int score = run->totalScoreGained;
  EXPECT_GT(score, 0);
  // More damage than the health left, so the hit is deadly whatever the dinosaur's health is.
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  // The listener is added in Launch before the first frame, so the list begins with the menu state
  // that comes before the automatic start. It ends in the menu, because the automatic start does
  // not happen again after a defeat.
  const std::vector<RunState> expected = {RunState::MainMenu, RunState::GameplayStart,     RunState::WaitForInput,
                                          RunState::Gameplay, RunState::DefeatEndSequence, RunState::DefeatMenu,
                                          RunState::MainMenu};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(progression->MaxScore(), score);
  EXPECT_EQ(progression->LastScore(), score);
  // The run's counters stay readable in the menu until the next run starts.
  EXPECT_EQ(run->totalScoreGained, score);
  // One call to IncreaseScore counts as one thing destroyed, whatever the amount.
  EXPECT_EQ(run->Destruction(), 1);
}

TEST_F(RunTest, ScoreGainsUseTheKillMultiplierAndRoundHalvesToEven) {
  // One kill is enough for a step of 0.25, and the long timer keeps the multiplier from lapsing
  // during the test. 1.25 is exact in binary, so 12.5 and 7.5 are true halves and really test the
  // rounding.
  Character().multiplierIncrease = 0.25f;
  Character().scoreMultiplierInterval = 1;
  Character().scoreMultiplierTimer = 100.0f;
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().IncreaseKillCount();  // multiplier 1.25
  ASSERT_FLOAT_EQ(Dino().CurrentMultiplier(), 1.25f);
  struct Case {
    int amount;
    int gained;
  };
  // 12.5 -> 12 and 7.5 -> 8 (halves to even), 3.75 -> 4, 0 still counts as destruction.
  const Case cases[] = {{10, 12}, {6, 8}, {3, 4}, {0, 0}};
  int total = 0;
  for (const Case& c : cases) {
    const int before = run->totalScoreGained;
    const int destroyed = run->Destruction();
    run->IncreaseScore(c.amount);
    EXPECT_EQ(run->totalScoreGained - before, c.gained) << c.amount;
    EXPECT_EQ(run->Destruction(), destroyed + 1);
    total += c.gained;
  }
  // The gains add up to 24, far below the 500 that fill the bar, so nothing is carried over and
  // the bar's score equals the sum.
  EXPECT_EQ(run->Score(), total);
}

TEST_F(RunTest, AFullRushBarCarriesTheSurplusStartsTheRushAndCreditsNothingDuringIt) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  ASSERT_EQ(run->ExpNeededToNextLevel(), 500);
  // The amounts below are credited unchanged only while the multiplier is 1.
  ASSERT_FLOAT_EQ(Dino().CurrentMultiplier(), 1.0f);
  int fills = 0;
  run->onRushBArFilled.Add([&fills] { ++fills; });
  // SetScore moves the bar without counting destruction, which is why the count at the end is 2,
  // one for each IncreaseScore.
  run->SetScore(480);
  run->IncreaseScore(50);
  // 480 + 50 = 530; the full bar takes 500 and the remaining 30 start the next one.
  EXPECT_EQ(run->Score(), 30);
  EXPECT_EQ(run->dinoRushCount, 1);
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(Dino().godMode);
  const int total = run->totalScoreGained;
  // During the rush neither the total nor the bar grows, but the destroyed thing is still counted.
  run->IncreaseScore(100);
  EXPECT_EQ(run->totalScoreGained, total);
  EXPECT_EQ(run->Score(), 30);
  EXPECT_EQ(run->Destruction(), 2);
}

TEST_F(RunTest, ADinosaurAtItsMaximumSizeKeepsAFullBarAndNeverRushes) {
  // A limit of 0 puts the dinosaur at its maximum size from the start, so growing is ruled out.
  database_->Load<DinoSettings>("settings/dinos/rex.json")->maxSize = 0;
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->SetScore(490);
  run->IncreaseScore(30);
  // 490 + 30 = 520 passes the 500 needed, yet nothing is taken off the bar and no rush begins.
  EXPECT_EQ(run->Score(), 520);
  EXPECT_EQ(run->dinoRushCount, 0);
  EXPECT_FALSE(Dino().godMode);
}

TEST_F(RunTest, TheSizeMarkerShowsTheNearerConsumableAndHidesOnlyForTheOneShown) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Level* level = run->level->CurrentLevel();
  ASSERT_GE(level->enemies.size(), 2u);
  // The two enemies only tell the marker's owners apart. The positions come from the separate
  // objects made below, so it does not matter where the level put the enemies.
  BaseEnemy* first = level->enemies[0].Get();
  BaseEnemy* second = level->enemies[1].Get();
  // Distances are measured from the dinosaur, so the objects are placed 3 and 9 units from it. No
  // frame runs in this part of the test, so it cannot move in between.
  const platform::Vector3 dino = Dino().transform().position();
  platform::GameObject& near = platform::GameObject::Create("Near");
  near.transform().SetPosition(dino + platform::Vector3(3.0f, 0.0f, 0.0f));
  platform::GameObject& far = platform::GameObject::Create("Far");
  far.transform().SetPosition(dino + platform::Vector3(9.0f, 0.0f, 0.0f));
  platform::GameObject* marker = run->sizeNeeded.Get();
  ASSERT_NE(marker, nullptr);
  run->ShowSizeInPosition(first, &near.transform());
  EXPECT_TRUE(marker->activeSelf());
  run->ShowSizeInPosition(second, &far.transform());  // farther: ignored
  EXPECT_EQ(marker->transform().position(), near.transform().position());
  // Hiding goes by the enemy: a request for one that is not shown leaves the marker alone.
  // Otherwise an enemy going out of range would take away another's marker.
  run->HideSizeInPosition(second);  // not the one shown
  EXPECT_TRUE(marker->activeSelf());
  run->HideSizeInPosition(first);
  EXPECT_FALSE(marker->activeSelf());
  // Without an enemy there is nothing to show, so the marker stays hidden even though a position
  // is given.
  run->ShowSizeInPosition(nullptr, &near.transform());
  EXPECT_FALSE(marker->activeSelf());
}

TEST_F(RunTest, TheNextRunResetsTheCountersAndMakesANewDinosaur) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  run->IncreaseScore(25);
  Dino().LoseHealth(Dino().CurrentHealth() + 10);
  ASSERT_TRUE(ContinueToMenu());
  // The counters are read before any frame runs, so the reset has to happen inside StartNewLevel
  // itself.
  run->StartNewLevel();
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  EXPECT_EQ(progression->RunsStarted(), 2);
  EXPECT_EQ(run->totalScoreGained, 0);
  EXPECT_EQ(run->Score(), 0);
  EXPECT_EQ(run->Destruction(), 0);
  Frames(1);
  // Checks only that the run has a player, not whether it is the object of the run before.
  EXPECT_TRUE(run->player);
}

TEST_F(RunTest, AKeptDinosaurStartsTheNextRunAsANewOneWithItsPackHiddenAroundIt) {
  const GameSettings& settings = controller->GetGameSettings();
  // Found by name, so the test does not depend on the order of the roster.
  int howler = -1;
  for (int i = 0; i < settings.DinosAvailable(); ++i) {
    if (settings.GetDinoSettings(i)->name == "Howler") howler = i;
  }
  ASSERT_GE(howler, 0);
  // A failed ASSERT leaves only the lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  const auto endRun = [this] {
    ASSERT_NO_FATAL_FAILURE(EnterGameplay());
    Dino().ReceiveSilentDamage(Dino().CurrentHealth() + 10, DamageCause::Hunger);
    ASSERT_TRUE(ContinueToMenu());
  };
  // The launch has already started a run with its own choice of dinosaur. That run is finished
  // first, because the override is used when StartNewLevel picks the next one.
  ASSERT_NO_FATAL_FAILURE(endRun());
  run->dinoOverride = howler;
  run->StartNewLevel();
  Frames(1);
  Player* dino = run->player.Get();
  ASSERT_NE(dino, nullptr);
  // Made with the scene, as every dinosaur of the roster is, with its pack waiting hidden.
  ASSERT_EQ(dino->packMembers.size(), 3u);
  for (const auto& member : dino->packMembers) EXPECT_FALSE(member->gameObject().activeSelf());
  // The values of the dinosaur's first run, before anything has happened to it, are what its
  // second run is compared with.
  const int fullHealth = dino->CurrentHealth();
  const platform::Vector3 spawn = dino->transform().position();
  const platform::Vector3 scale = dino->transform().localScale();
  const float multiplier = dino->CurrentMultiplier();
  // Counted once the run has attached its listeners. If a later set-up attached them again without
  // removing the old ones, this number would grow and each health change would be handled twice.
  const std::size_t listeners = dino->OnHealthChanged.ListenerCount();

  // The run leaves all it can behind: the pack out, a gun, hits, a streak, the rush under way.
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Frames(30);
  dino->SummonPackMembers();
  ASSERT_EQ(dino->packMembers.size(), 3u);
  // Plain pointers kept to show later that the same members are reused and none is replaced.
  std::vector<PackMember*> pack;
  for (const auto& member : dino->packMembers) pack.push_back(member.Get());
  dino->ObtainPowerUp(PowerUpType::MachineGun);
  dino->LoseHealth(5, DamageCause::Projectile);
  dino->IncreaseKillCount();
  dino->IncreaseKillCount();
  // Growing a level starts the rush, which makes the dinosaur invincible, so the run ends with
  // effects still active for the next start to clear.
  run->GrowALevel();
  Frames(5);
  EXPECT_TRUE(dino->IsInvincible());
  EXPECT_TRUE(dino->SpecialSkillActive());
  // Silent damage gets through the invincibility checked above, so the run can end in the middle
  // of the rush.
  dino->ReceiveSilentDamage(dino->CurrentHealth() + 10, DamageCause::Hunger);
  ASSERT_TRUE(ContinueToMenu());

  run->StartNewLevel();
  Frames(1);
  ASSERT_EQ(run->player.Get(), dino) << "the same dinosaur, not a new one";
  EXPECT_EQ(dino->CurrentHealth(), fullHealth);
  EXPECT_FALSE(dino->IsInvincible());
  EXPECT_FALSE(dino->godMode);
  EXPECT_FALSE(dino->IsGrowing());
  EXPECT_FALSE(dino->IsDashing());
  EXPECT_FALSE(dino->SpecialSkillActive());
  EXPECT_FLOAT_EQ(dino->CurrentMultiplier(), multiplier);
  EXPECT_EQ(dino->ScoreMultiplierKills(), 0);
  EXPECT_TRUE(dino->activePowerUps.empty());
  EXPECT_EQ(dino->specialMovesFired, 0);
  EXPECT_EQ(dino->abilityKills, 0);
  for (DamageCause cause : {DamageCause::Hunger, DamageCause::Contact, DamageCause::Projectile}) {
    EXPECT_EQ(dino->DamageTaken(cause), 0);
  }
  // The small tolerance allows for the frame that has run since the dinosaur was placed.
  EXPECT_NEAR(glm::distance(dino->transform().position(), spawn), 0.0f, 0.01f) << "at the spawn point";
  // The level gained above must not leave its larger scale behind.
  EXPECT_EQ(dino->transform().localScale(), scale);
  EXPECT_EQ(dino->OnHealthChanged.ListenerCount(), listeners) << "the run listens to it once";
  ASSERT_EQ(dino->packMembers.size(), 3u);
  for (std::size_t i = 0; i < pack.size(); ++i) {
    EXPECT_EQ(dino->packMembers[i].Get(), pack[i]) << "the pack stays the dinosaur's";
    EXPECT_FALSE(pack[i]->gameObject().activeSelf()) << "and waits hidden";
  }
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  dino->SummonPackMembers();
  for (std::size_t i = 0; i < pack.size(); ++i) {
    EXPECT_EQ(dino->packMembers[i].Get(), pack[i]);
    EXPECT_TRUE(pack[i]->gameObject().activeSelf());
    // Member i goes to slot i of three around the dinosaur. No frame runs between the summons and
    // the check, so the summons itself has to place them.
    EXPECT_NEAR(glm::distance(pack[i]->transform().position(), dino->PackPosition(static_cast<int>(i), 3)), 0.0f,
                1e-3f);
  }

  // Another dinosaur's run: this one waits switched off with its pack, then comes back itself.
  Dino().ReceiveSilentDamage(Dino().CurrentHealth() + 10, DamageCause::Hunger);
  ASSERT_TRUE(ContinueToMenu());
  run->dinoOverride = 0;
  run->StartNewLevel();
  Frames(1);
  EXPECT_NE(run->player.Get(), dino);
  // A kept dinosaur that is not playing must be switched off along with its pack, or it would
  // stand in another's run.
  EXPECT_FALSE(dino->gameObject().activeSelf());
  for (PackMember* member : pack) EXPECT_FALSE(member->gameObject().activeSelf());
  // Ends the run of the other dinosaur, so the next start happens from the menu again.
  ASSERT_NO_FATAL_FAILURE(endRun());
  run->dinoOverride = howler;
  run->StartNewLevel();
  Frames(1);
  EXPECT_EQ(run->player.Get(), dino);
  EXPECT_TRUE(dino->gameObject().activeSelf());
  EXPECT_EQ(dino->CurrentHealth(), fullHealth);
}

TEST_F(RunTest, ASelectionOutsideTheRosterRunsTheFirstDinosaurAndAnOverrideWinsOverTheSelection) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  const GameSettings& settings = controller->GetGameSettings();
  ASSERT_GE(settings.DinosAvailable(), 5);
  struct Case {
    int selected;
    // A value of -1 means no override, and the selection decides.
    int override;
    int expected;
  };
  // With a roster of 5, the first case selects 8, which is past the end, and the second selects
  // -2; both fall back to index 0. In the third the override 3 beats the selection 0, and in the
  // last the valid selection 2 is used.
  for (const Case& c : {Case{settings.DinosAvailable() + 3, -1, 0}, Case{-2, -1, 0}, Case{0, 3, 3}, Case{2, -1, 2}}) {
    // Each pass begins by defeating the dinosaur of the run before, so the loop must be entered,
    // and each pass must end, in the Gameplay state.
    Dino().LoseHealth(Dino().CurrentHealth() + 10);
    ASSERT_TRUE(ContinueToMenu());
    progression->SetCurrentDinoSelected(c.selected);
    run->dinoOverride = c.override;
    run->StartNewLevel();
    Frames(1);
    ASSERT_TRUE(run->player) << "selected " << c.selected;
    EXPECT_EQ(Dino().Dino().name, settings.GetDinoSettings(c.expected)->name) << "selected " << c.selected;
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::WaitForInput; }, 600));
    stick->direction = platform::Vector2(0.0f, 1.0f);
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::Gameplay; }, 60));
  }
}

TEST_F(RunTest, ScorePopUpsComeBackFirstInFirstOutAndExpireInTheMenuToo) {
  ScorePopUpController* pops = run->scorePopUps.Get();
  ASSERT_NE(pops, nullptr);
  // The order of reuse among what was handed out: the instances the scene made in advance, which
  // would queue ahead, are set aside (the template pool's own tests pin them), and so is the peak.
  EXPECT_GT(pops->preWarm, 0);
  EXPECT_EQ(pops->InactiveCount(), pops->preWarm) << "made with the scene";
  pops->preWarm = 0;
  pops->DestroyInactive();
  ScorePopUp* a = pops->Spawn(platform::Vector3(0.0f), 10, false);
  ScorePopUp* b = pops->Spawn(platform::Vector3(1.0f), 20, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, b);
  // The released pop-up is the only one waiting, so the next Spawn has to return it and not make
  // another.
  pops->Release(*a);
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_EQ(pops->Spawn(platform::Vector3(2.0f), 30, false), a);
  // The vector passed sets all three components to 2, so the pop-up does not simply take the
  // height it was given.
  EXPECT_EQ(a->transform().position().y, 7.0f);
  // Both a and b are in use and nothing is waiting, so a new instance is made.
  ScorePopUp* c = pops->Spawn(platform::Vector3(0.0f), 5, false);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  // DeactivateAll queues them in their former order: b, a, c.
  pops->DeactivateAll();
  EXPECT_EQ(pops->ActiveCount(), 0);
  // Releasing and spawning a again put it behind b, so b comes first although a was made first.
  EXPECT_EQ(pops->Spawn(platform::Vector3(0.0f), 1, false), b);
  EXPECT_EQ(pops->Spawn(platform::Vector3(0.0f), 1, false), a);
  EXPECT_EQ(pops->Spawn(platform::Vector3(0.0f), 1, false), c);
  // The lifetime runs out in any run state (the controller is updated in every state).
  const int frames =
      static_cast<int>(controller->GetArtSettings().popUpSettings.lifetime / platform::Time::FixedDeltaTime()) + 2;
  // The cast drops any part of a frame, and the two added frames carry the count past the end of
  // the lifetime. The test never tilts the stick, so the pop-ups expire without the run having
  // entered Gameplay.
  Frames(frames);
  EXPECT_EQ(pops->ActiveCount(), 0);
}

}  // namespace
