// The options screen, opened from the menu's gear: sound volumes in steps, on/off rows for
// vibration, reduced motion and the frame-rate readout, full screen and vsync on desktops, the two
// consent answers, and a progress reset behind a confirmation. The pause screen opens it during a
// run too, without the progress reset (a run in progress would score into the progression it just
// cleared). In development builds the menu's options also open the save-slot screen.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "game/screens/options_controller.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"
#include "template/game_save_slots.h"

class UIOptions : public GameBehaviour {
public:
  platform::Ref<OptionsController> options;
  platform::Ref<platform::Button> openButton;  // the gear on the menu
  platform::Ref<platform::Button> closeButton;
  platform::Ref<platform::Button> musicDown;
  platform::Ref<platform::Button> musicUp;
  platform::Ref<platform::Image> musicFill;
  platform::Ref<platform::Button> effectsDown;
  platform::Ref<platform::Button> effectsUp;
  platform::Ref<platform::Image> effectsFill;
  platform::Ref<platform::Button> vibrationButton;
  platform::Ref<Korvel::SetTextCore> vibrationLabel;
  platform::Ref<platform::Button> reducedMotionButton;
  platform::Ref<Korvel::SetTextCore> reducedMotionLabel;
  platform::Ref<platform::Button> frameRateButton;
  platform::Ref<Korvel::SetTextCore> frameRateLabel;
  platform::Ref<platform::GameObject> desktopRows;  // hidden on phones
  platform::Ref<platform::Button> fullScreenButton;
  platform::Ref<Korvel::SetTextCore> fullScreenLabel;
  platform::Ref<platform::Button> vsyncButton;
  platform::Ref<Korvel::SetTextCore> vsyncLabel;
  // The answer to the question of sharing play data (the analytics consent), changed here at any
  // time as on the first launch's prompt.
  platform::Ref<platform::Button> privacyButton;
  platform::Ref<Korvel::SetTextCore> privacyLabel;
  // The answer to the age question of the same prompt, changed here as well.
  platform::Ref<platform::Button> ageButton;
  platform::Ref<Korvel::SetTextCore> ageLabel;
  platform::Ref<platform::Button> resetButton;
  platform::Ref<platform::GameObject> confirmPanel;
  platform::Ref<platform::Button> confirmYes;
  platform::Ref<platform::Button> confirmNo;
  // Development builds only, and only on a storage the slots can work on (an encrypting one).
  platform::Ref<platform::Button> saveSlotsButton;
  platform::Ref<Korvel::UI_SaveSlots> saveSlotsScreen;
  platform::Ref<GameSaveSlots> saveSlots;
  float volumeStep = 0.1f;  // fraction per press [> 0]

  // Raised by Close, whoever opened the screen.
  platform::VoidEvent onClosed;

  void OnInitialize() override;
  void OnDestroy() override;
  void Open();
  // Opened from a paused run: everything but the progress reset.
  void OpenInRun();
  void Close();
  bool IsOpen() const { return gameObject().activeSelf(); }
  void Refresh();

private:
  void Listen(platform::Button* button, void (UIOptions::*action)());
  void MusicDown();
  void MusicUp();
  void EffectsDown();
  void EffectsUp();
  void ToggleVibration();
  void ToggleReducedMotion();
  void ToggleFrameRate();
  void ToggleFullScreen();
  void ToggleVSync();
  void TogglePrivacy();
  void ToggleAge();
  void AskReset();
  void ConfirmReset();
  void CancelReset();
  void Show(bool withReset);
  void OpenSaveSlots();
  Korvel::SaveSlots* UsableSaveSlots() const;

  std::vector<platform::Ref<platform::Button>> listened_;
  platform::Ref<OptionsController> listenedOptions_;
};
