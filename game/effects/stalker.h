// Following a target: jumping to it, moving towards it at a speed, or easing in, with axes that
// can be left alone; a body-driven form for physics objects.
#pragma once

#include "platform/core/core.h"

namespace platform {
class Camera;
class RectTransform;
class Rigidbody;
}  // namespace platform

class Stalker : public platform::Component {
public:
  enum class MovementType : int { Instant = 0, SmoothDamp = 1, MoveTowards = 2 };
  enum IgnoreComponent : int { X = 1, Y = 2, Z = 4, BelowY0 = 8, LowerY = 16 };

  platform::Ref<platform::Transform> target;
  platform::Vector3 offset{0.0f};
  float speed = 3.0f;      // wu/s for MoveTowards; 1/speed is the SmoothDamp time. 0 or less stays put.
  float precision = 0.1f;  // wu: this close counts as arrived
  platform::VoidEvent onDone;
  platform::Vector3 velocity{0.0f};
  MovementType movementType = MovementType::MoveTowards;
  int ignore = 0;  // IgnoreComponent flags

  void Stalk(platform::Transform* newTarget);
  void StalkAtOnce(platform::Transform* newTarget);
  void Stop();
  void Once();
  void LateUpdate() override;

  // Where it is heading: the target plus offset, with the ignored axes kept.
  virtual platform::Vector3 Goal() const;

protected:
  // The ignored axes of `goal` set back to the current position's.
  platform::Vector3 KeepIgnored(platform::Vector3 goal) const;
  // One step from `current`; raises onDone once on arrival.
  platform::Vector3 Step(platform::Vector3 current, float dt);
  virtual bool MovesInPhysics() const { return false; }

private:
  bool arrived_ = false;
};

class StalkerBody : public Stalker {
public:
  platform::Ref<platform::Rigidbody> physicsBody;
  void Awake() override;
  void FixedUpdate() override;

protected:
  bool MovesInPhysics() const override { return true; }
};

// Follows a target in screen space: a marker of the interface that stays over something in the
// world (WorldToScreen, WorldToView), or a world object kept under a point of the interface
// (ScreenToWorld: the target's position read as a screen point, z the distance from the camera).
class StalkerScreen : public Stalker {
public:
  enum class ConversionType : int { WorldToScreen = 0, WorldToView = 1, ScreenToWorld = 2 };

  platform::Ref<platform::Camera> screenCamera;  // the main camera when unset
  ConversionType conversionType = ConversionType::WorldToView;
  platform::Ref<platform::RectTransform> rootCanvasRect;  // WorldToView scales the viewport point by it

  void SetTarget(platform::Transform* newTarget) { Stalk(newTarget); }
  platform::Vector3 Goal() const override;
};
