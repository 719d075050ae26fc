// The special-move button of the HUD: pressing it fires the dinosaur's move; a radial fill shows
// the cooldown, and the ready state plays its animation and sparkle once per change.
#pragma once

#include <string>

#include "framework/ui_kit/ui_kit.h"
#include "game/input/circle_image.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

struct SkillArtSettings;

class UI_Ability : public GameBehaviour {
public:
  platform::Ref<platform::Button> specialMoveButton;
  platform::Ref<platform::Graphic> specialMoveIcon;
  platform::Ref<platform::Graphic> specialMoveIconInactive;
  platform::Ref<CircleImage> cooldown;           // the sweep still to wait
  platform::Ref<Korvel::SetTextCore> skillName;  // the move's name under the button
  platform::Ref<platform::ParticleSystem> particles;
  platform::Ref<platform::UiAnimator> anim;
  const std::string activateParam = "Activate";
  const std::string deactivateParam = "Deactivate";
  bool isAbilityCoolingDown = false;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnSpecialMovePressed();
  void UpdateSpecialMoveCooldown(float progress);
  void SetupVisuals(const SkillArtSettings* settings);

private:
  platform::Ref<platform::Button> listened_;
  float shownFill_ = -1.0f;
};
