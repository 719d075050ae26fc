/*
 * Draws the live particles of a system toward a target and wears down their lifetime once they are
 * close. Each frame Update copies the particles into a buffer, edits them there and writes them
 * back; the Play methods only place and start the emission. onTargetReached fires once for each
 * particle whose life is used up by this wear, not for one that simply ages out elsewhere.
 */
#include "game/screens/particle_attractor_move.h"

#include <algorithm>
#include <cmath>

using platform::Vector3;

int ParticleAttractorMove::ScaledAmount(int amount) const {
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(amountScaler.Evaluate(static_cast<float>(amount))));
}

void ParticleAttractorMove::Play() {
  if (platform::ParticleSystem* ps = particleSystem.Get()) ps->Play();
}

void ParticleAttractorMove::PlayBurst(int amount, Vector3 position) {
  transform().SetPosition(position);
  platform::ParticleSystem* ps = particleSystem.Get();
  if (ps == nullptr) return;
  ps->Emit(ScaledAmount(amount));
  // With the curve in use, the system's duration stands for a full particle life when Update works
  // out progress.
  if (useCurve) maxLifetime = ps->main.duration;
}

void ParticleAttractorMove::PlayOverTime(int amount, Vector3 position) {
  transform().SetPosition(position);
  platform::ParticleSystem* ps = particleSystem.Get();
  if (ps == nullptr) return;
  // A rate in particles per second, so the scaled amount keeps its fraction instead of being
  // rounded as for a burst.
  ps->emission.rateOverTime = amountScaler.Evaluate(static_cast<float>(amount));
  ps->Play();
  if (useCurve) maxLifetime = ps->main.duration;
}

void ParticleAttractorMove::FindRequiredComponents() { particleSystem.Reset(GetComponent<platform::ParticleSystem>()); }

std::size_t ParticleAttractorMove::Capacity() const {
  const platform::ParticleSystem* ps = particleSystem.Get();
  // A negative limit would turn into a huge size in the cast, so it counts as 0.
  return ps != nullptr ? static_cast<std::size_t>(std::max(ps->main.maxParticles, 0)) : 0;
}

void ParticleAttractorMove::Awake() {
  platform::ParticleSystem* ps = particleSystem.Get();
  if (ps == nullptr) return;
  ps->ReserveParticles();
  if (particles.size() < Capacity()) particles.resize(Capacity());
}

void ParticleAttractorMove::Update() {
  const float dt = platform::Time::DeltaTime();
  const float step = dt * speed;
  const float lifeLoss = dt * lifetimeLossOnTarget;
  platform::ParticleSystem* ps = particleSystem.Get();
  if (ps == nullptr || !ps->isPlaying()) return;
  // The buffer grows only when the system may hold more particles than when it woke.
  const std::size_t capacity = Capacity();
  if (particles.size() < capacity) particles.resize(capacity);
  numParticlesAlive = ps->GetParticles(particles.data(), static_cast<int>(capacity));
  const platform::Transform* goal = target.Get();
  // Particles live in the system's simulation space; the target is moved into it once.
  const platform::Matrix4x4 toWorld = ps->simulationToWorld();
  const Vector3 goalLocal =
      goal != nullptr ? Vector3(glm::inverse(toWorld) * platform::Vector4(goal->position(), 1.0f)) : Vector3(0.0f);
  for (int i = 0; i < numParticlesAlive; ++i) {
    platform::Particle& p = particles[static_cast<std::size_t>(i)];
    float myStep = step;
    float myLoss = lifeLoss;
    if (useCurve) {
      // Without a known lifetime every particle counts as at the end of its life.
      const float left = maxLifetime > 0.0f ? std::min(p.remainingLifetime / maxLifetime, 1.0f) : 0.0f;
      // The curve runs from birth at 0 to death at 1: with maxLifetime 2 and 0.5 seconds left it
      // is read at 0.75. The factor scales both the pull and the wear.
      const float factor = movementCurve.Evaluate(1.0f - left);
      myStep *= factor;
      myLoss *= factor;
    }
    // Skipping spent particles keeps the event below from firing for them again.
    if (goal == nullptr || p.remainingLifetime <= 0.0f) continue;
    p.position = platform::Vec3::MoveTowards(p.position, goalLocal, myStep);
    // Without the curve, a loss rate of 10 and a 0.02 second frame take 0.2 seconds, so a particle
    // with 0.5 left ends on its third frame in range, or sooner through normal ageing.
    if (glm::distance(p.position, goalLocal) < targetDistance) p.remainingLifetime -= myLoss;
    if (p.remainingLifetime <= 0.0f) onTargetReached.Invoke();
  }
  // The edits were made on copies; without this call the system would never see them.
  ps->SetParticles(particles.data(), numParticlesAlive);
}
