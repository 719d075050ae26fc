/*
 * Wires a consent prompt and passes the player's answer on as events. Awake unticks the box, adds
 * the handlers and shows the prompt; from then on the box decides whether accept can be used.
 * Close and Decline raise one event each and leave hiding the prompt to the listeners.
 */
#include "game/screens/ui_gdpr_screen.h"

void UI_GDPRScreen::Awake() {
  if (Korvel::OpenHyperlinks* links = hyperlink.Get()) links->m_Camera = camera;
  if (platform::Toggle* box = toggle.Get()) {
    box->onValueChanged.Add(this, &UI_GDPRScreen::OnToggleClicked);
    box->SetIsOnWithoutNotify(false);
  }
  // SetIsOnWithoutNotify raises no event, so the accept button is matched to the unticked box by
  // hand.
  OnToggleClicked(false);
  if (platform::Button* button = accept.Get()) button->onClick.Add(this, &UI_GDPRScreen::Close);
  if (platform::Button* button = decline.Get()) button->onClick.Add(this, &UI_GDPRScreen::Decline);
  wired_ = true;
  gameObject().SetActive(true);
  // Keyboards and gamepads start on the check box, not on whatever lies under the prompt.
  if (platform::EventSystem* events = platform::EventSystem::current(); events != nullptr && toggle) {
    events->SetSelectedGameObject(&toggle->gameObject());
  }
  onStart.Invoke();
}

void UI_GDPRScreen::OnDestroy() {
  // Only Awake adds the handlers; if it has not run, there is nothing to remove.
  if (!wired_) return;
  if (platform::Toggle* box = toggle.Get()) box->onValueChanged.Remove(this);
  if (platform::Button* button = accept.Get()) button->onClick.Remove(this);
  if (platform::Button* button = decline.Get()) button->onClick.Remove(this);
}

void UI_GDPRScreen::OnToggleClicked(bool isOn) {
  if (platform::Button* button = accept.Get()) {
    button->SetInteractable(isOn);
    button->gameObject().SetActive(isOn);
  }
}

void UI_GDPRScreen::Close() { OnConsented.Invoke(); }

void UI_GDPRScreen::Decline() { OnDeclined.Invoke(); }

void UI_GDPRScreen::SetTexts(const std::string& gdprText, const std::string& ageRestrictedText) {
  if (platform::Text* text = consentText.Get()) text->SetText(gdprText);
  if (platform::Text* text = toggleLabel.Get()) text->SetText(ageRestrictedText);
}
