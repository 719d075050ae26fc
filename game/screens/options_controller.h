// The player's options, kept with the game save under "Options": sound volumes, vibration,
// reduced motion, the frame-rate readout, and on desktops full screen and vsync. Every change
// takes effect at once and is saved at once, so a crash right after it loses nothing.
#pragma once

#include "platform/core/core.h"
#include "template/persisted_game_behaviour.h"

struct OptionsState {
  float musicVolume = 0.8f;    // [0..1]
  float effectsVolume = 1.0f;  // [0..1]
  bool vibration = true;
  bool reducedMotion = false;  // no camera shakes or screen flashes
  bool showFrameRate = false;
  bool fullScreen = false;  // desktop windows only
  bool vsync = true;        // desktop windows only

  static constexpr const char* XmlTypeName = "OptionsState";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("musicVolume", self.musicVolume);
    visit("effectsVolume", self.effectsVolume);
    visit("vibration", self.vibration);
    visit("reducedMotion", self.reducedMotion);
    visit("showFrameRate", self.showFrameRate);
    visit("fullScreen", self.fullScreen);
    visit("vsync", self.vsync);
  }
};

class OptionsController : public PersistedGameBehaviour<OptionsState> {
public:
  std::string_view PersistedFieldName() const override { return "Options"; }

  // Raised after any option changed (and after loading), for the screens that show them.
  platform::VoidEvent onChanged;
  // Raised after the progression was reset or a loaded save slot replaced it, for the screens
  // that show it.
  platform::VoidEvent onProgressReset;

  void OnInitialize() override;
  void OnDestroy() override;
  void SetMusicVolume(float value);
  void SetEffectsVolume(float value);
  void SetVibration(bool on);
  void SetReducedMotion(bool on);
  void SetShowFrameRate(bool on);
  void SetFullScreen(bool on);
  void SetVSync(bool on);
  // Starts the progression over (milestones, scores, runs and the selected dinosaur). The other
  // records of the save (consent answers, these options) stay as they are.
  void ResetProgress();

  // Puts the stored values into effect (audio, feedback, window).
  void Apply() const;

private:
  void Changed();
  // A save slot was loaded: its options take effect and its progression is shown.
  void SaveReloaded();
  platform::Ref<GameController> listenedController_;
};
