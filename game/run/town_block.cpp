#include "game/run/town_block.h"

#include <algorithm>

#include "platform/physics/physics.h"

using platform::Vector3;

void TownBlock::Awake() {
  platform::MeshPtr mesh;
  switch (shape) {
    case TownBlockShape::Box:
      mesh = platform::Primitives::Box(size);
      break;
    case TownBlockShape::Cylinder:
      mesh = platform::Primitives::Cylinder(size.x * 0.5f, size.y, 20);
      break;
    case TownBlockShape::Sphere:
      mesh = platform::Primitives::Sphere(size.x * 0.5f, 16, 12);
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

void TownSun::Awake() {
  auto& light = gameObject().AddComponent<platform::Light>();
  light.color = color;
  light.intensity = intensity;
  platform::RenderSettings::ambientLight = ambient;
}

void RunCameraRig::Awake() {
  platform::GameObject& cameraObject = platform::GameObject::Create("Main Camera", &transform());
  cameraObject.SetTag("MainCamera");
  auto& camera = cameraObject.AddComponent<platform::Camera>();
  camera.fieldOfView = fieldOfView;
  camera.farClipPlane = 400.0f;
  cameraObject.AddComponent<platform::CameraBrain>();
  platform::GameObject& virtualObject = platform::GameObject::Create("Player Camera", &transform());
  auto& follow = virtualObject.AddComponent<platform::FollowCamera>();
  follow.SetFollowOffset(followOffset);
  follow.damping = damping;
  follow.fieldOfView = fieldOfView;
  virtualObject.transform().SetPosition(followOffset);
  virtualObject.transform().LookAt(Vector3(0.0f));
  follow_.Reset(&follow);
}

void RunCameraRig::Follow(platform::Transform* target) {
  if (platform::FollowCamera* follow = follow_.Get()) {
    follow->SetFollow(target);
    follow->SnapNextUpdate();
  }
}

Vector3 RunCameraRig::FollowOffset() const {
  platform::FollowCamera* follow = follow_.Get();
  return follow != nullptr ? follow->FollowOffset() : followOffset;
}

void RunCameraRig::SetFollowOffset(Vector3 offset) {
  if (platform::FollowCamera* follow = follow_.Get()) follow->SetFollowOffset(offset);
}
