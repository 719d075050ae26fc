// The small pieces of the dinosaur panel under the menu's list: a stat bar, the special move's
// badge and the unlock progress toward the next dinosaur.
#pragma once

#include <string>

#include "framework/ui_kit/ui_kit.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

struct SkillArtSettings;

class UI_DinoStat : public platform::Component {
public:
  platform::Ref<platform::Image> fill;

  // Above 1 shows a full bar (the image clamps).
  void SetFill(float amount);
};

class UI_DinoSkill : public platform::Component {
public:
  platform::Ref<platform::Image> icon;
  platform::Ref<Korvel::SetTextCore> title;
  platform::Ref<platform::Image> background;

  // None hides the badge.
  void UpdateInfo(const SkillArtSettings* settings);
};

class UI_UnlockProgress : public GameBehaviour {
public:
  platform::Ref<Korvel::SetTextCore> fillPercentageText;
  platform::Ref<platform::Image> fill;

  void OnInitialize() override {}
  // Percent: the text shows it with grouped digits and no decimals; the bar is clamped full.
  void SetPercentage(float amount);

private:
  // The percentage as last written and the one being formatted; both keep their buffers.
  std::string shown_;
  std::string next_;
  bool written_ = false;
};
