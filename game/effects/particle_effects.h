// Particle helpers: bursts at queued positions (at once, one by one, or on a timetable),
// emitting single particles at a point, and particles drawn towards a target.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace platform {
class Collision;
}

// A handle on a particle system for code that bursts it by hand.
class ParticleBrain {
public:
  explicit ParticleBrain(platform::ParticleSystem* system = nullptr) : system(system) {}
  platform::Ref<platform::ParticleSystem> system;

  // World simulation space, no playing when created, stopped: it emits only when told to.
  void SetupForBursting();
  platform::Color StartColor() const;
  void SetStartColor(platform::Color color);
  // The gradient new particles draw their colour from (a one-colour gradient for a plain colour).
  platform::Gradient StartGradient() const;
  void SetStartGradient(platform::Gradient gradient);
  platform::ParticleSystem::MainModule* main() const;
  platform::Transform* transform() const;
};

class ParticleStarter : public platform::Component {
public:
  struct DelayedBurst {
    float delay = -1.0f;  // seconds; below -0.1 the entry emits at once
    int emit = 1;
  };

  platform::Ref<platform::ParticleSystem> system;
  bool justPlay = true;
  int burstAmount = 10;
  float betweenDelay = -1.0f;  // seconds between single particles; -1: all at once
  std::vector<DelayedBurst> emitBursts;
  std::vector<platform::Vector3> bursts;  // queued positions

  void Awake() override;
  void Update() override;
  void Burst();
  // A negative amount is the system's maximum particle count.
  void Burst(int amount);
  void Burst(const platform::Component& at);
  void Burst(platform::Vector3 position);
  void Burst(const platform::Collision& collision);
  bool HasEmitArray() const { return !emitBursts.empty(); }
  platform::Color StartColor() const;
  void SetStartColor(platform::Color color);
  platform::Gradient StartGradient() const;
  void SetStartGradient(platform::Gradient gradient);

private:
  platform::Routine _Burst(int amount);
};

class EasyEmitParticles : public platform::Component {
public:
  platform::Ref<platform::ParticleSystem> particleSystem;
  platform::ParticleSystem::EmitParams param;

  void Awake() override;
  void EmitParticle(platform::Vector3 worldPos, int amount = 1);
  void EmitParticle(platform::Vector3 worldPos, platform::Vector3 worldEulerAngles);
  void EmitParticle(const platform::Transform& at);
};

class ParticleSeek : public platform::Component {
public:
  platform::Ref<platform::Transform> target;
  float force = 10.0f;       // wu/s² towards the target
  float dieDistance = 1.0f;  // a particle this close dies; below 0 none does
  platform::Ref<platform::ParticleSystem> system;

  void Awake() override;
  void LateUpdate() override;

private:
  std::vector<platform::Particle> particles_;
};
