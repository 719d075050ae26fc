/*
 * Passes a burst and its target to the seeker; Fire stores the amount so that FireAgain can repeat
 * it from this object's position toward the target still set.
 */
#include "game/screens/ui_targeted_particles.h"

void UI_TargetedParticles::Fire(int amount, platform::Vector3 startingPos, platform::Transform* target,
                                std::optional<float> speed) {
  amountToFire = amount;
  ParticleAttractorMove* s = seeker.Get();
  if (s == nullptr) return;
  s->SetTarget(target);
  s->speed = speed.value_or(fallbackSpeed);
  s->PlayBurst(amount, startingPos);
}

void UI_TargetedParticles::FireAgain() {
  ParticleAttractorMove* s = seeker.Get();
  if (s == nullptr || s->Target() == nullptr) return;
  s->PlayBurst(amountToFire, transform().position());
}
