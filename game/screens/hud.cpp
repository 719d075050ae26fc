/*
 * Joins the parts of the in-run display and passes on to them what the run and the dinosaur
 * report. OnInitialize makes this object the parent of its child screens and subscribes to the
 * controller and the run. After that, run-state changes show or hide the whole display, the score
 * and health calls feed the bars, and HandleUpdate steps the threat stars, the hunger bar and the
 * tier hint. The parts are references that are checked before use, so a layout may leave some out.
 */
#include "game/screens/hud.h"

#include "game/progression/progression_controller.h"
#include "game/screens/border_effect_ui.h"
#include "game/screens/hunger_bar.h"
#include "game/screens/opening_prompt.h"
#include "game/screens/pause_screen.h"
#include "game/screens/size_indicator.h"
#include "game/screens/threat_ui.h"
#include "game/screens/ui_ability.h"
#include "game/screens/ui_controls_tutorial.h"
#include "game/screens/ui_score_multiplier.h"

namespace {
template <typename T>
void InitializeChild(const platform::Ref<T>& child, GameBehaviour& parent) {
  if (T* c = child.Get()) c->Initialize(parent);
}
}  // namespace

// Null when there is no gameplay object or it is of another kind, so callers have to check the
// result.
GameplayController* HUD::Run() const { return dynamic_cast<GameplayController*>(Gameplay()); }

void HUD::OnInitialize() {
  InitializeChild(healthBar, *this);
  InitializeChild(threatUI, *this);
  InitializeChild(borderEffect, *this);
  InitializeChild(controlsTutorial, *this);
  InitializeChild(openingPrompt, *this);
  InitializeChild(ability, *this);
  InitializeChild(pauseScreen, *this);
  // Initialization can come again with the same or another controller. Comparing with the
  // remembered one keeps the handler from being added twice, and the old controller is let go
  // before the new one is stored. The run below is handled the same way.
  if (gameController != nullptr && subscribedController_.Get() != gameController) {
    if (GameController* old = subscribedController_.Get()) old->OnRunStateChanged.Remove(this);
    gameController->OnRunStateChanged.Add(this, &HUD::OnRunStateChanged);
    subscribedController_.Reset(gameController);
  }
  if (GameplayController* run = Run(); run != nullptr && subscribedRun_.Get() != run) {
    if (GameplayController* old = subscribedRun_.Get()) {
      old->onRushBArFilled.Remove(this);
      old->onScoreMultiplierChanged.Remove(this);
    }
    run->onRushBArFilled.Add(this, &HUD::OnDinoGrew);
    run->onScoreMultiplierChanged.Add(this, &HUD::UpdateScoreMultiplier);
    subscribedRun_.Reset(run);
  }
  // Replaces the timer's default of 2 seconds with the duration from the art settings.
  dinoTextTime = Timer(GetArtSettings().showDuration, true);
  if (SizeIndicator* hint = dinoTierText.Get()) hint->Prepare();
}

void HUD::OnDestroy() {
  if (GameController* c = subscribedController_.Get()) c->OnRunStateChanged.Remove(this);
  if (GameplayController* run = subscribedRun_.Get()) {
    run->onRushBArFilled.Remove(this);
    run->onScoreMultiplierChanged.Remove(this);
  }
}

void HUD::OnRunStateChanged(RunState state) {
  const bool show = state == RunState::GameplayStart || state == RunState::WaitForInput || state == RunState::Gameplay;
  if (gameObject().activeSelf() != show) gameObject().SetActive(show);
}

void HUD::HandleUpdate() {
  if (!gameObject().activeInHierarchy()) return;
  if (ThreatUI* threat = threatUI.Get()) threat->HandleUpdate();
  if (HungerBar* bar = healthBar.Get()) bar->HandleUpdate();
  // Takes down the hint that ShowDinoText put up, once its time has passed. A hidden HUD returns
  // above, so the hint then waits for the next update in which the HUD is visible.
  if (platform::GameObject* tier = dinoTierObject.Get();
      tier != nullptr && tier->activeSelf() && dinoTextTime.IsDone()) {
    tier->SetActive(false);
  }
}

void HUD::SetupVisuals(const DinoSettings& settings) {
  // A move without art settings gives null here: the head then turns white, and the ability button
  // is handed the null.
  const SkillArtSettings* skill = GetArtSettings().GetSettings(settings.specialMove);
  if (UI_Ability* a = ability.Get()) a->SetupVisuals(skill);
  if (HungerBar* bar = healthBar.Get()) {
    bar->SetupHead(skill != nullptr ? skill->backgroundColor : platform::Colors::White, settings.name);
    // False resets the bar to its healthy look without playing the refill feedback at the start of
    // a run.
    bar->PlayRefill(false);
  }
  if (UI_ScoreMultiplier* badge = multiplier.Get()) badge->Clear();
  if (platform::GameObject* tier = dinoTierObject.Get()) tier->SetActive(false);
  if (platform::GameObject* grow = sizeUpText.Get()) grow->SetActive(false);
}

void HUD::UpdateScore(float score) {
  if (HungerBar* bar = healthBar.Get()) bar->UpdateSizeProgress(score);
  // The parameter drives the growth bar alone; the number on screen is the run's total.
  // shownScore_ starts at -1, so a first total of 0 is still written.
  const GameplayController* run = Run();
  const int total = run != nullptr ? run->totalScoreGained : 0;
  // The text is built again only when the number changes.
  if (Korvel::SetTextCore* text = scoreBar.Get(); text != nullptr && total != shownScore_) {
    text->SetText(total);
    shownScore_ = total;
  }
}

void HUD::UpdateBorderEffect(float remainingHealth) {
  BorderEffectUI* border = borderEffect.Get();
  HungerBar* bar = healthBar.Get();
  // The border takes danger, not health: 0.2 health left becomes 0.8. This comes before the check
  // for the bar, so the border follows health even without one. With no border, low stays false
  // and the bar keeps its normal look.
  const bool low = border != nullptr && border->ReevaluateColor(1.0f - remainingHealth);
  if (bar == nullptr) return;
  if (low) {
    bar->PlayHealthLow();
    return;
  }
  // Undoes PlayHealthLow without any feedback, unlike FillBar: the normal fill returns, the
  // near-death fill goes, and clearing the flag lets the next low spell play its feedback again.
  if (platform::Image* f = bar->fillbar.Get(); f != nullptr && !f->gameObject().activeSelf()) {
    f->gameObject().SetActive(true);
  }
  if (platform::Image* f = bar->nearDeathFillbar.Get(); f != nullptr && f->gameObject().activeSelf()) {
    f->gameObject().SetActive(false);
  }
  bar->isPlayingHealthLow = false;
}

void HUD::FillBar() {
  if (HungerBar* bar = healthBar.Get()) bar->PlayRefill(true);
}

void HUD::UpdateSpecialMoveCooldown(float progress) {
  if (UI_Ability* a = ability.Get()) a->UpdateSpecialMoveCooldown(progress);
}

void HUD::UpdateScoreMultiplier(float value) {
  if (UI_ScoreMultiplier* badge = multiplier.Get()) badge->SetMultiplier(value);
}

void HUD::OnDinoGrew() {
  if (platform::FeedbackPlayer* f = growthRushFeedback.Get()) f->PlayFeedbacks();
}

void HUD::ShowSizeUpText(bool show) {
  if (platform::GameObject* grow = sizeUpText.Get()) grow->SetActive(show);
}

void HUD::ShowDinoText(int size) {
  const GameSettings& game = GetGameSettings();
  // Tiers count from 1; the table from 0. A tier outside the table shows the number itself
  // instead of reading past the table's ends.
  const SizeData* data = game.player && size >= 1 ? game.player->GetSizeData(size - 1) : nullptr;
  if (platform::GameObject* tier = dinoTierObject.Get()) tier->SetActive(true);
  if (SizeIndicator* text = dinoTierText.Get()) {
    if (data != nullptr) {
      text->Show(data->iconText);
    } else {
      text->Show(size);
    }
  }
  // Started on each call, so a later hint gets its own full time.
  dinoTextTime.Start();
}

void HUD::ShowTutorialControlsIfNedded() {
  const GameSettings& game = GetGameSettings();
  const auto* progression =
      gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
  const int showCount = game.tutorials ? game.tutorials->controlsShowCount : 3;
  const int runsStarted = progression != nullptr ? progression->RunsStarted() : 0;
  // With a count of 3 the tutorial opens while the runs started number 0 to 3, and stays away from
  // 4 on. Without a progression the number is 0, so it opens.
  if (showCount < runsStarted) return;
  if (UI_ControlsTutorial* tutorial = controlsTutorial.Get()) tutorial->Open();
}

void HUD::ShowOpeningPrompt() {
  if (OpeningPrompt* prompt = openingPrompt.Get()) prompt->Show();
}

void HUD::HideOpeningPrompt() {
  if (OpeningPrompt* prompt = openingPrompt.Get()) prompt->Hide();
}

bool HUD::ControlsTutorialOpen() const {
  const UI_ControlsTutorial* tutorial = controlsTutorial.Get();
  // Having a tutorial is not enough: it counts as open while active and enabled, and a missing one
  // reads as closed.
  return tutorial != nullptr && tutorial->isActiveAndEnabled();
}
