/*
 * Keeps the clock values in one process-wide State and reads them out through static getters.
 * Running times are held as doubles and narrowed to float on return.
 */
#include "platform/core/time.h"

#include <algorithm>

namespace platform {

Time::State& Time::Mutable() {
  static State state;
  return state;
}

float Time::DeltaTime() {
  const State& s = Mutable();
  return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::UnscaledDeltaTime() { return Mutable().unscaledDeltaTime; }
float Time::CurrentTime() { return static_cast<float>(Mutable().time); }
float Time::UnscaledTime() { return static_cast<float>(Mutable().unscaledTime); }
// Subtracts in double and narrows afterwards, so a short time since the load stays precise late in
// a long session.
float Time::TimeSinceLevelLoad() { return static_cast<float>(Mutable().time - Mutable().levelLoadTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(Mutable().realtime); }
double Time::CurrentTimeDouble() { return Mutable().time; }
double Time::RealtimeDouble() { return Mutable().realtime; }
float Time::FixedDeltaTime() { return Mutable().fixedDeltaTime; }
// Zero and negative steps become 0.0001 seconds. So does NaN, because std::max returns its first
// argument when the comparison is false.
void Time::SetFixedDeltaTime(float seconds) { Mutable().fixedDeltaTime = std::max(0.0001f, seconds); }
float Time::FixedTime() { return static_cast<float>(Mutable().fixedTime); }
float Time::TimeScale() { return Mutable().timeScale; }
void Time::SetTimeScale(float scale) { Mutable().timeScale = std::max(0.0f, scale); }
float Time::MaximumDeltaTime() { return Mutable().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) { Mutable().maximumDeltaTime = std::max(0.0001f, seconds); }
std::int64_t Time::FrameCount() { return Mutable().frameCount; }
bool Time::InFixedTimeStep() { return Mutable().inFixedStep; }

}  // namespace platform
