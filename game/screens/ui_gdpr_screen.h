// The consent prompt: the consent text with its links, the check box that must be ticked
// before accepting, the accept button and a decline button. The prompt only reports the
// answer; CheckForGDPR stores it.
#pragma once

#include <string>

#include "framework/ui_kit/ui_kit.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class UI_GDPRScreen : public GameBehaviour {
public:
  // The camera that renders the prompt; the link clicker needs it.
  platform::Ref<platform::Component> camera;
  platform::VoidEvent onStart;
  platform::Ref<platform::Toggle> toggle;
  platform::Ref<platform::Button> accept;
  // Consent that cannot be refused is none: this button says no.
  platform::Ref<platform::Button> decline;
  platform::Ref<Korvel::OpenHyperlinks> hyperlink;
  // Filled from the consent settings when the prompt is shown.
  platform::Ref<platform::Text> consentText;
  platform::Ref<platform::Text> toggleLabel;
  platform::VoidEvent OnConsented;
  platform::VoidEvent OnDeclined;

  void Awake() override;
  void OnDestroy() override;
  void OnInitialize() override {}

  void OnToggleClicked(bool isOn);
  // Raises OnConsented (the accept button).
  void Close();
  // Raises OnDeclined (the decline button).
  void Decline();
  void SetTexts(const std::string& gdprText, const std::string& ageRestrictedText);

private:
  bool wired_ = false;
};
