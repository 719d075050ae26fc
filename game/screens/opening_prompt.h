// The start prompt of a run: shown when a new level is set up, played away and hidden when the
// player's first input starts the run.
#pragma once

#include "platform/feedback/feedback.h"
#include "template/game_controller.h"

class OpeningPrompt : public GameBehaviour {
public:
  platform::Ref<platform::Transform> textTransform;
  platform::Ref<platform::FeedbackPlayer> feedback;
  float hideDelay = 0.5f;  // seconds from the feedback to hidden [>= 0]

  void OnInitialize() override {}
  void Show();
  void Hide();
  bool IsShown() const;
  void OnDisable() override { hiding_ = {}; }

private:
  platform::Routine _Hide();
  platform::Coroutine hiding_;
};
