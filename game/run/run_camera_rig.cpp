/*
 * On wake it builds two child objects, one with the rendering camera and its brain, one with the
 * follow camera, and keeps a reference to the latter. Later calls go through that reference and
 * tolerate its absence.
 */
#include "game/run/run_camera_rig.h"

using platform::Vector3;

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
  // Start at the offset, facing the origin: the default (0, 30, -22) looks down at about 54
  // degrees.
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

// Changes the live camera only: the followOffset field keeps its value, and without a camera the
// call does nothing.
void RunCameraRig::SetFollowOffset(Vector3 offset) {
  if (platform::FollowCamera* follow = follow_.Get()) follow->SetFollowOffset(offset);
}
