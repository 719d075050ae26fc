// The controls explanation opened at the start of the first runs. The run waits while it is open;
// it refuses to close for a few seconds of game time after opening, so a tap meant for the game
// does not dismiss it unread.
#pragma once

#include <string>

#include "platform/ui/ui.h"
#include "template/game_controller.h"
#include "template/timer.h"

class UI_ControlsTutorial : public GameBehaviour {
public:
  platform::Ref<platform::GameObject> continueText;
  platform::Ref<platform::Button> continueButton;
  float closeDelay = 0.5f;  // seconds from the close trigger to hidden [>= 0]
  platform::Ref<platform::UiAnimator> anim;
  const std::string closeParam = "Reset";

  const TutorialSettings& Settings() const;
  void OnInitialize() override;
  void OnDestroy() override;
  void Open();
  void Close();
  bool IsClosing() const { return static_cast<bool>(closing_); }
  bool CanClose() { return interactionDelay.IsDone(); }
  void Update() override;
  void OnDisable() override { closing_ = {}; }

private:
  platform::Routine _Close();
  GameTimer interactionDelay{5.0f, false};
  platform::Ref<platform::Button> listened_;
  platform::Coroutine closing_;
};
