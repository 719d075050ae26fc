// What the player has achieved across runs: milestones (each unlocks the next dinosaur), progress
// towards the next one, best and last score, runs started and the selected dinosaur. Persisted with
// the game save under "ProgressionController".
#pragma once

#include "platform/core/core.h"
#include "template/persisted_game_behaviour.h"

struct ProgressionState {
  int milestonesCompleted = 0;
  int milestoneProgress = 0;
  int maxScore = 0;
  int lastScore = 0;
  int runsStarted = 0;
  int currentDinoSelected = 0;

  static constexpr const char* XmlTypeName = "ProgressionState";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("milestonesCompleted", self.milestonesCompleted);
    visit("milestoneProgress", self.milestoneProgress);
    visit("maxScore", self.maxScore);
    visit("lastScore", self.lastScore);
    visit("runsStarted", self.runsStarted);
    visit("currentDinoSelected", self.currentDinoSelected);
  }
};

// Old progress, new progress, old milestones completed, new milestones completed.
using ProgressionEvent = platform::Event<int, int, int, int>;

// The analytics event of an unlock (the game's analytics service implements it).
class IProgressionAnalytics {
public:
  virtual ~IProgressionAnalytics() = default;
  virtual void UnlockedDino(int dino, float totalGameTime) = 0;
};

class ProgressionController : public PersistedGameBehaviour<ProgressionState>, public IProgressionController {
public:
  std::string_view PersistedFieldName() const override { return "ProgressionController"; }

  int MilestonesCompleted() const { return state.milestonesCompleted; }
  void SetMilestonesCompleted(int value) {
    state.milestonesCompleted = value;
    SetDirty();
  }
  int MilestoneProgress() const { return state.milestoneProgress; }
  void SetMilestoneProgress(int value) {
    state.milestoneProgress = value;
    SetDirty();
  }
  int MaxScore() const { return state.maxScore; }
  void SetMaxScore(int value) {
    state.maxScore = value;
    SetDirty();
  }
  int LastScore() const { return state.lastScore; }
  void SetLastScore(int value) {
    state.lastScore = value;
    SetDirty();
  }
  int RunsStarted() const override { return state.runsStarted; }
  void SetRunsStarted(int value) {
    state.runsStarted = value;
    SetDirty();
  }
  int CurrentDinoSelected() const { return state.currentDinoSelected; }
  void SetCurrentDinoSelected(int value) {
    state.currentDinoSelected = value;
    SetDirty();
  }
  const ProgressionControllerSettings& Settings() const;

  void OnInitialize() override;
  bool LoadData() override;
  void StartRun();
  bool IsFirstRun() const { return state.milestoneProgress == 0 && state.milestonesCompleted == 0; }
  void UpdateScore(int score);
  void IncreaseMilestoneProgress(int value);
  bool IsNewMaxScore(int score) const { return state.maxScore < score; }
  void UnlockAll();
  // Starts over: no milestone, no score, no run, the first dinosaur selected.
  void ResetProgress();

  int currentMilestoneSize = 500;
  bool lastRunIncreasedMaxScore = false;
  ProgressionEvent OnProgressionUpdated;
};
