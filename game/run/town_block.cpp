/*
 * Awake reads the fields once and builds a mesh, a material and, for solid blocks, a collider, so
 * changing a field afterwards alters nothing already built.
 */
#include "game/run/town_block.h"

#include <algorithm>

#include "platform/physics/physics.h"

using platform::Vector3;

void TownBlock::Awake() {
  platform::MeshPtr mesh;
  switch (shape) {
    case TownBlockShape::Box:
      mesh = platform::SharedPrimitives::Box(size);
      break;
    case TownBlockShape::Cylinder:
      // The diameter is halved into a radius: size (2, 5, 9) gives radius 1 and height 5, and z
      // goes unused.
      mesh = platform::SharedPrimitives::Cylinder(size.x * 0.5f, size.y, 20);
      break;
    case TownBlockShape::Sphere:
      mesh = platform::SharedPrimitives::Sphere(size.x * 0.5f, 16, 12);
      break;
  }
  auto& filter = gameObject().AddComponent<platform::MeshFilter>();
  filter.SetSharedMesh(mesh);
  auto& renderer = gameObject().AddComponent<platform::MeshRenderer>();
  renderer.SetSharedMaterial(platform::Material::Create(color, gameObject().name()));
  renderer.shadowCastingMode = castShadows ? platform::ShadowCastingMode::On : platform::ShadowCastingMode::Off;
  if (!solid) return;
  if (shape == TownBlockShape::Sphere) {
    gameObject().AddComponent<platform::SphereCollider>().SetRadius(size.x * 0.5f);
  } else {
    // Round posts block by their bounding box; close enough for the bot and the path graphs.
    gameObject().AddComponent<platform::BoxCollider>().SetSize(
        shape == TownBlockShape::Box ? size : Vector3(size.x, size.y, size.x));
  }
}
