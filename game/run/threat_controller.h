// Threat: every kill's credited score builds up threat, thresholds turn it into a level (the
// HUD's stars), and at every level above 0 waves of enemies arrive at spawn points around the
// dinosaur. The gameplay controller initialises, restarts and updates it with the run.
//
// Wave enemies are kept per template: one that is spent (eaten or thrown and hidden), or every
// one at a restart, is switched off and kept, and a later wave brings it back in a fresh state.
// The keeps are filled between gameplay frames, a few enemies a frame, up to what the settings
// can ask for, so a wave in play makes nothing.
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
  // Back to level 0 and score 0 with no spawned enemy left out. The wave timer keeps its value.
  void Restart();
  void AddThreatScore(float score);
  // Wave pacing, then the spawned enemies' own updates (no region lists them).
  void HandleUpdate() override;
  // Every frame: outside Gameplay frames, fills the keeps by a few enemies.
  void Update() override;

  // This run's figures.
  int MaxThreatLevel() const { return maxThreatLevel_; }
  int SpawnedThisRun() const { return spawnedThisRun_; }
  const std::vector<platform::Ref<BaseEnemy>>& Spawned() const { return spawned_; }
  float SpawnTimer() const { return enemySpawnTimer; }
  // Enemy objects made for waves since the scene was built (kept, or out in the town).
  int EnemiesMade() const { return enemiesMade_; }
  // Kept enemies waiting for a wave, of every template.
  int EnemiesKept() const;
  // The most wave enemies out at once (the settings' cap).
  int MaxSpawned() const;

  // Waves come at most this often, whatever a level's interval says [s].
  static constexpr float kMinimumWaveInterval = 1.0f;
  // Enemies made for the keeps in one frame outside Gameplay.
  static constexpr int kMadePerFrame = 2;

private:
  // The enemies of one template waiting for a wave, and how many it should hold.
  struct Keep {
    const platform::Template* kind = nullptr;
    std::vector<platform::Ref<BaseEnemy>> waiting;
    int wanted = 0;
    int made = 0;
  };

  const ThreatLevel* CurrentThreatLevel() const;
  void SetThreatLevel(int level);
  void SpawnEnemies();
  void ForgetSpent();
  // Plans a keep for every template a level can bring.
  void PlanKeeps();
  Keep* KeepOf(const platform::Template* kind);
  // One more enemy of the keep's template, switched off and kept; null when the template has no
  // enemy on its root.
  BaseEnemy* MakeKept(Keep& keep);
  // A kept enemy of that template, or a new one when none waits; made switched on at `at`.
  BaseEnemy* Bring(const platform::Template& kind, platform::Vector3 at, platform::Transform& parent);
  // Out of the level's list and the spawned list, switched off and kept.
  void PutAway(std::size_t index);
  // Makes room for one more spawned enemy by putting away one that lies dead, out of sight if
  // one is; false when every one is alive.
  bool ClearOneDead();

  const ThreatSettings* settings = nullptr;
  float enemySpawnTimer = 0.0f;
  std::vector<platform::Ref<BaseEnemy>> spawned_;
  std::vector<Keep> keeps_;
  int enemiesMade_ = 0;
  int maxThreatLevel_ = 0;
  int spawnedThisRun_ = 0;
  bool warnedEmpty_ = false;
};
