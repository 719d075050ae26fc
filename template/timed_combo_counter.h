// Keeps a combo score alive while a countdown runs; every change is announced through events.
#pragma once

#include "platform/core/core.h"
#include "template/ranges.h"

class TimedComboCounter : public platform::Component {
public:
  float ComboTimer() const { return comboTimer; }
  float ComboScore() const { return static_cast<float>(comboScore); }

  void Initialize(const FloatSetting& time, const IntSetting& combo);
  void StartTimer();
  void StartTimer(float start);
  void StopTimer();
  int AddComboScore(int add);
  void AddTime(float add);

  void Update() override;

  platform::IntEvent onComboCounterChange;
  platform::FloatEvent onComboTimeMaxChange;
  platform::FloatEvent onComboTimerChange;
  platform::BoolEvent onIsRunning;
  bool isRunning = false;
  FloatSetting timeSettings;
  IntSetting comboSettings;

private:
  float comboTimer = 0.0f;  // seconds left
  int comboScore = 0;
};
