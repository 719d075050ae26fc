/*
 * Measures time by stamps: starting records a start and an end, and the queries compare them with
 * CurrentTime, so GameTimer changes the clock by overriding that one method.
 */
#include "template/timer.h"

#include "platform/core/core.h"
#include "template/game_controller.h"

float Timer::CurrentTime() const { return platform::Time::CurrentTime(); }

void Timer::Start() { StartOnce(duration); }

void Timer::StartOnce(float aDuration) {
  start = CurrentTime();
  end = start + aDuration;
  done = false;
}

void Timer::Stop() {
  start = -1.0f;
  end = -1.0f;
  done = false;
}

bool Timer::IsDone() {
  if (done) return true;
  if (start < 0.0f) return notStartedValue;
  // The result is latched: once seen as done, the timer stays done until a restart or Stop,
  // whatever the clock shows.
  if (end < CurrentTime()) done = true;
  return done;
}

float Timer::LerpValue() const { return platform::Mathf::InverseLerp(start, end, CurrentTime()); }

std::string Timer::ToString(int precision, const std::string& extra) const {
  return platform::FormatNumber(static_cast<double>(end - CurrentTime()), "F" + std::to_string(precision)) + extra;
}

float GameTimer::CurrentTime() const {
  const AbstractGameController* controller = AbstractGameController::AbstractGC();
  return controller != nullptr ? controller->GameTime() : 0.0f;
}
