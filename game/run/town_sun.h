// The town's sun: a directional light along the object's forward axis, and the ambient light.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

class TownSun : public platform::Component {
public:
  platform::Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  platform::Color ambient{0.38f, 0.4f, 0.45f, 1.0f};

  void Awake() override;
};
