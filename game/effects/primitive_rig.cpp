/*
 * Builds simple mesh parts and animates a rig of them by rotating transforms in code, steered by
 * an Animator's flags. PrimitivePart makes its mesh and renderer on waking. PrimitiveRig captures
 * rest rotations first; Step then reads the flags, advances the gait, chomp, attack and death
 * state, and poses legs, jaw, head, tail and model from rest.
 */
#include "game/effects/primitive_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/render/render.h"

using platform::Animator;
using platform::Transform;
using platform::Vector3;

namespace {
// Hashed at compile time; the strings must match the parameter names set on the Animator.
constexpr std::int32_t kRun = Animator::StringToHash("isRunning");
constexpr std::int32_t kWalk = Animator::StringToHash("isWalking");
constexpr std::int32_t kEat = Animator::StringToHash("isEating");
constexpr std::int32_t kDead = Animator::StringToHash("isDead");
constexpr std::int32_t kRunAttack = Animator::StringToHash("RunAttack");
constexpr float kTwoPi = 6.2831853f;
}  // namespace

void PrimitivePart::Awake() {
  platform::MeshPtr mesh;
  switch (shape) {
    case PrimitiveShape::Box:
      mesh = platform::SharedPrimitives::Box(size);
      break;
    case PrimitiveShape::Sphere:
      mesh = platform::SharedPrimitives::Sphere(size.x * 0.5f, 16, 12);
      break;
    case PrimitiveShape::Capsule:
      // The height is kept at least as large as the diameter, since the two round ends need that
      // much: a size of x 1 and y 0.5 gives radius 0.5 and height 1.
      mesh = platform::SharedPrimitives::Capsule(size.x * 0.5f, std::max(size.y, size.x), 16);
      break;
    case PrimitiveShape::Cylinder:
      mesh = platform::SharedPrimitives::Cylinder(size.x * 0.5f, size.y, 16);
      break;
  }
  auto& filter = gameObject().AddComponent<platform::MeshFilter>();
  filter.SetSharedMesh(mesh);
  auto& renderer = gameObject().AddComponent<platform::MeshRenderer>();
  renderer.SetSharedMaterial(platform::Material::Create(color, gameObject().name()));
  renderer.shadowCastingMode = castShadows ? platform::ShadowCastingMode::On : platform::ShadowCastingMode::Off;
}

void PrimitiveRig::Awake() {
  if (!animator) {
    Animator* found = GetComponentInParent<Animator>();
    animator.Reset(found != nullptr ? found : &gameObject().AddComponent<Animator>());
  }
  Capture();
}

void PrimitiveRig::Capture() {
  // Whatever rotation the parts have now becomes their rest, so this should run while they are
  // unposed. It also sizes legAngles_ to legs, which Step relies on when it indexes by leg.
  rest_.clear();
  auto keep = [this](const platform::Ref<Transform>& t) {
    if (Transform* p = t.Get()) rest_.push_back(Rest{t, p->localRotation()});
  };
  keep(model);
  keep(head);
  keep(jaw);
  keep(tail);
  for (const auto& leg : legs) keep(leg);
  legAngles_.assign(legs.size(), 0.0f);
  captured_ = true;
}

const PrimitiveRig::Rest* PrimitiveRig::RestOf(const Transform* t) const {
  if (t == nullptr) return nullptr;
  for (const Rest& r : rest_) {
    if (r.transform.Get() == t) return &r;
  }
  return nullptr;
}

void PrimitiveRig::Pose(const Rest& rest, Vector3 eulerDegrees) const {
  // Set from the rest rotation and not added to the current one, so angles do not build up from
  // frame to frame.
  if (Transform* t = rest.transform.Get()) t->SetLocalRotation(rest.rotation * platform::Quat::Euler(eulerDegrees));
}

float PrimitiveRig::LegAngle(int index) const {
  return index >= 0 && index < static_cast<int>(legAngles_.size()) ? legAngles_[static_cast<std::size_t>(index)] : 0.0f;
}

void PrimitiveRig::Update() { Step(platform::Time::DeltaTime()); }

void PrimitiveRig::Step(float deltaTime) {
  if (!captured_) Capture();
  Animator* a = animator.Get();
  if (a == nullptr) return;
  // Gait and chomp follow the animator's speed; the attack and death timers use the unscaled
  // deltaTime.
  const float dt = deltaTime * a->speed();
  const bool dead = a->GetBool(kDead);
  const bool running = !dead && a->GetBool(kRun);
  const bool walking = !dead && !running && a->GetBool(kWalk);
  const bool eating = !dead && a->GetBool(kEat);
  if (a->ConsumeTrigger(kRunAttack)) attack_ = runAttackTime;
  attack_ = std::max(0.0f, attack_ - deltaTime);

  // The gait runs only while moving, so a standing model settles back to its rest pose.
  const float steps = running ? runStepsPerSecond : walking ? walkStepsPerSecond : 0.0f;
  if (steps > 0.0f) {
    // Wrapped to one turn so that the phase stays small and precise. At 2 steps per second, 0.1 s
    // adds a fifth of a turn.
    phase_ = std::fmod(phase_ + dt * steps * kTwoPi, kTwoPi);
  } else {
    // Shrinks the phase towards 0: a step of 0.02 s keeps 84 percent of it, and from 0.125 s on
    // the clamp makes it 0 instead of negative.
    phase_ = std::fmod(phase_, kTwoPi) * std::max(0.0f, 1.0f - 8.0f * deltaTime);
  }
  const float gait = steps > 0.0f ? 1.0f : 0.0f;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    // Even and odd legs swing opposite ways, so the order of legs decides which move together.
    const float side = (i % 2 == 0) ? 1.0f : -1.0f;
    legAngles_[i] = gait * legSwing * std::sin(phase_) * side;
    if (const Rest* r = RestOf(legs[i].Get())) Pose(*r, Vector3(legAngles_[i], 0.0f, 0.0f));
  }

  const bool chomping = eating || attack_ > 0.0f;
  if (chomping) chomp_ = std::fmod(chomp_ + dt * chompsPerSecond * kTwoPi, kTwoPi);
  // Runs smoothly from closed at chomp_ 0 to the full jawOpen at half a turn and back, without
  // going negative.
  jawAngle_ = chomping ? jawOpen * 0.5f * (1.0f - std::cos(chomp_)) : 0.0f;
  if (const Rest* r = RestOf(jaw.Get())) Pose(*r, Vector3(jawAngle_, 0.0f, 0.0f));
  // Strongest when the attack starts, then fading evenly: half-way through runAttackTime it adds
  // half of headBob. The lower bound avoids dividing by zero.
  const float lunge = attack_ > 0.0f ? headBob * (attack_ / std::max(runAttackTime, 1e-3f)) : 0.0f;
  const float bob = chomping ? headBob * 0.5f * std::sin(chomp_) : gait * headBob * 0.3f * std::sin(2.0f * phase_);
  if (const Rest* r = RestOf(head.Get())) Pose(*r, Vector3(bob + lunge, 0.0f, 0.0f));

  const float sway = dead ? 0.0f : tailSway * std::sin(phase_ + 1.2f) * (0.4f + 0.6f * gait);
  if (const Rest* r = RestOf(tail.Get())) Pose(*r, Vector3(0.0f, sway, 0.0f));

  // With a deathTipTime of 0.5 s, the model leans 45 degrees after 0.25 s and stops at 90.
  // Clearing the flag stands it upright at once.
  death_ = dead ? std::min(1.0f, death_ + deltaTime / std::max(deathTipTime, 1e-3f)) : 0.0f;
  if (const Rest* r = RestOf(model.Get())) Pose(*r, Vector3(0.0f, 0.0f, 90.0f * death_));
}
