/*
 * Shows a tutorial panel that can only be dismissed after a delay taken from the settings. Open
 * starts the timer and hides the hint, Update reveals the hint once the timer is done, and the
 * button leads to Close, which then starts the routine that plays the close trigger, waits and
 * hides the object.
 */
#include "game/screens/ui_controls_tutorial.h"

const TutorialSettings& UI_ControlsTutorial::Settings() const {
  static const TutorialSettings defaults;
  const GameSettings& game = GetGameSettings();
  return game.tutorials ? *game.tutorials : defaults;
}

void UI_ControlsTutorial::OnInitialize() {
  // Remembering the listened button keeps a repeated call from adding a second handler, and lets a
  // replaced button be unsubscribed first.
  if (platform::Button* button = continueButton.Get(); button != nullptr && listened_.Get() != button) {
    if (platform::Button* old = listened_.Get()) old->onClick.Remove(this);
    button->onClick.Add(this, &UI_ControlsTutorial::Close);
    listened_.Reset(button);
  }
}

void UI_ControlsTutorial::OnDestroy() {
  if (platform::Button* button = listened_.Get()) button->onClick.Remove(this);
}

void UI_ControlsTutorial::Open() {
  gameObject().SetActive(true);
  interactionDelay.StartOnce(Settings().controlsInteractionDelay);
  if (platform::GameObject* hint = continueText.Get()) hint->SetActive(false);
  // Continue takes the selection, so Enter or a gamepad's A close it as a tap does.
  platform::EventSystem* events = platform::EventSystem::current();
  if (platform::Button* button = continueButton.Get(); button != nullptr && events != nullptr) {
    events->SetSelectedGameObject(&button->gameObject());
  }
}

void UI_ControlsTutorial::Update() {
  platform::GameObject* hint = continueText.Get();
  if (hint == nullptr) return;
  const bool done = interactionDelay.IsDone();
  if (hint->activeSelf() != done) hint->SetActive(done);
}

void UI_ControlsTutorial::Close() {
  // A tap during closeDelay finds closing_ set and starts no second routine.
  if (!interactionDelay.IsDone() || closing_) return;
  closing_ = StartCoroutine(_Close());
}

platform::Routine UI_ControlsTutorial::_Close() {
  if (platform::UiAnimator* a = anim.Get()) a->SetTrigger(closeParam);
  co_await platform::WaitForSeconds{closeDelay};
  closing_ = {};
  gameObject().SetActive(false);
}
