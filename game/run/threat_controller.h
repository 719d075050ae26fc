// Threat: every kill's credited score builds up threat, thresholds turn it into a level (the
// HUD's stars), and at every level above 0 waves of enemies arrive at spawn points around the
// dinosaur. The gameplay controller initialises, restarts and updates it with the run.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/settings.h"

class BaseEnemy;

class ThreatController : public GameBehaviour {
public:
  int threatLevel = 0;       // index into the settings' levels
  float threatScore = 0.0f;  // accumulated this run
  platform::IntEvent OnThreatChanged;
  // Spawned enemies of one wave stand this far apart around their spawn point [wu].
  float waveSpread = 2.5f;

  void OnInitialize() override;
  // Back to level 0 and score 0 with no spawned enemy left. The wave timer keeps its value.
  void Restart();
  void AddThreatScore(float score);
  // Wave pacing, then the spawned enemies' own updates (no region lists them).
  void HandleUpdate() override;

  // This run's figures.
  int MaxThreatLevel() const { return maxThreatLevel_; }
  int SpawnedThisRun() const { return spawnedThisRun_; }
  const std::vector<platform::Ref<BaseEnemy>>& Spawned() const { return spawned_; }
  float SpawnTimer() const { return enemySpawnTimer; }

  // Waves come at most this often, whatever a level's interval says [s].
  static constexpr float kMinimumWaveInterval = 1.0f;

private:
  const ThreatLevel* CurrentThreatLevel() const;
  void SetThreatLevel(int level);
  void SpawnEnemies();
  void ForgetSpent();

  const ThreatSettings* settings = nullptr;
  float enemySpawnTimer = 0.0f;
  std::vector<platform::Ref<BaseEnemy>> spawned_;
  int maxThreatLevel_ = 0;
  int spawnedThisRun_ = 0;
  bool warnedEmpty_ = false;
};
