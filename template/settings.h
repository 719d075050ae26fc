// Every tunable of the game: the subsystem settings assets and records, and the two aggregates
// (game settings: rules and balance; art settings: presentation and distances) that the game
// controller holds. Member initialisers are the defaults of a newly made asset; files override
// only what they set. Times are seconds, distances world units, speeds world units per second.
#pragma once

#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/core.h"

// The one special move of a dinosaur.
enum class SpecialMove : int { INVALID = -1, Dash = 0, Flamethrower = 1, Earthquake = 2, PackTactics = 3 };

// Kinds of mounted weapon; Random asks the settings for a random listed kind.
enum class PowerUpType : int { INVALID = 0, RocketLauncher = 1, MachineGun = 2, Random = 999 };

// Two collision layers that pass through each other without pushing or reporting.
struct LayerCollision {
  int layerA = 0;  // [0, 31]
  int layerB = 0;  // [0, 31]
};

// Run tunables.
class GameplaySettings : public platform::SettingsAsset {
public:
  float delayLevelStart = 2.0f;   // seconds between level set-up and waiting for input [>= 0]
  int enemyLayer = 0;             // layer mask hit by the dinosaur's projectiles
  int playerLayer = 0;            // layer mask hit by soldiers' and fortresses' projectiles
  int startXp = 500;              // rush-bar size at growth level 0 [> 0]
  float expIncrease = 1.5f;       // factor per growth level [> 0]
  bool healOnGrowUp = true;       // growing a size level refills health
  float enemyDeathLength = 0.5f;  // seconds an eaten or thrown enemy stays visible [>= 0]
  bool startRunningOnTouch = false;
  // The collision matrix: every pair listed ignores each other; all other pairs collide.
  std::vector<LayerCollision> ignoreLayerCollisions;

  // startXp grown milestonesCompleted times (truncated at every step).
  int CalculateExp(int milestonesCompleted) const;
};

class LevelControllerSettings : public platform::SettingsAsset {
public:
  platform::TemplateRef<> defaultLevel;  // stored; nothing reads it
};

// Per-tier texts and pictures of the size table.
struct SizeData {
  std::string name;
  std::string canEat;
  platform::FileRef icon;
  std::string iconText;
  bool isApexPredator = false;
  bool useDino1 = true;
  platform::FileRef dino1;
  int dino1Size = 0;
  bool useDino2 = true;
  platform::FileRef dino2;
  int dino2Size = 0;
  bool useDino3 = true;
  platform::FileRef dino3;
  int dino3Size = 0;
};

// The dinosaurs' shared tunables.
class CharacterSettings : public platform::SettingsAsset {
public:
  bool useAutoWalk = true;
  bool useAcceleration = true;
  float animatorSpeedChangeOnMaxSpeed = 2.0f;
  float cameraFrontPointMaxDistance = 5.0f;      // world units
  float suddenTurnLock = 5.0f;                   // degrees per frame
  float cameraTurnStep = 0.1f;                   // fraction per frame
  float startingHealth = 0.6f;                   // fraction of maximum health [0, 1]
  platform::AnimationCurve healthDepletionRate;  // remaining health 0..1 -> seconds to the next hunger tick
  int hungerTickDamage = 10;
  int hungerTickDamageIncreasePerLevel = 10;
  float iFramesAfterHit = 0.5f;  // seconds
  bool enableDamageOnColliderStay = true;
  int startingSize = 1;
  int sizeIncreasePerLv = 1;
  int startingVisualSize = 1;
  float visualSizeGainedPerLv = 0.5f;
  std::vector<SizeData> sizeText;
  float duration = 1.0f;          // seconds of the grow animation
  float sizeDownDuration = 0.7f;  // seconds per rush scale change
  float cameraDistance = 10.0f;   // world units
  float godModeDuration = 1.0f;   // seconds
  float godModeDamageMultiplier = 1.5f;
  float godModeSpeedMultiplier = 1.2f;
  float godModeSizeIncrease = 2.0f;
  float attackMinimumTime = 0.4f;
  float highlightArea = 6.0f;
  float scoreMultiplierTimer = 3.0f;
  int scoreMultiplierInterval = 3;
  float multiplierIncrease = 1.0f;
  bool resetMultiplierOnHit = false;
  float attackAnimationSpeed = 1.0f;
  bool startWithFullAbility = true;
  float dashSpeed = 40.0f;
  float dashSpeedGainedPerLevel = 5.0f;
  float dashDuration = 1.0f;
  float dashCooldown = 3.0f;
  float flamethrowerWidth = 3.0f;
  float flamethrowerLength = 7.0f;
  int flamethrowerDamagePerSecond = 20;
  float flameDuration = 3.0f;
  float flameCooldown = 6.0f;
  float dotDuration = 6.0f;
  float dotInterval = 1.0f;
  float fireDotDamage = 10.0f;
  bool fireCanAffectHigherTiers = true;
  float earthDamage = 40.0f;
  float earthInterval = 0.5f;
  float earthDuration = 4.0f;
  float earthCooldown = 8.0f;
  float earthArea = 8.0f;
  float packLifeTime = 6.0f;
  float packDamagePerSecond = 2.0f;
  float orbitDistance = 6.0f;
  float packMaxDistanceFromPlayer = 10.0f;
  int packSize = 3;
  platform::TemplateRef<> packMember;
  float packCooldown = 1.0f;

  int GetCharacterSize(int level) const { return startingSize + level * sizeIncreasePerLv; }
  float GetVisualsSize(int level, bool godMode) const;
  float GetNextHungerTick(float remainingHealth) const { return healthDepletionRate.Evaluate(remainingHealth); }
  int GetHungerTickDamage(int level) const { return hungerTickDamage + level * hungerTickDamageIncreasePerLevel; }
  float GetDashSpeed(int level) const { return dashSpeed + dashSpeedGainedPerLevel * static_cast<float>(level); }
  // sizeText[size], or none outside the table. Callers pass a tier minus one.
  const SizeData* GetSizeData(int size) const;
};

// One selectable dinosaur.
class DinoSettings : public platform::SettingsAsset {
public:
  bool isUnlockable = true;
  std::string name = "Default Dino";
  int size = 1;
  platform::TemplateRef<> playerTemplate;
  platform::TemplateRef<> uiTemplate;
  platform::FileRef icon;
  int maxSize = 5;
  float walkSpeed = 10.0f;
  float extraWalkSpeed = 10.0f;
  float timeToReachPeakMovement = 5.0f;
  float walkSpeedGainedPerLevel = 5.0f;
  int baseHealth = 100;
  int healthIncreasedPerLv = 50;
  float attackInitialDamage = 10.0f;
  float initialDamageGainedPerLevel = 5.0f;
  float attackDamage = 1.0f;
  float damageGainedPerLevel = 1.0f;
  float attackTriggerArea = 1.0f;
  float attackTriggerHeight = 1.0f;
  float attackFrontDistance = 1.0f;
  SpecialMove specialMove = SpecialMove::Dash;
  int startingPowerUpSlots = 1;
  float slotsGainedPerLevel = 0.5f;
  int maxPowerUps = 3;

  int MaxSize() const { return maxSize; }
};

struct PowerUpStats {
  PowerUpType type = PowerUpType::INVALID;
  float baseFireRate = 1.0f;                // shots per second per socket at level 0
  float increasedFireRatePerRarity = 0.2f;  // per level
  int baseDamage = 10;
  int increasedDamagePerRarity = 10;
  float bulletSpeed = 10.0f;
  float bulletSize = 0.75f;
  float bulletLifetime = 4.0f;
  int range = 20;
  float areaOfEffect = 0.0f;
  int maxLevel = 5;
  platform::TemplateRef<> projectile;

  float GetBulletsPerSecond(int upgrades) const {
    return baseFireRate + increasedFireRatePerRarity * static_cast<float>(upgrades);
  }
  int GetDamage(int upgrades) const { return baseDamage + upgrades * increasedDamagePerRarity; }
};

class PowerUpSettings : public platform::SettingsAsset {
public:
  std::vector<PowerUpStats> powerUps;
  platform::TemplateRef<> machineGun;
  platform::TemplateRef<> rocketLauncher;

  // The type of an entry chosen uniformly by index (INVALID when the list is empty).
  PowerUpType GetRandomPowerUp() const;
  const PowerUpStats* GetPowerUpSettings(PowerUpType type) const;
  const platform::Template* GetPowerUpTemplate(PowerUpType type) const;
};

class ProgressionControllerSettings : public platform::SettingsAsset {
public:
  int startMilestone = 500;
  float milestoneIncrease = 1.5f;

  // size(0) = startMilestone; size(n) = truncate(size(n - 1) * milestoneIncrease).
  int CalculateMilestone(int milestonesCompleted) const;
};

struct ThreatLevelEnemy {
  platform::TemplateRef<> enemy;
  float chance = 0.0f;  // weight
};

struct ThreatLevel {
  int threatScore = 0;  // where this level ends and the next begins
  int spawnEnemyCount = 0;
  int spawnEnemyTimer = 0;  // whole seconds between waves
  std::vector<ThreatLevelEnemy> enemies;

  const platform::Template* GetRandomEnemyType() const;
};

class ThreatSettings : public platform::SettingsAsset {
public:
  float enemySpawnDistance = 15.0f;
  std::vector<ThreatLevel> threatLevel;

  // First level whose threshold lies above the score, else the last (-1 for an empty list).
  int GetThreatLevelForScore(float threatScore) const;
};

class TutorialSettings : public platform::SettingsAsset {
public:
  int controlsShowCount = 3;              // runs started up to which the controls tutorial opens
  float controlsInteractionDelay = 5.0f;  // seconds the opened tutorial refuses to close
};

struct ColorScore {
  int score = 0;
  platform::Color color{0, 0, 0, 0};
};

struct PopUpSettings {
  std::vector<ColorScore> scoresByColor;  // ascending score
  float lifetime = 1.5f;
  float initialSize = 0.7f;
  float endSize = 1.3f;
  float extraSizePerPoint = 0.002f;
  float maxExtraSize = 0.5f;

  // Colour of the last threshold not above the score, or the first entry's.
  platform::Color GetColor(int score) const;
};

struct SkillArtSettings {
  SpecialMove type = SpecialMove::Dash;
  platform::FileRef icon;
  platform::FileRef inactiveIcon;
  std::string name = "Skill";
  platform::Color backgroundColor{0, 0, 0, 0};
};

struct ProgressBarArtSettings {
  float fillSpeed = 1.0f;
};

struct TargetingArtSettings {
  platform::Color targetableOutlineColor = platform::Colors::Green;
  platform::Color targetableFillColor = platform::Colors::Green;
  platform::Color untargetableOutlineColor = platform::Colors::Red;
  platform::Color untargetableFillColor = platform::Colors::Red;
};

class BaseGameSettings {
public:
  platform::AssetRef<GameplaySettings> gameplay;
  platform::AssetRef<LevelControllerSettings> levelController;
  platform::AssetRef<CharacterSettings> player;
  std::vector<platform::AssetRef<DinoSettings>> dinos;  // menu order; the index is the dinosaur's id
  int dinoLockAfter = 3;
  float healthMax = 10.0f;
  float movementMax = 10.0f;
  float damageMax = 10.0f;
  platform::AssetRef<PowerUpSettings> powerUps;
  platform::AssetRef<ProgressionControllerSettings> progression;
  platform::AssetRef<ThreatSettings> threat;
  platform::AssetRef<TutorialSettings> tutorials;

  int DinosAvailable() const { return static_cast<int>(dinos.size()); }
  int ActualDinosAvailable() const;
  const DinoSettings* GetDinoSettings(int id) const;
};

class GameSettings : public BaseGameSettings {};

class BaseArtSettings {
public:
  TargetingArtSettings targetingArtSettings;
  float renderDistanceVertical = 100.0f;     // half-depth (z) of the render box
  float renderDistanceHorizontal = 100.0f;   // half-width (x)
  float computeDistanceVertical = 200.0f;    // half-depth (z) of the compute box
  float computeDistanceHorizontal = 200.0f;  // half-width (x)
  float biteInterval = 0.6f;                 // seconds between two run-attack poses
  PopUpSettings popUpSettings;
  float showDuration = 2.0f;  // seconds the size-tier hint stays
  std::vector<SkillArtSettings> skills;
  ProgressBarArtSettings progressBar;

  bool CanRender(platform::Vector3 position, platform::Vector3 playerPos) const;
  bool CanCompute(platform::Vector3 position, platform::Vector3 playerPos) const;
  const SkillArtSettings* GetSettings(SpecialMove move) const;
};

class ArtSettings : public BaseArtSettings {};

class AssetGameSettings : public platform::SettingsAsset {
public:
  const GameSettings& Data() const { return data; }
  GameSettings data;
};

class AssetArtSettings : public platform::SettingsAsset {
public:
  const ArtSettings& Data() const { return data; }
  ArtSettings data;
};
