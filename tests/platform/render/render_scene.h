// Small scenes shared by the headless and the GPU render tests.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace render_test {

using namespace platform;

inline Camera& MakeCamera(Vector3 position, Vector3 lookAt, Color clear = Color(0.1f, 0.2f, 0.3f, 1.0f)) {
  GameObject& go = GameObject::Create("Camera");
  go.SetTag("MainCamera");
  go.transform().SetPosition(position);
  go.transform().LookAt(lookAt);
  Camera& cam = go.AddComponent<Camera>();
  cam.backgroundColor = clear;
  return cam;
}

inline MeshRenderer& MakeObject(const MeshPtr& mesh, const MaterialPtr& material, Vector3 position,
                                Vector3 scale = Vector3(1.0f)) {
  GameObject& go = GameObject::Create("Object");
  go.transform().SetPosition(position);
  go.transform().SetLocalScale(scale);
  go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
  MeshRenderer& r = go.AddComponent<MeshRenderer>();
  r.SetSharedMaterial(material);
  return r;
}

// A sun shining straight down, so a face pointing up gets the full light.
inline Light& MakeSun(float intensity = 0.8f, LightShadows shadows = LightShadows::Hard) {
  GameObject& go = GameObject::Create("Sun");
  go.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  Light& light = go.AddComponent<Light>();
  light.intensity = intensity;
  light.shadows = shadows;
  return light;
}

}  // namespace render_test
