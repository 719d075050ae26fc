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
  float delayLevelStart = 2.0f;      // seconds between level set-up and waiting for input [>= 0]
  int enemyLayer = 0;                // layer mask hit by the dinosaur's projectiles [bits 0..31]
  int playerLayer = 0;               // layer mask hit by soldiers' and fortresses' projectiles [bits 0..31]
  int startXp = 500;                 // rush-bar size at growth level 0, points [>= 1]
  float expIncrease = 1.5f;          // factor per growth level [> 0]
  bool healOnGrowUp = true;          // growing a size level refills health
  float enemyDeathLength = 0.5f;     // seconds an eaten or thrown enemy stays visible [>= 0]
  bool startRunningOnTouch = false;  // a touch, not only a direction, starts the run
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
  std::string name;  // shown in the menu
  std::string canEat;
  platform::FileRef icon;
  std::string iconText;
  bool isApexPredator = false;
  bool useDino1 = true;
  platform::FileRef dino1;
  int dino1Size = 0;  // size tier of the pictured prey [any]
  bool useDino2 = true;
  platform::FileRef dino2;
  int dino2Size = 0;  // size tier of the pictured prey [any]
  bool useDino3 = true;
  platform::FileRef dino3;
  int dino3Size = 0;  // size tier of the pictured prey [any]
};

// The dinosaurs' shared tunables.
class CharacterSettings : public platform::SettingsAsset {
public:
  bool useAutoWalk = true;                       // the dinosaur walks forward without input
  bool useAcceleration = true;                   // walking gains extraWalkSpeed over timeToReachPeakMovement
  float animatorSpeedChangeOnMaxSpeed = 2.0f;    // extra animation speed at full acceleration, factor [any]
  float cameraFrontPointMaxDistance = 5.0f;      // farthest look-ahead of the camera point, world units [>= 0]
  float suddenTurnLock = 5.0f;                   // input turn that counts as sudden, degrees per frame [0, 180]
  float cameraTurnStep = 0.1f;                   // change of the look-ahead fraction per frame [0, 1]
  float startingHealth = 0.6f;                   // fraction of maximum health at the start [0, 1]
  platform::AnimationCurve healthDepletionRate;  // remaining health 0..1 -> seconds to the next hunger tick
  int hungerTickDamage = 10;                     // health points per hunger tick at growth level 0 [any]
  int hungerTickDamageIncreasePerLevel = 10;     // health points added to the tick per growth level [any]
  float iFramesAfterHit = 0.5f;                  // seconds of immunity after a hit [>= 0]
  bool enableDamageOnColliderStay = true;        // a contact that lasts keeps hurting
  int startingSize = 1;                          // size tier at growth level 0 [any]
  int sizeIncreasePerLv = 1;                     // size tiers added per growth level [any]
  int startingVisualSize = 1;                    // uniform scale at growth level 0 [any]
  float visualSizeGainedPerLv = 0.5f;            // scale added per growth level [any]
  std::vector<SizeData> sizeText;                // indexed by size tier minus one
  float duration = 1.0f;                         // seconds of the grow animation [>= 0]
  float sizeDownDuration = 0.7f;                 // seconds per rush scale change [>= 0]
  float cameraDistance = 10.0f;                  // how far the camera moves back per growth, world units [any]
  float godModeDuration = 1.0f;                  // seconds of the rush [>= 0]
  float godModeDamageMultiplier = 1.5f;          // damage factor during the rush [>= 0]
  float godModeSpeedMultiplier = 1.2f;           // speed factor during the rush [>= 0]
  float godModeSizeIncrease = 2.0f;              // scale factor during the rush [>= 0]
  float attackMinimumTime = 0.4f;                // seconds a bite lasts at least [>= 0]
  float highlightArea = 6.0f;                    // radius of the target highlight, world units [>= 0]
  float scoreMultiplierTimer = 3.0f;             // seconds a kill streak waits for the next kill [>= 0]
  int scoreMultiplierInterval = 3;               // kills per multiplier step [>= 1]
  float multiplierIncrease = 1.0f;               // multiplier added per step [any]
  bool resetMultiplierOnHit = false;             // a hit taken ends the streak
  float attackAnimationSpeed = 1.0f;             // bite animation speed, factor [>= 0]
  bool startWithFullAbility = true;              // the special move is ready at the start of a run
  float dashSpeed = 40.0f;                       // world units per second at growth level 0 [>= 0]
  float dashSpeedGainedPerLevel = 5.0f;          // world units per second added per growth level [any]
  float dashDuration = 1.0f;                     // seconds [>= 0]
  float dashCooldown = 3.0f;                     // seconds [>= 0]
  float flamethrowerWidth = 3.0f;                // world units [>= 0]
  float flamethrowerLength = 7.0f;               // world units [>= 0]
  int flamethrowerDamagePerSecond = 20;          // health points per second [>= 0]
  float flameDuration = 3.0f;                    // seconds [>= 0]
  float flameCooldown = 6.0f;                    // seconds [>= 0]
  float dotDuration = 6.0f;                      // seconds a burning target keeps burning [>= 0]
  float dotInterval = 1.0f;                      // seconds between two burn ticks [> 0]
  float fireDotDamage = 10.0f;                   // health points per burn tick [>= 0]
  bool fireCanAffectHigherTiers = true;          // flames hurt targets above the dinosaur's size tier
  float earthDamage = 40.0f;                     // health points per quake tick [>= 0]
  float earthInterval = 0.5f;                    // seconds between two quake ticks [> 0]
  float earthDuration = 4.0f;                    // seconds [>= 0]
  float earthCooldown = 8.0f;                    // seconds [>= 0]
  float earthArea = 8.0f;                        // radius, world units [>= 0]
  float packLifeTime = 6.0f;                     // seconds a summoned pack stays [>= 0]
  float packDamagePerSecond = 2.0f;              // health points per second per member [>= 0]
  float orbitDistance = 6.0f;                    // world units from the dinosaur [>= 0]
  float packMaxDistanceFromPlayer = 10.0f;       // world units before a member runs back [>= 0]
  int packSize = 3;                              // members per summon [>= 0]
  platform::TemplateRef<> packMember;            // the member's template
  float packCooldown = 1.0f;                     // seconds [>= 0]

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
  bool isUnlockable = true;           // counts among the dinosaurs that milestones unlock
  std::string name = "Default Dino";  // shown in the menu
  int size = 1;                       // size tier at growth level 0 [any]
  platform::TemplateRef<> playerTemplate;
  platform::TemplateRef<> uiTemplate;
  platform::FileRef icon;
  int maxSize = 5;                              // last growth level [any]
  float walkSpeed = 10.0f;                      // world units per second [>= 0]
  float extraWalkSpeed = 10.0f;                 // world units per second added at full acceleration [>= 0]
  float timeToReachPeakMovement = 5.0f;         // seconds to full acceleration [>= 0]
  float walkSpeedGainedPerLevel = 5.0f;         // world units per second added per growth level [any]
  int baseHealth = 100;                         // health points at growth level 0 [>= 1]
  int healthIncreasedPerLv = 50;                // health points added per growth level [any]
  float attackInitialDamage = 10.0f;            // health points of the first bite at growth level 0 [>= 0]
  float initialDamageGainedPerLevel = 5.0f;     // health points added to the first bite per growth level [any]
  float attackDamage = 1.0f;                    // health points per chew at growth level 0 [>= 0]
  float damageGainedPerLevel = 1.0f;            // health points added per chew per growth level [any]
  float attackTriggerArea = 1.0f;               // radius of the bite volume, world units [>= 0]
  float attackTriggerHeight = 1.0f;             // height of the bite volume, world units [>= 0]
  float attackFrontDistance = 1.0f;             // bite volume ahead of the dinosaur, world units [any]
  SpecialMove specialMove = SpecialMove::Dash;  // the one special move
  int startingPowerUpSlots = 1;                 // weapon slots at growth level 0 [>= 0]
  float slotsGainedPerLevel = 0.5f;             // weapon slots per growth level, truncated [>= 0]
  int maxPowerUps = 3;                          // weapon slots at most [>= 0]

  int MaxSize() const { return maxSize; }
};

struct PowerUpStats {
  PowerUpType type = PowerUpType::INVALID;
  float baseFireRate = 1.0f;                // shots per second per socket at level 0 [>= 0]
  float increasedFireRatePerRarity = 0.2f;  // shots per second added per upgrade [any]
  int baseDamage = 10;                      // health points per shot at level 0 [any]
  int increasedDamagePerRarity = 10;        // health points added per upgrade [any]
  float bulletSpeed = 10.0f;                // world units per second [>= 0]
  float bulletSize = 0.75f;                 // world units [>= 0]
  float bulletLifetime = 4.0f;              // seconds [>= 0]
  int range = 20;                           // world units [>= 0]
  float areaOfEffect = 0.0f;                // blast radius, world units; below 0.2 hits one target [>= 0]
  int maxLevel = 5;                         // upgrades at most [>= 0]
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
  int startMilestone = 500;        // score of the first milestone [>= 1]
  float milestoneIncrease = 1.5f;  // factor per milestone [> 0]

  // size(0) = startMilestone; size(n) = truncate(size(n - 1) * milestoneIncrease).
  int CalculateMilestone(int milestonesCompleted) const;
};

struct ThreatLevelEnemy {
  platform::TemplateRef<> enemy;
  float chance = 0.0f;  // weight among the level's enemies [>= 0]
};

struct ThreatLevel {
  int threatScore = 0;      // threat score where this level ends and the next begins [any]
  int spawnEnemyCount = 0;  // enemies per wave [>= 0]
  int spawnEnemyTimer = 0;  // whole seconds between waves [>= 0]
  std::vector<ThreatLevelEnemy> enemies;

  const platform::Template* GetRandomEnemyType() const;
};

class ThreatSettings : public platform::SettingsAsset {
public:
  float enemySpawnDistance = 15.0f;  // world units from the dinosaur [>= 0]
  // Enemies that waves brought present at once, living or lying dead [>= 1]. A wave that would
  // pass it first clears dead ones (those out of sight first), then brings only as many as there
  // is room for.
  int maxSpawnedEnemies = 24;
  std::vector<ThreatLevel> threatLevel;

  // First level whose threshold lies above the score, else the last (-1 for an empty list).
  int GetThreatLevelForScore(float threatScore) const;
};

class TutorialSettings : public platform::SettingsAsset {
public:
  int controlsShowCount = 3;              // runs started up to which the controls tutorial opens [any]
  float controlsInteractionDelay = 5.0f;  // seconds the opened tutorial refuses to close [>= 0]
};

struct ColorScore {
  int score = 0;
  platform::Color color{0, 0, 0, 0};
};

struct PopUpSettings {
  std::vector<ColorScore> scoresByColor;  // ascending score
  float lifetime = 1.5f;                  // seconds a pop-up stays [> 0]
  float initialSize = 0.7f;               // scale at the start [>= 0]
  float endSize = 1.3f;                   // scale at the end [>= 0]
  float extraSizePerPoint = 0.002f;       // scale added per point scored [>= 0]
  float maxExtraSize = 0.5f;              // scale added at most [>= 0]

  // Colour of the last threshold not above the score, or the first entry's.
  platform::Color GetColor(int score) const;
};

struct SkillArtSettings {
  SpecialMove type = SpecialMove::Dash;
  platform::FileRef icon;
  platform::FileRef inactiveIcon;
  std::string name = "Skill";  // shown in the menu
  platform::Color backgroundColor{0, 0, 0, 0};
};

struct ProgressBarArtSettings {
  float fillSpeed = 1.0f;  // bar fractions per second [>= 0]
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
  int dinoLockAfter = 3;                                // stored; nothing reads it
  float healthMax = 10.0f;                              // full scale of the menu's health bar, health points [> 0]
  float movementMax = 10.0f;  // full scale of the menu's speed bar, world units per second [> 0]
  float damageMax = 10.0f;    // full scale of the menu's damage bar, health points [> 0]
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
  float renderDistanceVertical = 100.0f;     // half-depth (z) of the render box, world units [>= 0]
  float renderDistanceHorizontal = 100.0f;   // half-width (x), world units [>= 0]
  float computeDistanceVertical = 200.0f;    // half-depth (z) of the compute box, world units [>= 0]
  float computeDistanceHorizontal = 200.0f;  // half-width (x), world units [>= 0]
  float biteInterval = 0.6f;                 // seconds between two run-attack poses [>= 0]
  PopUpSettings popUpSettings;
  float showDuration = 2.0f;  // seconds the size-tier hint stays [>= 0]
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
