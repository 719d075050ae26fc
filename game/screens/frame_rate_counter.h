// The frame-rate readout in a corner of the screen, shown while the option asks for it. Counts
// frames over half a second of real time and rewrites its text only when the number changes.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "game/screens/options_controller.h"

class FrameRateCounter : public platform::Component {
public:
  platform::Ref<OptionsController> options;
  platform::Ref<Korvel::SetTextCore> text;
  platform::Ref<platform::GameObject> display;  // shown and hidden with the option
  float window = 0.5f;                          // seconds of real time per reading [> 0]

  void Start() override;
  void OnDestroy() override;
  void Update() override;
  int Shown() const { return shown_; }

private:
  void Follow();

  float elapsed_ = 0.0f;
  int frames_ = 0;
  int shown_ = -1;
  platform::Ref<OptionsController> listened_;
};
