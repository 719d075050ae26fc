// The town: the level component with every enemy, obstacle, power-up crate and spawn point in it,
// split into regions that each match one path graph; and the level controller that holds it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "game/contracts/contracts.h"
#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "template/game_controller.h"

class BaseEnemy;
class BaseObstacle;
class LevelRegion;
class LevelEnemySpawnPoint;

namespace platform {
class BoxCollider;
class Collider;
}  // namespace platform

class PaletteCycler;

class Level : public GameBehaviour {
public:
  struct VisualRegion {
    platform::Vector3 centerPoint{0.0f};
    std::vector<platform::Ref<platform::Transform>> children;
    bool isShowing = true;

    void Show(bool show);
    void Hide();
  };

  std::vector<platform::Ref<BaseEnemy>> enemies;
  std::vector<platform::Ref<BaseObstacle>> obstacles;
  std::vector<platform::Ref<platform::Component>> powerUpCrates;  // IPowerUpCrate
  std::vector<platform::Ref<LevelEnemySpawnPoint>> enemySpawnPoints;
  int graphWidth = 247;
  int graphDepth = 272;
  platform::Vector3 pathAreaCenter{35.8f, 0.0f, 0.0f};
  platform::Ref<platform::Transform> spawnPoint;
  std::vector<platform::Ref<LevelRegion>> regions;
  float visualDistance = 60.0f;
  std::vector<VisualRegion> visualRegions;
  // The town's look at each threat level (its palette index is the level).
  platform::Ref<PaletteCycler> threatPalette;

  // Fill the lists from the level's own children when it loads (what the level-building buttons
  // do), so a level file need not name every actor.
  bool gatherOnLoad = false;

  void Gather();
  void OnInitialize() override;
  void Restart();
  void HandleUpdate() override;
  void ChangeActiveChunk(LevelRegion* region);
  void SetActiveChunkIfNull(LevelRegion* region);
  // Placed actors outside the active region and its neighbours sleep: their objects are switched
  // off (no movement, no contacts, no drawing) and switched back on when the dinosaur's region
  // comes next to them. With wakeDistance set, the civilians, obstacles and crates of the active
  // region and its neighbours also sleep while farther than it from the dinosaur (on the ground
  // plane) and wake once within it (see TendSleepers), so the awake crowd is the same size however
  // large the town is; soldiers and fortresses keep to the regions, so the army around the
  // dinosaur's region moves as it did.
  // With no active region every actor is awake. An actor the game itself switched off (eaten,
  // destroyed), a burning one and an obstacle that is hurt or thrown are left as they are. Crates
  // asleep are not updated (no spin, no highlight) but can still be picked up.
  void UpdateSleeping();
  bool IsAsleep(const BaseEnemy& enemy) const;
  // Whether the obstacle at `index` of `obstacles` sleeps.
  bool IsObstacleAsleep(std::size_t index) const;
  // The distance from the dinosaur within which the civilians, obstacles and crates of the active
  // region and its neighbours wake (0: the regions alone decide). It never reaches inside the dinosaur's appearance
  // sphere: what that sphere would show is always awake. Actors fall asleep kSleepMargin beyond it, so one at the edge
  // does not wake and sleep by turns.
  float wakeDistance = 0.0f;
  static constexpr float kSleepMargin = 8.0f;
  // Each frame one in kTendInterval of the sleepers and of the awake placed actors is looked at
  // against the wake distance (the margin covers what the dinosaur runs in that time); all of them
  // when the dinosaur moved farther than the margin since the last frame.
  static constexpr int kTendInterval = 4;
  // `enemies` without the ones asleep, in the same order: what a walk over the town's awake enemies
  // needs to look at, however large the town. Waves add and remove their enemies through AddEnemy
  // and RemoveEnemy, so both lists hold them.
  const std::vector<platform::Ref<BaseEnemy>>& AwakeEnemies() const { return awake_; }
  void AddEnemy(BaseEnemy& enemy);
  void RemoveEnemy(const platform::Ref<BaseEnemy>& enemy);
  // Room in both lists for `extra` enemies more than they hold.
  void ReserveEnemies(std::size_t extra);
  void ScanPath(int region);
  // Scans `region` and `neighbours` that are not scanned yet, all in one go (their tiles are built
  // side by side), in that order.
  void ScanPaths(int region, std::span<const int> neighbours);
  // Starts building, on the path finder's threads, the unscanned regions next to `region`'s
  // neighbours, so the scan on entering one of those neighbours finds its tiles ready.
  void BuildPathsAhead(const LevelRegion& region);
  void HandleVisuals();
  // Awake enemies whose own update did not show or hide their models (those of the regions next
  // to the active one, the dead) show them while their body touches the dinosaur's
  // appearance sphere and hide them once it does not, as obstacles do by that sphere's trigger.
  // An enemy whose body is switched off (in the jaws, going) keeps its model as it is. Runs each
  // frame after the active region's enemies had their update, and looks at each enemy every
  // kReachInterval frames.
  void ShowEnemiesInReach();
  static constexpr int kReachInterval = 4;

  LevelRegion* ActiveRegion() const { return activeRegion.Get(); }
  // The level controller's path finder, handed over when the level is first initialised.
  platform::Ref<platform::PathFinder> pathFinder_;
  const std::vector<int>& ScannedRegions() const { return scannedRegions; }

private:
  template <typename T>
  void InitializeList(std::vector<platform::Ref<T>>& list, const char* what, const char* button);

  bool InAwakeArea(platform::Vector3 position) const;
  // Whether an actor at `position` should be awake now, or should fall asleep; between the two (the
  // margin beyond the wake distance) it stays as it is.
  bool Wakes(platform::Vector3 position) const;
  bool Sleeps(platform::Vector3 position) const;
  // The dinosaur's place and the wake distance in force this frame (none without a dinosaur).
  void RefreshWakeCentre();
  // The wake distance at work between region changes: a share of the sleepers and of the awake
  // actors is looked at each frame.
  void TendSleepers();
  // Keeps one obstacle side per obstacles entry.
  void SyncObstacleSides();
  void SleepEnemy(BaseEnemy& enemy);
  // Soldiers and fortresses sleep and wake by the regions alone.
  static bool KeepsToRegions(const BaseEnemy& enemy);
  static void Wake(BaseEnemy& enemy);
  void SleepObstacle(std::size_t index, BaseObstacle& obstacle);
  void WakeObstacle(std::size_t index);
  static bool ObstacleMaySleep(const BaseObstacle& obstacle);
  // Brings the crate sides in line with powerUpCrates; a side looked up afresh is awake or asleep
  // by where its crate stands.
  void RefreshCrateSides();
  // Puts crates to sleep and wakes them by where they stand.
  void TendCrates();

  std::vector<int> scannedRegions;  // in the order they were scanned
  std::vector<int> toScan_;         // kept between region changes, so a scan allocates nothing
  std::vector<int> ahead_;          // the same for the regions built ahead
  platform::Ref<LevelRegion> activeRegion;
  // awake_ is `enemies` less the asleep_ ones, rebuilt whenever sleepers change.
  void RefreshAwake();

  struct Sleeper {
    platform::Ref<BaseEnemy> enemy;
    platform::Vector3 at{0.0f};  // where it fell asleep (a sleeper does not move)
  };
  std::vector<Sleeper> asleep_;
  std::vector<platform::Ref<BaseEnemy>> awake_;
  // Per obstacles entry: asleep or not, and where it stood when last looked at.
  struct ObstacleSide {
    platform::Vector3 at{0.0f};
    bool asleep = false;
  };
  std::vector<ObstacleSide> obstacleSides_;
  platform::Vector3 wakeCentre_{0.0f};
  platform::Vector3 tendedCentre_{0.0f};  // the wake centre TendSleepers last looked from
  float wakeSquared_ = 0.0f;              // 0: no distance rule this frame
  float sleepSquared_ = 0.0f;
  std::vector<platform::NavRect> awakeAreas_;  // kept between updates, so a region change allocates nothing
  struct CrateSide {
    platform::ObjectRegistry::Handle handle;  // the object `crate` was looked up for
    IPowerUpCrate* crate = nullptr;
    platform::Vector3 at{0.0f};  // crates stay where the town put them
    bool awake = true;
  };
  std::vector<CrateSide> crateSides_;  // per powerUpCrates entry
  bool gathered_ = false;
};

class LevelRegion : public GameBehaviour {
public:
  platform::Ref<Level> controller;
  platform::Ref<platform::BoxCollider> collider;
  std::vector<platform::Ref<BaseEnemy>> enemies;
  // Size of the trigger box made on wake when no collider is set (world units; y is its height).
  platform::Vector3 size{40.0f, 10.0f, 40.0f};
  int playerLayer = 0;
  int region = 0;
  std::vector<int> neighbours;

  void Awake() override;
  void Initialize(Level& parent);
  void OnInitialize() override {}
  // The ground rectangle the region's path graph covers.
  platform::NavRect Area() const;
  void HandleUpdate() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;
  // Fills enemies with the level's active enemies within the region's half-diagonal.
  void GetAllEnemiesOnBounds();
};

class LevelController : public GameBehaviour {
public:
  platform::Ref<platform::Transform> levelSocket;
  platform::Ref<platform::PathFinder> pathFinder;
  platform::Ref<Level> currentLevel;

  Level* CurrentLevel() const { return currentLevel.Get(); }
  // Without a path finder from the scene, makes one with a graph per region, in region order.
  void BuildPathGraphs();
  void OnInitialize() override;
  void HandleUpdate() override;
  platform::Transform* GetStartingPoint() const;
  platform::Vector3 GetEnemySpawnPoint(platform::Vector3 player, float distance) const;
  void Restart();

private:
  bool areaInitialized = false;
};
