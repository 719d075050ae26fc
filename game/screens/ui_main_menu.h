// The screen between runs: one entry per dinosaur in a snapping list, each with a live model; under
// it the selected dinosaur's name, stats, special move, size class, best and last score and the
// unlock progress; the arrows, the size pop-up and the start button. After a run that added
// progress it animates the gain, and after a completed milestone it scrolls to the new dinosaur
// and plays its unlock. Visible in the run state MainMenu only.
#pragma once

#include <vector>

#include "framework/core/core.h"
#include "framework/ui_kit/ui_kit.h"
#include "game/run/dino_menu.h"
#include "game/screens/menu_widgets.h"
#include "game/screens/options_controller.h"
#include "game/screens/ui_dino_entry.h"
#include "game/screens/ui_dino_pop_up.h"
#include "game/screens/ui_snapping_scroll_rect.h"
#include "game/screens/ui_targeted_particles.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class DinoSettings;
class MenuDinoPreview;
class ProgressionController;

class UIMainMenu : public GameBehaviour, public IDinoMenu {
public:
  platform::Ref<Korvel::SetTextCore> selectionName;
  platform::Ref<platform::Button> startButton;
  platform::Ref<platform::Animator> startButtonAnim;
  const Korvel::AnimatorParameter startButtonPlayParam{"CanPress"};
  platform::Ref<platform::Transform> statsParent;
  platform::Ref<UI_UnlockProgress> progressBar;
  platform::Ref<platform::Transform> content;
  platform::TemplateRef<> entryTemplate;  // holds a UIDinoEntry on its root
  float entrySpacing = 40.0f;             // layout units between two entries [>= 0]
  platform::Ref<UI_DinoStat> statA;       // health
  platform::Ref<UI_DinoStat> statB;       // damage
  platform::Ref<UI_DinoStat> statC;       // speed
  platform::Ref<UI_DinoSkill> skill;
  platform::Ref<platform::Button> leftButton;
  platform::Ref<platform::Button> rightButton;
  platform::Ref<UI_SnappingScrollRect> uiSnappingScrollRect;
  platform::Ref<ScrollControl> scrollControl;
  float progressionAnimationSpeed = 1.5f;        // bar-fill animation time units per second [> 0]
  platform::AnimationCurve progressionMovement;  // easing of the bar fill, 0..1 -> 0..1
  float animationPauseLength = 2.0f;             // seconds of each pause of the progress animation [>= 0]
  platform::Ref<Korvel::SetTextCore> highscoreText;
  platform::Ref<Korvel::SetTextCore> scoreText;
  platform::Ref<platform::Button> sizeButton;
  platform::Ref<platform::Image> sizeIcon;
  platform::Ref<Korvel::SetTextCore> sizeLabel;  // the size class's icon text, for a class without a picture
  platform::Ref<UIDinoPopUp> popUp;
  std::vector<platform::Ref<UIDinoEntry>> entries;
  platform::Ref<UI_TargetedParticles> experienceParticles;
  platform::Ref<OptionsController> options;  // its progress reset redraws the menu
  // The 3D stand behind the menu (in the camera's menu view); optional.
  platform::Ref<MenuDinoPreview> preview;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState newState);
  void StartLevel();
  void ShowPopUp();
  void MoveLeft();
  void MoveRight();
  // After the progression started over: the entries past the first are locked again and the
  // first is selected, without an animation.
  void OnProgressReset();

  // A menu animation runs; starting and moving are ignored meanwhile.
  bool IsBusy() const override;
  int CurrentSelection() const override { return currentSelection; }
  // Whether a run may start with the dinosaur at this index: unlocked and playable.
  bool CanStart(int index) const override;
  platform::Component* ArrowButton(int direction) const override;
  platform::Component* PlayButton() const override { return startButton.Get(); }
  UIDinoEntry* Entry(int index) const;

private:
  ProgressionController* Progression() const;
  bool UnlockedNewDino() const { return previousMaxUnlockedDino != MaxUnlockedDino(); }
  int CurrentDino() const;
  void SetCurrentDino(int value);
  int MaxUnlockedDino() const;
  int CurrentProgress() const;
  void PopulateSelection();
  void OnScrollTargetChanged();
  void UpdateInfo(const DinoSettings* data, bool forceProgression = false);
  void SetTutorialFlag(bool value);
  int FirstSelection() const;
  std::vector<ISnappingScrollRectEntry*> entryList_;  // what the scroll list is handed, kept
  float Milestone(int completed) const;
  float Ease(float progress) const;

  platform::Routine _AnimateProgression(bool doReturn);
  platform::Routine _AnimateUnlock();
  platform::Routine _MoveToEntry(int target, bool cleanUp = false);

  int currentSelection = 0;
  bool isFirstTime = true;
  int previousProgress = 0;
  int previousMaxUnlockedDino = 0;
  int previouslySelected = 0;
  bool ignoreNextUpdate = false;
  platform::Coroutine routine;
  // The frames of the animations after a run (an unlock runs all three nested), kept from the
  // start so that coming back to the menu takes no memory.
  platform::RoutineFrames unlockFrames_;
  platform::RoutineFrames progressionFrames_;
  platform::RoutineFrames moveFrames_;
  bool didInit = false;
  platform::Ref<GameController> subscribed_;
  std::vector<std::pair<platform::Ref<platform::Button>, void (UIMainMenu::*)()>> listened_;
  platform::Ref<UI_SnappingScrollRect> listenedList_;
  platform::Ref<OptionsController> listenedOptions_;
};
