// The result screen after a run: the run's score, the number of objects destroyed and the
// milestone bar with its new-best mark; its continue button returns to the main menu.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "template/game_controller.h"

class UI_ProgressBar;

class EndScreen : public GameBehaviour {
public:
  platform::Ref<Korvel::SmartButton> closeButton;
  platform::Ref<UI_ProgressBar> progressBar;
  platform::Ref<Korvel::SetTextCore> score;
  platform::Ref<Korvel::SetTextCore> objectsDestroyed;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState newState);
  void CloseEndScreen();

private:
  platform::Routine _PrepareDefeatScreen();
  platform::Routine _PrepareVictoryScreen();
  platform::Routine _Prepare();
  void SelectClose();
  platform::Ref<GameController> subscribed_;
  platform::Ref<Korvel::SmartButton> listened_;
};
