// The camera rig: virtual cameras say where a camera would like to be; the brain on the real
// camera picks the live one (highest priority, the most recently enabled among equals) and
// moves the camera there, blending over a short time when the live one changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"

namespace platform {

class Camera;

// A virtual camera. With a follow target it keeps `followOffset` (world axes) from the
// target's position, each axis lagging by its damping time, and looks at the look-at target
// (the follow target when none is set, its own rotation when aimAtTarget is off). Without a
// follow target it is a fixed view: its own position and rotation, such as the menu view.
class FollowCamera final : public Component {
public:
  int priority = 10;
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  bool aimAtTarget = true;
  Vector3 damping{1.0f, 1.0f, 1.0f};  // [seconds, >= 0] per axis; 0 follows at once
  float fieldOfView = 60.0f;          // [degrees, 1..179] handed to the camera while live

  Vector3 FollowOffset() const { return followOffset_; }
  void SetFollowOffset(Vector3 offset) { followOffset_ = offset; }
  void SetFollow(Transform* target);

  // Where the rig puts the camera for this virtual camera (after the last update).
  Vector3 statePosition() const { return statePosition_; }
  Quaternion stateRotation() const { return stateRotation_; }
  // Jumps to the goal with no damping on the next update (after a teleport of the target).
  void SnapNextUpdate() { snap_ = true; }
  bool isLive() const;

  // Advances the damped pose by dt seconds. The brain calls this; tests may too.
  void UpdateState(float dt);

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<FollowCamera*>& ActiveCameras();

private:
  friend class CameraBrain;
  Vector3 followOffset_{0.0f, 10.0f, -10.0f};
  Vector3 statePosition_{0.0f};
  Quaternion stateRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool snap_ = true;
  std::uint64_t enableStamp_ = 0;
};

// Sits on the object of a Camera and drives it from the live virtual camera. It runs after
// every LateUpdate (from the render system), so targets moved by followers are already placed.
class CameraBrain final : public Component {
public:
  float defaultBlendTime = 0.5f;  // [seconds, >= 0] 0 cuts at once

  FollowCamera* ActiveVirtualCamera() const;
  bool isBlending() const { return blendRemaining_ > 0.0f; }
  // Picks the live virtual camera, advances it and moves this camera. dt in seconds.
  void ManualUpdate(float dt);

  // Shakes the camera around the rig's pose, fading out over `seconds`.
  // amplitude [world units, >= 0], frequency [shakes per second, > 0].
  void Shake(float amplitude, float frequency, float seconds);
  void StopShake() { shakeRemaining_ = 0.0f; }
  bool isShaking() const { return shakeRemaining_ > 0.0f; }

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<CameraBrain*>& ActiveBrains();

private:
  Ref<FollowCamera> live_;
  Vector3 blendFromPosition_{0.0f};
  Quaternion blendFromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float blendFromFov_ = 60.0f;
  float blendRemaining_ = 0.0f;
  float blendDuration_ = 0.0f;
  bool hasPose_ = false;
  float shakeAmplitude_ = 0.0f;
  float shakeFrequency_ = 0.0f;
  float shakeRemaining_ = 0.0f;
  float shakeDuration_ = 0.0f;
  float shakeClock_ = 0.0f;
};

}  // namespace platform
