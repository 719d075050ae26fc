/*
 * Prepares a dinosaur, restarts it for a run, clears it afterwards and steps it each frame.
 * OnInitialize readies the parts and builds the timers, Restart puts health, place and animation
 * back to their starting state, and ClearLastRun ends what the last run left going. A dinosaur may
 * be kept across runs, so the one-time work sits behind flags and can be passed through again.
 * Restart depends on the camera offset that OnInitialize stores. The later sections hold the
 * animation flags and match feedback parts to the references the moves play.
 */
#include "game/dinosaur/player.h"

#include <algorithm>

#include "framework/core/core.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/dino_feedback.h"
#include "game/dinosaur/player_helpers.h"
#include "game/dinosaur/special_move.h"
#include "game/progression/progression_controller.h"
#include "platform/physics/physics.h"

using dino_detail::CameraRig;

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

// ---- construction and set-up ----------------------------------------------------------------

Player::Player() = default;

Player::~Player() = default;

// Falls back to built-in defaults when the game settings name no player settings, so callers never
// test for null. The static lives until the program ends, which keeps the returned reference
// valid.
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
  IRun* run = RunOf(*this);
  return run != nullptr ? run->GrowthLevel() : 0;
}

int Player::MilestonesCompleted() const {
  // The cast gives null both when there is no progression and when it is of another type; either
  // way the count is 0.
  auto* progression =
      gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
  return progression != nullptr ? progression->MilestonesCompleted() : 0;
}

// Null when there is no UI, or when its HUD does not implement IPlayerHud, so callers have to test
// the result.
IPlayerHud* Player::Hud() const {
  UIController* ui = UI();
  return ui != nullptr ? platform::ComponentCast<IPlayerHud>(ui->hud.Get()) : nullptr;
}

Transform& Player::CameraPoint() const {
  Transform* point = cameraPoint.Get();
  return point != nullptr ? *point : transform();
}

void Player::Initialize(GameBehaviour& parent, const DinoSettings& aSettings) {
  // Only the address is kept, so the settings object must outlive the dinosaur's use of it. It is
  // stored before the base set-up because OnInitialize reads it through Dino().
  dinoSettings = &aSettings;
  BaseGameBehaviour::Initialize(parent);
}

// May be called before OnInitialize and again by it. The flags matter most for the listeners,
// which would otherwise be added twice and answer each event twice.
void Player::PrepareParts() {
  TakeUpFeedbacks();
  if (GenericTrigger* area = obstacleAppearanceArea.Get(); area != nullptr && !appearanceListenersAdded_) {
    area->OnObjectEnter.Add(this, &Player::OnAppearanceAreaEnter);
    area->OnObjectExit.Add(this, &Player::OnAppearanceAreaExit);
    appearanceListenersAdded_ = true;
  }
  if (GenericTrigger* dash = dashTrigger.Get(); dash != nullptr && !dashListenerAdded_) {
    dash->OnObjectEnter.Add(this, &Player::OnDashTriggerEnter);
    dashListenerAdded_ = true;
  }
  // ClearLastRun's list of feedbacks, sized once.
  gameObject().GetComponentsInChildren(feedbackScratch_, true);
  // Clearing a vector keeps its capacity, which is the reason for filling it first.
  feedbackScratch_.clear();
  // Room for what a run gathers: its weapons, a crowd at the mouth, what a bite holds.
  activePowerUps.reserve(static_cast<std::size_t>(std::max(kWeaponsReserved, PowerUpSlots())));
  targetsInRange.reserve(kTargetsReserved);
  clearing_.reserve(kTargetsReserved);  // the two swap at every clear
  swallowed_.reserve(kSwallowedReserved);
  // Frames of its own for the routines a run starts (a bite, a rush with its two scale changes,
  // the HUD's wait), so that none takes one the town's other routines hold at that moment.
  if (!routineFramesKept_) {
    routineFramesKept_ = true;
    routineFrames_[0] = platform::RoutineFrames(_AttackRoutine(nullptr));
    routineFrames_[1] = platform::RoutineFrames(_GodMode());
    routineFrames_[2] = platform::RoutineFrames(ScaleChange(0.0f, 0.0f));
    routineFrames_[3] = platform::RoutineFrames(_UpdateHUD());
  }
}

void Player::PrepareMoveAction(SpecialMove move) {
  // The action is replaced only when there is none or when it belongs to another move.
  if (!specialMoveAction_ || specialMoveAction_->Move() != move) specialMoveAction_ = SpecialMoveAction::For(move);
}

// Makes room ahead of the run for up to the given population in every volume, so the lists need
// not grow while it is played. Volumes that do not exist yet are passed over, so the moves'
// volumes should be set up first.
void Player::ReserveAreas(std::size_t population) {
  areaPopulation_ = population;
  for (platform::Ref<GenericTrigger>* area :
       {&dashTrigger, &flamethrowerArea, &earthquakeArea, &obstacleAppearanceArea}) {
    if (GenericTrigger* trigger = area->Get()) trigger->Reserve(population);
  }
  if (EnemyAreaTrigger* pack = packTacticsArea.Get()) pack->Reserve(population);
  // What it eats hangs in its mouth until the run ends, and each socket holds a weapon.
  if (Transform* mouth = mouthAnchor.Get()) {
    // Never lowers the capacity: a population of 200 with 3 children already there asks for 203,
    // and a larger present value is kept.
    mouth->SetHierarchyCapacity(
        std::max(mouth->hierarchyCapacity(), static_cast<int>(population) + mouth->childCount()));
  }
  for (const Ref<Transform>& socket : powerUpLocations) {
    if (Transform* s = socket.Get()) s->SetHierarchyCapacity(s->childCount() + 1);
  }
}

void Player::OnInitialize() {
  PrepareParts();
  // Remembered here because Restart writes this offset back to the camera for every run.
  if (IFollowCamera* rig = CameraRig(Camera())) startingOffset = rig->FollowOffset();
  runAttackDelay = Timer(GetArtSettings().biteInterval, true);
  InitAttack();
  InitializePowerUps();
  const SpecialMove move = Dino().specialMove;
  const CharacterSettings& s = settings();
  specialMoveDuration = Timer(GetSpecialMoveDuration(s, move), true);
  specialMoveCooldown = Timer(GetSpecialMoveCooldown(s, move), false);
  specialMoveInterval = Timer(GetSpecialMoveInterval(s, move), false);
  dashCooldown = Timer(s.dashCooldown, true);
  dashDuration = Timer(s.dashDuration, true);
  currentSize = Dino().size;
  // A kept dinosaur keeps its move's action unless its settings now name another move.
  PrepareMoveAction(move);
  InitiaizeAbilities();
}

// Expects OnInitialize to have run, and works on a dinosaur that may have died, grown or moved in
// the run before.
void Player::Restart() {
  const CharacterSettings& s = settings();
  killedByHunger = false;
  killedBy = DamageCause::Hunger;
  for (int& taken : damageTaken) taken = 0;
  endReported_ = false;
  if (IFollowCamera* rig = CameraRig(Camera())) rig->SetFollowOffset(startingOffset);
  currentSize = Dino().size;
  SetScale(s.GetVisualsSize(0, false));
  if (IRun* run = RunOf(*this)) {
    if (Transform* spawn = run->SpawnPoint()) {
      transform().SetPosition(spawn->position());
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
  // Built again from the current settings, so nothing left on the old timers carries over into the
  // run.
  specialMoveDuration = Timer(GetSpecialMoveDuration(s, move), false);
  // A full start is expressed as a cooldown of zero length; _UpdateHUD shows the same choice as 1
  // or 0 on the indicator.
  specialMoveCooldown = Timer(s.startWithFullAbility ? 0.0f : GetSpecialMoveCooldown(s, move), true);
  if (gameObject().activeInHierarchy()) StartCoroutine(_UpdateHUD());
  specialMoveCooldown.Start();
}

// The HUD may appear later than the dinosaur, so this waits until it is there and enabled, then
// another 0.1 s. It is looked up afresh after the wait, as it may have gone in the meantime.
platform::Routine Player::_UpdateHUD() {
  co_await platform::WaitUntil{[this] {
    UIController* ui = UI();
    GameBehaviour* hud = ui != nullptr ? ui->hud.Get() : nullptr;
    return hud != nullptr && hud->isActiveAndEnabled();
  }};
  co_await platform::WaitForSeconds{0.1f};
  if (IPlayerHud* hud = Hud()) hud->SetSpecialMoveIndicator(settings().startWithFullAbility ? 1.0f : 0.0f);
}

void Player::ClearLastRun() {
  // Comes first, so that no routine can resume and change the state that is reset below.
  StopAllCoroutines();  // the bite, the rush, the growth and their scale changes end here
  ReturnSwallowed();
  // The bite under way ends without eating what it held: the level has been set up afresh.
  targetIsInMouth = false;
  isAttacking = false;
  isAttackingTarget = Target();
  ClearAllTargets();
  invincible = false;
  godMode = false;
  growing = false;
  dashing = false;
  dashIsSpecialMove = false;
  specialSkillActive = false;
  reduce = false;
  previousDirection = Vector2(0.0f);
  previousMagnitude = 0.0f;
  frontCameraDistance = 0.0f;
  timeWithoutBumps = 0.0f;
  specialMovesFired = 0;
  abilityKills = 0;
  DismissPackMembers();
  RestartPowerUps();  // its weapons wait in the rack for whichever dinosaur runs next
  // Feedbacks cut short put back the scales and colours they punched or flashed.
  feedbackScratch_.clear();
  gameObject().GetComponentsInChildren(feedbackScratch_, true);
  for (platform::FeedbackPlayer* feedback : feedbackScratch_) feedback->StopFeedbacks();
  feedbackScratch_.clear();
  if (platform::Animator* a = animator.Get()) {
    // PlayEat changes the animator's speed and StopEat puts it back, but a bite cut off here may
    // not have got that far.
    a->SetSpeed(1.0f);
    // A trigger set but not yet used would otherwise fire at the start of the next run.
    Korvel::AnimatorExtension::ResetTrigger(a, runAttack);
    Korvel::AnimatorExtension::ResetTrigger(a, growRoar);
  }
  RestartAnimations();
  if (Transform* point = cameraPoint.Get()) point->SetLocalPosition(Vector3(0.0f));
  transform().SetRotation(platform::Quat::Identity);
  if (platform::Rigidbody* body = playerBody.Get()) {
    // Resetting the rotation does not stop the body, which would carry its old motion into the
    // next run.
    body->SetVelocity(Vector3(0.0f));
    body->SetAngularVelocity(Vector3(0.0f));
  }
}

void Player::ReturnSwallowed() {
  // Prey still in the jaws goes back under the parent it had.
  for (auto& [anchor, parent] : swallowed_) {
    Transform* a = anchor.Get();
    Transform* mouth = mouthAnchor.Get();
    // Only prey still hanging somewhere under this dinosaur is handed back; an anchor that has
    // since been moved elsewhere or destroyed is left alone.
    if (a != nullptr && mouth != nullptr && a->IsChildOf(transform())) a->SetParent(parent.Get(), true);
  }
  swallowed_.clear();
}

// Prey is handed back first, before it can go down with the dinosaur's own tree. The listeners are
// removed because they were registered with this object's address.
void Player::OnDestroy() {
  ReturnSwallowed();
  if (GenericTrigger* area = obstacleAppearanceArea.Get()) {
    area->OnObjectEnter.Remove(this);
    area->OnObjectExit.Remove(this);
  }
  if (GenericTrigger* dash = dashTrigger.Get()) dash->OnObjectEnter.Remove(this);
  ReleasePackMembers();
}

void Player::SetScale(float scale) { transform().SetLocalScale(Vector3(scale)); }

// ---- frame step -----------------------------------------------------------------------------

void Player::HandleUpdate() {
  HandleMovement();
  HandleHealth();
  HandleAttacking();
  HandlePowerUps();
  HandleSpecialSkills();
  // Checked after the other steps, so on the update in which the dash runs out, movement and
  // health still see it as dashing and invincible.
  if (dashing && dashDuration.IsDone()) {
    invincible = false;
    dashing = false;
    dashIsSpecialMove = false;
  }
}
// ---- appearance area ------------------------------------------------------------------------

void Player::OnAppearanceAreaEnter(IConsumable* target) {
  if (target == nullptr) return;
  // Only the visuals' object is switched, not the consumable itself. One without visuals is
  // ignored.
  if (Transform* visuals = target->Visuals()) visuals->gameObject().SetActive(true);
}

void Player::OnAppearanceAreaExit(IConsumable* target) {
  if (target == nullptr) return;
  if (Transform* visuals = target->Visuals()) visuals->gameObject().SetActive(false);
}

// ---- animation ------------------------------------------------------------------------------

void Player::HandleRunAnimation(float tilt) {
  using Korvel::AnimatorExtension::SetBool;
  // The two ranges do not overlap, so run and walk are never both on: a tilt of 0.6 runs, 0.5
  // walks, and 0.01 or less is neither.
  SetBool(animator.Get(), run, tilt > 0.5f);
  SetBool(animator.Get(), walk, tilt <= 0.5f && tilt > 0.01f);
}

void Player::PlayRunAttack() {
  // Calls made before the bite interval has passed are dropped rather than queued, so this may be
  // called every frame.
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
  // Covers the flags only; the two triggers are reset in ClearLastRun.
  for (const Korvel::AnimatorParameter* p : {&roar, &death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

// The speed applies to the whole animator, not just to the eating clip, so each call needs a
// StopEat to bring it back to 1.
void Player::PlayEat(float speed) {
  if (platform::Animator* a = animator.Get()) a->SetSpeed(speed);
  Korvel::AnimatorExtension::SetBool(animator.Get(), eat, true);
}

void Player::StopEat() {
  if (platform::Animator* a = animator.Get()) a->SetSpeed(1.0f);
  Korvel::AnimatorExtension::SetBool(animator.Get(), eat, false);
}

// The roar flag stays on until StopRoar or another reset clears it. The other flags go off so that
// they do not compete with it.
void Player::PlayRoar() {
  using Korvel::AnimatorExtension::SetBool;
  SetBool(animator.Get(), roar, true);
  for (const Korvel::AnimatorParameter* p : {&death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

void Player::GrowRoar() {
  using Korvel::AnimatorExtension::SetBool;
  // Set as a trigger, unlike the roar above, so there is no matching stop call; the plain roar
  // flag is cleared along with the rest.
  Korvel::AnimatorExtension::SetTrigger(animator.Get(), growRoar);
  for (const Korvel::AnimatorParameter* p : {&roar, &death, &run, &walk, &eat}) SetBool(animator.Get(), *p, false);
}

void Player::StopRoar() { Korvel::AnimatorExtension::SetBool(animator.Get(), roar, false); }

// ---- feedbacks declared as data -------------------------------------------------------------

void Player::TakeUpFeedbacks() {
  // The feedback parts are the template's: a kept dinosaur took them up when it was made.
  if (feedbacksTaken_) return;
  feedbacksTaken_ = true;
  std::vector<DinoFeedback*> parts;
  gameObject().GetComponentsInChildren(parts, true);
  for (DinoFeedback* part : parts) {
    platform::FeedbackPlayer* made = part->Player();
    if (made == nullptr) continue;
    // Readied now, with the dinosaur, rather than at its first play in a run.
    if (!made->initialized()) made->Initialization();
    // Stays null for the pack member slots, so those parts are readied above but assigned to
    // nothing here.
    Ref<platform::FeedbackPlayer>* slot = nullptr;
    switch (part->slot) {
      case DinoFeedbackSlot::Dash:
        slot = &feedbackDash;
        break;
      case DinoFeedbackSlot::TakeDamage:
        slot = &feedbackTakeDamage;
        break;
      case DinoFeedbackSlot::BiteEnemy:
        slot = &feedbackBiteEnemy;
        break;
      case DinoFeedbackSlot::Flamethrower:
        slot = &flamethrowerFeedback;
        break;
      case DinoFeedbackSlot::FlamethrowerReady:
        slot = &flamethrowerReadyFeedback;
        break;
      case DinoFeedbackSlot::Earthquake:
        slot = &earthquakeFeedback;
        break;
      case DinoFeedbackSlot::PackTacticsStart:
        slot = &packTacticsStart;
        break;
      case DinoFeedbackSlot::PackTacticsEnd:
        slot = &packTacticsEnd;
        break;
      case DinoFeedbackSlot::GodMode:
        slot = &godModeFeedback;
        break;
      case DinoFeedbackSlot::GodModeEnd:
        slot = &godModeEndFeedback;
        break;
      case DinoFeedbackSlot::Grow:
        slot = &growFeedback;
        break;
      case DinoFeedbackSlot::EatOrganismSmall:
        slot = &eatOrganismSmall;
        break;
      case DinoFeedbackSlot::EatOrganismLarge:
        slot = &eatOrganismLarge;
        break;
      case DinoFeedbackSlot::MemberSpawn:
      case DinoFeedbackSlot::MemberDespawn:
      case DinoFeedbackSlot::MemberEat:
        break;  // the pack member's own
    }
    // The first part for a slot wins: a second Dash part, or one found when feedbackDash is
    // already set, changes nothing.
    if (slot != nullptr && !*slot) slot->Reset(made);
  }
}
