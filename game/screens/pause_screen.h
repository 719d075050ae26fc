// The pause screen of a run: the HUD's pause button, Escape, a gamepad's Start, or the window
// losing focus or the app going to the background stop the game; resume goes on, leave ends the
// run as a defeat would (scored, saved, reported, through the end screen), options opens the
// options screen over the paused run and comes back to the pause screen when it closes.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "template/game_controller.h"

class UIOptions;

class PauseScreen : public GameBehaviour {
public:
  platform::Ref<Korvel::SmartButton> pauseButton;  // on the HUD
  platform::Ref<Korvel::SmartButton> resumeButton;
  platform::Ref<Korvel::SmartButton> leaveButton;
  platform::Ref<Korvel::SmartButton> optionsButton;
  platform::Ref<UIOptions> options;           // the options screen the menu's gear opens
  platform::Ref<platform::GameObject> panel;  // what is shown while paused: a backdrop over the HUD
  // The title and buttons inside the panel, hidden while the options screen is open over the
  // backdrop (the backdrop stays: it dims the HUD and keeps fingers off it where the options
  // screen, fitted to a landscape window, leaves the sides open). Null: the whole panel hides.
  platform::Ref<platform::GameObject> menu;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState state);

  void Pause();
  void Resume();
  void LeaveRun();
  void OpenOptions();
  bool IsOpen() const { return open_; }
  bool OptionsOpen() const;

  // Keys and buttons are read here: the game's own update chain stands still while paused.
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

private:
  bool InRun() const;
  void Listen(const platform::Ref<Korvel::SmartButton>& button, void (PauseScreen::*handler)(),
              platform::Ref<Korvel::SmartButton>& listened);
  void OnOptionsClosed();
  platform::GameObject* MenuPart() const;
  platform::Ref<GameController> subscribed_;
  platform::Ref<Korvel::SmartButton> listenedPause_, listenedResume_, listenedLeave_, listenedOptions_;
  platform::Ref<UIOptions> listenedOptionsScreen_;
  bool optionsFromHere_ = false;
  bool open_ = false;
  float timeScaleBefore_ = 1.0f;
};
