// The screen between runs: the game's title, the selected dinosaur's name, the best and the last
// score, and the start button that stores the selection and opens the next run. Visible in the
// run state MainMenu only; the scroll list of dinosaurs, the stat bars and the unlock animation
// plug into the same screen.
#pragma once

#include "framework/core/core.h"
#include "framework/ui_kit/ui_kit.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class DinoSettings;
class MenuDinoPreview;
class ProgressionController;

class UIMainMenu : public GameBehaviour {
public:
  platform::Ref<Korvel::SetTextCore> selectionName;
  platform::Ref<platform::Button> startButton;
  platform::Ref<platform::Animator> startButtonAnim;
  const Korvel::AnimatorParameter startButtonPlayParam{"CanPress"};
  platform::Ref<Korvel::SetTextCore> highscoreText;
  platform::Ref<Korvel::SetTextCore> scoreText;
  // The 3D stand behind the menu that shows the selected dinosaur (in the camera's menu view).
  platform::Ref<MenuDinoPreview> preview;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState newState);
  void StartLevel();

  // A menu animation runs; starting and moving are ignored meanwhile.
  bool IsBusy() const;
  int CurrentSelection() const { return currentSelection; }

private:
  ProgressionController* Progression() const;
  int CurrentDino() const;
  void SetCurrentDino(int value);
  int MaxUnlockedDino() const;
  int CurrentProgress() const;
  void UpdateInfo(const DinoSettings* data, bool forceProgression = false);

  int currentSelection = 0;
  bool isFirstTime = true;
  int previousProgress = 0;
  int previousMaxUnlockedDino = 0;
  bool ignoreNextUpdate = false;
  platform::Coroutine routine;
  platform::Ref<GameController> subscribed_;
  platform::Ref<platform::Button> listenedButton_;
};
