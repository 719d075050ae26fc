// The score multiplier badge: appears when the kill streak lifts the multiplier above 1, bumps on
// every rise, and plays its lose animation and hides shortly after the streak ends.
#pragma once

#include <string>

#include "framework/ui_kit/ui_kit.h"
#include "platform/ui/ui.h"

class UI_ScoreMultiplier : public platform::Component {
public:
  platform::Ref<Korvel::SetTextCore> scoreMultiplier;
  platform::Ref<platform::UiAnimator> anim;
  const std::string bumpParam = "Bump";
  const std::string loseParam = "Lose";
  float hideLength = 1.5f;  // seconds from "Lose" to hidden [>= 0]

  void SetMultiplier(float multiplier);
  bool IsHiding() const { return static_cast<bool>(hiding_); }
  // Hidden at once with no streak shown (a new run).
  void Clear();
  // A hide cut short by the HUD going away must not leave a stale handle behind.
  void OnDisable() override { hiding_ = {}; }

private:
  platform::Routine _Hide();
  platform::Coroutine hiding_;
  float shown_ = -1.0f;  // the value the text shows, so a repeat builds no new text
};
