/*
 * Moves a real camera by following virtual ones. Enabled FollowCameras and CameraBrains register
 * in two shared lists; on each ManualUpdate a brain picks the winning virtual camera, has it
 * compute its state, blends from the previous pose if the winner changed, adds any shake and
 * writes the result to its own transform and Camera. Nothing here calls ManualUpdate, so the
 * caller sets the pace, and targets should have moved before it runs or the view trails by a step.
 */
#include "platform/render/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/render/camera.h"

namespace platform {

namespace {
std::vector<FollowCamera*>& VirtualList() {
  static std::vector<FollowCamera*> list;
  return list;
}
std::vector<CameraBrain*>& BrainList() {
  static std::vector<CameraBrain*> list;
  return list;
}
// Starts at 1 and only grows, so a larger stamp means enabled later.
std::uint64_t NextStamp() {
  static std::uint64_t stamp = 0;
  return ++stamp;
}
template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Exponential approach: after `damping` seconds about 98% of the gap is closed, whatever the
// frame rate.
float Approach(float current, float goal, float damping, float dt) {
  if (damping <= 0.0f) return goal;
  // The factors of successive steps multiply, so two steps of dt / 2 leave the same gap as one of
  // dt. With damping 1 and dt 0.5, exp(-2) leaves about 14% of it.
  return goal + (current - goal) * std::exp(-4.0f * dt / damping);
}
}  // namespace

void FollowCamera::SetFollow(Transform* target) {
  follow = target;
  // The next update jumps to the new target instead of gliding over from the old one.
  snap_ = true;
}

bool FollowCamera::isLive() const {
  for (CameraBrain* brain : BrainList()) {
    if (brain->ActiveVirtualCamera() == this) return true;
  }
  return false;
}

// Position is settled before rotation, because the aim is taken from the new position. Without a
// follow target the object's own transform supplies the position and is not written back.
void FollowCamera::UpdateState(float dt) {
  const Transform* target = follow.Get();
  if (target != nullptr) {
    const Vector3 goal = target->position() + followOffset_;
    if (snap_) {
      statePosition_ = goal;
    } else {
      for (int i = 0; i < 3; ++i) statePosition_[i] = Approach(statePosition_[i], goal[i], damping[i], dt);
    }
  } else {
    statePosition_ = transform().position();
  }
  const Transform* aim = lookAt ? lookAt.Get() : target;
  if (aimAtTarget && aim != nullptr) {
    const Vector3 towards = aim->position() - statePosition_;
    // Within about 1e-5 units of the aim point there is no usable direction, so the present
    // rotation is kept.
    stateRotation_ = Vec3::SqrMagnitude(towards) > 1e-10f ? Quat::LookRotation(towards) : transform().rotation();
  } else {
    stateRotation_ = transform().rotation();
  }
  snap_ = false;
  // The virtual camera's own object follows its state, so code reading it sees the rig.
  if (target != nullptr) transform().SetPositionAndRotation(statePosition_, stateRotation_);
}

void FollowCamera::OnEnable() {
  AddOnce(VirtualList(), this);
  enableStamp_ = NextStamp();
  snap_ = true;
}

void FollowCamera::OnDisable() { Erase(VirtualList(), this); }

const std::vector<FollowCamera*>& FollowCamera::ActiveCameras() { return VirtualList(); }

FollowCamera* CameraBrain::ActiveVirtualCamera() const {
  FollowCamera* best = nullptr;
  for (FollowCamera* v : VirtualList()) {
    if (!v->isActiveAndEnabled()) continue;
    // Equal priorities go to the camera enabled last: with priorities 10 and 10 and stamps 3 and
    // 7, the one stamped 7 wins.
    if (best == nullptr || v->priority > best->priority ||
        (v->priority == best->priority && v->enableStamp_ > best->enableStamp_)) {
      best = v;
    }
  }
  return best;
}

void CameraBrain::ManualUpdate(float dt) {
  FollowCamera* best = ActiveVirtualCamera();
  // With no virtual camera the pose stays as it was, and the blend and shake clocks stand still.
  if (best == nullptr) return;
  Camera* camera = GetComponent<Camera>();
  if (best != live_.Get()) {
    // A blend needs a pose written earlier and a previous camera that still exists; otherwise the
    // view cuts.
    if (hasPose_ && live_ && defaultBlendTime > 0.0f) {
      // Starts from the pose on show, not the old camera's state, so a switch in the middle of a
      // blend does not jump.
      blendFromPosition_ = transform().position();
      blendFromRotation_ = transform().rotation();
      blendFromFov_ = camera != nullptr ? camera->fieldOfView : best->fieldOfView;
      blendDuration_ = defaultBlendTime;
      blendRemaining_ = defaultBlendTime;
    } else {
      blendRemaining_ = 0.0f;
    }
    live_ = best;
  }
  best->UpdateState(dt);
  Vector3 position = best->statePosition();
  Quaternion rotation = best->stateRotation();
  float fov = best->fieldOfView;
  if (blendRemaining_ > 0.0f) {
    blendRemaining_ = std::max(0.0f, blendRemaining_ - dt);
    // Two seconds of blend with 1.5 left gives 0.25 as input to SmoothStep. The end pose is fresh
    // each step, so the blend homes in on a moving camera.
    const float t = Mathf::SmoothStep(0.0f, 1.0f, 1.0f - blendRemaining_ / blendDuration_);
    position = Vec3::Lerp(blendFromPosition_, position, t);
    rotation = Quat::Slerp(blendFromRotation_, rotation, t);
    fov = Mathf::Lerp(blendFromFov_, fov, t);
  }
  if (shakeRemaining_ > 0.0f) {
    // Three incommensurate sines per axis read as noise without a random source, so a shake
    // is the same in every run.
    shakeRemaining_ = std::max(0.0f, shakeRemaining_ - dt);
    shakeClock_ += dt;
    // Falls in a straight line to 0, so the last shaking step adds no offset and the view does not
    // jump when it ends.
    const float fade = shakeDuration_ > 0.0f ? shakeRemaining_ / shakeDuration_ : 0.0f;
    const float w = 2.0f * Mathf::PI * shakeFrequency_ * shakeClock_;
    const float x = std::sin(w) * 0.6f + std::sin(w * 2.31f + 1.3f) * 0.4f;
    const float y = std::sin(w * 1.73f + 0.7f) * 0.6f + std::sin(w * 3.07f + 2.1f) * 0.4f;
    // Applied after the blend and along the view's own right and up axes. The 0.6 and 0.4 weights
    // keep each axis within the amplitude.
    position += (rotation * Vector3(x, y, 0.0f)) * (shakeAmplitude_ * fade);
  }
  transform().SetPositionAndRotation(position, rotation);
  if (camera != nullptr) camera->fieldOfView = fov;
  hasPose_ = true;
}

void CameraBrain::Shake(float amplitude, float frequency, float seconds) {
  if (seconds <= 0.0f || amplitude <= 0.0f) return;
  // A weaker shake never cuts a stronger one short.
  const float current =
      isShaking() && shakeDuration_ > 0.0f ? shakeAmplitude_ * shakeRemaining_ / shakeDuration_ : 0.0f;
  // Compares with what is left of the running shake: amplitude 2 at half time counts as 1, so a
  // new 0.5 is ignored and 1.5 takes over.
  if (current > amplitude) return;
  shakeAmplitude_ = amplitude;
  shakeFrequency_ = std::max(0.1f, frequency);
  shakeRemaining_ = seconds;
  shakeDuration_ = seconds;
  shakeClock_ = 0.0f;
}

void CameraBrain::OnEnable() { AddOnce(BrainList(), this); }
void CameraBrain::OnDisable() {
  Erase(BrainList(), this);
  // Forgetting the live camera and pose makes the first update after enabling again cut instead of
  // blending from an outdated view.
  live_.Reset();
  hasPose_ = false;
  blendRemaining_ = 0.0f;
}

const std::vector<CameraBrain*>& CameraBrain::ActiveBrains() { return BrainList(); }

}  // namespace platform
