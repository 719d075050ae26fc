// Models made of primitives and their procedural animation. A PrimitivePart is one coloured
// box, sphere, capsule or cylinder; a PrimitiveRig reads the animation parameters of the
// model's animator every frame and poses the parts it names: legs swing, head and jaw chomp,
// tail sway, and the whole body tips over on death.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"

namespace platform {
class Animator;
}

enum class PrimitiveShape : int { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3 };

class PrimitivePart : public platform::Component {
public:
  PrimitiveShape shape = PrimitiveShape::Box;
  platform::Vector3 size{1.0f};  // box size; sphere, capsule and cylinder use x as diameter, y as height
  platform::Color color{0.8f, 0.8f, 0.8f, 1.0f};
  bool castShadows = true;

  void Awake() override;
};

class PrimitiveRig : public platform::Component {
public:
  platform::Ref<platform::Animator> animator;  // the model's parameters; the object's own when unset
  platform::Ref<platform::Transform> model;    // tipped over on death; the object itself when unset
  platform::Ref<platform::Transform> head;
  platform::Ref<platform::Transform> jaw;
  platform::Ref<platform::Transform> tail;
  std::vector<platform::Ref<platform::Transform>> legs;  // alternate legs swing in opposite phase

  float walkStepsPerSecond = 1.5f;
  float runStepsPerSecond = 3.0f;
  float legSwing = 30.0f;  // degrees
  float chompsPerSecond = 4.0f;
  float jawOpen = 35.0f;       // degrees
  float headBob = 10.0f;       // degrees
  float tailSway = 15.0f;      // degrees
  float deathTipTime = 0.6f;   // seconds to fall on the side
  float runAttackTime = 0.3f;  // seconds of the lunge after a run attack

  // Current pose values, readable by tests and the bot's debug view.
  float Phase() const { return phase_; }
  float DeathAmount() const { return death_; }
  float LegAngle(int index) const;
  float JawAngle() const { return jawAngle_; }

  void Awake() override;
  void Update() override;
  // Poses for one step of the given length; Update calls it with the frame time.
  void Step(float deltaTime);

private:
  struct Rest {
    platform::Ref<platform::Transform> transform;
    platform::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  void Capture();
  void Pose(const Rest& rest, platform::Vector3 eulerDegrees) const;
  const Rest* RestOf(const platform::Transform* t) const;

  std::vector<Rest> rest_;
  float phase_ = 0.0f;   // radians of the gait cycle
  float chomp_ = 0.0f;   // radians of the chomp cycle
  float death_ = 0.0f;   // 0 standing .. 1 on its side
  float attack_ = 0.0f;  // seconds of lunge left
  float jawAngle_ = 0.0f;
  std::vector<float> legAngles_;
  bool captured_ = false;
};
