// The pause screen of a run: the HUD's pause button, Escape, a gamepad's Start, or the window
// losing focus or the app going to the background stop the game; resume goes on, leave ends the
// run as a defeat would (scored, saved, reported, through the end screen).
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "template/game_controller.h"

class PauseScreen : public GameBehaviour {
public:
  platform::Ref<Korvel::SmartButton> pauseButton;  // on the HUD
  platform::Ref<Korvel::SmartButton> resumeButton;
  platform::Ref<Korvel::SmartButton> leaveButton;
  platform::Ref<platform::GameObject> panel;  // what is shown while paused

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState state);

  void Pause();
  void Resume();
  void LeaveRun();
  bool IsOpen() const { return open_; }

  // Keys and buttons are read here: the game's own update chain stands still while paused.
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

private:
  bool InRun() const;
  void Listen(const platform::Ref<Korvel::SmartButton>& button, void (PauseScreen::*handler)(),
              platform::Ref<Korvel::SmartButton>& listened);
  platform::Ref<GameController> subscribed_;
  platform::Ref<Korvel::SmartButton> listenedPause_, listenedResume_, listenedLeave_;
  bool open_ = false;
  float timeScaleBefore_ = 1.0f;
};
