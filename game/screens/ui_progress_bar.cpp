/*
 * Shows the progress gained in a run as a bar that fills from the old fraction to the new one. A
 * progression update stores the old and new values and puts the bar at the old position;
 * UpdateScoreBar then starts the coroutine that moves it, so it has to come after the update.
 */
#include "game/screens/ui_progress_bar.h"

#include "game/progression/progression_controller.h"
#include "game/run/gameplay_controller.h"

namespace {
void Show(platform::GameObject* o, bool show) {
  if (o != nullptr && o->activeSelf() != show) o->SetActive(show);
}
}  // namespace

ProgressionController* UI_ProgressBar::Progression() const {
  return gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
}

int UI_ProgressBar::RunScore() const {
  const auto* run = dynamic_cast<GameplayController*>(Gameplay());
  return run != nullptr ? run->totalScoreGained : 0;
}

float UI_ProgressBar::MilestoneSize(int milestonesCompleted) const {
  const ProgressionController* p = Progression();
  const int size = p != nullptr ? p->Settings().CalculateMilestone(milestonesCompleted) : 1;
  // Callers divide by this, so a missing progression or a size of zero or less becomes 1.
  return static_cast<float>(size > 0 ? size : 1);
}

void UI_ProgressBar::OnInitialize() {
  ProgressionController* p = Progression();
  // Repeated initialization with the same progression keeps the one subscription; a different one
  // replaces it.
  if (p == nullptr || subscribed_.Get() == p) return;
  if (ProgressionController* old = subscribed_.Get()) old->OnProgressionUpdated.Remove(this);
  p->OnProgressionUpdated.Add(this, &UI_ProgressBar::OnProgressionChanged);
  subscribed_.Reset(p);
}

void UI_ProgressBar::OnDestroy() {
  if (ProgressionController* p = subscribed_.Get()) p->OnProgressionUpdated.Remove(this);
}

void UI_ProgressBar::OnProgressionChanged(int aOldProgress, int aNewProgress, int aOldMilestones, int aNewMilestones) {
  oldProgress = aOldProgress;
  newProgress = aNewProgress;
  oldMilestonesCompleted = aOldMilestones;
  newMilestonesCompleted = aNewMilestones;
  if (platform::Image* fill = fillBar.Get()) {
    fill->SetFillAmount(static_cast<float>(oldProgress) / MilestoneSize(oldMilestonesCompleted));
  }
  if (Korvel::SetTextCore* t = scoreGainedText.Get()) t->SetText(RunScore());
  if (Korvel::SetTextCore* t = milestonesText.Get()) t->SetText(oldMilestonesCompleted + 1);
  Show(sizeUp.Get(), false);
  Show(newBest.Get(), false);
}

void UI_ProgressBar::UpdateScoreBar(bool isNewBest) {
  Show(newBest.Get(), isNewBest);
  // Two fills at once would both write to the bar and the labels, so the running one is stopped
  // first.
  if (filling_) StopCoroutine(filling_);
  filling_ = {};
  fillRunning_ = false;
  if (gameObject().activeInHierarchy()) filling_ = StartCoroutine(_Fill());
}

platform::Routine UI_ProgressBar::_Fill() {
  fillRunning_ = true;
  if (Korvel::SetTextCore* t = scoreGainedText.Get()) t->SetText(RunScore());
  float current = static_cast<float>(oldProgress) / MilestoneSize(oldMilestonesCompleted);
  const float target = static_cast<float>(newProgress) / MilestoneSize(newMilestonesCompleted);
  int toGo = newMilestonesCompleted - oldMilestonesCompleted;
  if (Korvel::SetTextCore* t = milestonesText.Get()) t->SetText(oldMilestonesCompleted + 1);
  const ProgressBarArtSettings& art = GetArtSettings().progressBar;
  while (!(current >= target && toGo <= 0)) {
    // Unscaled time keeps the bar moving while the game's time scale is zero.
    current += art.fillSpeed * platform::Time::UnscaledDeltaTime();
    if (current > 1.0f) {
      current = 0.0f;
      // Going from 2 completed milestones to 4, the label starts at 3; the first wrap has toGo 2
      // and shows 4, the second has toGo 1 and shows 5.
      if (Korvel::SetTextCore* t = milestonesText.Get()) t->SetText(newMilestonesCompleted - toGo + 2);
      toGo -= 1;
      Show(sizeUp.Get(), true);
    }
    if (platform::Image* fill = fillBar.Get()) fill->SetFillAmount(current);
    co_await platform::NextFrame{};
  }
  fillRunning_ = false;
}
