// Polled countdowns: Timer on the platform's scaled time, GameTimer on the game controller's
// game time (which stands still while the game is paused or not yet started).
#pragma once

#include <string>

class Timer {
public:
  Timer() = default;
  explicit Timer(float aDuration) : duration(aDuration) {}
  // With autoStart the timer reads as done until its first start (cool-downs ready at once).
  Timer(float aDuration, bool autoStart) : duration(aDuration), notStartedValue(autoStart) {}
  virtual ~Timer() = default;

  virtual float CurrentTime() const;

  virtual void Start();
  void StartOnce(float aDuration);
  void Stop();
  bool IsRunning() const { return start >= 0.0f; }
  bool IsDone();
  float LerpValue() const;
  explicit operator bool() { return IsDone(); }
  explicit operator float() const { return LerpValue(); }
  std::string ToString(int precision, const std::string& extra) const;

  float duration = 1.0f;  // seconds used by Start()
  float start = -1.0f;    // negative: not started
  float end = -1.0f;
  bool done = false;
  bool notStartedValue = false;
};

class GameTimer : public Timer {
public:
  using Timer::Timer;
  float CurrentTime() const override;
};
