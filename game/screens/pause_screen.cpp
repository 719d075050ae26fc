/*
 * Stops a run and brings it back, with open_ as the main switch: Pause sets it, Resume clears it,
 * and leaving or opening the options needs it set. Requests come from the buttons hooked up in
 * OnInitialize, from the keys polled in Update and from the application's focus and pause calls.
 * The global time scale and the game controller are stopped together and started again together.
 * The options screen is a second layer on top, tracked by optionsFromHere_.
 */
#include "game/screens/pause_screen.h"

#include "game/run/gameplay_controller.h"
#include "game/screens/ui_options.h"
#include "platform/input/input.h"

// Moves the click handler from the button held in `listened` to the given one. The same button
// again returns early, so repeated setup adds no second handler; a null button leaves the old
// subscription in place.
void PauseScreen::Listen(const platform::Ref<Korvel::SmartButton>& button, void (PauseScreen::*handler)(),
                         platform::Ref<Korvel::SmartButton>& listened) {
  Korvel::SmartButton* b = button.Get();
  if (b == nullptr || listened.Get() == b) return;
  if (Korvel::SmartButton* old = listened.Get()) old->onClick.Remove(this);
  b->onClick.Add(this, handler);
  listened.Reset(b);
}

void PauseScreen::OnInitialize() {
  Listen(pauseButton, &PauseScreen::Pause, listenedPause_);
  Listen(resumeButton, &PauseScreen::Resume, listenedResume_);
  Listen(leaveButton, &PauseScreen::LeaveRun, listenedLeave_);
  Listen(optionsButton, &PauseScreen::OpenOptions, listenedOptions_);
  if (UIOptions* o = options.Get(); o != nullptr && listenedOptionsScreen_.Get() != o) {
    if (UIOptions* old = listenedOptionsScreen_.Get()) old->onClosed.Remove(this);
    o->onClosed.Add(this, &PauseScreen::OnOptionsClosed);
    listenedOptionsScreen_.Reset(o);
  }
  if (optionsButton.Get() != nullptr && options.Get() == nullptr) {
    platform::Debug::LogWarning("The pause screen has an options button but no options screen: the button is hidden.",
                                this);
    optionsButton->gameObject().SetActive(false);
  }
  // Remembering which controller was subscribed to lets OnInitialize run again without doubling
  // the handler, and lets OnDestroy unhook from that same controller even if gameController has
  // been changed since.
  if (gameController != nullptr && subscribed_.Get() != gameController) {
    if (GameController* old = subscribed_.Get()) old->OnRunStateChanged.Remove(this);
    gameController->OnRunStateChanged.Add(this, &PauseScreen::OnRunStateChanged);
    subscribed_.Reset(gameController);
  }
  if (platform::GameObject* p = panel.Get()) p->SetActive(false);
}

void PauseScreen::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
  for (auto* listened : {&listenedPause_, &listenedResume_, &listenedLeave_, &listenedOptions_}) {
    if (Korvel::SmartButton* b = listened->Get()) b->onClick.Remove(this);
  }
  if (UIOptions* o = listenedOptionsScreen_.Get()) o->onClosed.Remove(this);
}

// Only these three states count as a run. Pause is refused in any other, and OnRunStateChanged
// uses the same test to close an open screen.
bool PauseScreen::InRun() const {
  if (gameController == nullptr || !gameController->IsStarted()) return false;
  const RunState s = gameController->CurrentRunState();
  return s == RunState::GameplayStart || s == RunState::WaitForInput || s == RunState::Gameplay;
}

// A run that ends while the screen is open (it cannot today, but a state change from outside
// must never leave the game stopped) closes the screen and lets time run again.
void PauseScreen::OnRunStateChanged(RunState /*state*/) {
  if (open_ && !InRun()) Resume();
}

void PauseScreen::Pause() {
  // The open_ test also guards the saved time scale: lost focus and a move to the background can
  // both call Pause, and a second pass would store 0 as the scale to return to.
  if (open_ || !InRun() || gameController == nullptr) return;
  open_ = true;
  timeScaleBefore_ = platform::Time::TimeScale();
  // Scaled time stops too, so the hunger timer, the cooldowns and every waiting routine of the
  // run hold still with the game clock.
  platform::Time::SetTimeScale(0.0f);
  gameController->PauseGame();
  if (platform::GameObject* p = panel.Get()) p->SetActive(true);
  if (platform::EventSystem* events = platform::EventSystem::current()) {
    if (Korvel::SmartButton* b = resumeButton.Get()) events->SetSelectedGameObject(&b->gameObject());
  }
}

void PauseScreen::Resume() {
  if (!open_) return;
  // Cleared before the options screen closes, so that OnOptionsClosed, when it hears of the
  // closing, drops optionsFromHere_ and returns without moving the selection.
  open_ = false;
  if (OptionsOpen()) options->Close();
  // OpenOptions may have hidden the menu inside the panel; without this the next pause would show
  // a backdrop with no buttons.
  if (platform::GameObject* m = menu.Get()) m->SetActive(true);
  if (platform::GameObject* p = panel.Get()) p->SetActive(false);
  platform::Time::SetTimeScale(timeScaleBefore_);
  if (gameController != nullptr) gameController->UnpauseGame();
}

void PauseScreen::LeaveRun() {
  if (!open_) return;
  // Resume comes first so that the run ends with the time scale restored and the controller
  // unpaused. It also clears open_, so a second call does nothing.
  Resume();
  if (auto* run = dynamic_cast<GameplayController*>(Gameplay())) run->LeaveRun();
}

platform::GameObject* PauseScreen::MenuPart() const {
  platform::GameObject* m = menu.Get();
  return m != nullptr ? m : panel.Get();
}

bool PauseScreen::OptionsOpen() const {
  const UIOptions* o = options.Get();
  // An options screen opened from elsewhere does not count, so neither Update nor Resume closes
  // one that this screen did not open.
  return optionsFromHere_ && o != nullptr && o->IsOpen();
}

// The options screen takes the pause screen's place until it closes; the run stays paused.
void PauseScreen::OpenOptions() {
  UIOptions* o = options.Get();
  if (!open_ || o == nullptr || OptionsOpen()) return;
  optionsFromHere_ = true;
  if (platform::GameObject* m = MenuPart()) m->SetActive(false);
  o->OpenInRun();
}

void PauseScreen::OnOptionsClosed() {
  if (!optionsFromHere_) return;
  optionsFromHere_ = false;
  if (!open_) return;
  if (platform::GameObject* m = MenuPart()) m->SetActive(true);
  if (platform::EventSystem* events = platform::EventSystem::current()) {
    if (Korvel::SmartButton* b = resumeButton.Get()) events->SetSelectedGameObject(&b->gameObject());
  }
}

void PauseScreen::Update() {
  using platform::Input;
  const bool toggle =
      Input::GetKeyDown(platform::KeyCode::Escape) || Input::GetGamepadButtonDown(platform::GamepadButton::Start);
  if (!toggle) return;
  // One press undoes one layer: the options first, then the pause screen. With neither open it
  // asks for a pause, which Pause still refuses outside a run.
  if (OptionsOpen()) {
    options->Close();  // back to the pause screen
  } else if (open_) {
    Resume();
  } else {
    Pause();
  }
}

void PauseScreen::OnApplicationFocus(bool focused) {
  if (!focused) Pause();
}

void PauseScreen::OnApplicationPause(bool paused) {
  if (paused) Pause();
}
