// The heads-up display of a run: the hunger bar with the rush bar, the score, the multiplier
// badge, the special-move button, the size-tier hint, the threat stars, the border warning, the
// opening prompt, the controls tutorial and the pause button. Shown from GameplayStart to
// Gameplay; the run, the dinosaur and the damaged objects reach it through their seams.
#pragma once

#include "framework/ui_kit/ui_kit.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/run/gameplay_controller.h"
#include "platform/feedback/feedback.h"
#include "template/timer.h"

class HungerBar;
class UI_Ability;
class UI_ScoreMultiplier;
class SizeIndicator;
class ThreatUI;
class BorderEffectUI;
class UI_ControlsTutorial;
class OpeningPrompt;
class PauseScreen;

class HUD : public GameBehaviour, public IRunHud, public IPlayerHud, public IDinoTextHud {
public:
  platform::Ref<HungerBar> healthBar;
  platform::Ref<Korvel::SetTextCore> scoreBar;
  platform::Ref<UI_Ability> ability;
  platform::Ref<platform::GameObject> dinoTierObject;
  platform::Ref<SizeIndicator> dinoTierText;
  platform::Ref<UI_ScoreMultiplier> multiplier;
  platform::Ref<platform::GameObject> sizeUpText;
  platform::Ref<platform::FeedbackPlayer> growthRushFeedback;
  platform::Ref<ThreatUI> threatUI;
  platform::Ref<BorderEffectUI> borderEffect;
  Timer dinoTextTime{2.0f, true};
  platform::Ref<UI_ControlsTutorial> controlsTutorial;
  platform::Ref<OpeningPrompt> openingPrompt;
  platform::Ref<PauseScreen> pauseScreen;

  void OnInitialize() override;
  void OnDestroy() override;
  void OnRunStateChanged(RunState state);
  void HandleUpdate() override;

  // The run.
  void SetupVisuals(const DinoSettings& settings) override;
  void UpdateScore(float score) override;
  void ShowTutorialControlsIfNedded() override;
  void ShowOpeningPrompt() override;
  void HideOpeningPrompt() override;
  bool ControlsTutorialOpen() const override;
  void UpdateScoreMultiplier(float value);
  void OnDinoGrew();

  // The dinosaur.
  void UpdateBorderEffect(float remainingHealth);
  void FillBar();
  void UpdateSpecialMoveCooldown(float progress);
  void SetSpecialMoveIndicator(float value) override { UpdateSpecialMoveCooldown(value); }
  void ShowBorderEffect(float remainingHealth) override { UpdateBorderEffect(remainingHealth); }
  void ShowSizeUpText(bool show) override;
  void PlayHealthRefill() override { FillBar(); }

  // Damaged or targeted objects.
  void ShowDinoText(int size) override;

  int ShownScore() const { return shownScore_; }

private:
  GameplayController* Run() const;
  platform::Ref<GameController> subscribedController_;
  platform::Ref<GameplayController> subscribedRun_;
  int shownScore_ = -1;
};
