/*
 * Keeps the persisted progression record up to date as runs start, scores come in and milestone
 * progress grows. The size of the milestone in reach is not saved but derived from the settings
 * and the completed count, so loading and resetting compute it again. Progress changes are
 * announced after the record is updated.
 */
#include "game/progression/progression_controller.h"

const ProgressionControllerSettings& ProgressionController::Settings() const {
  static const ProgressionControllerSettings defaults;
  const GameSettings& game = GetGameSettings();
  // The defaults are static, so the returned reference stays valid when the game has no
  // progression settings.
  return game.progression ? *game.progression : defaults;
}

void ProgressionController::OnInitialize() { PersistedGameBehaviour<ProgressionState>::OnInitialize(); }

// Also when a loaded save slot replaced the record: the milestone in reach follows it.
bool ProgressionController::LoadData() {
  PersistedGameBehaviour<ProgressionState>::LoadData();
  currentMilestoneSize = Settings().CalculateMilestone(state.milestonesCompleted);
  return true;
}

void ProgressionController::StartRun() {
  state.runsStarted += 1;
  SetDirty();
}

// A score equal to the best is no increase. Ask IsNewMaxScore before this call, since afterwards
// the best is at least the score.
void ProgressionController::UpdateScore(int score) {
  state.lastScore = score;
  if (state.maxScore < score) {
    lastRunIncreasedMaxScore = true;
    state.maxScore = score;
  } else {
    lastRunIncreasedMaxScore = false;
  }
  SetDirty();
}

void ProgressionController::IncreaseMilestoneProgress(int value) {
  int unlockable = 0;
  for (const auto& dino : GetGameSettings().dinos) {
    if (dino && dino->isUnlockable) ++unlockable;
  }
  // With four unlockable dinosaurs, progress stops at three milestones, and no event is sent from
  // then on.
  if (state.milestonesCompleted >= unlockable - 1) return;
  const int oldProgress = state.milestoneProgress;
  const int oldMilestones = state.milestonesCompleted;
  state.milestoneProgress += value;
  SetDirty();
  if (state.milestoneProgress >= currentMilestoneSize) {
    state.milestonesCompleted += 1;
    if (auto* events = dynamic_cast<IProgressionAnalytics*>(GameAnalytics())) {
      events->UnlockedDino(state.milestonesCompleted, gameController != nullptr ? gameController->GameTime() : 0.0f);
    }
    // One call completes at most one milestone and carries nothing over: 450 of 500 plus 200 gives
    // a milestone and 0 progress.
    state.milestoneProgress = 0;
    currentMilestoneSize = Settings().CalculateMilestone(state.milestonesCompleted);
  }
  OnProgressionUpdated.Invoke(oldProgress, state.milestoneProgress, oldMilestones, state.milestonesCompleted);
}

void ProgressionController::UnlockAll() {
  state.milestonesCompleted = 3;
  SetDirty();
}

void ProgressionController::ResetProgress() {
  SetState(ProgressionState());
  currentMilestoneSize = Settings().CalculateMilestone(state.milestonesCompleted);
}
