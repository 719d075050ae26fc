// The threat controller in a bare run: thresholds to levels, waves at spawn points around the
// dinosaur, the spawned enemies' updates and the run restart that clears them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "game/actors/base_enemy.h"
#include "game/dinosaur/player.h"
#include "game/effects/color_effects.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "game/run/level_enemy_spawn_point.h"
#include "game/run/threat_controller.h"
#include "platform/assets/assets.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;

// A spawned enemy that counts the updates it gets.
class Grunt : public BaseEnemy {
public:
  // Does not call the base version, so counting is all a grunt does in its update.
  void HandleUpdate() override { ++updates; }
  int updates = 0;
};

// Builds a run by hand from two controllers, one town with three spawn points, a dinosaur and a
// threat controller. Tests add score and call HandleUpdate() themselves, then look at the spawned
// list, the town's enemy list and the recorded level changes.
class ThreatTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("chompton-threat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load() reads it.
    std::ofstream(folder_ / "grunt.json") << R"({"$type": "Template", "root": {"name": "Grunt",
      "components": [{"$type": "Grunt"}]}})";
    // The template names its component by this string, so the type is registered before the
    // template is loaded.
    registry_.Component<Grunt>("Grunt");
    database_ = std::make_unique<platform::AssetDatabase>(registry_, folder_.string());
    grunt = database_->Load<platform::Template>("grunt.json");
    ASSERT_NE(grunt, nullptr);

    // Thresholds 100, 300, 600; level 0 is calm, level 1 brings 1 grunt every 4 s, level 2
    // brings 3 every 2 s.
    auto level = [this](int score, int count, int timer) {
      ThreatLevel l;
      l.threatScore = score;
      l.spawnEnemyCount = count;
      l.spawnEnemyTimer = timer;
      ThreatLevelEnemy e;
      e.enemy.Set(grunt, "grunt.json");
      e.chance = 1.0f;
      // A level with count 0 keeps an empty enemy list, as level 0 does here.
      if (count > 0) l.enemies.push_back(e);
      return l;
    };
    threatSettings.threatLevel = {level(100, 0, 0), level(300, 1, 4), level(600, 3, 2)};
    threatSettings.enemySpawnDistance = 15.0f;
    // The reference points at the fixture's own member, so a test can edit threatSettings after
    // start-up and the controller works with the new values.
    gameSettings.data.threat = platform::AssetRef<ThreatSettings>(&threatSettings);

    GameObject& root = GameObject::Create("Game");
    controller = &root.AddComponent<GameController>();
    controller->gameSettingsAsset = platform::AssetRef<AssetGameSettings>(&gameSettings);
    run = &GameObject::Create("Gameplay").AddComponent<GameplayController>();
    controller->gameplay.Reset(run);
    GameObject& levels = GameObject::Create("Levels");
    levelController = &levels.AddComponent<LevelController>();
    town = &GameObject::Create("Town", &levels.transform()).AddComponent<Level>();
    levelController->currentLevel.Reset(town);
    run->level.Reset(levelController);
    // The dinosaur is left at the origin, so the points are 30, 15 and 40 away. The middle one
    // matches enemySpawnDistance, and the wave tests expect enemies there.
    for (float x : {-30.0f, 15.0f, 40.0f}) {
      GameObject& point = GameObject::Create("Spawn", &town->transform());
      point.transform().SetPosition(Vector3(x, 0.0f, 0.0f));
      town->enemySpawnPoints.emplace_back(&point.AddComponent<LevelEnemySpawnPoint>());
    }
    threat = &GameObject::Create("Threat").AddComponent<ThreatController>();
    // Level, threat and player are all assigned before Initialize(), which passes the start-up on
    // to the threat controller.
    run->threat.Reset(threat);
    GameObject& dinoObject = GameObject::Create("Dino");
    dino = &dinoObject.AddComponent<Player>();
    run->player.Reset(dino);
    run->Initialize(*controller);  // initialises the threat controller too
    // Subscribed after Initialize(), so changes holds only levels announced from here on.
    threat->OnThreatChanged.Add([this](int level) { changes.push_back(level); });
  }

  // Frames with the threat updated in each, as the run does, until the predicate holds.
  template <typename Pred>
  bool Until(Pred pred, int limit) {
    // The predicate is tested before each frame, so one that already holds costs no time, and once
    // more after the last frame. At 50 frames a second a limit of 150 is 3 s, enough for level 2's
    // 2 s interval.
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      Frames(1);
      threat->HandleUpdate();
    }
    return pred();
  }

  // The database is released only after the base fixture has been torn down, because the threat
  // settings refer to a template loaded from it. The folder goes last.
  void TearDown() override {
    EngineTest::TearDown();
    database_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  const platform::Template* grunt = nullptr;
  ThreatSettings threatSettings;
  AssetGameSettings gameSettings;
  GameController* controller = nullptr;
  GameplayController* run = nullptr;
  LevelController* levelController = nullptr;
  Level* town = nullptr;
  ThreatController* threat = nullptr;
  Player* dino = nullptr;
  std::vector<int> changes;
};

// A level's threatScore is the score at which it ends: 99.5 is still level 0, 100 is level 1 and
// 300 is level 2. Level 2 is the last, so reaching its 600 leads nowhere and 10000 still gives 2.
TEST_F(ThreatTest, ThresholdsGiveLevelsAndTheLastThresholdNeverTakesEffect) {
  struct Case {
    float score;
    int level;
  };
  for (const Case& c :
       {Case{0, 0}, Case{99.5f, 0}, Case{100, 1}, Case{299, 1}, Case{300, 2}, Case{600, 2}, Case{10000, 2}}) {
    EXPECT_EQ(threatSettings.GetThreatLevelForScore(c.score), c.level) << c.score;
  }
  // 60 + 39 = 99 stays below the first threshold; the single point added later lands exactly on
  // 100, which already counts as level 1.
  threat->AddThreatScore(60.0f);
  threat->AddThreatScore(39.0f);
  EXPECT_TRUE(changes.empty()) << "score within level 0 changes nothing";
  threat->AddThreatScore(1.0f);
  EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(ThreatTest, ALevelChangeSpawnsTheNextLevelsWaveAtTheNextUpdateSpreadAroundTheNearestSpawnPoint) {
  Frames(1);
  threat->AddThreatScore(150.0f);  // level 1
  threat->HandleUpdate();
  ASSERT_EQ(threat->Spawned().size(), 1u);
  Frames(50);  // 1 s: level 1 waits 4 s between waves
  threat->HandleUpdate();
  EXPECT_EQ(threat->Spawned().size(), 1u);

  // 150 + 200 = 350 passes the threshold of 300. The 4 s wait of level 1 has not run out, so a
  // wave at the next update can only come from the level change.
  threat->AddThreatScore(200.0f);  // level 2
  EXPECT_EQ(changes, (std::vector<int>{1, 2}));
  EXPECT_TRUE(Logged("Threat level set to 2!"));
  threat->HandleUpdate();
  ASSERT_EQ(threat->Spawned().size(), 4u) << "the first wave of level 2 came at once";
  EXPECT_EQ(threat->SpawnedThisRun(), 4);
  EXPECT_EQ(threat->MaxThreatLevel(), 2);
  // The spawn point 15 from the dinosaur, the wave in a ring about it.
  for (std::size_t i = 1; i < 4; ++i) {
    // Entry 0 is the lone grunt from level 1; entries 1 to 3 are the new wave.
    const Vector3 at = threat->Spawned()[i]->transform().position();
    EXPECT_NEAR(glm::distance(at, Vector3(15.0f, 0.0f, 0.0f)), threat->waveSpread, 1e-3f);
    // The distance to the centre alone would also hold if all three stood on one spot of the ring,
    // so each pair is compared too.
    for (std::size_t j = 1; j < i; ++j) {
      EXPECT_GT(glm::distance(at, threat->Spawned()[j]->transform().position()), 1.0f);
    }
  }
  EXPECT_EQ(town->enemies.size(), 4u);
  // No region lists them; the threat controller updates them.
  auto* first = dynamic_cast<Grunt*>(threat->Spawned()[0].Get());
  ASSERT_NE(first, nullptr);
  // Earlier HandleUpdate() calls may have counted already, so only the difference is checked.
  const int before = first->updates;
  threat->HandleUpdate();
  EXPECT_EQ(first->updates, before + 1);
  EXPECT_TRUE(first->spawned);
}

TEST_F(ThreatTest, ARestartReturnsToLevelZeroAndRemovesEverySpawnedEnemy) {
  Frames(1);
  // 700 passes every threshold in one step and lands on level 2, whose wave is three.
  threat->AddThreatScore(700.0f);
  threat->HandleUpdate();
  ASSERT_EQ(town->enemies.size(), 3u);
  levelController->Restart();  // first restart initialises the level
  levelController->Restart();
  threat->Restart();
  Frames(1);
  EXPECT_EQ(threat->threatLevel, 0);
  EXPECT_FLOAT_EQ(threat->threatScore, 0.0f);
  EXPECT_EQ(changes.back(), 0);
  EXPECT_TRUE(town->enemies.empty());
  EXPECT_TRUE(threat->Spawned().empty());
  // The argument true includes inactive objects, so a grunt merely hidden under the town would be
  // found. Restart has to move them back beneath the threat controller, where the next search
  // finds all that were made.
  EXPECT_TRUE(town->GetComponentsInChildren<Grunt>(true).empty());
  // Kept for later waves, every one switched off.
  const auto kept = threat->GetComponentsInChildren<Grunt>(true);
  EXPECT_EQ(static_cast<int>(kept.size()), threat->EnemiesMade());
  for (Grunt* g : kept) EXPECT_FALSE(g->gameObject().activeSelf());
  threat->HandleUpdate();
  EXPECT_TRUE(threat->Spawned().empty()) << "level 0 spawns nothing";
}

TEST_F(ThreatTest, TheKeepsFillBetweenFramesAndWavesAfterThatOnlyBringKeptEnemiesBack) {
  ASSERT_EQ(threat->MaxSpawned(), 24);
  // Only frames pass here, without HandleUpdate(), so the filling does not depend on waves. Eleven
  // frames make 22; five more could make 10, but the cap of 24 stops them after 2.
  Frames(11);
  EXPECT_EQ(threat->EnemiesMade(), 22) << "two a frame outside Gameplay";
  Frames(5);
  EXPECT_EQ(threat->EnemiesMade(), 24) << "one template, filled to the cap";
  EXPECT_EQ(threat->EnemiesKept(), 24);
  // Each run sees one wave at once and four more in the inner loop: 6 runs of 5 waves of 3 are 90
  // appearances, far more than the 24 grunts made.
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    threat->AddThreatScore(700.0f);  // level 2: three every 2 s
    threat->HandleUpdate();
    for (int wave = 0; wave < 4; ++wave) {
      SCOPED_TRACE(wave);
      ASSERT_EQ(threat->Spawned().size(), 3u);
      EXPECT_EQ(town->enemies.size(), 3u);
      // A copy, so the loop does not depend on the controller's own list while it switches enemies
      // off.
      const std::vector<platform::Ref<BaseEnemy>> out = threat->Spawned();
      for (const auto& ref : out) {
        EXPECT_TRUE(ref->alive);
        EXPECT_TRUE(ref->gameObject().activeSelf());
        EXPECT_EQ(ref->transform().parent(), &town->transform());
        // Eaten and hidden: spent.
        ref->alive = false;
        ref->gameObject().SetActive(false);
      }
      // The size alone could hold at once, as spent grunts may still be listed. Only three living
      // ones prove that the next wave came.
      ASSERT_TRUE(Until(
          [&] {
            const auto& now = threat->Spawned();
            return now.size() == 3u && std::all_of(now.begin(), now.end(), [](const auto& e) { return e->alive; });
          },
          150));
    }
    threat->Restart();
    EXPECT_TRUE(town->enemies.empty());
    EXPECT_EQ(threat->EnemiesKept(), 24);
  }
  EXPECT_EQ(threat->EnemiesMade(), 24) << "no wave made an enemy";
}

TEST_F(ThreatTest, AtTheCapWavesWaitForTheDeadToMakeRoomThoseOutOfSightFirst) {
  // With three out and a cap of 4, the second wave has room for one of its three.
  threatSettings.maxSpawnedEnemies = 4;
  Frames(1);
  threat->AddThreatScore(350.0f);  // level 2: three every 2 s
  threat->HandleUpdate();
  ASSERT_EQ(threat->Spawned().size(), 3u);
  ASSERT_TRUE(Until([&] { return threat->Spawned().size() > 3u; }, 150));
  ASSERT_EQ(threat->Spawned().size(), 4u) << "the second wave brings only the one there is room for";
  // Each wave sets the timer anew.
  float last = threat->SpawnTimer();
  auto nextWave = [&] {
    return Until(
        [&] {
          // The timer runs down between waves, so a value above the previous one marks a new wave.
          // The last value is kept between calls, so each call waits for a further wave.
          const bool now = threat->SpawnTimer() > last;
          last = threat->SpawnTimer();
          return now;
        },
        150);
  };
  const std::vector<platform::Ref<BaseEnemy>> before = threat->Spawned();
  ASSERT_TRUE(nextWave());
  EXPECT_EQ(threat->Spawned(), before) << "all four alive: the third wave brings nobody";

  BaseEnemy* inSight = threat->Spawned()[1].Get();
  BaseEnemy* farAway = threat->Spawned()[2].Get();
  // The dead stay in the list and hold their places under the cap until a wave needs the room.
  inSight->TakeDamage(1000.0f, false);
  farAway->TakeDamage(1000.0f, false);
  farAway->transform().SetPosition(Vector3(5000.0f, 0.0f, 0.0f));
  // With one enemy a wave, a single body is needed each time, which makes the order visible; a
  // wave of three could take both at once.
  threatSettings.threatLevel[2].spawnEnemyCount = 1;
  ASSERT_TRUE(nextWave());
  ASSERT_EQ(threat->Spawned().size(), 4u);
  EXPECT_TRUE(farAway->alive) << "the body out of sight went back to its keep and came out again";
  EXPECT_FALSE(inSight->alive);
  EXPECT_FLOAT_EQ(farAway->health, farAway->MaxHealth());
  // A wave of one stands on the spawn point itself rather than on a ring, and the check also shows
  // that the position 5000 away was not kept.
  EXPECT_LT(glm::distance(farAway->transform().position(), Vector3(15.0f, 0.0f, 0.0f)), 0.01f);
  ASSERT_TRUE(nextWave());
  EXPECT_TRUE(inSight->alive) << "then the one in sight";
  EXPECT_EQ(threat->Spawned().size(), 4u);
  EXPECT_EQ(town->enemies.size(), 4u);
}

TEST_F(ThreatTest, TheTownsPaletteFollowsTheThreatLevelAndGoesBackAtARestart) {
  auto& palette = town->gameObject().AddComponent<PaletteCycler>();
  palette.includeCamera = false;
  palette.cycleLerpTime = 0.0f;
  // One palette for each of the three threat levels, so level 2 has an index 2 to select.
  for (int i = 0; i < 3; ++i) palette.regularPalettes.push_back(Palette{});
  town->threatPalette.Reset(&palette);
  Frames(1);
  threat->AddThreatScore(350.0f);  // level 2
  EXPECT_EQ(palette.CurrentIndex(), 2);
  threat->Restart();
  EXPECT_EQ(palette.CurrentIndex(), 0);
}

TEST_F(ThreatTest, AWaveIntervalOfZeroAndALevelWithoutEnemiesCannotFloodTheTown) {
  threatSettings.threatLevel[1].spawnEnemyTimer = 0;
  threat->AddThreatScore(100.0f);
  for (int i = 0; i < 100; ++i) {  // 2 seconds
    threat->HandleUpdate();
    Frames(1);
  }
  // Level 1 brings one grunt a wave, so waves at 0, 1 and 2 s make 3 at most.
  EXPECT_LE(threat->Spawned().size(), 3u) << "at most one wave a second";
  threatSettings.threatLevel[2].enemies.clear();
  // 100 + 500 = 600 moves to level 2, whose enemy list was just emptied while its count is still
  // 3. The update must log this and add nobody.
  threat->AddThreatScore(500.0f);
  const std::size_t before = threat->Spawned().size();
  threat->HandleUpdate();
  EXPECT_EQ(threat->Spawned().size(), before);
  EXPECT_TRUE(Logged("lists no enemies"));
}

}  // namespace
