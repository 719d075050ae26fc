#include "game/run/threat_controller.h"

#include <algorithm>
#include <cmath>

#include "game/actors/base_enemy.h"
#include "game/dinosaur/player.h"
#include "game/effects/color_effects.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "platform/assets/assets.h"

using platform::Vector3;

namespace {
GameplayController* RunOf(GameBehaviour& b) { return dynamic_cast<GameplayController*>(b.Gameplay()); }

// The town takes on the look of the threat level.
void ShowThreatLook(GameBehaviour& b, int level) {
  GameplayController* run = RunOf(b);
  Level* town = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
  if (PaletteCycler* palette = town != nullptr ? town->threatPalette.Get() : nullptr) palette->CycleRegular(level);
}
}  // namespace

void ThreatController::OnInitialize() { settings = GetGameSettings().threat.Get(); }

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
  // The level removes what waves brought when it restarts; whatever is left here goes too.
  GameplayController* run = RunOf(*this);
  Level* level = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
  for (auto& ref : spawned_) {
    BaseEnemy* enemy = ref.Get();
    if (enemy == nullptr) continue;
    if (level != nullptr) {
      auto& list = level->enemies;
      list.erase(std::remove(list.begin(), list.end(), ref), list.end());
    }
    if (!enemy->gameObject().IsDestroyPending()) platform::Destroy(enemy->gameObject());
  }
  spawned_.clear();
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

void ThreatController::ForgetSpent() {
  // Eaten or thrown and put away: nothing will bring it back before the next run, so it goes now
  // and the lists stay as long as the living.
  GameplayController* run = RunOf(*this);
  Level* level = run != nullptr && run->level ? run->level->CurrentLevel() : nullptr;
  for (std::size_t i = 0; i < spawned_.size();) {
    BaseEnemy* enemy = spawned_[i].Get();
    const bool spent = enemy == nullptr || (!enemy->alive && !enemy->gameObject().activeSelf());
    if (!spent) {
      ++i;
      continue;
    }
    if (level != nullptr) {
      auto& list = level->enemies;
      list.erase(std::remove(list.begin(), list.end(), spawned_[i]), list.end());
    }
    if (enemy != nullptr) platform::Destroy(enemy->gameObject());
    spawned_[i] = spawned_.back();
    spawned_.pop_back();
  }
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
  for (int k = 0;; ++k) {
    const ThreatLevel* current = CurrentThreatLevel();
    if (current == nullptr || k >= current->spawnEnemyCount) break;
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
    platform::GameObject& made = platform::Instantiate(*tmpl, at, platform::Quat::Identity, &level->transform());
    BaseEnemy* enemy = made.GetComponent<BaseEnemy>();
    if (enemy == nullptr) {
      platform::Destroy(made);
      continue;
    }
    enemy->spawned = true;
    enemy->Initialize(*this);
    level->enemies.emplace_back(enemy);
    spawned_.emplace_back(enemy);
    ++spawnedThisRun_;
  }
}
