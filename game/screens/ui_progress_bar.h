// The milestone progress bar: shows how far the score of the last run carried the progress toward
// the next milestone, filling up (and over, once per milestone completed) after a run. Screens
// that show progress (the end screen, the main menu) each hold one.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class ProgressionController;

class UI_ProgressBar : public GameBehaviour {
public:
  platform::Ref<platform::Image> fillBar;
  platform::Ref<Korvel::SetTextCore> milestonesText;
  platform::Ref<Korvel::SetTextCore> scoreGainedText;
  platform::Ref<platform::GameObject> sizeUp;
  platform::Ref<platform::GameObject> newBest;
  int oldProgress = 0;
  int newProgress = 0;
  int oldMilestonesCompleted = 0;
  int newMilestonesCompleted = 0;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnProgressionChanged(int oldProgress, int newProgress, int oldMilestonesCompleted, int newMilestonesCompleted);
  void UpdateScoreBar(bool newBest);
  bool IsFilling() const { return fillRunning_; }
  void OnDisable() override {
    filling_ = {};
    fillRunning_ = false;
  }

private:
  ProgressionController* Progression() const;
  int RunScore() const;
  float MilestoneSize(int milestonesCompleted) const;
  platform::Routine _Fill();
  platform::Ref<ProgressionController> subscribed_;
  platform::Coroutine filling_;
  bool fillRunning_ = false;  // a routine may end inside the call that starts it
};
