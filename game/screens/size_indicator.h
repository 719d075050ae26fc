// The size-tier hint: the tier a targeted object needs, popped up with a short punch.
#pragma once

#include <string>

#include "framework/ui_kit/ui_kit.h"
#include "game/run/gameplay_controller.h"
#include "platform/feedback/feedback.h"

class SizeIndicator : public platform::Component, public ISizeIndicator {
public:
  platform::Ref<platform::FeedbackPlayer> show;
  platform::Ref<Korvel::SetTextCore> text;

  void Show(int sizeNeeded) override;
  void Show(const std::string& sizeNeeded);
  // Readies the punch and the text before the hint first shows: it wakes in play, when the
  // dinosaur first meets something too big.
  void Prepare();

private:
  void Replay();
  std::string shown_;
  int shownTier_ = -1;
};
