// Frees assets nothing references when the device reports low memory, at most once per
// memoryPurgeDelay seconds.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/core.h"
#include "template/api_timer.h"

class LazyUnloader : public platform::Component {
public:
  float memoryPurgeDelay = 5.0f;  // seconds [>= 0]

  void OnEnable() override;
  void OnDisable() override;
  void OnLowMemory() override;
  void ResetPurgeTimer();
  void StartPurging();
  bool Purging() const { return static_cast<bool>(_purging); }
  int purgeCount = 0;         // purges started, for tools and tests
  std::size_t lastFreed = 0;  // cached assets the last purge freed

private:
  platform::Routine _UnloadAssets();

  float lastPurge = 0.0f;
  bool hasWarned = true;
  platform::Coroutine _purging;
  std::unique_ptr<ApiTimer> timer;
  platform::Event<platform::Scene&>::ListenerId sceneListener_ = 0;
};
