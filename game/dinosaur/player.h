// The dinosaur the player steers: its body (movement, camera look-ahead, health and hunger,
// contact damage, death, the rush, size, power-up slots), its bite and its special move. One
// instance lives for one run; the gameplay controller makes it from the selected dinosaur's
// template, initializes and restarts it, and calls HandleUpdate while the run state is Gameplay.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/core/core.h"
#include "game/contracts/contracts.h"
#include "game/dinosaur/player_analytics.h"
#include "game/dinosaur/player_formulas.h"
#include "game/dinosaur/player_hud.h"
#include "game/dinosaur/player_triggers.h"
#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/settings.h"
#include "template/timer.h"

namespace platform {
class Animator;
class Rigidbody;
class Collider;
class Collision;
class CapsuleCollider;
class SphereCollider;
class BoxCollider;
class FeedbackPlayer;
}  // namespace platform

class GenericTrigger;
class EnemyAreaTrigger;
class BaseEnemy;
class BasePowerUp;
class PackMember;
class Player;
class SpecialMoveAction;

// ---- the dinosaur ----------------------------------------------------------------------------

class Player : public GameBehaviour, public IPredator {
public:
  Player();
  ~Player() override;

  // Called by the run lifecycle.
  void Initialize(GameBehaviour& parent, const DinoSettings& settings);
  void OnInitialize() override;
  void OnDestroy() override;
  void Restart();
  // A dinosaur kept from an earlier run, before it is initialized and restarted for the next one:
  // whatever the last run left (its routines, a move, rush or growth under way, prey in the jaws,
  // the pack out, feedbacks playing, its pose and speed, the run's counters) is cleared, so that
  // it starts the run as a newly made one would. Also before it is switched off between runs.
  void ClearLastRun();
  // Takes up its feedback parts and listens to its volumes, once; the run's initialization does it
  // too, and a dinosaur made ahead of its first run does it when it is made.
  void PrepareParts();
  // Makes the action of `move` unless it has it (a dinosaur made ahead of its first run makes it
  // then).
  void PrepareMoveAction(SpecialMove move);
  // Makes and sizes its move's volumes: a dinosaur made ahead of its first run makes them then,
  // with the game's tunables, and each run's initialization sizes them again.
  void PrepareVolumes(const CharacterSettings& shared);
  // Gives its sensing volumes room for the whole town's population at once.
  void ReserveAreas(std::size_t population);
  void HandleUpdate() override;
  void Die();
  void RushBarFilled();

  // Health.
  void RegainHealth(int amount) override;
  void LoseHealth(int amount, DamageCause cause = DamageCause::Contact) override;
  void ReceiveSilentDamage(int amount, bool hungerDamage = false);
  void ReceiveSilentDamage(int amount, DamageCause cause);
  // Health lost this run by cause (what the hits actually took, not what they asked for).
  int DamageTaken(DamageCause cause) const { return damageTaken[static_cast<int>(cause)]; }
  // What took the last health; meaningful once the run has ended.
  DamageCause KilledBy() const { return killedBy; }
  // Reports the run's end and asks for the defeat sequence, once per run: the last hit and a
  // player leaving the run from the pause screen both end up here (a left run keeps KilledBy's
  // reset value).
  void EndRun(bool hungerDamage);
  int CurrentHealth() const { return currentHealth; }
  int MaxHealth() const { return maxHealth; }
  float RemainingHealth() const { return static_cast<float>(currentHealth) / static_cast<float>(maxHealth); }

  // Size.
  int CurrentSize() const override { return currentSize; }
  platform::Transform& PredatorTransform() override { return transform(); }
  int MaxSize() const;
  bool IsGrowing() const { return growing; }
  bool IsEdible(const IConsumable& target) const;
  platform::Routine _GrowALevel();

  // Attack and scoring.
  void InitAttack();
  void CancelAttack();
  void ClearAllTargets();
  void OnAttackTriggerEnter(IConsumable* target);
  void OnAttackTriggerExit(IConsumable* target);
  void OnHighlightTriggerEnter(IConsumable* target);
  void OnHighlightTriggerExit(IConsumable* target);
  void OnDashTriggerEnter(IConsumable* target);
  void HandleAttacking();
  IConsumable* GetNextConsumable() const;
  void AttackTarget(IConsumable* target);
  void RemoveTarget(IConsumable* destroyedTarget) override;
  void IncreaseKillCount() override;
  void ResetKillCount();
  void PlayConsumptionParticle(IConsumable* consumable);
  float CurrentMultiplier() const { return currentMultiplier; }
  int ScoreMultiplierKills() const { return scoreMultiplierKills; }
  std::vector<IConsumable*> TargetsInRange() const;
  IConsumable* AttackingTarget() const { return isAttackingTarget.Get(); }
  bool IsAttacking() const { return isAttacking; }
  bool TargetIsInMouth() const { return targetIsInMouth; }

  // Special moves.
  void UseSpecialMove();
  void InitiaizeAbilities();
  void HandleSpecialSkills();
  void StartAbilityTimers();
  void Dash();
  void ActivateFlamethrower();
  void HandleFlamethrower();
  void StartEarthquake();
  void HandleEarthquake();
  void SummonPackMembers();
  // Makes the members a summon needs, hidden, so that the first summon makes none.
  void ReservePackMembers(const CharacterSettings& shared);
  void HandlePackTactics();
  BaseEnemy* GetNearbyEnemy(platform::Vector3 position) const;
  // Where member `index` of a pack of `count` stands: on the orbit circle, the first straight
  // behind the dinosaur.
  platform::Vector3 PackPosition(int index, int count) const;
  // The area volume in `slot`, made as a child trigger named `name` when the template has none.
  GenericTrigger& EnsureAreaVolume(platform::Ref<GenericTrigger>& slot, const char* name);
  bool SpecialSkillActive() const { return specialSkillActive; }
  SpecialMove CurrentSpecialMove() const { return Dino().specialMove; }
  bool IsDashing() const { return dashing; }
  bool IsInvincible() const { return invincible; }

  // Power-ups.
  void ObtainPowerUp(PowerUpType type) override;
  void HandlePowerUps();
  void RestartPowerUps();
  int PowerUpSlots() const { return powerUpSlots; }

  // Animation.
  void HandleRunAnimation(float joystickTilt);
  void PlayRunAttack();
  void PlayDeath();
  void RestartAnimations();
  void PlayEat(float speed = 1.0f);
  void StopEat();
  void PlayRoar();
  void GrowRoar();
  void StopRoar();
  void FaceTowards(platform::Vector3 position);

  // Movement.
  void RestartMovement();
  void StopMovement();
  float TimeWithoutBumps() const { return timeWithoutBumps; }
  float FrontCameraDistance() const { return frontCameraDistance; }
  platform::Transform& CameraPoint() const;

  // Physics callbacks from the body.
  void OnCollisionEnter(const platform::Collision& collision) override;
  void OnCollisionStay(const platform::Collision& collision) override;

  // The shared tunables and the dinosaur's own.
  const CharacterSettings& settings() const;
  const DinoSettings& Dino() const;
  int GrowthLevel() const;
  int MilestonesCompleted() const;

  // Scene references set on the template.
  platform::Ref<platform::Animator> animator;
  platform::Ref<platform::Rigidbody> playerBody;
  platform::Ref<platform::Transform> mouthAnchor;
  platform::Ref<platform::Transform> cameraPoint;
  platform::Ref<PlayerAttackTrigger> attackTrigger;
  platform::Ref<PlayerHighlightTrigger> highlightTrigger;
  platform::Ref<GenericTrigger> dashTrigger;
  platform::Ref<GenericTrigger> flamethrowerArea;
  platform::Ref<GenericTrigger> earthquakeArea;
  platform::Ref<GenericTrigger> obstacleAppearanceArea;
  platform::Ref<EnemyAreaTrigger> packTacticsArea;
  platform::Ref<platform::SphereCollider> earthquakeAreaCollider;
  platform::Ref<platform::BoxCollider> flamethrowerCollider;
  std::vector<platform::Ref<platform::Transform>> dashParticles;
  std::vector<platform::Ref<platform::Transform>> powerUpLocations;

  // Feedbacks; any may be absent.
  platform::Ref<platform::FeedbackPlayer> feedbackBiteEnemy, feedbackDash, feedbackTakeDamage, flamethrowerFeedback,
      earthquakeFeedback, flamethrowerReadyFeedback, growFeedback, godModeFeedback, godModeEndFeedback,
      eatOrganismSmall, eatOrganismLarge, packTacticsStart, packTacticsEnd;

  // Animation parameters.
  const Korvel::AnimatorParameter run{"isRunning"};
  const Korvel::AnimatorParameter walk{"isWalking"};
  const Korvel::AnimatorParameter death{"isDead"};
  const Korvel::AnimatorParameter eat{"isEating"};
  const Korvel::AnimatorParameter roar{"isRoaring"};
  const Korvel::AnimatorParameter growRoar{"GrowRoar"};
  const Korvel::AnimatorParameter runAttack{"RunAttack"};

  const DinoSettings* dinoSettings = nullptr;
  int currentSize = 1;

  int currentHealth = 0;
  int maxHealth = 1;
  platform::IntEvent OnHealthChanged;
  Timer hungerTimer;
  bool invincible = false;
  bool godMode = false;
  // How the last run ended: true when a hunger tick took the last health. Reset at restart.
  bool killedByHunger = false;
  DamageCause killedBy = DamageCause::Hunger;
  int damageTaken[kDamageCauseCount] = {0, 0, 0};
  bool growing = false;
  Timer invincibilityTimer;

  platform::Vector2 previousDirection{0.0f};
  float previousMagnitude = 0.0f;
  float frontCameraDistance = 0.0f;
  bool reduce = false;
  float timeWithoutBumps = 0.0f;
  bool dashing = false;
  Timer dashDuration;
  Timer dashCooldown;
  platform::Vector3 startingOffset{0.0f};

  platform::FloatEvent onScoreMultiplierChanged;
  Timer runAttackDelay{0.3f, true};
  Timer scoreMultiplier;

  Timer specialMoveDuration;
  Timer specialMoveCooldown;
  Timer specialMoveInterval;
  bool specialSkillActive = false;
  std::vector<platform::Ref<PackMember>> packMembers;
  // This run's count of special moves fired and of kills made by them (the pack's included).
  int specialMovesFired = 0;
  int abilityKills = 0;
  // The dash under way came from the special-move button, not from letting go of the stick.
  bool dashIsSpecialMove = false;

  int powerUpSlots = 0;
  // Mounted on the sockets of powerUpLocations, in the order they were made.
  std::vector<platform::Ref<BasePowerUp>> activePowerUps;

private:
  bool endReported_ = false;  // this run's end was reported
  void HandleMovement();
  void HandleHealth();
  void InitializeHealth();
  void InitializePowerUps();
  void CreateNewPowerUp(PowerUpType type);
  void ReplacePowerUpWithType(PowerUpType type);
  void ReserveShots(const PowerUpStats& stats);
  void OnAppearanceAreaEnter(IConsumable* target);
  void OnAppearanceAreaExit(IConsumable* target);
  void ContactDamage(IConsumable& target, bool allowMultiplierReset);
  void Bump(IConsumable& target);
  void EatAtOnce(IConsumable& target);
  void SetScale(float scale);
  void ReleasePackMembers();
  void DismissPackMembers();
  void ReturnSwallowed();
  void TakeUpFeedbacks();
  platform::Routine _AttackRoutine(IConsumable* target);
  std::size_t areaPopulation_ = 0;  // what ReserveAreas last made room for; weapons' sights get it too
  // Notes where `anchor` hangs before it goes into the mouth, for ReturnSwallowed.
  void KeepSwallowed(platform::Transform& anchor);
  platform::Routine _GodMode();
  platform::Routine _UpdateHUD();
  platform::Routine ScaleChange(float from, float to);
  IPlayerHud* Hud() const;
  platform::Vector2 ReadSteering() const;

  // A consumable held across frames. The handle is asked first, so an entry whose object was
  // destroyed reads as gone without touching the dead object; the raw pointer is kept only to
  // match the entry against a pointer a trigger hands over, never to read through.
  struct Target {
    IConsumable* consumable = nullptr;
    platform::Ref<IConsumable> live;
    Target() = default;
    Target(IConsumable* c);  // NOLINT: implicit on purpose
    IConsumable* Get() const;
    bool operator==(const Target& other) const { return consumable == other.consumable; }
  };
  bool RemoveOne(IConsumable* target);
  bool InRange(IConsumable* target) const;

  std::vector<Target> targetsInRange;  // entry order; one object may be listed twice
  Target isAttackingTarget;
  bool isAttacking = false;
  bool targetIsInMouth = false;
  int scoreMultiplierKills = 0;
  float currentMultiplier = 1.0f;
  // Anchors taken into the jaws, with the parent each had, so that a dinosaur destroyed with
  // prey in its mouth hands them back instead of destroying another room's objects.
  std::vector<std::pair<platform::Ref<platform::Transform>, platform::Ref<platform::Transform>>> swallowed_;
  // ClearAllTargets walks the list from here, so both keep their capacity from run to run.
  std::vector<Target> clearing_;
  std::vector<platform::FeedbackPlayer*> feedbackScratch_;
  static constexpr int kWeaponsReserved = 4;
  static constexpr std::size_t kTargetsReserved = 64;
  static constexpr std::size_t kSwallowedReserved = 8;
  bool feedbacksTaken_ = false;
  bool dashListenerAdded_ = false;
  bool appearanceListenersAdded_ = false;
  bool routineFramesKept_ = false;
  platform::RoutineFrames routineFrames_[4];
  std::unique_ptr<SpecialMoveAction> specialMoveAction_;
};
