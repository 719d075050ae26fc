// The coloured screen border that warns of hunger damage: its colour and opacity follow how much
// health is gone, and it pulses once health is nearly out.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "template/game_controller.h"

class BorderEffectUI : public GameBehaviour {
public:
  platform::Gradient borderColorDangerZone;  // over the danger fraction 0..1
  std::vector<platform::Ref<platform::Graphic>> borders;
  platform::AnimationCurve fadeInCurve;  // group opacity over the danger fraction
  platform::Ref<platform::CanvasGroup> canvasGroup;
  platform::Ref<platform::UiAnimator> animator;
  float animatorThreshold = 0.96f;  // danger fraction at which the pulse starts [0..1]

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState state);
  // fillPerc: 1 - health / maximum health. True while the pulse is on.
  bool ReevaluateColor(float fillPerc);
  float LastFill() const { return lastFill; }

private:
  const std::string startParam = "Start";
  const std::string stopParam = "Stop";
  float lastFill = -1.0f;
  platform::Ref<GameController> subscribed_;
};
