/*
 * Keeps the dinosaur's health and decides what touching something does. Hunger ticks and contact
 * hits both pass through ReceiveSilentDamage, which counts the loss by cause, updates the
 * listeners and the HUD, and calls EndRun when the last health goes. Collisions split on IsEdible:
 * prey that can be eaten is bumped, and other consumables may hurt through their thorns.
 */
#include <algorithm>

#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "game/progression/progression_controller.h"
#include "platform/physics/physics.h"

using dino_detail::ConsumableOf;
using dino_detail::Play;

// ---- health ---------------------------------------------------------------------------------

void Player::InitializeHealth() {
  // At least 1, because RemainingHealth divides by it.
  maxHealth = std::max(1, GetCharacterHealth(Dino(), MilestonesCompleted()));
  currentHealth = static_cast<int>(settings().startingHealth * static_cast<float>(maxHealth));
  // The wait depends on the share of health left, so both health values must be set first.
  hungerTimer.StartOnce(settings().GetNextHungerTick(RemainingHealth()));
  OnHealthChanged.Invoke(currentHealth);
  // The HUD re-evaluates too, or a new run opens with the last run's near-death bar and border.
  if (IPlayerHud* hud = Hud()) hud->ShowBorderEffect(RemainingHealth());
}

void Player::HandleHealth() {
  if (!hungerTimer.IsDone()) return;
  ReceiveSilentDamage(settings().GetHungerTickDamage(GrowthLevel()), true);
  // Restarted after the tick's damage, so the next wait follows from the reduced health.
  hungerTimer.StartOnce(settings().GetNextHungerTick(RemainingHealth()));
}

void Player::ReceiveSilentDamage(int amount, bool hungerDamage) {
  ReceiveSilentDamage(amount, hungerDamage ? DamageCause::Hunger : DamageCause::Contact);
}

void Player::ReceiveSilentDamage(int amount, DamageCause cause) {
  const bool hungerDamage = cause == DamageCause::Hunger;
  // Hunger still bites through invincibility, but growing blocks every cause.
  if ((invincible && !hungerDamage) || growing) return;
  const bool wasAlive = currentHealth > 0;
  // Counts only health that was there: a hit of 50 with 30 left adds 30, while currentHealth
  // itself goes to -20.
  if (wasAlive && amount > 0) damageTaken[static_cast<int>(cause)] += std::min(amount, currentHealth);
  currentHealth -= amount;
  OnHealthChanged.Invoke(currentHealth);
  if (IPlayerHud* hud = Hud()) hud->ShowBorderEffect(RemainingHealth());
  // Only the hit that ends the run reports it; later hits in the same frame change nothing.
  if (currentHealth > 0 || !wasAlive) return;
  if (endReported_) return;
  killedBy = cause;
  EndRun(hungerDamage);
}

void Player::EndRun(bool hungerDamage) {
  if (endReported_) return;
  // Set before anything is sent, so a call that comes back here while the end is being reported
  // returns at once.
  endReported_ = true;
  killedByHunger = hungerDamage;
  IRun* run = RunOf(*this);
  if (auto* events = dynamic_cast<IPlayerAnalytics*>(GameAnalytics()); events != nullptr && run != nullptr) {
    auto* progression = dynamic_cast<ProgressionController*>(gameController->progression.Get());
    const IRun::Totals totals = run->RunTotals();
    events->RunEnded(totals.score, MilestonesCompleted() + 1, hungerDamage, static_cast<int>(totals.durationSeconds),
                     totals.abilityActivations, totals.rushes, progression != nullptr ? progression->RunsStarted() : 0,
                     gameController != nullptr ? gameController->GameTime() : 0.0f);
  }
  if (gameController != nullptr) gameController->ChangeRunState(RunState::DefeatEndSequence);
}

void Player::LoseHealth(int amount, DamageCause cause) {
  ReceiveSilentDamage(amount, cause);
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
  // One timer serves all targets, so after a hit no other thorny object can hurt by contact until
  // it runs out.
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
  // Only pressing against something in the town (an obstacle, an enemy) costs the build-up of
  // speed; the ground the dinosaur runs on touches it on every step and must not.
  IConsumable* target = ConsumableOf(collision.collider());
  if (target == nullptr) return;
  timeWithoutBumps = 0.0f;
  // Passing false means that pressing on against something can cost health but not the kill
  // streak; only a fresh collision may reset that.
  if (settings().enableDamageOnColliderStay && !IsEdible(*target)) ContactDamage(*target, false);
}

// A single hit of initial damage, apart from the bite. Prey it kills leaves the built-up speed
// alone; prey that survives resets it. RemoveOne does nothing if the target was not queued.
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
  // A target that still has health after the blow is neither consumed nor taken off the queue.
  if (target.Health() <= 0.0f) {
    if (dashIsSpecialMove) ++abilityKills;
    PlayRunAttack();
    target.OnConsume();
    PlayConsumptionParticle(&target);
    RemoveOne(&target);
  }
}
