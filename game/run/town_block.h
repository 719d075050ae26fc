// A piece of level scenery built from one primitive: roads, pavements, grass and buildings are
// declared in the level as data and made into meshes (and, when solid, static colliders) on wake.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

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
