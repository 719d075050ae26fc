// The level's regions on real physics triggers and a real path finder: which enemies update, which
// graphs are scanned, and the level's restart and spawn-point rules.
#include "game/run/level.h"

#include <gtest/gtest.h>

#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level_enemy_spawn_point.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;

constexpr int kPlayerLayer = 8;

// An enemy that only counts what the level asks of it.
class CountingEnemy : public BaseEnemy {
public:
  void OnInitialize() override { ++initialized; }
  void HandleUpdate() override { ++updates; }
  void Restart() override { ++restarts; }
  int initialized = 0;
  int updates = 0;
  int restarts = 0;
};

// A crate that counts its updates and the times it was put to sleep.
class CountingCrate : public GameBehaviour, public IPowerUpCrate {
public:
  void OnInitialize() override {}
  void Restart() override {}
  void HandleUpdate() override { ++updates; }
  void FallAsleep() override { ++sleeps; }
  int updates = 0;
  int sleeps = 0;
};

class LevelTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Physics::ResetSettings();
    Build();
    Frames(1);
    levelController->Initialize(*controller);
    for (LevelRegion* region : regions) region->GetAllEnemiesOnBounds();
  }

  void Build() {
    GameObject& root = GameObject::Create("Game");
    controller = &root.AddComponent<GameController>();
    GameObject& levelObject = GameObject::Create("Level Controller");
    levelController = &levelObject.AddComponent<LevelController>();
    GameObject& townObject = GameObject::Create("Town", &levelObject.transform());
    level = &townObject.AddComponent<Level>();
    levelController->currentLevel.Reset(level);
    finder = &levelObject.AddComponent<platform::PathFinder>();
    levelController->pathFinder.Reset(finder);
    // Three regions in a row along x, 20 wide: 0 touches 1, 1 touches 2. Built as a scene is: the
    // fields are set before anything wakes.
    platform::ConstructionScope building;
    for (int r = 0; r < 3; ++r) {
      GameObject& regionObject = GameObject::Create("Region " + std::to_string(r), &townObject.transform());
      regionObject.transform().SetPosition(Vector3(20.0f * static_cast<float>(r), 0.0f, 0.0f));
      LevelRegion& region = regionObject.AddComponent<LevelRegion>();
      region.region = r;
      region.size = Vector3(20.0f, 10.0f, 20.0f);
      region.playerLayer = kPlayerLayer;
      if (r > 0) region.neighbours.push_back(r - 1);
      if (r < 2) region.neighbours.push_back(r + 1);
      regions.push_back(&region);
      finder->AddGraph(platform::NavGraph{"r" + std::to_string(r), region.Area()});
      GameObject& enemyObject = GameObject::Create("Enemy " + std::to_string(r), &townObject.transform());
      enemyObject.transform().SetPosition(Vector3(20.0f * static_cast<float>(r), 0.0f, 3.0f));
      enemies.push_back(&enemyObject.AddComponent<CountingEnemy>());
      level->enemies.emplace_back(enemies.back());
    }
    for (LevelRegion* region : regions) level->regions.emplace_back(region);
  }

  // A kinematic body on the player's layer, as the dinosaur is.
  GameObject& MakeDino(Vector3 at, int layer = kPlayerLayer) {
    GameObject& dino = GameObject::Create("Dino");
    dino.SetLayer(layer);
    dino.transform().SetPosition(at);
    auto& body = dino.AddComponent<platform::Rigidbody>();
    body.SetIsKinematic(true);
    dino.AddComponent<platform::SphereCollider>().SetRadius(0.5f);
    return dino;
  }

  GameController* controller = nullptr;
  LevelController* levelController = nullptr;
  Level* level = nullptr;
  platform::PathFinder* finder = nullptr;
  std::vector<LevelRegion*> regions;
  std::vector<CountingEnemy*> enemies;
};

TEST_F(LevelTest, TheFirstRestartInitialisesTheLevelAndScansOnlyRegionZeroLaterOnesRestart) {
  levelController->Restart();
  for (CountingEnemy* e : enemies) EXPECT_EQ(e->initialized, 1);
  EXPECT_TRUE(finder->IsScanned(0));
  EXPECT_FALSE(finder->IsScanned(1));
  EXPECT_EQ(level->ScannedRegions(), std::vector<int>{0});
  levelController->Restart();
  for (CountingEnemy* e : enemies) {
    EXPECT_EQ(e->initialized, 1);
    EXPECT_EQ(e->restarts, 1);
  }
}

TEST_F(LevelTest, EnteringARegionBuildsAheadTheRegionsNextToItsNeighbours) {
  finder->settings.scanThreads = 2;
  levelController->Restart();
  MakeDino(Vector3(0.0f, 1.0f, 0.0f));
  Frames(2);
  ASSERT_EQ(level->ActiveRegion(), regions[0]);
  EXPECT_EQ(level->ScannedRegions(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(finder->IsScanned(2));
  EXPECT_TRUE(finder->IsBuiltAhead(2));
  EXPECT_FALSE(finder->IsBuiltAhead(1));
}

TEST_F(LevelTest, EachRegionHoldsOnlyTheEnemiesWithinItsHalfDiagonal) {
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(regions[r]->enemies.size(), 1u) << r;
    EXPECT_EQ(regions[r]->enemies[0].Get(), enemies[r]);
  }
}

TEST_F(LevelTest, OnlyTheActiveRegionsEnemiesUpdateAndEnteringScansItAndItsNeighbours) {
  levelController->Restart();
  // Before the dinosaur touches any region nothing updates.
  levelController->HandleUpdate();
  for (CountingEnemy* e : enemies) EXPECT_EQ(e->updates, 0);

  GameObject& dino = MakeDino(Vector3(40.0f, 1.0f, 0.0f));
  Frames(2);  // the physics step reports the trigger entry
  ASSERT_EQ(level->ActiveRegion(), regions[2]);
  EXPECT_TRUE(finder->IsScanned(2));
  EXPECT_TRUE(finder->IsScanned(1));
  EXPECT_EQ(level->ScannedRegions(), (std::vector<int>{0, 2, 1}));
  levelController->HandleUpdate();
  levelController->HandleUpdate();
  EXPECT_EQ(enemies[0]->updates, 0);
  EXPECT_EQ(enemies[1]->updates, 0);
  EXPECT_EQ(enemies[2]->updates, 2);

  // Back into region 1: nothing new to scan, but it becomes active; region 2's enemy keeps its state.
  const std::uint32_t version = finder->version();
  dino.GetComponent<platform::Rigidbody>()->MovePosition(Vector3(20.0f, 1.0f, 0.0f));
  Frames(3);
  EXPECT_EQ(level->ActiveRegion(), regions[1]);
  EXPECT_EQ(finder->version(), version);
  levelController->HandleUpdate();
  EXPECT_EQ(enemies[1]->updates, 1);
  EXPECT_EQ(enemies[2]->updates, 2);
}

TEST_F(LevelTest, ARegionSeesOnlyThePlayersLayer) {
  levelController->Restart();
  MakeDino(Vector3(40.0f, 1.0f, 0.0f), 0);
  Frames(3);
  // The crowd crossing a region neither scans it nor makes it active, not even when none is.
  EXPECT_FALSE(finder->IsScanned(2));
  EXPECT_EQ(level->ActiveRegion(), nullptr);
  MakeDino(Vector3(40.0f, 1.0f, 2.0f));
  Frames(2);
  EXPECT_EQ(level->ActiveRegion(), regions[2]);
  EXPECT_TRUE(finder->IsScanned(2));
}

TEST_F(LevelTest, ActorsBeyondTheActiveRegionsNeighboursSleepUntilItComesNear) {
  levelController->Restart();
  auto awake = [&](int i) { return enemies[i]->gameObject().activeSelf(); };
  // Nothing sleeps before the dinosaur is anywhere.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(awake(i)) << i;

  GameObject& dino = MakeDino(Vector3(40.0f, 1.0f, 0.0f));
  Frames(2);
  ASSERT_EQ(level->ActiveRegion(), regions[2]);
  EXPECT_FALSE(awake(0)) << "region 0 is no neighbour of region 2";
  EXPECT_TRUE(level->IsAsleep(*enemies[0]));
  EXPECT_TRUE(awake(1));
  EXPECT_TRUE(awake(2));

  // An actor the game switched off (eaten) is not the level's to wake.
  enemies[2]->gameObject().SetActive(false);
  auto moveTo = [&](float x) {
    dino.GetComponent<platform::Rigidbody>()->MovePosition(Vector3(x, 1.0f, 0.0f));
    Frames(3);
  };
  moveTo(0.0f);
  ASSERT_EQ(level->ActiveRegion(), regions[0]);
  EXPECT_TRUE(awake(0));
  EXPECT_FALSE(level->IsAsleep(*enemies[2]));
  moveTo(20.0f);
  ASSERT_EQ(level->ActiveRegion(), regions[1]);
  EXPECT_TRUE(awake(0));
  EXPECT_FALSE(awake(2)) << "still eaten";

  // A restart wakes the sleepers for their restart and puts them back to sleep where they stand.
  moveTo(40.0f);
  ASSERT_FALSE(awake(0));
  levelController->Restart();
  EXPECT_EQ(enemies[0]->restarts, 1);
  EXPECT_FALSE(awake(0));
  EXPECT_TRUE(level->IsAsleep(*enemies[0]));
}

// The awake list is the level's list without the sleepers, in its order, through region changes,
// waves arriving and leaving, and restarts; an enemy the game switched off is still listed.
TEST_F(LevelTest, TheAwakeEnemiesAreTheListedOnesLessTheSleepersInListOrder) {
  levelController->Restart();
  auto listed = [&] {
    std::vector<const BaseEnemy*> out;
    for (const auto& e : level->AwakeEnemies()) out.push_back(e.Get());
    return out;
  };
  using List = std::vector<const BaseEnemy*>;
  EXPECT_EQ(listed(), (List{enemies[0], enemies[1], enemies[2]}));
  GameObject& dino = MakeDino(Vector3(40.0f, 1.0f, 0.0f));
  Frames(2);
  ASSERT_EQ(level->ActiveRegion(), regions[2]);
  EXPECT_EQ(listed(), (List{enemies[1], enemies[2]}));

  GameObject& waveObject = GameObject::Create("Wave", &level->transform());
  auto& wave = waveObject.AddComponent<CountingEnemy>();
  wave.spawned = true;
  level->AddEnemy(wave);
  enemies[1]->gameObject().SetActive(false);  // eaten: switched off by the game, not asleep
  EXPECT_EQ(listed(), (List{enemies[1], enemies[2], &wave}));

  auto moveTo = [&](float x) {
    dino.GetComponent<platform::Rigidbody>()->MovePosition(Vector3(x, 1.0f, 0.0f));
    Frames(3);
  };
  moveTo(0.0f);
  ASSERT_EQ(level->ActiveRegion(), regions[0]);
  EXPECT_EQ(listed(), (List{enemies[0], enemies[1], &wave}));
  EXPECT_EQ(level->enemies.size(), 4u);

  level->RemoveEnemy(platform::Ref<BaseEnemy>(&wave));
  EXPECT_EQ(listed(), (List{enemies[0], enemies[1]}));
  EXPECT_EQ(level->enemies.size(), 3u);
  level->AddEnemy(wave);
  levelController->Restart();
  EXPECT_EQ(level->enemies.size(), 3u) << "the wave leaves the list at a restart";
  EXPECT_EQ(listed(), (List{enemies[0], enemies[1]}));
}

// An enemy whose own update shows or hides its model by the render box, as the game's do.
class SelfShowingEnemy : public BaseEnemy {
public:
  void OnInitialize() override {}
  void HandleUpdate() override { CanCompute(); }
};

TEST_F(LevelTest, EnemiesNoUpdateShowsShowTheirModelsWithinTheDinosaursAppearanceSphere) {
  levelController->Restart();
  auto& run = GameObject::Create("Gameplay").AddComponent<GameplayController>();
  controller->gameplay.Reset(&run);
  GameObject& dinoObject = GameObject::Create("Dino");
  dinoObject.transform().SetPosition(Vector3(20.0f, 0.0f, 0.0f));
  auto& dino = dinoObject.AddComponent<Player>();
  run.player.Reset(&dino);
  GameObject& areaObject = GameObject::Create("AppearanceArea", &dinoObject.transform());
  auto& area = areaObject.AddComponent<GenericTrigger>();
  auto& sphere = areaObject.AddComponent<platform::SphereCollider>();
  sphere.SetIsTrigger(true);
  sphere.SetRadius(19.5f);
  dino.obstacleAppearanceArea.Reset(&area);
  // Each enemy with a 2-unit body box and a model that starts hidden.
  auto dress = [](BaseEnemy& enemy) {
    auto& box = enemy.gameObject().AddComponent<platform::BoxCollider>();
    box.SetSize(Vector3(2.0f));
    enemy.boxCollider.Reset(&box);
    GameObject& model = GameObject::Create("Model", &enemy.transform());
    model.SetActive(false);
    enemy.visuals.Reset(&model.transform());
    return &model;
  };
  GameObject* near = dress(*enemies[0]);  // its box comes within 19.1 of the dinosaur
  GameObject* far = dress(*enemies[2]);
  enemies[2]->transform().SetPosition(Vector3(42.0f, 0.0f, 3.0f));  // 21.1 away
  GameObject* jaws = dress(*enemies[1]);
  jaws->SetActive(true);
  enemies[1]->boxCollider.Get()->SetEnabled(false);  // in the jaws: its body is off, its model shows
  GameObject& ownObject = GameObject::Create("Own", &level->transform());
  ownObject.transform().SetPosition(Vector3(58.5f, 0.0f, 0.0f));
  auto& own = ownObject.AddComponent<SelfShowingEnemy>();
  own.Initialize(*controller);
  GameObject* ownModel = dress(own);
  level->AddEnemy(own);
  // The level looks at each enemy every few frames; `own` has its update in each of them (it
  // stands within the render box, far outside the sphere) until it dies.
  bool ownUpdates = true;
  auto frames = [&] {
    for (int i = 0; i < Level::kReachInterval; ++i) {
      Frames(1);
      if (ownUpdates) own.HandleUpdate();
      levelController->HandleUpdate();
    }
  };
  frames();
  EXPECT_TRUE(near->activeSelf());
  EXPECT_FALSE(far->activeSelf());
  EXPECT_TRUE(jaws->activeSelf());
  EXPECT_TRUE(ownModel->activeSelf()) << "an enemy that decides its own model keeps it";
  // The dinosaur walks over to the far one: the near one goes, the far one comes.
  dinoObject.transform().SetPosition(Vector3(40.0f, 0.0f, 0.0f));
  frames();
  EXPECT_FALSE(near->activeSelf());
  EXPECT_TRUE(far->activeSelf());
  // Once its own update stops deciding (it died), the sphere rules its model too.
  ownUpdates = false;
  dinoObject.transform().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  frames();  // the frame after its last update still counts as its own
  frames();
  EXPECT_FALSE(ownModel->activeSelf());
  EXPECT_TRUE(near->activeSelf());
  EXPECT_FALSE(far->activeSelf());
}

// With a wake distance, the actors of the active region and its neighbours sleep far from the
// dinosaur and wake near it, with a margin between the two; the regions still have the last word.
TEST_F(LevelTest, WithAWakeDistanceActorsSleepFarFromTheDinosaurAndWakeNearIt) {
  GameObject& obstacleObject = GameObject::Create("Fence", &level->transform());
  obstacleObject.transform().SetPosition(Vector3(40.0f, 0.0f, -3.0f));
  auto& obstacle = obstacleObject.AddComponent<BaseObstacle>();
  level->obstacles.emplace_back(&obstacle);
  GameObject& hurtObject = GameObject::Create("Hurt Fence", &level->transform());
  hurtObject.transform().SetPosition(Vector3(40.0f, 0.0f, 6.0f));
  auto& hurt = hurtObject.AddComponent<BaseObstacle>();
  level->obstacles.emplace_back(&hurt);
  GameObject& crateObject = GameObject::Create("Crate", &level->transform());
  crateObject.transform().SetPosition(Vector3(40.0f, 0.0f, -6.0f));
  auto& crate = crateObject.AddComponent<CountingCrate>();
  level->powerUpCrates.emplace_back(&crate);
  GameObject& soldierObject = GameObject::Create("Soldier", &level->transform());
  soldierObject.transform().SetPosition(Vector3(0.0f, 0.0f, -3.0f));
  auto& soldier = soldierObject.AddComponent<BaseSoldier>();
  level->enemies.emplace_back(&soldier);
  levelController->Restart();
  hurt.health = hurt.MaxHealth() - 1.0f;
  auto& run = GameObject::Create("Gameplay").AddComponent<GameplayController>();
  controller->gameplay.Reset(&run);
  GameObject& dinoObject = GameObject::Create("Dino");
  run.player.Reset(&dinoObject.AddComponent<Player>());
  level->wakeDistance = 15.0f;  // asleep beyond 23
  // Two rounds of the level's looking: one who moved up the list as another woke may wait a round.
  auto frames = [&] {
    for (int i = 0; i < 2 * Level::kTendInterval; ++i) {
      Frames(1);
      levelController->HandleUpdate();
    }
  };
  auto awake = [&](int i) { return enemies[i]->gameObject().activeSelf(); };

  dinoObject.transform().SetPosition(Vector3(25.0f, 0.0f, 0.0f));
  level->ChangeActiveChunk(regions[1]);
  EXPECT_FALSE(awake(0)) << "25.2 away";
  EXPECT_TRUE(level->IsAsleep(*enemies[0]));
  EXPECT_TRUE(awake(1));
  EXPECT_TRUE(awake(2)) << "15.3 away: within the margin, it stays as it was";
  EXPECT_TRUE(soldierObject.activeSelf()) << "a soldier keeps to the regions";
  EXPECT_EQ(level->AwakeEnemies().size(), 3u);

  // Between region changes the level keeps looking: walking over, the dinosaur wakes what it
  // comes near and leaves behind it asleep; a hurt obstacle is not put to sleep.
  dinoObject.transform().SetPosition(Vector3(5.0f, 0.0f, 0.0f));
  frames();
  EXPECT_TRUE(awake(0));
  EXPECT_FALSE(awake(2)) << "35.1 away";
  EXPECT_FALSE(obstacleObject.activeSelf());
  EXPECT_TRUE(level->IsObstacleAsleep(0));
  EXPECT_TRUE(hurtObject.activeSelf());
  const int crateUpdates = crate.updates;
  frames();
  EXPECT_EQ(crate.updates, crateUpdates) << "a crate asleep is not updated";
  EXPECT_EQ(crate.sleeps, 1);
  ASSERT_EQ(level->AwakeEnemies().size(), 3u);
  EXPECT_EQ(level->AwakeEnemies()[0].Get(), enemies[0]);

  // Within the margin nothing changes either way.
  dinoObject.transform().SetPosition(Vector3(21.0f, 0.0f, 0.0f));
  frames();
  EXPECT_TRUE(awake(0)) << "21.2 away";
  EXPECT_FALSE(awake(2)) << "19.2 away";
  dinoObject.transform().SetPosition(Vector3(30.0f, 0.0f, 0.0f));
  frames();
  EXPECT_TRUE(awake(2));
  EXPECT_TRUE(obstacleObject.activeSelf());
  EXPECT_FALSE(level->IsObstacleAsleep(0));
  EXPECT_GT(crate.updates, crateUpdates);

  // Put somewhere else at once (a new run), the dinosaur finds what stands there awake in the next
  // frame, not a share of it.
  dinoObject.transform().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  Frames(1);
  levelController->HandleUpdate();
  EXPECT_TRUE(awake(0));
  EXPECT_FALSE(awake(2)) << "40.1 away";
  EXPECT_FALSE(obstacleObject.activeSelf());
  dinoObject.transform().SetPosition(Vector3(30.0f, 0.0f, 0.0f));
  Frames(1);
  levelController->HandleUpdate();
  EXPECT_TRUE(awake(2));
  EXPECT_TRUE(obstacleObject.activeSelf());

  // Near, but in a region that is no neighbour of the active one: asleep; so is a soldier there.
  level->ChangeActiveChunk(regions[0]);
  EXPECT_FALSE(awake(2));
  EXPECT_FALSE(obstacleObject.activeSelf());
  dinoObject.transform().SetPosition(Vector3(40.0f, 0.0f, 0.0f));
  level->ChangeActiveChunk(regions[2]);
  EXPECT_FALSE(soldierObject.activeSelf());
  EXPECT_TRUE(level->IsAsleep(soldier));
  level->ChangeActiveChunk(regions[1]);
  EXPECT_TRUE(soldierObject.activeSelf()) << "40 away, but in a neighbour of the active region";
  dinoObject.transform().SetPosition(Vector3(30.0f, 0.0f, 0.0f));
  level->ChangeActiveChunk(regions[0]);

  // A restart wakes every sleeping enemy for its restart, then they sleep again by the same
  // rules; an obstacle asleep is whole already and sleeps on.
  enemies[2]->restarts = 0;
  levelController->Restart();
  EXPECT_EQ(enemies[2]->restarts, 1);
  EXPECT_FALSE(awake(2));
  EXPECT_TRUE(awake(1));
  EXPECT_FALSE(obstacleObject.activeSelf());
  EXPECT_TRUE(level->IsObstacleAsleep(0));

  // A crate destroyed for good is never called again when the dinosaur leaves it behind (the
  // sanitizer build catches a call on the freed crate).
  level->ChangeActiveChunk(regions[1]);
  frames();
  const int sleeps = crate.sleeps;
  platform::DestroyImmediate(crateObject);
  dinoObject.transform().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  frames();
  EXPECT_TRUE(awake(0));
  EXPECT_GE(sleeps, 1);
}

TEST_F(LevelTest, CratesBeyondTheActiveRegionsNeighboursAreNotUpdatedUntilItComesNear) {
  std::vector<CountingCrate*> crates;
  for (int r = 0; r < 3; ++r) {
    GameObject& crateObject = GameObject::Create("Crate " + std::to_string(r), &level->transform());
    crateObject.transform().SetPosition(Vector3(20.0f * static_cast<float>(r), 0.0f, -3.0f));
    crates.push_back(&crateObject.AddComponent<CountingCrate>());
    level->powerUpCrates.emplace_back(crates.back());
  }
  levelController->Restart();
  // With no active region every crate is awake.
  levelController->HandleUpdate();
  for (CountingCrate* c : crates) EXPECT_EQ(c->updates, 1);

  GameObject& dino = MakeDino(Vector3(40.0f, 1.0f, 0.0f));
  Frames(2);
  ASSERT_EQ(level->ActiveRegion(), regions[2]);
  levelController->HandleUpdate();
  levelController->HandleUpdate();
  EXPECT_EQ(crates[0]->updates, 1) << "region 0 is no neighbour of region 2";
  EXPECT_EQ(crates[0]->sleeps, 1);
  EXPECT_EQ(crates[1]->updates, 3);
  EXPECT_EQ(crates[2]->updates, 3);

  // An entry that names another crate is looked up afresh, asleep by where that one stands.
  GameObject& other = GameObject::Create("Crate 0b", &level->transform());
  other.transform().SetPosition(Vector3(1.0f, 0.0f, -3.0f));
  auto& replacement = other.AddComponent<CountingCrate>();
  level->powerUpCrates[0].Reset(&replacement);
  levelController->HandleUpdate();
  EXPECT_EQ(replacement.updates, 0);
  EXPECT_EQ(replacement.sleeps, 1);

  dino.GetComponent<platform::Rigidbody>()->MovePosition(Vector3(0.0f, 1.0f, 0.0f));
  Frames(3);
  ASSERT_EQ(level->ActiveRegion(), regions[0]);
  levelController->HandleUpdate();
  EXPECT_EQ(replacement.updates, 1);
  EXPECT_EQ(crates[1]->updates, 5);
  EXPECT_EQ(crates[2]->updates, 4) << "asleep now";
  EXPECT_EQ(crates[2]->sleeps, 1);
}

TEST_F(LevelTest, ScanningANumberWithNoGraphIsIgnoredAndNotRemembered) {
  levelController->Restart();
  level->ScanPath(7);
  level->ScanPath(-1);
  EXPECT_EQ(level->ScannedRegions(), std::vector<int>{0});
}

TEST_F(LevelTest, EmptyEnemyEntriesAreCountedInOneWarningNamingTheLevel) {
  level->enemies.emplace_back();
  level->enemies.emplace_back();
  level->enemies.emplace_back();
  levelController->Restart();
  int warnings = 0;
  for (const auto& e : logs) {
    if (e.text.find(
            "3 empty enemy entries have been found in level Town. Make sure to press ''Get Enemies in Level''") == 0) {
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1);
  for (CountingEnemy* e : enemies) EXPECT_EQ(e->initialized, 1);
}

TEST_F(LevelTest, TheSpawnPointNearestTheWantedDistanceWinsAndTheFirstListedOnATie) {
  EXPECT_EQ(levelController->GetEnemySpawnPoint(Vector3(0.0f), 10.0f), Vector3(0.0f));
  for (float x : {10.0f, -10.0f, 25.0f}) {
    GameObject& p = GameObject::Create("Spawn");
    p.transform().SetPosition(Vector3(x, 0.0f, 0.0f));
    level->enemySpawnPoints.emplace_back(&p.AddComponent<LevelEnemySpawnPoint>());
  }
  EXPECT_EQ(levelController->GetEnemySpawnPoint(Vector3(0.0f), 9.0f), Vector3(10.0f, 0.0f, 0.0f));
  EXPECT_EQ(levelController->GetEnemySpawnPoint(Vector3(0.0f), 30.0f), Vector3(25.0f, 0.0f, 0.0f));
}

}  // namespace
