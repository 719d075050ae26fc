// The health bar of a run: the health fill (swapped for a red near-death fill while the border
// effect says health is low), the rush bar inside it, the size hint or the max-size mark, and the
// dinosaur's head at its left end.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "platform/feedback/feedback.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class GameplayController;

class HungerBar : public GameBehaviour {
public:
  platform::Ref<platform::Image> fillbar;
  platform::Ref<platform::Image> nearDeathFillbar;
  platform::Ref<platform::Image> scoreFillbar;  // rush progress
  platform::Ref<platform::GameObject> sizeIndicator;
  platform::Ref<platform::GameObject> maxSize;
  platform::Ref<platform::Graphic> dinoHead;
  platform::Ref<Korvel::SetTextCore> dinoHeadLabel;  // the dinosaur's initial on its head
  platform::Ref<platform::FeedbackPlayer> healthRefilled, healthLow, healthSufficient, sizeBarFilled;
  bool isPlayingHealthLow = false;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnHealthChanged(int currentHealth);
  void UpdateSizeProgress(float progress);
  void PlayHealthLow();
  void PlayRefill(bool playFeedback);
  // A new run's dinosaur: its colour and initial on the head.
  void SetupHead(platform::Color color, const std::string& name);

private:
  GameplayController* Run() const;
  platform::Ref<GameplayController> subscribed_;
};
