// The threat stars of the HUD: a threat level of n lights the first n stars.
#pragma once

#include <vector>

#include "platform/ui/ui.h"
#include "template/game_controller.h"

class ThreatController;

class ThreatUI : public GameBehaviour {
public:
  std::vector<platform::Ref<platform::Graphic>> stars;
  platform::Color inactiveStarColor{1.0f, 1.0f, 1.0f, 0.25f};
  platform::Color activeStarColor{1.0f, 0.8f, 0.1f, 1.0f};

  // Listens to the run's threat controller; without one the stars stay dark and it says so once.
  void OnInitialize() override;
  void OnDestroy() override;
  void OnThreatChanged(int threat);
  int Shown() const { return shown_; }

private:
  platform::Ref<ThreatController> subscribed_;
  int shown_ = 0;
};
