// Named camera shakes: a list of shake settings played by index on the scene's camera shaker.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"

// One shake of the camera: how far, how fast and how long.
struct CameraShakeSettings {
  std::string name;
  float amplitude = 0.3f;   // world units [>= 0]
  float frequency = 18.0f;  // shakes per second [> 0]
  float duration = 0.25f;   // seconds [>= 0]
};

// The camera-shake component the array drives: shakes the rendering camera through the
// feedback kit's effects.
class CameraShake : public platform::Component {
public:
  void ShakeCamera(const CameraShakeSettings& settings);
  int shakes = 0;  // played so far
};

class CameraShakeArray : public platform::Component {
public:
  platform::Ref<CameraShake> cameraShake;
  std::vector<CameraShakeSettings> array;

  void Awake() override;
  // Plays entry i; an index outside the array is logged and shakes nothing.
  void Shake(int index);
  // The entry of that name, -1 when there is none.
  int IndexOf(const std::string& name) const;
};
