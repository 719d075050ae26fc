// Keeps a screen laid out for an upright phone whole on any screen: the box keeps its design size
// and is scaled down, centred, until it fits its parent (a landscape desktop window shows the
// upright screen in the middle, with the world on either side).
#pragma once

#include "platform/ui/ui.h"

class ScaleToFit : public platform::Component {
public:
  platform::Vector2 designSize{1080.0f, 1920.0f};  // layout units of the box [> 0]

  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
  float Scale() const { return scale_; }

private:
  void Fit();

  platform::Vector2 parentSize_{-1.0f, -1.0f};
  float scale_ = 1.0f;
};
