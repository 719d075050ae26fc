/*
 * Drives particle systems from code: queued or direct bursts, emission at a world point, and a
 * pull towards a target. ParticleStarter collects positions in bursts; its Update moves the system
 * to each in turn and either plays it or runs the _Burst coroutine, then empties the queue.
 * ParticleBrain wraps a system reference for callers without a component, and ParticleStarter
 * borrows it for gradients. Most entry points check the system reference first and do nothing, or
 * return a default, when it is null.
 */
#include "game/effects/particle_effects.h"

#include "platform/physics/physics.h"

using platform::ParticleSystem;
using platform::ParticleSystemSimulationSpace;
using platform::Vector3;

namespace {
// A world point in the system's simulation space.
Vector3 ToSimulation(const ParticleSystem& system, Vector3 world) {
  // The point needs w = 1 so that the matrix's translation applies; with 0 it would be turned and
  // scaled as a direction.
  return glm::inverse(system.simulationToWorld()) * glm::vec4(world, 1.0f);
}
}  // namespace

// ---- brain ------------------------------------------------------------------------------------

void ParticleBrain::SetupForBursting() {
  ParticleSystem* s = system.Get();
  if (s == nullptr) return;
  s->main.simulationSpace = ParticleSystemSimulationSpace::World;
  s->main.playOnAwake = false;
  s->Stop();
}

platform::Color ParticleBrain::StartColor() const {
  const ParticleSystem* s = system.Get();
  return s != nullptr ? s->main.startColor.color : platform::Colors::White;
}

void ParticleBrain::SetStartColor(platform::Color color) {
  if (ParticleSystem* s = system.Get()) s->main.startColor = platform::MinMaxGradient(color);
}

platform::Gradient ParticleBrain::StartGradient() const {
  const ParticleSystem* s = system.Get();
  if (s == nullptr) return platform::Gradient();
  // Only the RandomColor mode hands back its stored gradient. Any other mode is answered with a
  // gradient built from the plain colour, with equal keys at 0 and 1 so that it is the same
  // throughout.
  if (s->main.startColor.mode == platform::MinMaxGradient::Mode::RandomColor) return s->main.startColor.gradient;
  platform::Gradient one;
  const platform::Color c = s->main.startColor.color;
  one.SetKeys({{c, 0.0f}, {c, 1.0f}}, {{c.a, 0.0f}, {c.a, 1.0f}});
  return one;
}

void ParticleBrain::SetStartGradient(platform::Gradient gradient) {
  if (ParticleSystem* s = system.Get()) s->main.startColor = platform::MinMaxGradient(std::move(gradient));
}

platform::ParticleSystem::MainModule* ParticleBrain::main() const {
  ParticleSystem* s = system.Get();
  return s != nullptr ? &s->main : nullptr;
}

platform::Transform* ParticleBrain::transform() const {
  ParticleSystem* s = system.Get();
  return s != nullptr ? &s->transform() : nullptr;
}

// ---- starter ----------------------------------------------------------------------------------

void ParticleStarter::Awake() {
  // A system assigned beforehand wins; otherwise the one on this object is used.
  if (!system) system.Reset(GetComponent<ParticleSystem>());
}

void ParticleStarter::Burst() { Burst(burstAmount); }

void ParticleStarter::Burst(const platform::Component& at) { bursts.push_back(at.transform().position()); }

void ParticleStarter::Burst(Vector3 position) { bursts.push_back(position); }

void ParticleStarter::Burst(const platform::Collision& collision) {
  // The first contact point is the most exact place; without contacts the other object's position
  // stands in, and without a transform nothing is queued.
  if (collision.contactCount() > 0) {
    bursts.push_back(collision.GetContact(0).point);
  } else if (platform::Transform* t = collision.transform()) {
    bursts.push_back(t->position());
  }
}

void ParticleStarter::Update() {
  if (bursts.empty()) return;
  // Looked up once for the whole queue. With no system the loop ends at once, but the queue is
  // still cleared, so old positions do not pile up.
  ParticleSystem* s = system.Get();
  for (const Vector3& at : bursts) {
    if (s == nullptr) break;
    s->transform().SetPosition(at);
    if (justPlay) {
      s->Play();
    } else {
      // An int argument picks the overload that emits; the Vector3 one would add to the queue
      // being looped over.
      Burst(burstAmount);
    }
  }
  bursts.clear();
}

void ParticleStarter::Burst(int amount) {
  ParticleSystem* s = system.Get();
  if (s == nullptr || !gameObject().activeInHierarchy()) return;
  // Replaced before the coroutine starts, so _Burst gets a real count: with maxParticles at 200,
  // an amount of -1 asks for 200.
  if (amount < 0) amount = s->main.maxParticles;
  StartCoroutine(_Burst(amount));
}

platform::Routine ParticleStarter::_Burst(int amount) {
  // The timetable, when there is one, replaces both amount and betweenDelay.
  if (emitBursts.empty()) {
    // Any delay above -1 emits singly, and a negative one waits 0 seconds: -0.5 still gives one
    // particle per wait, while -1 emits the whole amount together.
    if (betweenDelay > -1.0f) {
      for (int i = 0; i < amount; ++i) {
        if (ParticleSystem* s = system.Get()) s->Emit(1);
        // No wait follows the last particle: 3 particles 0.2 s apart take about 0.4 s. The system
        // is looked up again after each wait because it may have gone meanwhile.
        if (i + 1 < amount) co_await platform::WaitForSeconds{std::max(0.0f, betweenDelay)};
      }
    } else if (ParticleSystem* s = system.Get()) {
      s->Emit(amount);
    }
    co_return;
  }
  for (const DelayedBurst& entry : emitBursts) {
    // Delays count from the previous entry, not from the start: entries of 0.5 and 0.5 emit at
    // about 0.5 and 1 second. A delay of 0 still goes through a wait; one below -0.1 skips it.
    if (entry.delay >= -0.1f) co_await platform::WaitForSeconds{std::max(0.0f, entry.delay)};
    if (ParticleSystem* s = system.Get()) s->Emit(entry.emit);
  }
}

platform::Color ParticleStarter::StartColor() const {
  const ParticleSystem* s = system.Get();
  return s != nullptr ? s->main.startColor.color : platform::Colors::White;
}

void ParticleStarter::SetStartColor(platform::Color color) {
  // Changes just the colour field and leaves the mode and gradient alone, whereas ParticleBrain
  // replaces the whole value.
  if (ParticleSystem* s = system.Get()) s->main.startColor.color = color;
}

platform::Gradient ParticleStarter::StartGradient() const { return ParticleBrain(system.Get()).StartGradient(); }

void ParticleStarter::SetStartGradient(platform::Gradient gradient) {
  ParticleBrain(system.Get()).SetStartGradient(std::move(gradient));
}

// ---- emit at a point --------------------------------------------------------------------------

void EasyEmitParticles::Awake() {
  if (!particleSystem) particleSystem.Reset(GetComponent<ParticleSystem>());
}

void EasyEmitParticles::EmitParticle(Vector3 worldPos, int amount) {
  ParticleSystem* s = particleSystem.Get();
  if (s == nullptr) return;
  // The rest of param is kept between calls, so settings made by the owner apply to each emission;
  // position is overwritten every time.
  param.position = ToSimulation(*s, worldPos);
  param.applyShapeToPosition = true;
  s->Emit(param, amount);
}

void EasyEmitParticles::EmitParticle(Vector3 worldPos, Vector3 worldEulerAngles) {
  // Written to the system's shape, so the rotation stays in force for later emissions until
  // another call changes it.
  if (ParticleSystem* s = particleSystem.Get()) s->shape.rotation = worldEulerAngles;
  EmitParticle(worldPos, 1);
}

void EasyEmitParticles::EmitParticle(const platform::Transform& at) {
  EmitParticle(at.position(), platform::Quat::EulerAngles(at.rotation()));
}

// ---- seek -------------------------------------------------------------------------------------

void ParticleSeek::Awake() {
  if (!system) system.Reset(GetComponent<ParticleSystem>());
}

void ParticleSeek::LateUpdate() {
  ParticleSystem* s = system.Get();
  platform::Transform* t = target.Get();
  if (s == nullptr || t == nullptr) return;
  // The target is brought into the space the particle positions are stored in, once per frame, so
  // the loop can subtract them directly.
  Vector3 goal = t->position();
  switch (s->main.simulationSpace) {
    case ParticleSystemSimulationSpace::World:
      break;
    case ParticleSystemSimulationSpace::Local:
      goal = transform().InverseTransformPoint(goal);
      break;
    case ParticleSystemSimulationSpace::Custom:
      goal = s->main.customSimulationSpace ? s->main.customSimulationSpace->InverseTransformPoint(goal)
                                           : transform().InverseTransformPoint(goal);
      break;
    default:
      platform::Debug::LogError(
          platform::Format("Unsupported simulation space '{0}'.", static_cast<int>(s->main.simulationSpace)), this);
      return;
  }
  // Works on a copy in a member buffer, reused between frames; changes take effect through
  // SetParticles below.
  const int count = s->GetParticles(particles_);
  const float dt = platform::Time::DeltaTime();
  for (int i = 0; i < count; ++i) {
    platform::Particle& p = particles_[static_cast<std::size_t>(i)];
    const Vector3 d = goal - p.position;
    const float distance = glm::length(d);
    // The comparison is strict, so a dieDistance of 0 kills nothing either.
    if (dieDistance >= 0.0f && distance < dieDistance) p.remainingLifetime = 0.0f;
    // A particle right on the target has no direction to be pulled in.
    if (distance > 1e-6f) p.velocity += d / distance * force * dt;
  }
  s->SetParticles(particles_, count);
}
