// A five-pointed star drawn in its layout box: the threat stars need no picture files.
#pragma once

#include "platform/ui/ui.h"

class StarImage : public platform::Graphic {
public:
  float innerRatio = 0.45f;  // inner corners' distance from the centre over the outer ones' (0..1)

  void PopulateMesh(platform::UiMesh& mesh) override;
};
