// A world-space number drawn as seven-segment digits made of boxes, so score pop-ups need no font.
#pragma once

#include <vector>

#include "game/progression/score_pop_up_controller.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

class PopUpText : public platform::Component, public IPopUpText {
public:
  static constexpr int kMaxDigits = 6;
  float digitHeight = 1.6f;  // world units
  float stroke = 0.28f;      // world units

  void Awake() override;
  void SetText(int value) override;
  void SetColor(platform::Color color) override;
  // The digits shown ("-" for a negative number's sign is not drawn).
  const std::vector<int>& Digits() const { return digits_; }

private:
  // kMaxDigits x 7 segment objects, made once so a reused pop-up allocates nothing.
  std::vector<platform::Ref<platform::GameObject>> segments_;
  std::vector<int> digits_;
  platform::MaterialPtr material_;
};
