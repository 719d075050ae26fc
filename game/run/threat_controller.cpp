#include "game/run/threat_controller.h"

#include <algorithm>
#include <cmath>

#include "game/actors/base_enemy.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/dinosaur/player.h"
#include "game/effects/color_effects.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "platform/assets/assets.h"

using platform::Vector3;

namespace {
GameplayController* RunOf(GameBehaviour& b) { return platform::ComponentCast<GameplayController>(b.Gameplay()); }

Level* TownOf(GameBehaviour& b) {
  GameplayController* run = RunOf(b);
  return run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
}

// The town takes on the look of the threat level.
void ShowThreatLook(GameBehaviour& b, int level) {
  GameplayController* run = RunOf(b);
  Level* town = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
  if (PaletteCycler* palette = town != nullptr ? town->threatPalette.Get() : nullptr) palette->CycleRegular(level);
}
}  // namespace

void ThreatController::OnInitialize() {
  settings = GetGameSettings().threat.Get();
  PlanKeeps();
}

int ThreatController::MaxSpawned() const { return settings != nullptr ? std::max(1, settings->maxSpawnedEnemies) : 1; }

void ThreatController::PlanKeeps() {
  if (settings == nullptr) return;
  // Any wave may draw one template for every enemy it brings, so each keep holds the cap.
  const int cap = MaxSpawned();
  spawned_.reserve(static_cast<std::size_t>(cap));
  for (const ThreatLevel& level : settings->threatLevel) {
    if (level.spawnEnemyCount <= 0) continue;
    for (const ThreatLevelEnemy& entry : level.enemies) {
      const platform::Template* kind = entry.enemy.Get();
      if (kind == nullptr || !(entry.chance > 0.0f)) continue;
      Keep* keep = KeepOf(kind);
      if (keep == nullptr) {
        keeps_.push_back(Keep{kind, {}, 0, 0});
        keep = &keeps_.back();
      }
      keep->wanted = cap;
      keep->waiting.reserve(static_cast<std::size_t>(cap));
    }
  }
}

ThreatController::Keep* ThreatController::KeepOf(const platform::Template* kind) {
  for (Keep& keep : keeps_) {
    if (keep.kind == kind) return &keep;
  }
  return nullptr;
}

int ThreatController::EnemiesKept() const {
  int kept = 0;
  for (const Keep& keep : keeps_) kept += static_cast<int>(keep.waiting.size());
  return kept;
}

BaseEnemy* ThreatController::MakeKept(Keep& keep) {
  platform::GameObject& made = platform::Instantiate(*keep.kind, &transform());
  BaseEnemy* enemy = made.GetComponent<BaseEnemy>();
  if (enemy == nullptr) {
    platform::Debug::LogWarning(
        "A threat level lists a template without an enemy on its root: " + keep.kind->rootName(), this);
    platform::Destroy(made);
    keep.wanted = keep.made;  // nothing to keep of it
    return nullptr;
  }
  made.SetActive(false);
  enemy->ResolveParts();
  enemy->spawned = true;
  enemy->spawnTemplate = keep.kind;
  ++keep.made;
  ++enemiesMade_;
  // The shots it can have in the air join the projectile pool's reserve, its bursts their frames.
  if (auto* soldier = dynamic_cast<BaseSoldier*>(enemy)) {
    if (const platform::Template* shot = soldier->projectile.Get()) {
      ProjectilePool::Instance().ReserveBetweenFrames(*shot, soldier->PeakShotsInFlight());
    }
    soldier->ReserveBursts();
  }
  keep.waiting.emplace_back(enemy);
  return enemy;
}

void ThreatController::Update() {
  if (!ProjectilePool::OutsideGameplay()) return;
  // The level's list gains the spawned enemies: room for all of them now, not in a wave.
  if (Level* level = TownOf(*this)) level->ReserveEnemies(static_cast<std::size_t>(MaxSpawned()));
  int budget = kMadePerFrame;
  for (Keep& keep : keeps_) {
    while (budget > 0 && keep.made < keep.wanted) {
      --budget;
      if (MakeKept(keep) == nullptr) break;
    }
  }
}

const ThreatLevel* ThreatController::CurrentThreatLevel() const {
  if (settings == nullptr || threatLevel < 0 || threatLevel >= static_cast<int>(settings->threatLevel.size())) {
    return nullptr;
  }
  return &settings->threatLevel[static_cast<std::size_t>(threatLevel)];
}

void ThreatController::Restart() {
  threatLevel = 0;
  threatScore = 0.0f;
  maxThreatLevel_ = 0;
  spawnedThisRun_ = 0;
  // The level leaves what waves brought to us; every one goes back to its keep.
  while (!spawned_.empty()) PutAway(spawned_.size() - 1);
  OnThreatChanged.Invoke(0);
  ShowThreatLook(*this, 0);
}

void ThreatController::AddThreatScore(float score) {
  threatScore += score;
  if (settings == nullptr) return;
  const int level = settings->GetThreatLevelForScore(threatScore);
  if (level != threatLevel && level >= 0) SetThreatLevel(level);
}

void ThreatController::SetThreatLevel(int level) {
  // Formatted only when a log file, a listener or a verbose stderr keeps the line.
  if (platform::Logger::Records(platform::LogType::Log)) {
    platform::Debug::Log(platform::Format("Threat level set to {0}!", level), this);
  }
  threatLevel = level;
  maxThreatLevel_ = std::max(maxThreatLevel_, level);
  OnThreatChanged.Invoke(level);
  ShowThreatLook(*this, level);
  enemySpawnTimer = 0.0f;
}

void ThreatController::HandleUpdate() {
  if (threatLevel > 0) {
    enemySpawnTimer -= platform::Time::DeltaTime();
    if (enemySpawnTimer < 0.0f) {
      const ThreatLevel* current = CurrentThreatLevel();
      // An interval of 0 would bring a wave every frame.
      enemySpawnTimer =
          std::max(kMinimumWaveInterval, current != nullptr ? static_cast<float>(current->spawnEnemyTimer) : 0.0f);
      SpawnEnemies();
    }
  }
  for (std::size_t i = 0; i < spawned_.size(); ++i) {
    if (BaseEnemy* enemy = spawned_[i].Get()) enemy->HandleUpdate();
  }
  ForgetSpent();
}

void ThreatController::PutAway(std::size_t index) {
  const platform::Ref<BaseEnemy> ref = spawned_[index];
  spawned_[index] = spawned_.back();
  spawned_.pop_back();
  if (Level* level = TownOf(*this)) level->RemoveEnemy(ref);
  BaseEnemy* enemy = ref.Get();
  if (enemy == nullptr || enemy->gameObject().IsDestroyPending()) return;
  Keep* keep = KeepOf(enemy->spawnTemplate);
  if (keep == nullptr) {
    // Not one of ours to keep (no template known): it goes, as before there were keeps.
    platform::Destroy(enemy->gameObject());
    return;
  }
  enemy->PutAway(&transform());
  keep->waiting.emplace_back(enemy);
}

void ThreatController::ForgetSpent() {
  // Eaten or thrown and put away: nothing brings it back before a wave does, so it goes back to
  // its keep now and the lists stay as long as the living.
  for (std::size_t i = 0; i < spawned_.size();) {
    BaseEnemy* enemy = spawned_[i].Get();
    const bool spent = enemy == nullptr || (!enemy->alive && !enemy->gameObject().activeSelf());
    if (spent) {
      PutAway(i);
    } else {
      ++i;
    }
  }
}

bool ThreatController::ClearOneDead() {
  GameplayController* run = RunOf(*this);
  const platform::Vector3 dino =
      run != nullptr && run->player ? run->player->transform().position() : platform::Vector3(0.0f);
  const ArtSettings& art = GetArtSettings();
  // A body out of the dinosaur's sight first; else the one that fell first among those listed.
  std::size_t dead = spawned_.size();
  for (std::size_t i = 0; i < spawned_.size(); ++i) {
    BaseEnemy* enemy = spawned_[i].Get();
    if (enemy == nullptr || (!enemy->alive && !art.CanRender(enemy->transform().position(), dino))) {
      PutAway(i);
      return true;
    }
    if (!enemy->alive && dead == spawned_.size()) dead = i;
  }
  if (dead == spawned_.size()) return false;
  PutAway(dead);
  return true;
}

BaseEnemy* ThreatController::Bring(const platform::Template& kind, Vector3 at, platform::Transform& parent) {
  Keep* keep = KeepOf(&kind);
  if (keep == nullptr) {
    keeps_.push_back(Keep{&kind, {}, MaxSpawned(), 0});
    keep = &keeps_.back();
  }
  BaseEnemy* enemy = nullptr;
  while (enemy == nullptr && !keep->waiting.empty()) {
    enemy = keep->waiting.back().Get();  // one destroyed with the scene is skipped
    keep->waiting.pop_back();
  }
  // An empty keep (its filling not done yet, or a template no level planned for) makes one now;
  // it is kept like the others afterwards.
  if (enemy == nullptr) {
    if (MakeKept(*keep) == nullptr) return nullptr;
    enemy = keep->waiting.back().Get();
    keep->waiting.pop_back();
  }
  if (enemy->Controller() == nullptr) {
    // Never out before: placed as a newly made one and initialised where it stands.
    enemy->transform().SetParent(&parent);
    enemy->transform().SetPosition(at);
    enemy->transform().SetRotation(platform::Quat::Identity);
    enemy->gameObject().SetActive(true);
    enemy->Initialize(*this);
  } else {
    enemy->Respawn(at);
    if (enemy->transform().parent() != &parent) enemy->transform().SetParent(&parent);
  }
  return enemy;
}

void ThreatController::SpawnEnemies() {
  GameplayController* run = RunOf(*this);
  if (run == nullptr || !run->player || !run->level) return;
  LevelController* levels = run->level.Get();
  Level* level = levels->CurrentLevel();
  if (level == nullptr || settings == nullptr) return;
  if (level->enemySpawnPoints.empty()) return;
  const Vector3 dino = run->player->transform().position();
  const Vector3 point = levels->GetEnemySpawnPoint(dino, settings->enemySpawnDistance);
  const int cap = MaxSpawned();
  for (int k = 0;; ++k) {
    const ThreatLevel* current = CurrentThreatLevel();
    if (current == nullptr || k >= current->spawnEnemyCount) break;
    // The town holds so many of them at once: a dead one makes room (one out of sight first),
    // else the wave is smaller.
    if (static_cast<int>(spawned_.size()) >= cap && !ClearOneDead()) break;
    const platform::Template* tmpl = current->GetRandomEnemyType();
    if (tmpl == nullptr) {
      if (!warnedEmpty_) {
        platform::Debug::LogWarning(
            platform::Format("Threat level {0} lists no enemies; its waves bring nobody.", threatLevel), this);
        warnedEmpty_ = true;
      }
      return;
    }
    // One wave, one spawn point: the enemies stand in a ring around it instead of inside each
    // other.
    const int count = std::max(1, current->spawnEnemyCount);
    const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
    const float radius = count > 1 ? waveSpread : 0.0f;
    const Vector3 at = point + Vector3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
    if (platform::Logger::Records(platform::LogType::Log)) {
      platform::Debug::Log(platform::Format("Spawning at: ({0:F2}, {1:F2}, {2:F2}) - distance {3}", at.x, at.y, at.z,
                                            glm::distance(dino, at)),
                           this);
    }
    BaseEnemy* enemy = Bring(*tmpl, at, level->transform());
    if (enemy == nullptr) continue;
    level->AddEnemy(*enemy);
    spawned_.emplace_back(enemy);
    ++spawnedThisRun_;
  }
}
