#include "game/screens/pause_screen.h"

#include "game/run/gameplay_controller.h"
#include "platform/input/input.h"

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
  if (gameController != nullptr && subscribed_.Get() != gameController) {
    if (GameController* old = subscribed_.Get()) old->OnRunStateChanged.Remove(this);
    gameController->OnRunStateChanged.Add(this, &PauseScreen::OnRunStateChanged);
    subscribed_.Reset(gameController);
  }
  if (platform::GameObject* p = panel.Get()) p->SetActive(false);
}

void PauseScreen::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
  for (auto* listened : {&listenedPause_, &listenedResume_, &listenedLeave_}) {
    if (Korvel::SmartButton* b = listened->Get()) b->onClick.Remove(this);
  }
}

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
  open_ = false;
  if (platform::GameObject* p = panel.Get()) p->SetActive(false);
  platform::Time::SetTimeScale(timeScaleBefore_);
  if (gameController != nullptr) gameController->UnpauseGame();
}

void PauseScreen::LeaveRun() {
  if (!open_) return;
  Resume();
  if (auto* run = dynamic_cast<GameplayController*>(Gameplay())) run->LeaveRun();
}

void PauseScreen::Update() {
  using platform::Input;
  const bool toggle =
      Input::GetKeyDown(platform::KeyCode::Escape) || Input::GetGamepadButtonDown(platform::GamepadButton::Start);
  if (!toggle) return;
  if (open_) {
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
