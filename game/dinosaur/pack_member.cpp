/*
 * Drives one summoned raptor through restart, hunt, bite and vanish. The player's move calls
 * HandleUpdate, which picks prey and steers by handing a transform to the target follower, while
 * the physics callbacks do the biting. Update runs apart from the move and counts down the spawn
 * feedback and the vanish. The flags dying_ and dead gate all of this, and since members are
 * reused, each summon has to go through Initialize to reset them.
 */
#include "game/dinosaur/pack_member.h"

#include "game/actors/base_enemy.h"
#include "game/dinosaur/dino_feedback.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

using dino_detail::Play;
using platform::Vector3;

// Each reference is filled in the same order: one already set is kept, then an existing component
// is looked up, and only then is a new one added.
void PackMember::Awake() {
  if (!aiCore) aiCore.Reset(GetComponent<platform::PathFollower>());
  if (!aiCore) aiCore.Reset(&gameObject().AddComponent<platform::PathFollower>());
  if (!destinationSetter) destinationSetter.Reset(GetComponent<platform::TargetFollower>());
  if (!destinationSetter) destinationSetter.Reset(&gameObject().AddComponent<platform::TargetFollower>());
  if (!animator) animator.Reset(GetComponentInChildren<platform::Animator>(true));
  if (!animator) animator.Reset(&gameObject().AddComponent<platform::Animator>());
  // The path agent moves the member, so its body is kinematic; its bite is a trigger, which
  // sees the enemies' kinematic bodies and never shoves the dinosaur.
  if (GetComponent<platform::Rigidbody>() == nullptr) {
    auto& body = gameObject().AddComponent<platform::Rigidbody>();
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
  }
  // A collider already on this object is kept as it is. The sphere made here spans -0.8 to 1.6
  // along the member's local z, so it reaches further ahead than behind.
  if (GetComponent<platform::Collider>() == nullptr) {
    auto& bite = gameObject().AddComponent<platform::SphereCollider>();
    bite.SetIsTrigger(true);
    bite.SetRadius(1.2f);
    bite.SetCenter(Vector3(0.0f, 0.8f, 0.4f));
  }
}

void PackMember::TakeUpFeedbacks() {
  if (feedbacksTaken_) return;
  feedbacksTaken_ = true;
  std::vector<DinoFeedback*> parts;
  gameObject().GetComponentsInChildren(parts, true);
  for (DinoFeedback* part : parts) {
    platform::FeedbackPlayer* made = part->Player();
    if (made == nullptr) continue;
    // Readied with the member, so its first play in a run allocates nothing.
    if (!made->initialized()) made->Initialization();
    // The first part found for a slot wins, and a reference that was already set is never
    // replaced.
    if (part->slot == DinoFeedbackSlot::MemberSpawn && !spawn) spawn.Reset(made);
    if (part->slot == DinoFeedbackSlot::MemberDespawn && !despawn) despawn.Reset(made);
    if (part->slot == DinoFeedbackSlot::MemberEat && !eat) eat.Reset(made);
  }
}

void PackMember::Initialize(Player& owner) {
  // Set before the base set-up, because OnInitialize reads the owner's settings for lifetime and
  // damage.
  owner_.Reset(&owner);
  BaseGameBehaviour::Initialize(owner);
}

// Resets what the previous summon left behind. Without an owner the member falls back to 6 seconds
// of life and 2 damage per second.
void PackMember::OnInitialize() {
  TakeUpFeedbacks();
  const CharacterSettings* s = Owner() != nullptr ? &Owner()->settings() : nullptr;
  lifetime = Timer(s != nullptr ? s->packLifeTime : 6.0f);
  lifetime.Start();
  damage = s != nullptr ? s->packDamagePerSecond : 2.0f;
  dead = false;
  dying_ = false;
  target.Reset();
  Korvel::AnimatorExtension::SetBool(animator.Get(), run, true);
  // A member dismissed in mid-bite was hidden with this flag still on.
  Korvel::AnimatorExtension::SetBool(animator.Get(), attack, false);
  if (platform::PathFollower* agent = aiCore.Get()) {
    agent->maxSpeed = moveSpeed;
    agent->SetEnabled(true);
  }
  if (platform::TargetFollower* follower = destinationSetter.Get()) follower->SetEnabled(true);
  spawnInFrames_ = 1;
}

// Kept apart from HandleUpdate because the player stops calling that once the move is over, while
// the vanish still has to run to its end.
void PackMember::Update() {
  // Starting from 1, the first update lowers the count to 0, the second plays the feedback and
  // leaves -1, and later ones skip it.
  if (spawnInFrames_ >= 0 && spawnInFrames_-- == 0) Play(spawn);
  if (!dying_) return;
  // With hideTime 0.7 and steps of 0.25 s, the rest goes 0.45, 0.2, -0.05, and the third step
  // hides the member.
  hideIn_ -= platform::Time::DeltaTime();
  if (hideIn_ <= 0.0f) Die();
}

void PackMember::PlaceAt(Vector3 position) {
  if (platform::PathFollower* agent = aiCore.Get()) {
    agent->Teleport(position);
  } else {
    transform().SetPosition(position);
  }
}

// Stops at orbitDistance so that the member does not run into the dinosaur. Only the steering
// changes here; target is left alone.
void PackMember::FollowPlayer() {
  Player* owner = Owner();
  if (owner == nullptr) return;
  if (platform::TargetFollower* follower = destinationSetter.Get()) follower->target.Reset(&owner->transform());
  if (platform::PathFollower* agent = aiCore.Get()) agent->endReachedDistance = owner->settings().orbitDistance;
}

void PackMember::AttackTarget() {
  BaseEnemy* prey = target.Get();
  if (prey == nullptr) return;
  if (platform::TargetFollower* follower = destinationSetter.Get()) follower->target.Reset(&prey->transform());
  // No stopping distance: damage comes from trigger contact, so the member has to run right up to
  // its prey.
  if (platform::PathFollower* agent = aiCore.Get()) agent->endReachedDistance = 0.0f;
}

// Null is a valid argument and means that there is nothing to hunt, so the member keeps to the
// dinosaur.
void PackMember::StartChase(BaseEnemy* newPrey) {
  target.Reset(newPrey);
  if (newPrey == nullptr) {
    FollowPlayer();
  } else {
    AttackTarget();
  }
}

void PackMember::ChaseNextPrey() {
  Player* owner = Owner();
  BaseEnemy* nearest = owner != nullptr ? owner->GetNearbyEnemy(transform().position()) : nullptr;
  if (nearest == nullptr) {
    FollowPlayer();
    return;
  }
  target.Reset(nearest);
  AttackTarget();
}

void PackMember::HandleUpdate() {
  if (dead) return;
  if (lifetime.IsDone() && !dying_) {
    StartDeath();
    return;
  }
  Player* owner = Owner();
  if (owner == nullptr) return;
  const CharacterSettings& s = owner->settings();
  const Vector3 home = owner->transform().position();
  const float d = glm::distance(home, transform().position());
  // Past the limit no new prey is looked for, and a member without a target heads home. With a
  // limit of 20, one at 30 runs, while one beyond 60 is put back at orbitDistance from the
  // dinosaur.
  if (d > s.packMaxDistanceFromPlayer) {
    if (!target) FollowPlayer();
    if (d > 3.0f * s.packMaxDistanceFromPlayer) {
      FollowPlayer();
      PlaceAt(home - transform().forward() * s.orbitDistance);
    }
    return;
  }
  BaseEnemy* prey = target.Get();
  if (prey == nullptr || prey->health <= 0.0f) ChaseNextPrey();
}

void PackMember::StartDeath() {
  // The end of the move calls this for every member, including those whose own lifetime ran out
  // earlier. The test keeps a vanish under way from starting again and skips hidden members.
  if (dying_ || dead || !gameObject().activeInHierarchy()) return;
  dying_ = true;
  hideIn_ = hideTime;
  Play(despawn);
}

void PackMember::Dismiss() {
  target.Reset();
  // Drops a spawn feedback that is still waiting for its frame.
  spawnInFrames_ = -1;
  Die();
}

void PackMember::Die() {
  dead = true;
  dying_ = false;
  // Only deactivated: the player's list keeps the member for the next summon.
  gameObject().SetActive(false);
}

BaseEnemy* PackMember::PreyOf(platform::Collider& other) const {
  // Enemies are made of parts: a bite on any of them counts for the enemy they belong to.
  return other.gameObject().GetComponentInParent<BaseEnemy>();
}

void PackMember::OnTriggerEnter(platform::Collider& other) {
  BaseEnemy* prey = PreyOf(other);
  if (prey != nullptr && prey == target.Get()) Korvel::AnimatorExtension::SetBool(animator.Get(), attack, true);
}

void PackMember::OnTriggerExit(platform::Collider& other) {
  BaseEnemy* prey = PreyOf(other);
  if (prey != nullptr && prey == target.Get()) Korvel::AnimatorExtension::SetBool(animator.Get(), attack, false);
}

void PackMember::OnTriggerStay(platform::Collider& other) {
  if (dead || dying_) return;
  BaseEnemy* prey = PreyOf(other);
  // Contact with anything but the current target does no damage, and prey already at zero health
  // is not eaten twice.
  if (prey == nullptr || prey != target.Get() || prey->health <= 0.0f) return;
  // Members ignore size tiers: any enemy of the pack area is prey.
  prey->TakeDamage(platform::Time::FixedDeltaTime() * damage, true);
  if (prey->health > 0.0f) return;
  Play(eat);
  prey->OnConsume();
  if (Player* owner = Owner()) ++owner->abilityKills;
  // Cleared before the search, so that a member which finds nothing new holds no eaten prey as its
  // target.
  target.Reset();
  Korvel::AnimatorExtension::SetBool(animator.Get(), attack, false);
  ChaseNextPrey();
}
