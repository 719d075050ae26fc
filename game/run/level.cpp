/*
 * Switches off the parts of a town that are far from the dinosaur and scans its path graphs region
 * by region. Level gathers the placed enemies, obstacles, crates and regions; the region the
 * dinosaur enters becomes the active one, and together with its neighbours it forms the awake
 * areas. Inside them the distance to the dinosaur also decides what wakes and sleeps, with a full
 * pass when the region changes and a share of the lists on the frames between. LevelController
 * builds the graphs and initialises the level on its first Restart; later ones put the placed
 * actors back.
 */
#include "game/run/level.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/progression/score_pop_up_controller.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level_enemy_spawn_point.h"
#include "platform/physics/physics.h"
#include "template/template_pool.h"

using platform::Ref;
using platform::Vector3;

// ---- visual regions --------------------------------------------------------------------------------

void Level::VisualRegion::Show(bool show) {
  // The flag spares the children a SetActive call each time when nothing changes. Hide has no such
  // test and switches them off whatever the flag says.
  if (show == isShowing) return;
  for (auto& child : children) {
    if (platform::Transform* t = child.Get()) t->gameObject().SetActive(show);
  }
  isShowing = show;
}

void Level::VisualRegion::Hide() {
  for (auto& child : children) {
    if (platform::Transform* t = child.Get()) t->gameObject().SetActive(false);
  }
  isShowing = false;
}

// ---- level -------------------------------------------------------------------------------------------

template <typename T>
void Level::InitializeList(std::vector<Ref<T>>& list, const char* what, const char* button) {
  // Only references that point to nothing are counted for the warning. A live object that is not a
  // GameBehaviour is passed over silently, since it has nothing to initialise.
  int empty = 0;
  for (auto& entry : list) {
    if (auto* item = dynamic_cast<GameBehaviour*>(entry.Get())) {
      item->Initialize(*this);
    } else if (!entry) {
      ++empty;
    }
  }
  if (empty > 0) {
    platform::Debug::LogWarning(platform::Format("{0}{1}{2}. Make sure to press ''{3}'' for this level template.",
                                                 empty, what, gameObject().name(), button),
                                this);
  }
}

// Runs once per level: BuildPathGraphs calls it early because it needs the regions, and the call
// in OnInitialize then returns at once.
void Level::Gather() {
  if (gathered_) return;
  gathered_ = true;
  enemies.clear();
  obstacles.clear();
  regions.clear();
  enemySpawnPoints.clear();
  for (BaseEnemy* e : GetComponentsInChildren<BaseEnemy>(true)) enemies.emplace_back(e);
  for (BaseObstacle* o : GetComponentsInChildren<BaseObstacle>(true)) obstacles.emplace_back(o);
  for (IPowerUpCrate* c : GetComponentsInChildren<IPowerUpCrate>(true)) {
    powerUpCrates.emplace_back(dynamic_cast<platform::Component*>(c));
  }
  for (LevelEnemySpawnPoint* p : GetComponentsInChildren<LevelEnemySpawnPoint>(true)) enemySpawnPoints.emplace_back(p);
  std::vector<LevelRegion*> found = GetComponentsInChildren<LevelRegion>(true);
  // The order matters beyond tidiness: BuildPathGraphs adds one graph per entry in this order, and
  // ScanPaths uses the region number as the graph's index. Region numbers therefore have to run 0,
  // 1, 2 and so on without gaps.
  std::sort(found.begin(), found.end(), [](LevelRegion* a, LevelRegion* b) { return a->region < b->region; });
  for (LevelRegion* r : found) {
    r->controller.Reset(this);
    regions.emplace_back(r);
  }
  // Done in a second pass, when each region already has its controller, through which it finds the
  // level's enemies.
  for (LevelRegion* r : found) r->GetAllEnemiesOnBounds();
}

void Level::OnInitialize() {
  if (gatherOnLoad) Gather();
  InitializeList(enemies, " empty enemy entries have been found in level ", "Get Enemies in Level");
  InitializeList(obstacles, " empty obstacle entries have been found in level ", "Get Obstacles in Level");
  InitializeList(powerUpCrates, " empty powerUps entries have been found in level ", "Get PowerUps in Level");
  // Only what the town placed falls asleep (waves are never put to sleep): room for all of it.
  asleep_.reserve(enemies.size());
  awake_.reserve(enemies.capacity());
  SyncObstacleSides();
  RefreshAwake();
  for (auto& entry : regions) {
    if (LevelRegion* r = entry.Get()) r->Initialize(*this);
  }
  // Region 0 gets its paths now, before the dinosaur has entered any region. It needs pathFinder_,
  // which LevelController sets before it initialises the level.
  ScanPath(0);
}

void Level::Restart() {
  // Sleeping enemies wake first, so every one restarts from the same state; they fall asleep
  // again below wherever the restart leaves them. An obstacle asleep is whole, unhurt and not
  // burning, as a restart would leave it: it sleeps on.
  for (Sleeper& e : asleep_) {
    if (BaseEnemy* enemy = e.enemy.Get()) Wake(*enemy);
  }
  asleep_.clear();
  SyncObstacleSides();
  // What threat waves brought leaves the list (the threat controller keeps it for later waves);
  // what the town placed is back in its place.
  for (auto& e : enemies) {
    BaseEnemy* enemy = e.Get();
    if (enemy != nullptr && !enemy->spawned) enemy->Restart();
  }
  // Destroyed entries go too. RefreshAwake has to follow, or awake_ would still hold the wave
  // enemies that were just taken off the list.
  std::erase_if(enemies, [](const Ref<BaseEnemy>& e) { return !e || e->spawned; });
  RefreshAwake();
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    BaseObstacle* obstacle = obstacles[i].Get();
    if (obstacle != nullptr && !obstacleSides_[i].asleep) obstacle->Restart();
  }
  for (auto& c : powerUpCrates) {
    if (auto* crate = dynamic_cast<IPowerUpCrate*>(c.Get())) crate->Restart();
  }
  UpdateSleeping();
}

// Sleepers are tended first, so an enemy or crate that wakes this frame is already on for the
// steps after it. Only the active region's enemies are updated from here, and only the crates that
// are awake.
void Level::HandleUpdate() {
  TendSleepers();
  if (LevelRegion* region = activeRegion.Get()) region->HandleUpdate();
  ShowEnemiesInReach();
  RefreshCrateSides();
  for (std::size_t i = 0; i < powerUpCrates.size(); ++i) {
    const CrateSide& side = crateSides_[i];
    if (side.crate != nullptr && side.awake && powerUpCrates[i].Get() != nullptr) side.crate->HandleUpdate();
  }
}

void Level::RefreshCrateSides() {
  // The crate side of each entry is looked up once per object, not once per frame.
  if (crateSides_.size() != powerUpCrates.size()) crateSides_.assign(powerUpCrates.size(), CrateSide{});
  for (std::size_t i = 0; i < powerUpCrates.size(); ++i) {
    platform::Component* object = powerUpCrates[i].Get();
    if (object == nullptr) continue;
    CrateSide& side = crateSides_[i];
    // The same handle means the same object, so the cast and the stored place still hold. A
    // different one replaces the whole side and decides afresh whether the crate starts awake; one
    // that starts asleep is told so here, because TendCrates speaks up only on a change.
    if (side.handle == object->handle()) continue;
    side = CrateSide{object->handle(), dynamic_cast<IPowerUpCrate*>(object), object->transform().position()};
    side.awake = Wakes(side.at);
    if (!side.awake && side.crate != nullptr) side.crate->FallAsleep();
  }
}

// No areas means no region is active yet, and then every place counts as awake. The edges are
// included, so a point on the border of two regions belongs to both.
bool Level::InAwakeArea(Vector3 p) const {
  if (awakeAreas_.empty()) return true;
  return std::any_of(awakeAreas_.begin(), awakeAreas_.end(), [&](const platform::NavRect& a) {
    return p.x >= a.xMin && p.x <= a.xMax() && p.z >= a.zMin && p.z <= a.zMin + a.depth;
  });
}

namespace {
float FlatSquared(Vector3 a, Vector3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}
}  // namespace

// Wakes and Sleeps are not opposites. With a wake distance of 60 and a margin of, say, 10, an
// actor 65 away does neither and stays as it is, so one near the limit does not flicker on and
// off. Leaving the awake areas has no such band. A wakeSquared_ of 0 turns the distance rule off.
bool Level::Wakes(Vector3 p) const {
  if (awakeAreas_.empty()) return true;
  if (wakeSquared_ > 0.0f && FlatSquared(p, wakeCentre_) > wakeSquared_) return false;
  return InAwakeArea(p);
}

bool Level::Sleeps(Vector3 p) const {
  if (awakeAreas_.empty()) return false;
  if (wakeSquared_ > 0.0f && FlatSquared(p, wakeCentre_) > sleepSquared_) return true;
  return !InAwakeArea(p);
}

// Sets the two squared radii from the dinosaur's place. If wakeDistance is 40, the appearance
// sphere's radius 45 and the margin were 10, actors would wake within 55 and sleep beyond 65.
void Level::RefreshWakeCentre() {
  if (wakeDistance <= 0.0f) {
    wakeSquared_ = sleepSquared_ = 0.0f;
    return;
  }
  // Between runs (no dinosaur out) the last one's place holds, so nothing wakes or sleeps for
  // the gap.
  const GameplayController* run = dynamic_cast<GameplayController*>(Gameplay());
  const Player* dino = run != nullptr ? run->player.Get() : nullptr;
  if (dino == nullptr || !dino->gameObject().activeInHierarchy()) return;
  wakeCentre_ = dino->transform().position();
  float wake = wakeDistance;
  // What the appearance sphere reaches is shown, so it must be awake: the sphere grows with the
  // dinosaur.
  const GenericTrigger* area = dino->obstacleAppearanceArea.Get();
  const auto* sphere = area != nullptr ? area->GetComponent<platform::SphereCollider>() : nullptr;
  if (sphere != nullptr && sphere->isActiveAndEnabled())
    wake = std::max(wake, sphere->bounds().extents.x + kSleepMargin);
  wakeSquared_ = wake * wake;
  sleepSquared_ = (wake + kSleepMargin) * (wake + kSleepMargin);
}

// The early return keeps the full sleeping pass for real changes of region.
void Level::ChangeActiveChunk(LevelRegion* region) {
  if (activeRegion.Get() == region) return;
  activeRegion.Reset(region);
  UpdateSleeping();
}

void Level::SetActiveChunkIfNull(LevelRegion* region) {
  if (!activeRegion) ChangeActiveChunk(region);
}

// Goes into both lists, since an added enemy starts awake; RemoveEnemy takes it out of both again.
void Level::AddEnemy(BaseEnemy& enemy) {
  enemies.emplace_back(&enemy);
  awake_.emplace_back(&enemy);
}

void Level::RemoveEnemy(const Ref<BaseEnemy>& enemy) {
  enemies.erase(std::remove(enemies.begin(), enemies.end(), enemy), enemies.end());
  awake_.erase(std::remove(awake_.begin(), awake_.end(), enemy), awake_.end());
}

// The room is counted on top of what the list holds now, and awake_ follows the capacity of
// enemies, so adding that many wave enemies moves neither list in memory.
void Level::ReserveEnemies(std::size_t extra) {
  const std::size_t room = enemies.size() + extra;
  if (enemies.capacity() < room) enemies.reserve(room);
  if (awake_.capacity() < enemies.capacity()) awake_.reserve(enemies.capacity());
}

// References to destroyed enemies are kept in awake_ as well, so loops over it must test for null.
void Level::RefreshAwake() {
  awake_.clear();
  if (awake_.capacity() < enemies.size()) awake_.reserve(enemies.capacity());
  for (const auto& e : enemies) {
    const BaseEnemy* enemy = e.Get();
    if (enemy == nullptr || !enemy->asleep) awake_.push_back(e);
  }
}

bool Level::IsAsleep(const BaseEnemy& enemy) const { return enemy.asleep; }

bool Level::IsObstacleAsleep(std::size_t index) const {
  return index < obstacleSides_.size() && obstacleSides_[index].asleep;
}

void Level::SyncObstacleSides() {
  // A change in length is the sign that the list was edited. Indexes of obstacleSides_ and
  // obstacles have to match everywhere else, because the sleeping code uses one index for both.
  if (obstacleSides_.size() == obstacles.size()) return;
  // The list was changed from outside: what slept wakes, and the entries start afresh.
  for (std::size_t i = 0; i < obstacleSides_.size() && i < obstacles.size(); ++i) WakeObstacle(i);
  obstacleSides_.assign(obstacles.size(), ObstacleSide{});
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    if (const BaseObstacle* obstacle = obstacles[i].Get()) obstacleSides_[i].at = obstacle->transform().position();
  }
}

// Soldiers sleep by region alone: the distance rule never puts one to sleep inside the awake
// areas.
bool Level::KeepsToRegions(const BaseEnemy& enemy) { return dynamic_cast<const BaseSoldier*>(&enemy) != nullptr; }

// The flag is cleared before the object is switched on, so code that runs on the switch already
// sees the enemy awake. The entry in asleep_ is left for the caller to remove.
void Level::Wake(BaseEnemy& enemy) {
  enemy.asleep = false;
  enemy.gameObject().SetActive(true);
}

// The place is stored because later checks go by it and not by the switched-off object. awake_ is
// not touched here, which lets TendSleepers call this while it walks that list; the caller runs
// RefreshAwake afterwards.
void Level::SleepEnemy(BaseEnemy& enemy) {
  enemy.asleep = true;
  enemy.gameObject().SetActive(false);
  asleep_.push_back(Sleeper{Ref<BaseEnemy>(&enemy), enemy.transform().position()});
}

// Restart relies on these conditions: it leaves sleeping obstacles alone, so one that is burning,
// eaten, damaged or showing a health bar must stay awake to be restored.
bool Level::ObstacleMaySleep(const BaseObstacle& obstacle) {
  if (!obstacle.gameObject().activeSelf() || obstacle.onFire || obstacle.Consumed()) return false;
  if (obstacle.health < obstacle.MaxHealth() || obstacle.HealthBar() != nullptr) return false;
  // One thrown or knocked loose is still flying or rolling.
  const auto* body = obstacle.GetComponent<platform::Rigidbody>();
  return body == nullptr || body->isKinematic();
}

void Level::SleepObstacle(std::size_t index, BaseObstacle& obstacle) {
  ObstacleSide& side = obstacleSides_[index];
  side.at = obstacle.transform().position();
  side.asleep = true;
  obstacle.gameObject().SetActive(false);
}

void Level::WakeObstacle(std::size_t index) {
  ObstacleSide& side = obstacleSides_[index];
  if (!side.asleep) return;
  side.asleep = false;
  // The obstacle may have been destroyed in its sleep; its side is still marked awake, so it is
  // not tried again.
  if (BaseObstacle* obstacle = obstacles[index].Get()) obstacle->gameObject().SetActive(true);
}

void Level::TendSleepers() {
  // Without a distance or an active region there is nothing to do between region changes;
  // UpdateSleeping handles those.
  if (wakeDistance <= 0.0f || awakeAreas_.empty()) return;
  SyncObstacleSides();
  RefreshWakeCentre();
  // Still 0 until a dinosaur has been out for the first time, as there is no centre to measure
  // from.
  if (wakeSquared_ <= 0.0f) return;
  // A share a frame while the dinosaur walks; everything at once when it was put somewhere else
  // (a new run, a teleport), so what stands around its new place is awake from the first frame.
  const bool jumped = FlatSquared(wakeCentre_, tendedCentre_) > kSleepMargin * kSleepMargin;
  tendedCentre_ = wakeCentre_;
  // Each frame takes every kTendInterval-th entry from a moving start. If the interval were 8,
  // frame 21 would start at 5 and look at 5, 13, 21 and so on, and eight frames would cover the
  // lists.
  const std::size_t phase = jumped ? 0 : static_cast<std::size_t>(platform::Time::FrameCount() % kTendInterval);
  const std::size_t stride = jumped ? 1 : static_cast<std::size_t>(kTendInterval);
  bool changed = false;
  // Sleepers first, from where they fell asleep.
  for (std::size_t i = phase; i < asleep_.size(); i += stride) {
    if (!Wakes(asleep_[i].at)) continue;
    if (BaseEnemy* enemy = asleep_[i].enemy.Get()) Wake(*enemy);
    // Only emptied here and erased after the loop; erasing at once would shift the entries and
    // upset the stride.
    asleep_[i].enemy.Reset();
    changed = true;
  }
  if (changed) std::erase_if(asleep_, [](const Sleeper& e) { return !e.enemy; });
  for (std::size_t i = phase; i < obstacleSides_.size(); i += stride) {
    if (obstacleSides_[i].asleep && Wakes(obstacleSides_[i].at)) WakeObstacle(i);
  }
  // Then the awake placed actors that went out of reach.
  for (std::size_t i = phase; i < awake_.size(); i += stride) {
    BaseEnemy* enemy = awake_[i].Get();
    // Wave enemies are never put to sleep, and one already switched off by something else is left
    // alone, so that waking cannot bring it back by mistake.
    if (enemy == nullptr || enemy->spawned || !enemy->gameObject().activeSelf()) continue;
    if (KeepsToRegions(*enemy)) continue;
    if (!Sleeps(enemy->transform().position())) continue;
    SleepEnemy(*enemy);
    changed = true;
  }
  // An obstacle stays where it stands unless it is thrown; where it stood when last looked at
  // rules out most of them without looking again.
  for (std::size_t i = phase; i < obstacleSides_.size(); i += stride) {
    ObstacleSide& side = obstacleSides_[i];
    if (side.asleep || !Sleeps(side.at)) continue;
    BaseObstacle* obstacle = obstacles[i].Get();
    if (obstacle == nullptr) continue;
    // The stored place may be old if the obstacle was moved, so it is read again and must pass the
    // test a second time before the obstacle sleeps.
    side.at = obstacle->transform().position();
    if (Sleeps(side.at) && ObstacleMaySleep(*obstacle)) SleepObstacle(i, *obstacle);
  }
  // Both kinds of change count: a woken enemy has to join awake_ and a sleeping one has to leave
  // it.
  if (changed) RefreshAwake();
  TendCrates();
}

// The full pass, run on a change of region and at the end of Restart. It rebuilds the awake areas
// first, then wakes what belongs in them and only then puts the rest to sleep, without spreading
// the work over frames.
void Level::UpdateSleeping() {
  awakeAreas_.clear();
  if (LevelRegion* active = activeRegion.Get()) {
    awakeAreas_.push_back(active->Area());
    for (int n : active->neighbours) {
      for (auto& entry : regions) {
        LevelRegion* r = entry.Get();
        if (r != nullptr && r->region == n) awakeAreas_.push_back(r->Area());
      }
    }
  }
  SyncObstacleSides();
  RefreshWakeCentre();
  // Sleepers stand where they fell asleep.
  std::erase_if(asleep_, [&](Sleeper& e) {
    BaseEnemy* enemy = e.enemy.Get();
    if (enemy == nullptr) return true;
    // Soldiers wake as soon as their region is an awake area, at any distance; the others must
    // also be near enough to the dinosaur.
    if (KeepsToRegions(*enemy) ? !InAwakeArea(e.at) : !Wakes(e.at)) return false;
    Wake(*enemy);
    return true;
  });
  for (std::size_t i = 0; i < obstacleSides_.size(); ++i) {
    if (obstacleSides_[i].asleep && Wakes(obstacleSides_[i].at)) WakeObstacle(i);
  }
  for (auto& e : enemies) {
    BaseEnemy* enemy = e.Get();
    if (enemy == nullptr || enemy->spawned || !enemy->gameObject().activeSelf()) continue;
    const Vector3 p = enemy->transform().position();
    // Here the test is for staying awake: a soldier stays while its place is in an awake area or
    // no region is active, any other enemy while Sleeps says no.
    if (KeepsToRegions(*enemy) ? awakeAreas_.empty() || InAwakeArea(p) : !Sleeps(p)) continue;
    SleepEnemy(*enemy);
  }
  for (std::size_t i = 0; i < obstacleSides_.size(); ++i) {
    BaseObstacle* obstacle = obstacleSides_[i].asleep ? nullptr : obstacles[i].Get();
    if (obstacle == nullptr) continue;
    obstacleSides_[i].at = obstacle->transform().position();
    if (Sleeps(obstacleSides_[i].at) && ObstacleMaySleep(*obstacle)) SleepObstacle(i, *obstacle);
  }
  RefreshAwake();
  // Crates stay where the town put them: each is awake or asleep by its place.
  RefreshCrateSides();
  TendCrates();
}

// A crate's object is never switched off here. Falling asleep calls FallAsleep once and stops its
// HandleUpdate; waking only sets the flag, and the updates go on from the next frame that reads
// it.
void Level::TendCrates() {
  for (std::size_t i = 0; i < crateSides_.size() && i < powerUpCrates.size(); ++i) {
    CrateSide& side = crateSides_[i];
    // A side whose crate is gone keeps the crate's last address: never to be called.
    if (side.crate == nullptr || powerUpCrates[i].Get() == nullptr) continue;
    if (side.awake && Sleeps(side.at)) {
      side.crate->FallAsleep();
      side.awake = false;
    } else if (!side.awake && Wakes(side.at)) {
      side.awake = true;
    }
  }
}

void Level::ScanPath(int region) { ScanPaths(region, {}); }

// Scans what has not been scanned yet, in one call. Entering region 2 with neighbours 1, 2 and 3
// when 0 and 1 are done scans only 2 and 3. Numbers without a graph are ignored, and a region is
// scanned once for the life of the level.
void Level::ScanPaths(int region, std::span<const int> neighbours) {
  platform::PathFinder* finder = pathFinder_.Get();
  if (finder == nullptr) return;
  // Room for every region, so the lists never grow in play.
  const auto graphs = static_cast<std::size_t>(finder->graphCount());
  if (scannedRegions.capacity() < graphs) scannedRegions.reserve(graphs);
  if (toScan_.capacity() < graphs) toScan_.reserve(graphs);
  toScan_.clear();
  auto add = [&](int r) {
    if (r < 0 || r >= finder->graphCount()) return;
    if (std::find(scannedRegions.begin(), scannedRegions.end(), r) != scannedRegions.end()) return;
    if (std::find(toScan_.begin(), toScan_.end(), r) != toScan_.end()) return;
    toScan_.push_back(r);
  };
  add(region);
  for (int n : neighbours) add(n);
  if (toScan_.empty()) return;
  finder->Scan(std::span<const int>(toScan_));
  scannedRegions.insert(scannedRegions.end(), toScan_.begin(), toScan_.end());
}

// Looks two steps ahead. With regions 0 to 3 in a row, entering 1 has just scanned 0, 1 and 2, so
// only 3 is left to build. It must therefore run after ScanPaths, or the near regions would be
// listed here too. Nothing is added to scannedRegions, so ScanPaths still asks for these graphs
// when their turn comes.
void Level::BuildPathsAhead(const LevelRegion& region) {
  platform::PathFinder* finder = pathFinder_.Get();
  if (finder == nullptr) return;
  const auto graphs = static_cast<std::size_t>(finder->graphCount());
  if (ahead_.capacity() < graphs) ahead_.reserve(graphs);
  ahead_.clear();
  for (int n : region.neighbours) {
    for (auto& entry : regions) {
      const LevelRegion* next = entry.Get();
      if (next == nullptr || next->region != n) continue;
      for (int r : next->neighbours) {
        if (r < 0 || r >= finder->graphCount()) continue;
        if (std::find(scannedRegions.begin(), scannedRegions.end(), r) != scannedRegions.end()) continue;
        if (std::find(ahead_.begin(), ahead_.end(), r) != ahead_.end()) continue;
        ahead_.push_back(r);
      }
    }
  }
  if (!ahead_.empty()) finder->BuildAhead(std::span<const int>(ahead_));
}

void Level::HandleVisuals() {
  const GameplayController* run = dynamic_cast<GameplayController*>(Gameplay());
  if (run == nullptr || !run->player) return;
  const Vector3 dino = run->player->transform().position();
  for (VisualRegion& visual : visualRegions) {
    // Measured in three dimensions, so a difference in height between the region's centre and the
    // dinosaur counts as well.
    visual.Show(glm::distance(visual.centerPoint, dino) <= visualDistance);
  }
}

void Level::ShowEnemiesInReach() {
  const GameplayController* run = dynamic_cast<GameplayController*>(Gameplay());
  const Player* dino = run != nullptr ? run->player.Get() : nullptr;
  const GenericTrigger* area = dino != nullptr ? dino->obstacleAppearanceArea.Get() : nullptr;
  const auto* sphere = area != nullptr ? area->GetComponent<platform::SphereCollider>() : nullptr;
  // Without a working appearance sphere the visuals keep the state they have.
  if (sphere == nullptr || !sphere->isActiveAndEnabled()) return;
  const platform::ColliderBounds reach = sphere->bounds();
  const Vector3 centre = reach.center;
  const float radius = reach.extents.x;
  const std::int64_t frame = platform::Time::FrameCount();
  // Each enemy is looked at every kReachInterval frames, a quarter of the crowd a frame: the
  // sphere reaches past the view by more than the dinosaur runs in that time.
  for (std::size_t i = static_cast<std::size_t>(frame % kReachInterval); i < awake_.size(); i += kReachInterval) {
    BaseEnemy* enemy = awake_[i].Get();
    // An enemy that says it handles its own model this frame is left out, so the two do not fight
    // over the switch.
    if (enemy == nullptr || enemy->ShowsItsOwnModel(frame)) continue;
    platform::Transform* visuals = enemy->visuals.Get();
    const platform::Collider* body = enemy->boxCollider.Get();
    if (visuals == nullptr || body == nullptr || !body->isActiveAndEnabled()) continue;
    // The point of the body's box nearest the sphere's centre.
    const platform::ColliderBounds box = body->bounds();
    // Clamping gives the part of the body closest to the sphere. With the centre at 0, a radius of
    // 10 and a box at x 12 reaching 3 each way, the nearest point is 9 away, so the enemy shows
    // although its middle lies outside.
    const Vector3 nearest = glm::clamp(centre, box.center - box.extents, box.center + box.extents);
    const bool inReach = glm::dot(nearest - centre, nearest - centre) <= radius * radius;
    if (inReach != visuals->gameObject().activeSelf()) visuals->gameObject().SetActive(inReach);
  }
}

// ---- regions -----------------------------------------------------------------------------------------

void LevelRegion::Awake() {
  // A region set up without a collider builds its own from size. The centre is raised by half the
  // height so that the box stands on the region's origin: a height of 20 puts it at 10.
  if (!collider) {
    auto& box = gameObject().AddComponent<platform::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize(size);
    box.SetCenter(platform::Vector3(0.0f, size.y * 0.5f, 0.0f));
    collider.Reset(&box);
  }
  // Only the dinosaur changes the active region; the crowds crossing the volume are never paired
  // with it.
  collider->SetTriggerLayers(1 << playerLayer);
}

// The rectangle is given by its low corner and its extent: a centre at x 50 with a width of 40
// starts at 30. It follows the axes of the world, so a region's rotation has no effect on it.
platform::NavRect LevelRegion::Area() const {
  const Vector3 centre = transform().position();
  Vector3 extent = size;
  if (platform::BoxCollider* box = collider.Get()) extent = box->size() * transform().lossyScale();
  return platform::NavRect{centre.x - extent.x * 0.5f, centre.z - extent.z * 0.5f, extent.x, extent.z};
}

void LevelRegion::Initialize(Level& parent) {
  controller.Reset(&parent);
  GameBehaviour::Initialize(static_cast<GameBehaviour&>(parent));
}

// Drives the enemies GetAllEnemiesOnBounds collected. AddEnemy does not put wave enemies in this
// list, so they are not updated from here.
void LevelRegion::HandleUpdate() {
  for (auto& e : enemies) {
    if (BaseEnemy* enemy = e.Get()) enemy->HandleUpdate();
  }
}

void LevelRegion::OnTriggerEnter(platform::Collider& other) {
  Level* level = controller.Get();
  if (level == nullptr || other.gameObject().layer() != playerLayer) return;
  // Paths come first and the switch last, because the switch wakes the enemies of the new areas
  // and their graphs should be scanned by then.
  level->ScanPaths(region, neighbours);
  level->BuildPathsAhead(*this);
  level->ChangeActiveChunk(this);
}

// Covers a dinosaur that already stands in the volume while no region is active. Once one is
// active this changes nothing.
void LevelRegion::OnTriggerStay(platform::Collider& /*other*/) {
  if (Level* level = controller.Get()) level->SetActiveChunkIfNull(this);
}

void LevelRegion::GetAllEnemiesOnBounds() {
  enemies.clear();
  Level* level = controller.Get();
  if (level == nullptr) level = GetComponentInParent<Level>();
  if (level == nullptr) return;
  const Vector3 extent = collider ? collider->size() : size;
  // The reach is half the diagonal of the ground plan, a circle around the whole box: 60 by 80
  // gives 50. It takes in the corners and also some ground beyond the sides, so an enemy near a
  // border can be listed by more than one region.
  const float r = glm::length(Vector3(extent.x * 0.5f, 0.0f, extent.z * 0.5f));
  const Vector3 centre = transform().position();
  for (BaseEnemy* enemy : level->GetComponentsInChildren<BaseEnemy>(false)) {
    if (glm::distance(enemy->transform().position(), centre) <= r) enemies.emplace_back(enemy);
  }
}

// ---- controller -------------------------------------------------------------------------------------

void LevelController::BuildPathGraphs() {
  if (pathFinder) return;
  Level* l = currentLevel.Get();
  if (l == nullptr) return;
  if (l->gatherOnLoad) l->Gather();
  auto& finder = gameObject().AddComponent<platform::PathFinder>();
  // Only the scenery's static colliders block; actors move.
  finder.settings.agentRadius = 0.6f;
  for (auto& entry : l->regions) {
    LevelRegion* r = entry.Get();
    if (r == nullptr) continue;
    platform::NavGraph graph;
    graph.name = r->gameObject().name();
    graph.area = r->Area();
    finder.AddGraph(graph);
  }
  pathFinder.Reset(&finder);
}

// Nothing happens here on purpose of order: the level is initialised by the first Restart, when
// the run begins.
void LevelController::OnInitialize() {}

void LevelController::HandleUpdate() {
  if (Level* l = currentLevel.Get()) l->HandleUpdate();
}

platform::Transform* LevelController::GetStartingPoint() const {
  Level* l = currentLevel.Get();
  return l != nullptr ? l->spawnPoint.Get() : nullptr;
}

// Picks the point whose distance to the player is closest to the wanted one, nearer or farther.
// For 30, points at 22 and 41 are off by 8 and 11, so the one at 22 wins. On a tie the earlier
// entry stays, and with no points the result is the origin.
Vector3 LevelController::GetEnemySpawnPoint(Vector3 player, float distance) const {
  Level* l = currentLevel.Get();
  if (l == nullptr) return Vector3(0.0f);
  Vector3 best(0.0f);
  float bestDiff = std::numeric_limits<float>::infinity();
  for (auto& p : l->enemySpawnPoints) {
    LevelEnemySpawnPoint* point = p.Get();
    if (point == nullptr) continue;
    const float diff = std::fabs(glm::distance(point->Position(), player) - distance);
    if (diff < bestDiff) {
      bestDiff = diff;
      best = point->Position();
    }
  }
  return best;
}

void LevelController::Restart() {
  Level* l = currentLevel.Get();
  // The first call falls through to the set-up below; from the second on the level is restarted,
  // and the pop-ups and health bars left from the last run are cleared.
  if (l != nullptr && areaInitialized) {
    l->Restart();
    if (auto* run = dynamic_cast<GameplayController*>(Gameplay())) {
      if (ScorePopUpController* pops = run->scorePopUps.Get()) pops->DeactivateAll();
      if (auto* bars = dynamic_cast<IPoolReset*>(run->healthBars.Get())) bars->DeactivateAll();
    }
    return;
  }
  areaInitialized = true;
  if (l != nullptr) {
    BuildPathGraphs();
    // Handed over before Initialize, because the level's initialisation ends by scanning region 0
    // and would skip that without a finder.
    l->pathFinder_.Reset(pathFinder.Get());
    l->Initialize(*this);
  }
}

// ---- spawn point -------------------------------------------------------------------------------------

void LevelEnemySpawnPoint::OnEnable() {
  // The place is taken the first time the point is enabled and kept, so later moves of the object
  // or switching it off and on do not change where enemies appear.
  if (captured_) return;
  position_ = transform().position();
  captured_ = true;
}
