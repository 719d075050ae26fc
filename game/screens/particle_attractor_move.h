// Pulls the live particles of a particle system toward a target: each moves at a set speed and,
// once close, burns its remaining lifetime fast, so a burst appears to fly into the target.
#pragma once

#include <vector>

#include "framework/core/core.h"
#include "platform/render/render.h"

class ParticleAttractorMove : public platform::Component {
public:
  platform::Ref<platform::ParticleSystem> particleSystem;
  float speed = 5.0f;  // world units per second [>= 0]
  // Requested amount -> particles emitted.
  Korvel::ScaledCurve amountScaler{10.0f, 9500.0f, 50.0f};
  platform::VoidEvent onTargetReached;
  float lifetimeLossOnTarget = 100.0f;  // seconds of lifetime lost per second at the target [>= 0]
  float targetDistance = 1.0f;          // world units under which a particle is at the target [>= 0]
  bool useCurve = false;
  platform::AnimationCurve movementCurve;  // factor over the particle's age (0 just born .. 1 at its end)

  platform::Transform* Target() const { return target.Get(); }
  void SetTarget(platform::Transform* value) { target.Reset(value); }
  int NumParticlesAlive() const { return numParticlesAlive; }

  void Play();
  void PlayBurst(int amount, platform::Vector3 position);
  void PlayOverTime(int amount, platform::Vector3 position);
  void FindRequiredComponents();
  // Takes room for the most particles the system may hold, in it and in the copy steered here,
  // so the first burst takes no memory.
  void Awake() override;
  void Update() override;

private:
  int ScaledAmount(int amount) const;
  std::size_t Capacity() const;

  platform::Ref<platform::Transform> target;
  std::vector<platform::Particle> particles;
  int numParticlesAlive = 0;
  float maxLifetime = 0.0f;
};
