// A round graphic: a filled disc, or a ring of a given width, inscribed in its layout box. The
// on-screen joystick draws its base and knob with it, so the stick needs no picture files.
#pragma once

#include "platform/ui/ui.h"

class CircleImage : public platform::Graphic {
public:
  float thickness = 0.0f;  // ring width in canvas pixels; 0 fills the disc
  int segments = 48;       // edges around the circle [8..256]

  // The share of the circle drawn, clockwise from twelve o'clock (a cooldown sweep) [0..1].
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = platform::Mathf::Clamp01(amount); }

  void PopulateMesh(platform::UiMesh& mesh) override;
  // Hits only inside the outline (the ring's hole too: a finger aimed at its middle means it).
  bool Raycast(platform::Vector2 screenPoint) const override;

private:
  float fillAmount_ = 1.0f;
};
