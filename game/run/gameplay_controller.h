// One run of the game: sets up a fresh level and dinosaur, walks the opening run states up to
// Gameplay, counts the run's score, destruction and rush bar, and closes the run after a defeat
// by handing the score to the progression.
#pragma once

#include <vector>

#include "game/contracts/contracts.h"
#include "game/run/run_hud.h"
#include "platform/core/core.h"
#include "template/game_controller.h"

namespace platform {
class Template;
}

class Player;
class LevelController;
class ScorePopUpController;
class DinoSettings;
class ThreatController;

// The label of the size-needed marker.
class ISizeIndicator {
public:
  virtual ~ISizeIndicator() = default;
  virtual void Show(int tier) = 0;
};

// The run's analytics events (the game's analytics service implements it).
class IRunAnalytics {
public:
  virtual ~IRunAnalytics() = default;
  virtual void RunStarted(bool firstRun, int runsStarted, float totalGameTime) = 0;
};

class GameplayController : public GameBehaviour, public IGameplayController, public IRun {
public:
  GameplayController();
  ~GameplayController() override;

  platform::Ref<LevelController> level;
  platform::Ref<Player> player;
  platform::Ref<ThreatController> threat;
  platform::Ref<ScorePopUpController> scorePopUps;
  platform::Ref<GameBehaviour> healthBars;  // UI_HealthBarsManager
  platform::Ref<platform::GameObject> sizeNeeded;
  platform::Ref<platform::Component> sizeIndicator;  // an ISizeIndicator

  int totalScoreGained = 0;  // the run's score
  int abilityActivationCount = 0;
  int dinoRushCount = 0;

  platform::IntEvent OnHealthChanged;
  platform::VoidEvent onRushBArFilled;
  platform::FloatEvent onScoreMultiplierChanged;

  int GrowthLevel() const override { return currentGrowthLevel; }
  // The rush bar's value (not the run's score).
  int Score() const { return currentExp; }
  void SetScore(int value);
  float ProgressToNextLevel() const override;
  int ExpNeededToNextLevel() const { return expNeededToNextLevel; }
  int Destruction() const { return objectsDestroyedInRun; }
  void SetDestruction(int value) { objectsDestroyedInRun = value; }
  float RunDuration() const;

  void OnInitialize() override;
  void HandleUpdate() override;
  void OnDestroy() override;

  void StartNewLevel() override;
  // The special-move button: counts the press as an activation, fired or not, and asks the
  // dinosaur to use its move. Keyboard Space and a gamepad's A press it during Gameplay.
  void PressSpecialMove();
  // Runs use this dinosaur whatever the progression has unlocked or selected (play-testing, the
  // bot); -1 follows the progression's selection.
  int dinoOverride = -1;
  void IncreaseScore(int amount);
  void GrowALevel();
  void ShowSizeInPosition(IConsumable* consumable, platform::Transform* position);
  void HideSizeInPosition(IConsumable* consumable) override;

  // The run as actors and the dinosaur see it.
  IPredator* Predator() const override;
  platform::Transform* LevelRoot() const override;
  platform::Transform* SpawnPoint() const override;
  void CreditScore(int score, platform::Vector3 at, int shown, bool healthIcon) override;
  platform::Component* HealthBars() const override { return healthBars.Get(); }
  void ShowScoreBar(float fraction) override;
  Totals RunTotals() const override;
  void OnRunStateChanged(RunState newState);
  // Ends the run under way as a defeat does (the player left it from the pause screen): scored,
  // reported and saved once, through the end screen. Outside a run it does nothing.
  void LeaveRun();

  // The growth formula: startXp grown level times, truncated at every step.
  int ExpForLevel(int level) const;

  // Raised when a run has been handed to the progression, just before the menu returns.
  platform::VoidEvent onRunEnded;

private:
  const GameplaySettings& settings() const;
  IRunHud* Hud() const;
  void ReportUnwiredSeams() const;
  void PlayerChangedHealth(int health);
  void ScoreMultiplierChanged(float multiplier);
  platform::Routine _StartNewLevel();
  // The run's dinosaur for these settings: the one kept from an earlier run of the same template,
  // cleared of that run, or made now (once) and kept; the others are switched off.
  Player* DinoFor(const DinoSettings& dinoSettings);
  // Makes the roster's dinosaurs (and a pack for the one whose move summons it) with the scene,
  // woken and switched off, so that no run makes one in the middle of play.
  void MakeRoster();
  Player* MakeDino(const DinoSettings& dinoSettings);
  platform::Routine Defeat();

  int currentExp = 0;
  int currentGrowthLevel = 0;
  int expNeededToNextLevel = 500;
  int objectsDestroyedInRun = 0;
  platform::Vector3 cameraOffset{0.0f};
  float runStart = 0.0f;
  platform::Ref<IConsumable> currentConsumable;
  platform::Ref<platform::Transform> currentTransform;
  platform::Ref<GameController> subscribed_;
  platform::Coroutine starting_;
  // One dinosaur per template the runs have used, made the first time and kept across runs.
  struct KeptDino {
    const platform::Template* from = nullptr;
    platform::Ref<Player> dino;
  };
  std::vector<KeptDino> keptDinos_;
  // What the current town can hold at once (placed obstacles and enemies, the waves' cap), for
  // the room of the dinosaurs' volumes.
  std::size_t TownPopulation() const;
  // Gives the roster's volumes and the rack's weapons room for the town when it holds more than
  // they were given room for; the run's dinosaur always has it.
  void ReserveForTown();
  std::size_t reservedPopulation_ = 0;
};
