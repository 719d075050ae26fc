/*
 * Runs particle effects on the CPU: it spawns particles from an emitter shape, ages and moves
 * them, and drops them when their lifetime runs out. Enabled systems sit in a shared list that
 * ActiveSystems exposes, and Simulate advances one system by a time step. Within a step, live
 * particles move first, then the emission rate is turned into whole particles that go through Emit
 * and EmitOne. Positions and velocities are kept in simulation space, which simulationToWorld maps
 * to the world. Three flags hold the play state: playing_, paused_, and stopping_, which means
 * emission has ended while the remaining particles live out their time.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/core.h"

namespace platform {

namespace {
std::vector<ParticleSystem*>& SystemList() {
  static std::vector<ParticleSystem*> list;
  return list;
}
// Systems in existence, switched on or not.
std::size_t& MadeSystems() {
  static std::size_t made = 0;
  return made;
}
std::uint32_t NextSeed() {
  static std::uint32_t seed = 0x2545F491u;
  seed = seed * 1664525u + 1013904223u;
  // Zero is swapped for 1 because NextRandom reads a zero state as not yet seeded.
  return seed == 0 ? 1u : seed;
}
// Position and rotation only: the object's scale is left out, so it does not stretch the shape or
// the simulation space.
Matrix4x4 PoseMatrix(const Transform& t) {
  return glm::translate(Matrix4x4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}
}  // namespace

// Runs from 0 at birth to 1 at death: with a lifetime of 2 and 0.5 remaining it gives 0.75. A
// lifetime of zero or less counts as fully aged, which also avoids the division.
float Particle::normalizedAge() const {
  if (startLifetime <= 0.0f) return 1.0f;
  return Mathf::Clamp01(1.0f - remainingLifetime / startLifetime);
}

float ParticleSystem::NextRandom() {
  // Seeded on first use. Xorshift maps zero to zero, so a zero state would repeat forever.
  if (rng_ == 0) rng_ = NextSeed();
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits divided by 2^24 fit a float exactly, so the result is at least 0 and stays
  // below 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::Play() {
  autoPlayPending_ = false;
  // Resuming keeps the cycle time and the emission remainder; only a start from stopped or
  // stopping resets them. Calling this on a system already emitting changes neither.
  if (paused_) {
    paused_ = false;
    return;
  }
  if (!playing_ || stopping_) {
    time_ = 0.0f;
    emitAccumulator_ = 0.0f;
  }
  playing_ = true;
  stopping_ = false;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
  autoPlayPending_ = false;
  // Lifting the pause lets Simulate age the remaining particles; while paused it returns early and
  // they would not die out.
  paused_ = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
    particles_.clear();
    playing_ = false;
    stopping_ = false;
    return;
  }
  if (playing_) stopping_ = true;
  if (particles_.empty()) {
    playing_ = false;
    stopping_ = false;
  }
}

void ParticleSystem::Pause() {
  autoPlayPending_ = false;
  if (playing_) paused_ = true;
}

void ParticleSystem::Clear() {
  particles_.clear();
  // A stopping system was only waiting for its particles to die, so with none left it is finished.
  // One still emitting carries on.
  if (stopping_) {
    playing_ = false;
    stopping_ = false;
  }
}

bool ParticleSystem::isPlaying() const { return playing_ && !paused_ && (!stopping_ || !particles_.empty()); }

Matrix4x4 ParticleSystem::simulationToWorld() const {
  switch (main.simulationSpace) {
    case ParticleSystemSimulationSpace::World:
      return Matrix4x4(1.0f);
    case ParticleSystemSimulationSpace::Custom:
      if (const Transform* space = main.customSimulationSpace.Get()) return space->localToWorldMatrix();
      // Without a custom transform this falls back to the same pose as Local.
      return PoseMatrix(transform());
    case ParticleSystemSimulationSpace::Local:
      break;
  }
  return PoseMatrix(transform());
}

Vector3 ParticleSystem::ShapePoint(Vector3& direction) {
  Vector3 point(0.0f);
  direction = Vectors::Forward;
  if (shape.enabled) {
    // Draws points in the enclosing cube until one lands in the ball, which keeps the density
    // even. The number of random values used therefore varies.
    auto insideSphere = [this] {
      for (;;) {
        const Vector3 p(NextRandom() * 2 - 1, NextRandom() * 2 - 1, NextRandom() * 2 - 1);
        if (Vec3::SqrMagnitude(p) <= 1.0f) return p;
      }
    };
    auto insideDisc = [this] {
      for (;;) {
        const Vector2 p(NextRandom() * 2 - 1, NextRandom() * 2 - 1);
        if (glm::dot(p, p) <= 1.0f) return p;
      }
    };
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Sphere:
      case ParticleSystemShapeType::Hemisphere: {
        Vector3 p = insideSphere();
        // Folds the back half onto the front, so points stay on the +Z side.
        if (shape.shapeType == ParticleSystemShapeType::Hemisphere) p.z = std::abs(p.z);
        point = p * shape.radius;
        direction = Vec3::SqrMagnitude(p) > 1e-8f ? Vec3::Normalized(p) : Vectors::Forward;
        break;
      }
      case ParticleSystemShapeType::Cone: {
        const Vector2 d = insideDisc();
        point = Vector3(d.x, d.y, 0.0f) * shape.radius;
        // Directions fan out with the distance from the axis up to the cone angle.
        const float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
        // With an angle of 45 degrees the spread is 1: a point on the rim leans 45 degrees
        // outward, one halfway out about 27, and one on the axis goes straight ahead. The clamp to
        // 89 keeps the tangent finite.
        direction = Vec3::Normalized(Vector3(d.x * spread, d.y * spread, 1.0f));
        break;
      }
      case ParticleSystemShapeType::Circle: {
        const Vector2 d = insideDisc();
        point = Vector3(d.x, d.y, 0.0f) * shape.radius;
        const float len = glm::length(d);
        direction = len > 1e-6f ? Vector3(d.x / len, d.y / len, 0.0f) : Vectors::Right;
        break;
      }
      case ParticleSystemShapeType::Box:
        point = Vector3(NextRandom() - 0.5f, NextRandom() - 0.5f, NextRandom() - 0.5f) * shape.scale;
        direction = Vectors::Forward;
        break;
    }
    const Quaternion r = Quat::Euler(shape.rotation);
    point = r * point + shape.position;
    // The direction is rotated but not offset, as it is not a point.
    direction = r * direction;
  }
  return point;
}

void ParticleSystem::ReserveParticles() {
  // A negative limit is raised to zero first, since converting it to an unsigned size would ask
  // for a huge amount.
  if (particles_.capacity() < static_cast<std::size_t>(std::max(0, main.maxParticles))) {
    particles_.reserve(static_cast<std::size_t>(std::max(0, main.maxParticles)));
  }
}

void ParticleSystem::EmitOne(const EmitParams* params) {
  if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
  // The first particle takes room for the most it may have, so a later burst adds none.
  if (particles_.capacity() < static_cast<std::size_t>(main.maxParticles)) {
    particles_.reserve(static_cast<std::size_t>(main.maxParticles));
  }
  Particle p;
  Vector3 dir;
  const Vector3 local = ShapePoint(dir);
  // The shape sits on the system's object; express it in simulation space.
  const Matrix4x4 pose = PoseMatrix(transform());
  // For Local space the two poses cancel out; for World space this is just the object's pose.
  const Matrix4x4 toSim = glm::inverse(simulationToWorld()) * pose;
  if (params != nullptr && params->position) {
    // A given position is already in simulation space. The shape only adds an offset to it, so the
    // matrix's translation is left out.
    p.position = *params->position + (params->applyShapeToPosition ? glm::mat3(toSim) * local : Vector3(0.0f));
  } else {
    p.position = Vector3(toSim * Vector4(local, 1.0f));
  }
  // A given velocity replaces both the shape's direction and startSpeed.
  p.velocity = params != nullptr && params->velocity ? *params->velocity : glm::mat3(toSim) * dir * main.startSpeed;
  p.startLifetime = params != nullptr && params->startLifetime ? *params->startLifetime : main.startLifetime;
  p.remainingLifetime = p.startLifetime;
  p.startSize = params != nullptr && params->startSize ? *params->startSize : main.startSize;
  p.startColor = params != nullptr && params->startColor ? *params->startColor : main.startColor.Evaluate(NextRandom());
  particles_.push_back(p);
}

// A burst on a system that is not playing makes it play until those particles die, without
// starting its own emission, so code that steers live particles sees it as playing.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne(nullptr);
  if (count > 0 && !playing_ && !particles_.empty()) playing_ = stopping_ = true;
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  for (int i = 0; i < count; ++i) EmitOne(&params);
  if (count > 0 && !playing_ && !particles_.empty()) playing_ = stopping_ = true;
}

int ParticleSystem::GetParticles(std::vector<Particle>& out, int size) const {
  const int n = size < 0 ? particleCount() : std::min(size, particleCount());
  // The buffer grows but does not shrink, so entries past the returned count are leftovers;
  // callers must go by the return value.
  if (out.size() < static_cast<std::size_t>(n)) out.resize(static_cast<std::size_t>(n));
  std::copy_n(particles_.begin(), n, out.begin());
  return n;
}

int ParticleSystem::GetParticles(Particle* out, int size) const {
  if (out == nullptr || size <= 0) return 0;
  const int n = std::min(size, particleCount());
  std::copy_n(particles_.begin(), n, out);
  return n;
}

void ParticleSystem::SetParticles(const std::vector<Particle>& particles, int size) {
  const int n = size < 0 ? static_cast<int>(particles.size()) : std::min(size, static_cast<int>(particles.size()));
  SetParticles(particles.data(), n);
}

void ParticleSystem::SetParticles(const Particle* particles, int size) {
  // A null pointer empties the system, and anything beyond maxParticles is cut off. The play flags
  // stay as they are.
  const int n = particles == nullptr ? 0 : std::clamp(size, 0, std::max(0, main.maxParticles));
  particles_.assign(particles, particles + n);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  Color c = p.startColor;
  // Worked out on demand from the start colour, which stays unchanged, so the tint does not build
  // up from step to step.
  if (colorOverLifetime.enabled) c *= colorOverLifetime.color.Evaluate(p.normalizedAge());
  return c;
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  float s = p.startSize;
  if (sizeOverLifetime.enabled) s *= sizeOverLifetime.size.Evaluate(p.normalizedAge());
  return s;
}

void ParticleSystem::Simulate(float dt) {
  // Auto play waits for the first step after enabling, so a Play, Stop or Pause call made before
  // then takes its place.
  if (autoPlayPending_) {
    autoPlayPending_ = false;
    if (main.playOnAwake) Play();
  }
  if (paused_) return;
  dt *= std::max(0.0f, main.simulationSpeed);
  if (dt <= 0.0f) {
    // No time passes, but particles whose lifetime was set to zero from outside still have to go.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.remainingLifetime <= 0.0f; }),
                     particles_.end());
    return;
  }
  const Vector3 gravity(0.0f, -9.81f * main.gravityModifier * dt, 0.0f);
  // Gravity pulls down in world space; turn it into simulation space.
  const Vector3 simGravity = glm::inverse(glm::mat3(simulationToWorld())) * gravity;
  for (Particle& p : particles_) {
    p.remainingLifetime -= dt;
    p.velocity += simGravity;
    p.position += p.velocity * dt;
  }
  // Dead particles leave before emission, which frees their places under maxParticles. New ones
  // are added afterwards and do not age in the step that creates them.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.remainingLifetime <= 0.0f; }),
                   particles_.end());

  if (isEmitting()) {
    // The floor matters for looping systems: a cycle of zero length would use up no time and the
    // loop below would not end.
    const float duration = std::max(1e-3f, main.duration);
    float remaining = dt;
    // Emit per cycle so a non-looping system stops exactly at its duration.
    while (remaining > 0.0f && !stopping_) {
      // Cuts the step at the end of the cycle: with duration 1, time 0.9 and a step of 0.3, the
      // first pass covers 0.1. A looping system then spends the other 0.2 in the next cycle; a
      // non-looping one stops.
      const float step = std::min(remaining, duration - time_);
      if (emission.enabled && emission.rateOverTime > 0.0f) {
        emitAccumulator_ += emission.rateOverTime * step;
        // The small slack keeps float sums such as 10 x 0.1 from falling just short of a whole.
        const int n = static_cast<int>(emitAccumulator_ + 1e-4f);
        // The fraction carries over: at rate 10 and steps of 0.25, the first gives 2.5, emits 2
        // and keeps 0.5, and the next emits 3. Particles refused at the limit are subtracted too,
        // so no backlog builds up.
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
      }
      time_ += step;
      remaining -= step;
      if (time_ >= duration) {
        if (main.loop) {
          time_ = 0.0f;
        } else {
          time_ = duration;
          stopping_ = true;
        }
      }
    }
  }
  if (stopping_ && particles_.empty()) {
    playing_ = false;
    stopping_ = false;
  }
}

// The list of systems switched on has room for every system there is, so switching some on (an
// area of the town waking) never grows it in play: what there is was made while loading.
ParticleSystem::ParticleSystem() {
  const std::size_t made = ++MadeSystems();
  auto& list = SystemList();
  // At least doubling the room avoids a reallocation for each system constructed.
  if (list.capacity() < made) list.reserve(std::max(made, list.capacity() * 2));
}

// Only the count changes here. The list holds plain pointers, so an enabled system must go through
// OnDisable before it is destroyed.
ParticleSystem::~ParticleSystem() { --MadeSystems(); }

void ParticleSystem::OnEnable() {
  // The search keeps a system from being listed twice if it is enabled again.
  if (std::find(SystemList().begin(), SystemList().end(), this) == SystemList().end()) SystemList().push_back(this);
  autoPlayPending_ = true;
}

void ParticleSystem::OnDisable() {
  auto& list = SystemList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// This is the live list, not a copy: enabling or disabling a system while looping over it shifts
// entries or invalidates iterators.
const std::vector<ParticleSystem*>& ParticleSystem::ActiveSystems() { return SystemList(); }

}  // namespace platform
