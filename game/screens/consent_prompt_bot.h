// Answers the consent prompt for the --autoplay bot as a finger would: taps on the check box
// and accept, or on decline, through the device input the event system reads. Prints one JSON
// line when it has answered.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class CheckForGDPR;

class ConsentPromptBot : public platform::Component {
public:
  enum class Answer { Accept, Deny };
  std::FILE* out = stdout;

  // Finds the scene's consent check; without one there is nothing to answer.
  static ConsentPromptBot& Install(GameController& controller, Answer answer);

  void Update() override;
  bool answered() const { return answered_; }

private:
  void Press(platform::Component& target);
  void Finish();

  Answer answer_ = Answer::Accept;
  platform::Ref<GameController> controller_;
  platform::Ref<CheckForGDPR> check_;
  std::vector<platform::Ref<platform::Component>> taps_;  // pressed in order, each at its centre
  std::size_t next_ = 0;
  int waitFrames_ = 0;
  int runsBeforeAnswer_ = -1;
  bool started_ = false;
  bool answered_ = false;
};
