/*
 * Keeps a combo alive while a countdown runs. Starting it puts the score at its start value,
 * adding score or time while idle starts it, and the frame update stops it at zero, which drops
 * the score to its minimum. Initialize stores the settings that supply those values and limits, so
 * it belongs before the first start.
 */
#include "template/timed_combo_counter.h"

void TimedComboCounter::Initialize(const FloatSetting& time, const IntSetting& combo) {
  timeSettings = time;
  comboSettings = combo;
  onComboTimeMaxChange.Invoke(time.max);
  isRunning = false;
  onIsRunning.Invoke(false);
}

void TimedComboCounter::StartTimer() { StartTimer(timeSettings.start); }

void TimedComboCounter::StartTimer(float start) {
  comboScore = comboSettings.start;
  comboTimer = timeSettings.Clamp(start);
  onComboTimerChange.Invoke(comboTimer);
  isRunning = true;
  onIsRunning.Invoke(true);
}

void TimedComboCounter::StopTimer() {
  isRunning = false;
  comboScore = comboSettings.min;
  onComboCounterChange.Invoke(comboScore);
  onIsRunning.Invoke(false);
}

int TimedComboCounter::AddComboScore(int add) {
  if (isRunning) {
    comboScore = comboSettings.Clamp(comboScore + add);
  } else {
    // A new combo starts at its start value; the points that opened it are not counted.
    StartTimer();
  }
  onComboCounterChange.Invoke(comboScore);
  return comboScore;
}

void TimedComboCounter::AddTime(float add) {
  if (!isRunning) {
    StartTimer(timeSettings.start + add);
    return;
  }
  comboTimer = timeSettings.Clamp(comboTimer + add);
  onComboTimerChange.Invoke(comboTimer);
}

void TimedComboCounter::Update() {
  if (!isRunning) return;
  comboTimer -= platform::Time::DeltaTime();
  onComboTimerChange.Invoke(comboTimer);
  // Listeners get the last timer value before the stop; it can be slightly negative, since nothing
  // clamps it here.
  if (comboTimer <= 0.0f) StopTimer();
}
