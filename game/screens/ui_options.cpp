/*
 * Connects the option buttons to the shared options state and draws that state back on the rows. A
 * press reads the current value from the controller, hands it the changed one and leaves the
 * redraw to the controller's change event, which runs Refresh. The two consent answers live in a
 * separate service, so their handlers call Refresh themselves. The object's active flag is the
 * open state: initialization leaves it off, Show turns it on and Close turns it off. The progress
 * reset and the save slots are offered only when the screen is opened through Open.
 */
#include "game/screens/ui_options.h"

#include <cmath>

#include "framework/analytics/analytics.h"

namespace {

Korvel::UserConsent::UserConsentService* Consent() {
  // Looked up at each use and possibly null, so the callers check the result first.
  return Korvel::Core::GetService<Korvel::UserConsent::UserConsentService>();
}

void SetOnOff(Korvel::SetTextCore* label, bool on) {
  if (label != nullptr) label->SetText(on ? "ON" : "OFF");
}

void SetFill(platform::Image* fill, float amount) {
  if (fill != nullptr) fill->SetFillAmount(amount);
}

// Volumes move in whole steps, so ten presses up from any value end exactly at full.
float Stepped(float value, float step, int direction) {
  // Rounding first snaps a value that lies between steps: 0.34 with step 0.1 counts as 3 steps, so
  // up gives 0.4 and down gives 0.2. The clamp holds the result at either end.
  const float steps = std::round(value / step) + static_cast<float>(direction);
  return std::clamp(steps * step, 0.0f, 1.0f);
}

}  // namespace

// Remembers each connected button so that OnDestroy can take the handler off again. A button that
// isn't set is skipped, so a layout may leave rows out.
void UIOptions::Listen(platform::Button* button, void (UIOptions::*action)()) {
  if (button == nullptr) return;
  button->onClick.Add(this, action);
  listened_.emplace_back(button);
}

void UIOptions::OnInitialize() {
  // A second initialization must not add the handlers again, or one press would flip a setting
  // twice and leave it unchanged.
  if (listened_.empty()) {
    Listen(openButton.Get(), &UIOptions::Open);
    Listen(closeButton.Get(), &UIOptions::Close);
    Listen(musicDown.Get(), &UIOptions::MusicDown);
    Listen(musicUp.Get(), &UIOptions::MusicUp);
    Listen(effectsDown.Get(), &UIOptions::EffectsDown);
    Listen(effectsUp.Get(), &UIOptions::EffectsUp);
    Listen(vibrationButton.Get(), &UIOptions::ToggleVibration);
    Listen(reducedMotionButton.Get(), &UIOptions::ToggleReducedMotion);
    Listen(frameRateButton.Get(), &UIOptions::ToggleFrameRate);
    Listen(fullScreenButton.Get(), &UIOptions::ToggleFullScreen);
    Listen(vsyncButton.Get(), &UIOptions::ToggleVSync);
    Listen(privacyButton.Get(), &UIOptions::TogglePrivacy);
    Listen(ageButton.Get(), &UIOptions::ToggleAge);
    Listen(resetButton.Get(), &UIOptions::AskReset);
    Listen(confirmYes.Get(), &UIOptions::ConfirmReset);
    Listen(confirmNo.Get(), &UIOptions::CancelReset);
    Listen(saveSlotsButton.Get(), &UIOptions::OpenSaveSlots);
  }
  // Tracked apart from the buttons, so a controller set after the first initialization is still
  // picked up, and the same one is not subscribed twice.
  if (OptionsController* o = options.Get(); o != nullptr && listenedOptions_.Get() != o) {
    o->onChanged.Add(this, &UIOptions::Refresh);
    listenedOptions_.Reset(o);
  }
  if (platform::GameObject* rows = desktopRows.Get()) rows->SetActive(!platform::Application::IsMobilePlatform());
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(false);
  if (Korvel::UI_SaveSlots* slots = saveSlotsScreen.Get()) slots->Hide();
  gameObject().SetActive(false);
  Refresh();
}

void UIOptions::OnDestroy() {
  for (auto& button : listened_) {
    if (platform::Button* b = button.Get()) b->onClick.Remove(this);
  }
  if (OptionsController* o = listenedOptions_.Get()) o->onChanged.Remove(this);
}

void UIOptions::Show(bool withReset) {
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(false);
  if (platform::Button* reset = resetButton.Get()) reset->gameObject().SetActive(withReset);
  // The slots are set up after the screens, so whether they can be offered is known only now;
  // a run in progress would write over a loaded slot, so they are offered from the menu only.
  if (platform::Button* b = saveSlotsButton.Get()) b->gameObject().SetActive(withReset && UsableSaveSlots() != nullptr);
  gameObject().SetActive(true);
  Refresh();
}

void UIOptions::Open() { Show(true); }

void UIOptions::OpenInRun() { Show(false); }

void UIOptions::Close() {
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(false);
  // Read before the object is switched off; closing a screen that is already closed must not raise
  // onClosed.
  const bool wasOpen = gameObject().activeSelf();
  if (Korvel::UI_SaveSlots* slots = saveSlotsScreen.Get()) slots->Hide();
  gameObject().SetActive(false);
  // Raised last, so a listener that asks IsOpen already gets false.
  if (wasOpen) onClosed.Invoke();
}

// Gives a pointer into the GameSaveSlots component, not owned by the caller, or null when one of
// the conditions fails. Show uses it to decide on the button, and OpenSaveSlots asks again at the
// press.
Korvel::SaveSlots* UIOptions::UsableSaveSlots() const {
  if (!platform::Application::IsDevelopmentBuild() || !saveSlotsScreen) return nullptr;
  GameSaveSlots* slots = saveSlots.Get();
  return slots != nullptr && slots->Slots().IsInitialized() ? &slots->Slots() : nullptr;
}

// A developer's tool: snapshots of the save kept in files, restored on the spot.
void UIOptions::OpenSaveSlots() {
  Korvel::SaveSlots* slots = UsableSaveSlots();
  Korvel::UI_SaveSlots* screen = saveSlotsScreen.Get();
  if (slots == nullptr || screen == nullptr) return;
  screen->saveSlots = slots;
  screen->Show();
}

// Copies state to the rows, never the other way. Without a controller it returns early, so the
// consent rows keep their old text too.
void UIOptions::Refresh() {
  const OptionsController* o = options.Get();
  if (o == nullptr) return;
  const OptionsState& s = o->State();
  SetFill(musicFill.Get(), s.musicVolume);
  SetFill(effectsFill.Get(), s.effectsVolume);
  SetOnOff(vibrationLabel.Get(), s.vibration);
  SetOnOff(reducedMotionLabel.Get(), s.reducedMotion);
  SetOnOff(frameRateLabel.Get(), s.showFrameRate);
  SetOnOff(fullScreenLabel.Get(), s.fullScreen);
  SetOnOff(vsyncLabel.Get(), s.vsync);
  if (const auto* consent = Consent()) {
    // Every status other than Accepted shows as OFF.
    SetOnOff(privacyLabel.Get(), consent->GdprAccepted() == Korvel::UserConsent::ConsentStatus::Accepted);
    if (Korvel::SetTextCore* label = ageLabel.Get())
      label->SetText(consent->AgeRestrictedAccepted() == Korvel::UserConsent::ConsentStatus::Accepted ? "YES" : "NO");
  }
}

void UIOptions::MusicDown() {
  if (OptionsController* o = options.Get()) o->SetMusicVolume(Stepped(o->State().musicVolume, volumeStep, -1));
}
void UIOptions::MusicUp() {
  if (OptionsController* o = options.Get()) o->SetMusicVolume(Stepped(o->State().musicVolume, volumeStep, 1));
}
void UIOptions::EffectsDown() {
  if (OptionsController* o = options.Get()) o->SetEffectsVolume(Stepped(o->State().effectsVolume, volumeStep, -1));
}
void UIOptions::EffectsUp() {
  if (OptionsController* o = options.Get()) o->SetEffectsVolume(Stepped(o->State().effectsVolume, volumeStep, 1));
}
void UIOptions::ToggleVibration() {
  if (OptionsController* o = options.Get()) o->SetVibration(!o->State().vibration);
}
void UIOptions::ToggleReducedMotion() {
  if (OptionsController* o = options.Get()) o->SetReducedMotion(!o->State().reducedMotion);
}
void UIOptions::ToggleFrameRate() {
  if (OptionsController* o = options.Get()) o->SetShowFrameRate(!o->State().showFrameRate);
}
void UIOptions::ToggleFullScreen() {
  if (OptionsController* o = options.Get()) o->SetFullScreen(!o->State().fullScreen);
}
void UIOptions::ToggleVSync() {
  if (OptionsController* o = options.Get()) o->SetVSync(!o->State().vsync);
}

// The consent service saves a changed answer at once; a withdrawal stops what sends.
void UIOptions::TogglePrivacy() {
  auto* consent = Consent();
  if (consent == nullptr) return;
  // Any status but Accepted counts as a no here, so the press turns it into a yes.
  const bool accepted = consent->GdprAccepted() == Korvel::UserConsent::ConsentStatus::Accepted;
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, !accepted);
  Refresh();
}

void UIOptions::ToggleAge() {
  auto* consent = Consent();
  if (consent == nullptr) return;
  const bool accepted = consent->AgeRestrictedAccepted() == Korvel::UserConsent::ConsentStatus::Accepted;
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::AgeRestricted, !accepted);
  Refresh();
}

void UIOptions::AskReset() {
  // Only opens the question; progress is cleared in ConfirmReset.
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(true);
}

void UIOptions::ConfirmReset() {
  if (OptionsController* o = options.Get()) o->ResetProgress();
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(false);
}

void UIOptions::CancelReset() {
  if (platform::GameObject* panel = confirmPanel.Get()) panel->SetActive(false);
}
