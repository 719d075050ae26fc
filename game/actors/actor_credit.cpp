/*
 * Pays out a kill and lends out a health bar, both reached through the run an actor belongs to, so
 * without a run nothing is credited and no new bar is lent. Borrow and Release work as a pair
 * around bar_, which holds one bar at most.
 */
#include "game/actors/actor_credit.h"

namespace {
IHealthBarPool* HealthBarPool(const GameBehaviour& actor) {
  IRun* run = RunOf(actor);
  return run != nullptr ? dynamic_cast<IHealthBarPool*>(run->HealthBars()) : nullptr;
}
}  // namespace

IPredator* PredatorOf(const GameBehaviour& actor) {
  IRun* run = RunOf(actor);
  return run != nullptr ? run->Predator() : nullptr;
}

void CreditKill(const GameBehaviour& actor, const KillCredit& credit) {
  if (IPredator* predator = PredatorOf(actor)) {
    if (credit.countKill) predator->IncreaseKillCount();
    if (credit.heal > 0) predator->RegainHealth(credit.heal);
  }
  if (credit.score <= 0 && !credit.creditZeroScore) return;
  if (IRun* run = RunOf(actor))
    run->CreditScore(credit.score, actor.transform().position(), credit.shown, credit.healthIcon);
}

IHealthBar* ActorHealthBar::Borrow(const GameBehaviour& actor, BaseObstacle& obstacle) {
  if (!bar_) {
    if (IHealthBarPool* pool = HealthBarPool(actor)) bar_.Reset(pool->Spawn(obstacle));
  }
  return bar_.Get();
}

IHealthBar* ActorHealthBar::Borrow(const GameBehaviour& actor, platform::Transform& location, float sizeIncrease) {
  if (!bar_) {
    if (IHealthBarPool* pool = HealthBarPool(actor)) bar_.Reset(pool->Spawn(location, sizeIncrease));
  }
  return bar_.Get();
}

void ActorHealthBar::Release(const GameBehaviour& actor) {
  IHealthBar* bar = bar_.Get();
  // Dropped before the early return, so a reference to a vanished bar is cleared too. A second
  // Release then finds null and stops before handing the bar back twice.
  bar_.Reset();
  if (bar == nullptr) return;
  bar->BarObject().SetActive(false);
  if (IHealthBarPool* pool = HealthBarPool(actor)) pool->Release(bar);
}
