// The player camera: a camera with its brain and one follow camera that keeps an offset from the
// dinosaur's look-ahead point. The camera controller's player camera.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/game_controller.h"

class RunCameraRig : public platform::Component, public IFollowCamera {
public:
  platform::Vector3 followOffset{0.0f, 30.0f, -22.0f};
  platform::Vector3 damping{0.3f, 0.3f, 0.3f};  // seconds per axis
  float fieldOfView = 50.0f;                    // degrees

  void Awake() override;
  void Follow(platform::Transform* target) override;
  platform::Vector3 FollowOffset() const override;
  void SetFollowOffset(platform::Vector3 offset) override;
  platform::FollowCamera* VirtualCamera() const { return follow_.Get(); }

private:
  platform::Ref<platform::FollowCamera> follow_;
};
