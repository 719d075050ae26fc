// Frame timing as the engine samples it at the start of each frame. Read anywhere;
// written only by the engine.
#pragma once

#include <cstdint>

namespace platform {

class Time {
public:
  // Scaled frame time; inside FixedUpdate it reads as the fixed step, as physics code expects.
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float CurrentTime();  // scaled time since start (seconds)
  static float UnscaledTime();
  static float TimeSinceLevelLoad();
  static float RealtimeSinceStartup();  // wall clock in windows, manual clock when headless
  // Double-precision forms for code that compares deadlines over long sessions.
  static double CurrentTimeDouble();
  static double RealtimeDouble();
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float FixedTime();
  static float TimeScale();
  static void SetTimeScale(float scale);  // clamped to >= 0
  static float MaximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static std::int64_t FrameCount();
  static bool InFixedTimeStep();

private:
  friend class Engine;
  struct State {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double levelLoadTime = 0.0;
    double realtime = 0.0;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
  };
  static State& Mutable();
};

}  // namespace platform
