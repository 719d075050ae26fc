/*
 * Holds the player's options, puts them into effect and tells the screens. Each option setter
 * changes one field of the persisted state and ends in Changed, which applies, saves and then
 * announces it, so listeners read values already in force. Loading and save-slot changes apply and
 * announce without saving.
 */
#include "game/screens/options_controller.h"

#include <algorithm>

#include "game/progression/progression_controller.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/render/render.h"

void OptionsController::OnInitialize() {
  // The base class goes first, because Apply below reads the state it manages.
  PersistedGameBehaviour<OptionsState>::OnInitialize();
  // A repeated initialization with the same controller must not subscribe twice; with a different
  // one, the old subscription is dropped first.
  if (gameController != nullptr && listenedController_.Get() != gameController) {
    if (GameController* old = listenedController_.Get()) old->onSaveReloaded.Remove(this);
    gameController->onSaveReloaded.Add(this, &OptionsController::SaveReloaded);
    listenedController_.Reset(gameController);
  }
  Apply();
  onChanged.Invoke();
}

void OptionsController::OnDestroy() {
  if (GameController* c = listenedController_.Get()) c->onSaveReloaded.Remove(this);
}

void OptionsController::SaveReloaded() {
  Apply();
  onChanged.Invoke();
  onProgressReset.Invoke();
}

void OptionsController::Apply() const {
  platform::Audio::SetVolume(platform::AudioCategory::Music, state.musicVolume);
  platform::Audio::SetVolume(platform::AudioCategory::Effects, state.effectsVolume);
  platform::Feedback::SetVibrationEnabled(state.vibration);
  platform::Feedback::SetReducedMotion(state.reducedMotion);
  // Audio and feedback settings apply everywhere, but the window calls need an open desktop
  // window.
  if (platform::Window::IsOpen() && !platform::Application::IsMobilePlatform()) {
    platform::Window::SetFullScreen(state.fullScreen);
    platform::Window::SetVSync(state.vsync);
  }
}

// Saved at once: an option must not wait for the next autosave to survive a crash.
void OptionsController::Changed() {
  // Marked before SaveData, so the save made below already finds the options changed.
  SetDirty();
  Apply();
  if (gameController != nullptr) gameController->SaveData();
  onChanged.Invoke();
}

void OptionsController::SetMusicVolume(float value) {
  state.musicVolume = std::clamp(value, 0.0f, 1.0f);
  Changed();
}

void OptionsController::SetEffectsVolume(float value) {
  state.effectsVolume = std::clamp(value, 0.0f, 1.0f);
  Changed();
}

void OptionsController::SetVibration(bool on) {
  state.vibration = on;
  Changed();
}

void OptionsController::SetReducedMotion(bool on) {
  state.reducedMotion = on;
  Changed();
}

void OptionsController::SetShowFrameRate(bool on) {
  state.showFrameRate = on;
  Changed();
}

void OptionsController::SetFullScreen(bool on) {
  state.fullScreen = on;
  Changed();
}

void OptionsController::SetVSync(bool on) {
  state.vsync = on;
  Changed();
}

void OptionsController::ResetProgress() {
  auto* progression =
      gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
  // Without a progression controller nothing is reset, saved or announced.
  if (progression == nullptr) return;
  progression->ResetProgress();
  // Saved before the event, so listeners react to progress already stored. Changed is not used, as
  // no option was altered.
  gameController->SaveData();
  onProgressReset.Invoke();
}
