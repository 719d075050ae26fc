// The threat stars of the HUD: a threat level of n lights the first n stars.
#pragma once

#include <vector>

#include "platform/ui/ui.h"
#include "template/game_controller.h"

class ThreatUI : public GameBehaviour {
public:
  std::vector<platform::Ref<platform::Graphic>> stars;
  platform::Color inactiveStarColor{1.0f, 1.0f, 1.0f, 0.25f};
  platform::Color activeStarColor{1.0f, 0.8f, 0.1f, 1.0f};

  void OnInitialize() override { OnThreatChanged(0); }
  void OnThreatChanged(int threat);
  int Shown() const { return shown_; }

private:
  int shown_ = 0;
};
