/*
 * Turns what the dinosaur's volumes touch into eaten prey. Trigger callbacks queue edible targets,
 * and HandleAttacking, when no bite is under way in gameplay, starts _AttackRoutine on the oldest
 * live one. That coroutine wears the target down frame by frame, carrying it in the mouth if both
 * have the anchors for it. The routine, the exit callback and CancelAttack share
 * isAttackingTarget, and emptying it is what ends a running bite. The kill streak behind the score
 * multiplier is kept here too.
 */
#include <algorithm>

#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "platform/physics/physics.h"

using dino_detail::Play;

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

// ---- targets --------------------------------------------------------------------------------

Player::Target::Target(IConsumable* c) : consumable(c), live(c) {}

IConsumable* Player::Target::Get() const { return live.Get(); }

std::vector<IConsumable*> Player::TargetsInRange() const {
  std::vector<IConsumable*> out;
  out.reserve(targetsInRange.size());
  for (const Target& t : targetsInRange) {
    if (IConsumable* c = t.Get()) out.push_back(c);
  }
  return out;
}

// Only the first matching entry goes, so an object listed twice stays queued until it is removed
// again. Matching by raw pointer also finds an entry whose object is already destroyed.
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

// Prey already in the jaws is eaten up rather than let go. A running _AttackRoutine is not stopped
// here: with isAttackingTarget empty it leaves its loop at the next resume and skips its own
// OnConsume.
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
  // Walked from a second list, since an untargeted object may call back into the first.
  clearing_.swap(targetsInRange);
  for (const Target& t : clearing_) {
    if (IConsumable* c = t.Get()) c->OnConsumableUntargeted();
  }
  clearing_.clear();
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
    // Prey in the jaws stays the target even when it leaves the volume; a target bitten from
    // outside them is given up, which ends the routine without eating it.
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
    // An entry that stopped being consumable while it waited is dropped, so the next call can
    // reach the one behind it.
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
  // The count check keeps an empty streak from being reset, and its event sent, over and over.
  if (scoreMultiplier.IsDone() && scoreMultiplierKills != 0) ResetKillCount();
}

platform::Routine Player::_AttackRoutine(IConsumable* target) {
  const Target held(target);
  isAttacking = true;
  isAttackingTarget = held;
  PlayEat(settings().attackAnimationSpeed);
  Play(feedbackBiteEnemy);
  const float minTime = settings().attackMinimumTime;
  // Read once, so growing or a change of godMode in mid-bite does not alter this bite's damage.
  const float dps = GetDamagePerSecond(Dino(), settings(), GrowthLevel(), godMode);
  float scale = 1.0f;
  Transform* anchor = target->Anchor();
  Transform* consumeAnchor = target->ConsumeAnchor();
  Transform* mouth = mouthAnchor.Get();
  if (consumeAnchor != nullptr && anchor != nullptr && mouth != nullptr) {
    targetIsInMouth = true;
    if (auto* collider = anchor->gameObject().GetComponentInParent<platform::Collider>()) collider->SetEnabled(false);
    // The parent has to be noted before SetParent replaces it.
    KeepSwallowed(*anchor);
    anchor->SetParent(mouth, true);
    scale = anchor->localScale().x;
    target->OnConsumableUntargeted();
  }
  float timer = 0.0f;
  bool first = true;
  while (true) {
    if (!first) {
      // The target may have been destroyed during the wait, so the handle is asked before the raw
      // pointer is read. The first pass skips these checks, which gives every bite at least one
      // tick of damage.
      IConsumable* current = isAttackingTarget.Get();
      if (current == nullptr || current != target) break;
      // Prey in the mouth is held for at least minTime: if its health runs out after 0.4 s and the
      // minimum is 0.5 s, it is chewed for the last 0.1 s too. Prey outside the mouth is finished
      // as soon as its health is gone.
      if (target->Health() <= 0.0f && (timer >= minTime || !targetIsInMouth)) break;
    }
    first = false;
    if (targetIsInMouth) {
      anchor = target->Anchor();
      consumeAnchor = target->ConsumeAnchor();
      mouth = mouthAnchor.Get();
      if (anchor != nullptr && consumeAnchor != nullptr && mouth != nullptr) {
        // Aims the consume anchor, not the prey's origin, at the mouth. With both unrotated, the
        // mouth at the origin, a local offset of (0, 0, 2) and scale 0.5, desired is (0, 0, -1).
        // The prey closes in by at most 0.33 units a pass.
        const Vector3 desired = mouth->position() - (mouth->rotation() * consumeAnchor->localPosition()) * scale;
        anchor->SetPosition(platform::Vec3::MoveTowards(anchor->position(), desired, 0.33f));
        anchor->SetLocalRotation(platform::Quat::Inverse(consumeAnchor->localRotation()));
      }
    }
    target->TakeDamage(dps * platform::Time::DeltaTime(), true);
    timer += platform::Time::DeltaTime();
    co_await platform::NextFrame{};
  }
  // False when the bite was cancelled or the target was destroyed, so nothing is consumed twice or
  // touched after its end.
  if (isAttackingTarget.Get() == target) {
    PlayRunAttack();
    target->OnConsume();
    if (target->IsOrganism()) {
      anchor = target->Anchor();
      mouth = mouthAnchor.Get();
      if (anchor != nullptr && mouth != nullptr) {
        // An organism that was bitten outside the jaws is hung on the mouth only now; one carried
        // there already must not be noted a second time.
        if (anchor->parent() != mouth) {
          KeepSwallowed(*anchor);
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

void Player::KeepSwallowed(Transform& anchor) {
  if (swallowed_.size() == swallowed_.capacity()) {
    // Prey that already left the jaws (eaten up and taken back by its pool, or gone) needs no way
    // home at the end of the run: its entry makes room before the list grows.
    std::erase_if(swallowed_, [this](const auto& entry) {
      const Transform* held = entry.first.Get();
      return held == nullptr || !held->IsChildOf(transform());
    });
  }
  swallowed_.emplace_back(&anchor, anchor.parent());
}

void Player::RemoveTarget(IConsumable* destroyedTarget) { RemoveOne(destroyedTarget); }

void Player::PlayConsumptionParticle(IConsumable* consumable) {
  if (consumable == nullptr || !consumable->IsOrganism()) return;
  Play(consumable->ConsumableTier() > 2 ? eatOrganismLarge : eatOrganismSmall);
}

void Player::IncreaseKillCount() {
  scoreMultiplierKills += 1;
  const float m = GetCurrentMultiplier(settings(), scoreMultiplierKills);
  // Sent only when a kill lifts the multiplier: with an interval of 5 and an increase of 0.5, the
  // fifth kill sends 1.5 and the sixth sends nothing. Listeners run before currentMultiplier is
  // updated, so they should use the value passed in.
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
