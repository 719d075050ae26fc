// Answers the consent prompt for the --autoplay bot as a finger would: taps on the check box
// and accept, or on decline, delivered through the scene's event system. Prints one JSON line
// when it has answered.
#pragma once

#include <cstdio>
#include <memory>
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
  void OnDestroy() override;
  bool answered() const { return answered_; }

private:
  struct Tap {
    platform::Ref<platform::Component> target;  // its rectangle's centre is pressed
    int frame = 0;                              // 0: press, 1: lift
  };
  void Press(platform::Component& target, platform::UiTouch::Phase phase);
  void Finish();

  Answer answer_ = Answer::Accept;
  platform::Ref<GameController> controller_;
  platform::Ref<CheckForGDPR> check_;
  std::shared_ptr<platform::ScriptedUiInput> fingers_;
  std::vector<Tap> taps_;
  std::size_t next_ = 0;
  int waitFrames_ = 0;
  int runsBeforeAnswer_ = -1;
  bool started_ = false;
  bool answered_ = false;
};
