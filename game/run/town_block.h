// A piece of level scenery built from one primitive: roads, pavements, grass and buildings are
// declared in the level as data and made into meshes (and, when solid, static colliders) on wake.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/game_controller.h"

enum class TownBlockShape : int { Box = 0, Cylinder = 1, Sphere = 2 };

class TownBlock : public platform::Component {
public:
  TownBlockShape shape = TownBlockShape::Box;
  platform::Vector3 size{1.0f};  // world units: box size; cylinder/sphere use x as diameter, y as height
  platform::Color color{0.8f, 0.8f, 0.8f, 1.0f};
  bool solid = true;  // blocks the dinosaur and the path graphs
  bool castShadows = true;

  void Awake() override;
};

// The town's sun: a directional light along the object's forward axis, and the ambient light.
class TownSun : public platform::Component {
public:
  platform::Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  platform::Color ambient{0.38f, 0.4f, 0.45f, 1.0f};

  void Awake() override;
};

// The player camera: a camera with its brain and one follow camera that keeps an offset from the
// dinosaur's look-ahead point. The camera controller's player camera.
class RunCameraRig : public platform::Component, public IFollowCamera {
public:
  platform::Vector3 followOffset{0.0f, 30.0f, -22.0f};
  platform::Vector3 damping{0.3f, 0.3f, 0.3f};  // seconds per axis
  float fieldOfView = 50.0f;                    // degrees

  void Awake() override;
  void Follow(platform::Transform* target) override;
  platform::Vector3 FollowOffset() const;
  void SetFollowOffset(platform::Vector3 offset);
  platform::FollowCamera* VirtualCamera() const { return follow_.Get(); }

private:
  platform::Ref<platform::FollowCamera> follow_;
};
