#include "game/dinosaur/player.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "framework/core/dev_log.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/special_move.h"
#include "game/progression/progression_controller.h"
#include "game/run/gameplay_controller.h"
#include "game/run/level.h"
#include "game/run/town_block.h"
#include "platform/feedback/feedback.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

namespace {
void Play(const Ref<platform::FeedbackPlayer>& feedback) {
  if (platform::FeedbackPlayer* f = feedback.Get()) f->PlayFeedbacks();
}
void Stop(const Ref<platform::FeedbackPlayer>& feedback) {
  if (platform::FeedbackPlayer* f = feedback.Get()) f->StopFeedbacks();
}
IConsumable* ConsumableOf(const platform::Collider* collider) {
  return collider != nullptr ? collider->gameObject().GetComponentInParent<IConsumable>() : nullptr;
}
constexpr float kNoMove = 8888.0f;
}  // namespace

std::function<std::unique_ptr<IHeldPowerUp>(Player&, PowerUpType, platform::Transform*)> Player::powerUpFactory;

// ---- formulas -------------------------------------------------------------------------------

float GetWalkSpeed(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive,
                   float timeWithoutBumps) {
  float speed = dino.walkSpeed + dino.walkSpeedGainedPerLevel * static_cast<float>(level);
  if (character.useAcceleration) {
    speed += std::min(1.0f, timeWithoutBumps / dino.timeToReachPeakMovement) * dino.extraWalkSpeed;
  }
  return godModeActive ? speed * character.godModeSpeedMultiplier : speed;
}

float GetAnimatorSpeed(const DinoSettings& dino, const CharacterSettings& character, float timeWithoutBumps) {
  return 1.0f +
         character.animatorSpeedChangeOnMaxSpeed * std::min(1.0f, timeWithoutBumps / dino.timeToReachPeakMovement);
}

int GetCharacterHealth(const DinoSettings& dino, int milestonesCompleted) {
  return dino.baseHealth + milestonesCompleted * dino.healthIncreasedPerLv;
}

int GetPowerUpSlots(const DinoSettings& dino, int milestonesCompleted) {
  return std::min(
      dino.maxPowerUps,
      dino.startingPowerUpSlots + static_cast<int>(dino.slotsGainedPerLevel * static_cast<float>(milestonesCompleted)));
}

float GetInitialDamage(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive) {
  const float damage = dino.attackInitialDamage + dino.initialDamageGainedPerLevel * static_cast<float>(level);
  return godModeActive ? damage * character.godModeDamageMultiplier : damage;
}

float GetDamagePerSecond(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive) {
  const float damage = dino.attackDamage + dino.damageGainedPerLevel * static_cast<float>(level);
  return godModeActive ? damage * character.godModeDamageMultiplier : damage;
}

float GetCurrentMultiplier(const CharacterSettings& character, int kills) {
  if (character.scoreMultiplierInterval <= 0) return 1.0f;  // a zero interval would divide by zero
  return 1.0f + character.multiplierIncrease *
                    std::floor(static_cast<float>(kills) / static_cast<float>(character.scoreMultiplierInterval));
}

namespace {
[[noreturn]] void BadMove() { throw std::out_of_range("move"); }
}  // namespace

float GetSpecialMoveDuration(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return kNoMove;
    case SpecialMove::Dash:
      return c.dashDuration;
    case SpecialMove::Flamethrower:
      return c.flameDuration;
    case SpecialMove::Earthquake:
      return c.earthDuration;
    case SpecialMove::PackTactics:
      return c.packLifeTime;
  }
  BadMove();
}

float GetSpecialMoveCooldown(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return kNoMove;
    case SpecialMove::Dash:
      return c.dashCooldown;
    case SpecialMove::Flamethrower:
      return c.flameCooldown;
    case SpecialMove::Earthquake:
      return c.earthCooldown;
    case SpecialMove::PackTactics:
      return c.packCooldown;
  }
  BadMove();
}

float GetSpecialMoveInterval(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
    case SpecialMove::Dash:
    case SpecialMove::Flamethrower:
    case SpecialMove::PackTactics:
      return kNoMove;
    case SpecialMove::Earthquake:
      return c.earthInterval;
  }
  BadMove();
}

// ---- special-move seam ----------------------------------------------------------------------

namespace {
// A move whose behaviour is not built yet: it is selectable and has timers, but firing does nothing.
class PendingMove final : public SpecialMoveAction {
public:
  explicit PendingMove(SpecialMove move) : move_(move) {}
  SpecialMove Move() const override { return move_; }
  void Use(Player& /*player*/) override {}

private:
  SpecialMove move_;
};
}  // namespace

std::unique_ptr<SpecialMoveAction> SpecialMoveAction::For(SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return nullptr;
    case SpecialMove::Dash:
      return std::make_unique<DashMove>();
    case SpecialMove::Flamethrower:
    case SpecialMove::Earthquake:
    case SpecialMove::PackTactics:
      return std::make_unique<PendingMove>(move);
  }
  BadMove();
}

void DashMove::Use(Player& player) {
  player.StartAbilityTimers();
  player.Dash();
}

// ---- volumes --------------------------------------------------------------------------------

void PlayerAttackTrigger::SetTriggerParameters(float area, float height, float frontDistance) {
  if (platform::CapsuleCollider* capsule = trigger.Get()) {
    capsule->SetCenter(Vector3(0.0f, triggerHeight, frontDistance));
    capsule->SetRadius(area);
    capsule->SetHeight(height);
  }
}

void PlayerAttackTrigger::OnTriggerEnter(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnAttackTriggerEnter(target);
}

void PlayerAttackTrigger::OnTriggerExit(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnAttackTriggerExit(target);
}

void PlayerHighlightTrigger::SetTriggerParameters(float radius) {
  if (platform::SphereCollider* sphere = trigger.Get()) sphere->SetRadius(radius);
}

void PlayerHighlightTrigger::OnTriggerEnter(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnHighlightTriggerEnter(target);
}

void PlayerHighlightTrigger::OnTriggerExit(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnHighlightTriggerExit(target);
}

// ---- targets --------------------------------------------------------------------------------

Player::Target::Target(IConsumable* c) : consumable(c), owner(dynamic_cast<platform::Component*>(c)) {}

IConsumable* Player::Target::Get() const {
  if (consumable == nullptr) return nullptr;
  // Consumables that are components read as gone once destroyed; others are trusted as given.
  if (dynamic_cast<platform::Component*>(consumable) == nullptr) return consumable;
  return owner.Get() != nullptr ? consumable : nullptr;
}

std::vector<IConsumable*> Player::TargetsInRange() const {
  std::vector<IConsumable*> out;
  out.reserve(targetsInRange.size());
  for (const Target& t : targetsInRange) out.push_back(t.consumable);
  return out;
}

bool Player::RemoveOne(IConsumable* target) {
  auto it = std::find_if(targetsInRange.begin(), targetsInRange.end(),
                         [target](const Target& t) { return t.consumable == target; });
  if (it == targetsInRange.end()) return false;
  targetsInRange.erase(it);
  return true;
}

bool Player::InRange(IConsumable* target) const {
  return std::any_of(targetsInRange.begin(), targetsInRange.end(),
                     [target](const Target& t) { return t.consumable == target; });
}

// ---- construction and set-up ----------------------------------------------------------------

Player::Player() = default;

Player::~Player() = default;

const CharacterSettings& Player::settings() const {
  static const CharacterSettings defaults;
  const GameSettings& game = GetGameSettings();
  return game.player ? *game.player : defaults;
}

const DinoSettings& Player::Dino() const {
  static const DinoSettings defaults;
  return dinoSettings != nullptr ? *dinoSettings : defaults;
}

int Player::MaxSize() const { return Dino().maxSize; }

int Player::GrowthLevel() const {
  auto* run = dynamic_cast<GameplayController*>(Gameplay());
  return run != nullptr ? run->GrowthLevel() : 0;
}

int Player::MilestonesCompleted() const {
  auto* progression =
      gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
  return progression != nullptr ? progression->MilestonesCompleted() : 0;
}

IPlayerHud* Player::Hud() const {
  UIController* ui = UI();
  return ui != nullptr ? dynamic_cast<IPlayerHud*>(ui->hud.Get()) : nullptr;
}

namespace {
RunCameraRig* CameraRig(GameBehaviour* camera) {
  auto* controller = dynamic_cast<CameraController*>(camera);
  return controller != nullptr ? dynamic_cast<RunCameraRig*>(controller->playerCamera.Get()) : nullptr;
}
}  // namespace

Transform& Player::CameraPoint() const {
  Transform* point = cameraPoint.Get();
  return point != nullptr ? *point : transform();
}

void Player::Initialize(GameBehaviour& parent, const DinoSettings& aSettings) {
  dinoSettings = &aSettings;
  BaseGameBehaviour::Initialize(parent);
}

void Player::OnInitialize() {
  if (RunCameraRig* rig = CameraRig(Camera())) startingOffset = rig->FollowOffset();
  runAttackDelay = Timer(GetArtSettings().biteInterval, true);
  InitAttack();
  InitializePowerUps();
  if (GenericTrigger* area = obstacleAppearanceArea.Get(); area != nullptr && !appearanceListenersAdded_) {
    area->OnObjectEnter.Add(this, &Player::OnAppearanceAreaEnter);
    area->OnObjectExit.Add(this, &Player::OnAppearanceAreaExit);
    appearanceListenersAdded_ = true;
  }
  const SpecialMove move = Dino().specialMove;
  const CharacterSettings& s = settings();
  specialMoveDuration = Timer(GetSpecialMoveDuration(s, move), true);
  specialMoveCooldown = Timer(GetSpecialMoveCooldown(s, move), false);
  specialMoveInterval = Timer(GetSpecialMoveInterval(s, move), false);
  dashCooldown = Timer(s.dashCooldown, true);
  dashDuration = Timer(s.dashDuration, true);
  currentSize = Dino().size;
  specialMoveAction_ = SpecialMoveAction::For(move);
  InitiaizeAbilities();
}

void Player::Restart() {
  const CharacterSettings& s = settings();
  killedByHunger = false;
  if (RunCameraRig* rig = CameraRig(Camera())) rig->SetFollowOffset(startingOffset);
  currentSize = Dino().size;
  SetScale(s.GetVisualsSize(0, false));
  if (auto* run = dynamic_cast<GameplayController*>(Gameplay())) {
    LevelController* levels = run->level.Get();
    Level* level = levels != nullptr ? levels->CurrentLevel() : nullptr;
    if (level != nullptr && level->spawnPoint) {
      transform().SetPosition(level->spawnPoint->position());
    } else {
      Korvel::DevLog::LogWarning(this, "Player",
                                 "The level has no spawn point; the dinosaur starts where it was made.");
    }
  }
  InitializeHealth();
  InitAttack();
  RestartAnimations();
  RestartMovement();
  RestartPowerUps();
  const SpecialMove move = Dino().specialMove;
  specialMoveDuration = Timer(GetSpecialMoveDuration(s, move), false);
  specialMoveCooldown = Timer(s.startWithFullAbility ? 0.0f : GetSpecialMoveCooldown(s, move), true);
  if (gameObject().activeInHierarchy()) StartCoroutine(_UpdateHUD());
  specialMoveCooldown.Start();
}

platform::Routine Player::_UpdateHUD() {
  co_await platform::WaitUntil{[this] {
    UIController* ui = UI();
    GameBehaviour* hud = ui != nullptr ? ui->hud.Get() : nullptr;
    return hud != nullptr && hud->isActiveAndEnabled();
  }};
  co_await platform::WaitForSeconds{0.1f};
  if (IPlayerHud* hud = Hud()) hud->SetSpecialMoveIndicator(settings().startWithFullAbility ? 1.0f : 0.0f);
}

void Player::OnDestroy() {
  for (auto& [anchor, parent] : swallowed_) {
    Transform* a = anchor.Get();
    Transform* mouth = mouthAnchor.Get();
    if (a != nullptr && mouth != nullptr && a->IsChildOf(transform())) a->SetParent(parent.Get(), true);
  }
  swallowed_.clear();
  if (GenericTrigger* area = obstacleAppearanceArea.Get()) {
    area->OnObjectEnter.Remove(this);
    area->OnObjectExit.Remove(this);
  }
  if (GenericTrigger* dash = dashTrigger.Get()) dash->OnObjectEnter.Remove(this);
}

void Player::SetScale(float scale) { transform().SetLocalScale(Vector3(scale)); }

// ---- frame step -----------------------------------------------------------------------------

void Player::HandleUpdate() {
  HandleMovement();
  HandleHealth();
  HandleAttacking();
  HandlePowerUps();
  HandleSpecialSkills();
  if (dashing && dashDuration.IsDone()) {
    invincible = false;
    dashing = false;
  }
}

Vector2 Player::ReadSteering() const {
  if (auto* input = dynamic_cast<InputController*>(InputSystem())) return input->CurrentDirection();
  return Vector2(0.0f);
}

void Player::HandleMovement() {
  const CharacterSettings& s = settings();
  const DinoSettings& dino = Dino();
  if (IPlayerHud* hud = Hud()) {
    hud->SetSpecialMoveIndicator(specialMoveCooldown.IsDone() ? 1.0f : specialMoveCooldown.LerpValue());
  }
  timeWithoutBumps += platform::Time::DeltaTime();
  if (platform::Animator* a = animator.Get()) a->SetSpeed(GetAnimatorSpeed(dino, s, timeWithoutBumps));

  const Vector2 direction = ReadSteering();
  const float tilt = glm::length(direction);
  platform::Rigidbody* body = playerBody.Get();
  if (body != nullptr) body->SetVelocity(Vector3(0.0f));
  HandleRunAnimation(tilt);

  if (tilt > 0.05f && !reduce) frontCameraDistance = std::min(1.0f, frontCameraDistance + s.cameraTurnStep);
  if (reduce) {
    frontCameraDistance = std::max(0.0f, frontCameraDistance - s.cameraTurnStep);
    if (frontCameraDistance == 0.0f) reduce = false;
  }
  const bool bothNonZero = glm::length(previousDirection) > 0.0f && tilt > 0.0f;
  const float turn = bothNonZero ? platform::Vec2::Angle(previousDirection, direction) : 0.0f;
  if (turn > s.suddenTurnLock && tilt > 0.05f) reduce = true;
  if (Transform* point = cameraPoint.Get()) {
    point->SetLocalPosition(Vector3(0.0f, 0.0f, s.cameraFrontPointMaxDistance * frontCameraDistance));
  }
  previousDirection = direction;

  const int level = GrowthLevel();
  const float speed = dashing ? s.GetDashSpeed(level) : GetWalkSpeed(dino, s, level, godMode, timeWithoutBumps);
  if (tilt < 0.0005f) {
    if (s.useAutoWalk) {
      HandleRunAnimation(1.0f);
      if (body != nullptr) body->AddForce(transform().forward() * speed, platform::ForceMode::VelocityChange);
    }
    if (tilt == 0.0f && previousMagnitude > 0.0f && dashCooldown.IsDone()) Dash();
    previousMagnitude = tilt;
  } else {
    previousMagnitude = tilt;
    transform().SetRotation(platform::Quat::LookRotation(Vector3(direction.x, 0.0f, direction.y)));
    if (body != nullptr) body->AddForce(transform().forward() * speed, platform::ForceMode::VelocityChange);
  }
}

void Player::RestartMovement() {
  if (platform::Rigidbody* body = playerBody.Get()) body->SetIsKinematic(false);
  timeWithoutBumps = 0.0f;
}

void Player::StopMovement() {
  if (platform::Rigidbody* body = playerBody.Get()) {
    body->SetVelocity(Vector3(0.0f));
    body->SetIsKinematic(true);
  }
}

void Player::FaceTowards(Vector3 position) {
  Vector3 to = position - transform().position();
  to.y = 0.0f;
  if (glm::length(to) > 0.0f) transform().SetRotation(platform::Quat::LookRotation(to));
}

// ---- health ---------------------------------------------------------------------------------

void Player::InitializeHealth() {
  maxHealth = std::max(1, GetCharacterHealth(Dino(), MilestonesCompleted()));
  currentHealth = static_cast<int>(settings().startingHealth * static_cast<float>(maxHealth));
  hungerTimer.StartOnce(settings().GetNextHungerTick(RemainingHealth()));
  OnHealthChanged.Invoke(currentHealth);
}

void Player::HandleHealth() {
  if (!hungerTimer.IsDone()) return;
  ReceiveSilentDamage(settings().GetHungerTickDamage(GrowthLevel()), true);
  hungerTimer.StartOnce(settings().GetNextHungerTick(RemainingHealth()));
}

void Player::ReceiveSilentDamage(int amount, bool hungerDamage) {
  if ((invincible && !hungerDamage) || growing) return;
  const bool wasAlive = currentHealth > 0;
  currentHealth -= amount;
  OnHealthChanged.Invoke(currentHealth);
  if (IPlayerHud* hud = Hud()) hud->ShowBorderEffect(RemainingHealth());
  // Only the hit that ends the run reports it; later hits in the same frame change nothing.
  if (currentHealth > 0 || !wasAlive) return;
  killedByHunger = hungerDamage;
  auto* run = dynamic_cast<GameplayController*>(Gameplay());
  if (auto* events = dynamic_cast<IPlayerAnalytics*>(GameAnalytics()); events != nullptr && run != nullptr) {
    auto* progression = dynamic_cast<ProgressionController*>(gameController->progression.Get());
    events->RunEnded(run->totalScoreGained, MilestonesCompleted() + 1, hungerDamage,
                     static_cast<int>(run->RunDuration()), run->abilityActivationCount, run->dinoRushCount,
                     progression != nullptr ? progression->RunsStarted() : 0,
                     gameController != nullptr ? gameController->GameTime() : 0.0f);
  }
  if (gameController != nullptr) gameController->ChangeRunState(RunState::DefeatEndSequence);
}

void Player::LoseHealth(int amount) {
  ReceiveSilentDamage(amount, false);
  Play(feedbackTakeDamage);
}

void Player::RegainHealth(int amount) {
  currentHealth = std::min(maxHealth, currentHealth + amount);
  OnHealthChanged.Invoke(currentHealth);
  if (IPlayerHud* hud = Hud()) hud->ShowBorderEffect(RemainingHealth());
}

void Player::Die() {
  PlayDeath();
  StopMovement();
  CancelAttack();
}

// ---- contact --------------------------------------------------------------------------------

bool Player::IsEdible(const IConsumable& target) const {
  return target.CanBeConsumed() && target.ConsumableTier() <= currentSize;
}

void Player::ContactDamage(IConsumable& target, bool allowMultiplierReset) {
  if (target.ThornsDamage() <= 0 || !invincibilityTimer.IsDone()) return;
  LoseHealth(target.ThornsDamage());
  invincibilityTimer.Start();
  if (allowMultiplierReset && settings().resetMultiplierOnHit) ResetKillCount();
}

void Player::OnCollisionEnter(const platform::Collision& collision) {
  IConsumable* target = ConsumableOf(collision.collider());
  if (target == nullptr) return;
  if (IsEdible(*target)) {
    Bump(*target);
    return;
  }
  ContactDamage(*target, true);
}

void Player::OnCollisionStay(const platform::Collision& collision) {
  timeWithoutBumps = 0.0f;
  if (!settings().enableDamageOnColliderStay) return;
  IConsumable* target = ConsumableOf(collision.collider());
  if (target != nullptr && !IsEdible(*target)) ContactDamage(*target, false);
}

void Player::Bump(IConsumable& target) {
  target.TakeDamage(GetInitialDamage(Dino(), settings(), GrowthLevel(), godMode), true);
  if (target.Health() <= 0.0f) {
    PlayRunAttack();
    target.OnConsume();
    PlayConsumptionParticle(&target);
    RemoveOne(&target);
  } else {
    timeWithoutBumps = 0.0f;
  }
}

void Player::EatAtOnce(IConsumable& target) {
  target.TakeDamage(2147483648.0f, true);
  if (target.Health() <= 0.0f) {
    PlayRunAttack();
    target.OnConsume();
    PlayConsumptionParticle(&target);
    RemoveOne(&target);
  }
}

// ---- attack ---------------------------------------------------------------------------------

void Player::InitAttack() {
  CancelAttack();
  const DinoSettings& dino = Dino();
  const CharacterSettings& s = settings();
  if (PlayerAttackTrigger* bite = attackTrigger.Get()) {
    bite->SetTriggerParameters(dino.attackTriggerArea, dino.attackTriggerHeight, dino.attackFrontDistance);
  }
  if (PlayerHighlightTrigger* highlight = highlightTrigger.Get()) highlight->SetTriggerParameters(s.highlightArea);
  if (GenericTrigger* dash = dashTrigger.Get(); dash != nullptr && !dashListenerAdded_) {
    dash->OnObjectEnter.Add(this, &Player::OnDashTriggerEnter);
    dashListenerAdded_ = true;
  }
  invincibilityTimer = Timer(s.iFramesAfterHit, true);
}

void Player::CancelAttack() {
  isAttacking = false;
  if (targetIsInMouth) {
    targetIsInMouth = false;
    if (IConsumable* carried = isAttackingTarget.Get()) {
      carried->OnConsume();
      PlayConsumptionParticle(carried);
    }
  }
  isAttackingTarget = Target();
  ClearAllTargets();
}

void Player::ClearAllTargets() {
  std::vector<Target> old;
  old.swap(targetsInRange);
  for (const Target& t : old) {
    if (IConsumable* c = t.Get()) c->OnConsumableUntargeted();
  }
}

void Player::OnAttackTriggerEnter(IConsumable* target) {
  if (target == nullptr) return;
  if (targetIsInMouth && isAttackingTarget.consumable == target) return;
  target->OnConsumableTargeted();
  if (IsEdible(*target)) targetsInRange.emplace_back(target);
}

void Player::OnAttackTriggerExit(IConsumable* target) {
  if (target == nullptr) return;
  if (isAttackingTarget.consumable == target) {
    if (targetIsInMouth) return;
    isAttackingTarget = Target();
  }
  target->OnConsumableUntargeted();
  if (IsEdible(*target)) RemoveOne(target);
}

void Player::OnHighlightTriggerEnter(IConsumable* target) {
  if (target != nullptr) target->OnConsumableTargeted();
}

void Player::OnHighlightTriggerExit(IConsumable* target) {
  if (target != nullptr) target->OnConsumableUntargeted();
}

void Player::OnDashTriggerEnter(IConsumable* target) {
  if (target == nullptr || !dashing || !IsEdible(*target)) return;
  EatAtOnce(*target);
}

IConsumable* Player::GetNextConsumable() const {
  for (const Target& t : targetsInRange) {
    if (IConsumable* c = t.Get()) return c;
  }
  return nullptr;
}

void Player::AttackTarget(IConsumable* target) {
  if (target == nullptr) return;
  if (target->CanBeConsumed()) {
    StartCoroutine(_AttackRoutine(target));
  } else {
    RemoveOne(target);
  }
}

void Player::HandleAttacking() {
  if (gameController == nullptr || gameController->CurrentRunState() != RunState::Gameplay) return;
  if (!isAttacking) {
    // Entries whose objects were destroyed elsewhere would otherwise block the queue.
    std::erase_if(targetsInRange, [](const Target& t) { return t.Get() == nullptr; });
    if (IConsumable* target = GetNextConsumable()) AttackTarget(target);
  }
  if (scoreMultiplier.IsDone() && scoreMultiplierKills != 0) ResetKillCount();
}

platform::Routine Player::_AttackRoutine(IConsumable* target) {
  const Target held(target);
  isAttacking = true;
  isAttackingTarget = held;
  PlayEat(settings().attackAnimationSpeed);
  Play(feedbackBiteEnemy);
  const float minTime = settings().attackMinimumTime;
  const float dps = GetDamagePerSecond(Dino(), settings(), GrowthLevel(), godMode);
  float scale = 1.0f;
  Transform* anchor = target->Anchor();
  Transform* consumeAnchor = target->ConsumeAnchor();
  Transform* mouth = mouthAnchor.Get();
  if (consumeAnchor != nullptr && anchor != nullptr && mouth != nullptr) {
    targetIsInMouth = true;
    if (auto* collider = anchor->gameObject().GetComponentInParent<platform::Collider>()) collider->SetEnabled(false);
    swallowed_.emplace_back(anchor, anchor->parent());
    anchor->SetParent(mouth, true);
    scale = anchor->localScale().x;
    target->OnConsumableUntargeted();
  }
  float timer = 0.0f;
  bool first = true;
  while (true) {
    if (!first) {
      IConsumable* current = isAttackingTarget.Get();
      if (current == nullptr || current != target) break;
      if (target->Health() <= 0.0f && (timer >= minTime || !targetIsInMouth)) break;
    }
    first = false;
    if (targetIsInMouth) {
      anchor = target->Anchor();
      consumeAnchor = target->ConsumeAnchor();
      mouth = mouthAnchor.Get();
      if (anchor != nullptr && consumeAnchor != nullptr && mouth != nullptr) {
        const Vector3 desired = mouth->position() - (mouth->rotation() * consumeAnchor->localPosition()) * scale;
        anchor->SetPosition(platform::Vec3::MoveTowards(anchor->position(), desired, 0.33f));
        anchor->SetLocalRotation(platform::Quat::Inverse(consumeAnchor->localRotation()));
      }
    }
    target->TakeDamage(dps * platform::Time::DeltaTime(), true);
    timer += platform::Time::DeltaTime();
    co_await platform::NextFrame{};
  }
  if (isAttackingTarget.Get() == target) {
    PlayRunAttack();
    target->OnConsume();
    if (target->IsOrganism()) {
      anchor = target->Anchor();
      mouth = mouthAnchor.Get();
      if (anchor != nullptr && mouth != nullptr) {
        if (anchor->parent() != mouth) {
          swallowed_.emplace_back(anchor, anchor->parent());
          anchor->SetParent(mouth, true);
        }
        Transform* hold = target->ConsumeAnchor();
        anchor->SetLocalPosition(hold != nullptr ? -hold->localPosition() : Vector3(0.0f));
      }
      PlayConsumptionParticle(target);
    }
    RemoveOne(target);
  }
  StopEat();
  isAttackingTarget = Target();
  isAttacking = false;
  targetIsInMouth = false;
}

void Player::RemoveTarget(IConsumable* destroyedTarget) { RemoveOne(destroyedTarget); }

void Player::PlayConsumptionParticle(IConsumable* consumable) {
  if (consumable == nullptr || !consumable->IsOrganism()) return;
  Play(consumable->ConsumableTier() > 2 ? eatOrganismLarge : eatOrganismSmall);
}

void Player::IncreaseKillCount() {
  scoreMultiplierKills += 1;
  const float m = GetCurrentMultiplier(settings(), scoreMultiplierKills);
  if (m > currentMultiplier) onScoreMultiplierChanged.Invoke(m);
  currentMultiplier = m;
  scoreMultiplier.StartOnce(settings().scoreMultiplierTimer);
}

void Player::ResetKillCount() {
  scoreMultiplierKills = 0;
  currentMultiplier = GetCurrentMultiplier(settings(), 0);
  onScoreMultiplierChanged.Invoke(currentMultiplier);
  scoreMultiplier.Stop();
}

// ---- animation ------------------------------------------------------------------------------

void Player::HandleRunAnimation(float tilt) {
  using Korvel::AnimatorExtension::SetBool;
  SetBool(animator.Get(), run, tilt > 0.5f);
  SetBool(animator.Get(), walk, tilt <= 0.5f && tilt > 0.01f);
}

void Player::PlayRunAttack() {
  if (!runAttackDelay.IsDone()) return;
  runAttackDelay.Start();
  Korvel::AnimatorExtension::SetTrigger(animator.Get(), runAttack);
}

void Player::PlayDeath() {
  using Korvel::AnimatorExtension::SetBool;
  SetBool(animator.Get(), death, true);
  SetBool(animator.Get(), run, false);
  SetBool(animator.Get(), walk, false);
}

void Player::RestartAnimations() {
  using Korvel::AnimatorExtension::SetBool;
  for (const Korvel::AnimatorParameter* p : {&roar, &death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

void Player::PlayEat(float speed) {
  if (platform::Animator* a = animator.Get()) a->SetSpeed(speed);
  Korvel::AnimatorExtension::SetBool(animator.Get(), eat, true);
}

void Player::StopEat() {
  if (platform::Animator* a = animator.Get()) a->SetSpeed(1.0f);
  Korvel::AnimatorExtension::SetBool(animator.Get(), eat, false);
}

void Player::PlayRoar() {
  using Korvel::AnimatorExtension::SetBool;
  SetBool(animator.Get(), roar, true);
  for (const Korvel::AnimatorParameter* p : {&death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

void Player::GrowRoar() {
  using Korvel::AnimatorExtension::SetBool;
  Korvel::AnimatorExtension::SetTrigger(animator.Get(), growRoar);
  for (const Korvel::AnimatorParameter* p : {&roar, &death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

void Player::StopRoar() { Korvel::AnimatorExtension::SetBool(animator.Get(), roar, false); }

// ---- rush and growth ------------------------------------------------------------------------

void Player::RushBarFilled() {
  if (gameObject().activeInHierarchy()) StartCoroutine(_GodMode());
}

platform::Routine Player::ScaleChange(float from, float to) {
  const float length = settings().sizeDownDuration;
  float timer = 0.0f;
  while (timer < length) {
    SetScale(platform::Mathf::Lerp(from, to, timer / length));
    co_await platform::NextFrame{};
    timer += platform::Time::FixedDeltaTime();
  }
  SetScale(to);
}

platform::Routine Player::_GodMode() {
  const CharacterSettings& s = settings();
  Stop(godModeEndFeedback);
  Play(godModeFeedback);
  auto* run = dynamic_cast<GameplayController*>(Gameplay());
  IRunHud* runHud = nullptr;
  if (UIController* ui = UI()) runHud = dynamic_cast<IRunHud*>(ui->hud.Get());
  if (runHud != nullptr) runHud->UpdateScore(1.0f);
  invincible = true;
  godMode = true;
  const int level = GrowthLevel();
  co_await ScaleChange(s.GetVisualsSize(level, false), s.GetVisualsSize(level, true));
  co_await platform::WaitForSeconds{s.godModeDuration};
  invincible = false;
  godMode = false;
  co_await ScaleChange(s.GetVisualsSize(level, true), s.GetVisualsSize(level, false));
  Play(godModeEndFeedback);
  Stop(godModeFeedback);
  if (UIController* ui = UI()) runHud = dynamic_cast<IRunHud*>(ui->hud.Get());
  if (runHud != nullptr && run != nullptr) runHud->UpdateScore(run->ProgressToNextLevel());
}

platform::Routine Player::_GrowALevel() {
  const CharacterSettings& s = settings();
  const GameSettings& game = GetGameSettings();
  if (game.gameplay && game.gameplay->healOnGrowUp) {
    currentHealth = maxHealth;
    if (IPlayerHud* hud = Hud()) hud->PlayHealthRefill();
  }
  RunCameraRig* rig = CameraRig(Camera());
  const Vector3 start = rig != nullptr ? rig->FollowOffset() : Vector3(0.0f);
  const Vector3 end = glm::length(start) > 0.0f ? start + glm::normalize(start) * s.cameraDistance : start;
  Play(growFeedback);
  growing = true;
  if (IPlayerHud* hud = Hud()) hud->ShowSizeUpText(true);
  const int level = GrowthLevel();
  currentSize = s.GetCharacterSize(level);
  float timer = 0.0f;
  while (timer < s.duration) {
    const float t = timer / s.duration;
    SetScale(platform::Mathf::Lerp(s.GetVisualsSize(level - 1, false), s.GetVisualsSize(level, true), t));
    if (rig != nullptr) rig->SetFollowOffset(platform::Vec3::Lerp(start, end, t));
    co_await platform::NextFrame{};
    timer += platform::Time::FixedDeltaTime();
  }
  SetScale(s.GetVisualsSize(level, true));
  growing = false;
  if (IPlayerHud* hud = Hud()) hud->ShowSizeUpText(false);
  Stop(growFeedback);
}

// ---- appearance area ------------------------------------------------------------------------

void Player::OnAppearanceAreaEnter(IConsumable* target) {
  if (target == nullptr) return;
  if (Transform* visuals = target->Visuals()) visuals->gameObject().SetActive(true);
}

void Player::OnAppearanceAreaExit(IConsumable* target) {
  if (target == nullptr) return;
  if (Transform* visuals = target->Visuals()) visuals->gameObject().SetActive(false);
}

// ---- special moves --------------------------------------------------------------------------

void Player::InitiaizeAbilities() {
  if (specialMoveAction_) specialMoveAction_->SetUpVolumes(*this);
  ResetKillCount();
}

void Player::StartAbilityTimers() {
  specialMoveDuration.Start();
  specialMoveCooldown.StartOnce(GetSpecialMoveCooldown(settings(), Dino().specialMove));
}

void Player::UseSpecialMove() {
  if (!specialMoveCooldown.IsDone()) return;
  if (specialMoveAction_) specialMoveAction_->Use(*this);
}

void Player::HandleSpecialSkills() {
  if (specialMoveAction_) specialMoveAction_->HandleUpdate(*this);
}

void Player::Dash() {
  const CharacterSettings& s = settings();
  dashing = true;
  invincible = true;
  const int level = GrowthLevel();
  for (const Ref<Transform>& p : dashParticles) {
    if (Transform* t = p.Get()) t->SetLocalScale(Vector3(s.GetVisualsSize(level, godMode)));
  }
  Play(feedbackDash);
  if (platform::Rigidbody* body = playerBody.Get()) {
    body->SetVelocity(Vector3(0.0f));
    body->AddForce(transform().forward() * s.GetDashSpeed(level), platform::ForceMode::VelocityChange);
  }
  dashDuration.Start();
  dashCooldown.Start();
  if (GenericTrigger* area = dashTrigger.Get()) {
    auto& inside = area->objectsInArea;
    for (std::size_t i = 0; i < inside.size();) {
      IConsumable* c = inside[i];
      if (c == nullptr || c->Health() <= 0.0f) {
        inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      OnDashTriggerEnter(c);
      ++i;
    }
  }
}

BaseEnemy* Player::GetNearbyEnemy(Vector3 /*position*/) const {
  // Only pack members ask, and the pack is not part of the game yet.
  return nullptr;
}

// ---- power-ups ------------------------------------------------------------------------------

void Player::InitializePowerUps() { powerUpSlots = GetPowerUpSlots(Dino(), MilestonesCompleted()); }

void Player::ObtainPowerUp(PowerUpType type) {
  if (powerUpSlots == 0) return;
  if (type == PowerUpType::Random) {
    const GameSettings& game = GetGameSettings();
    type = game.powerUps ? game.powerUps->GetRandomPowerUp() : PowerUpType::INVALID;
  }
  bool sameTypeHeld = false;
  for (auto& held : activePowerUps) {
    if (held->Type() != type) continue;
    sameTypeHeld = true;
    if (held->UpgradePowerUp()) return;
  }
  if (static_cast<int>(activePowerUps.size()) < powerUpSlots) {
    CreateNewPowerUp(type);
  } else if (!sameTypeHeld) {
    ReplacePowerUpWithType(type);
  }
}

void Player::CreateNewPowerUp(PowerUpType type) {
  if (!powerUpFactory) return;
  const std::size_t index = activePowerUps.size();
  Transform* socket = index < powerUpLocations.size() ? powerUpLocations[index].Get() : nullptr;
  if (std::unique_ptr<IHeldPowerUp> made = powerUpFactory(*this, type, socket))
    activePowerUps.push_back(std::move(made));
}

void Player::ReplacePowerUpWithType(PowerUpType type) {
  if (activePowerUps.empty()) return;
  auto lowest = activePowerUps.begin();
  for (auto it = activePowerUps.begin(); it != activePowerUps.end(); ++it) {
    if ((*it)->PowerUpLevel() < (*lowest)->PowerUpLevel()) lowest = it;
  }
  activePowerUps.erase(lowest);
  CreateNewPowerUp(type);
}

void Player::HandlePowerUps() {
  for (auto& held : activePowerUps) held->HandleUpdate();
}

void Player::RestartPowerUps() { activePowerUps.clear(); }
