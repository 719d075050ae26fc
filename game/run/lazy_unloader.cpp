#include "game/run/lazy_unloader.h"

#include "framework/core/core.h"

// The component's own OnLowMemory is the platform's notification; the scene-loaded one resets the
// delay so a fresh scene is not purged at once.
void LazyUnloader::OnEnable() {
  sceneListener_ = platform::SceneManager::sceneLoaded().Add([this](platform::Scene&) { ResetPurgeTimer(); });
}

void LazyUnloader::OnDisable() {
  if (sceneListener_ != 0) platform::SceneManager::sceneLoaded().Remove(sceneListener_);
  sceneListener_ = 0;
  if (_purging) StopCoroutine(_purging);
  _purging = platform::Coroutine();
  timer.reset();
}

void LazyUnloader::ResetPurgeTimer() { lastPurge = platform::Time::TimeSinceLevelLoad() + memoryPurgeDelay; }

void LazyUnloader::OnLowMemory() {
  if (lastPurge >= platform::Time::TimeSinceLevelLoad()) return;
  if (!hasWarned) {
    Korvel::DevLog::LogWarning("LazyUnloader", "Memory low");
    hasWarned = true;
  }
  StartPurging();
}

void LazyUnloader::StartPurging() {
  if (_purging) return;
  timer = std::make_unique<ApiTimer>("Lazy Cleanup");
  ++purgeCount;
  _purging = StartCoroutine(_UnloadAssets());
  lastPurge = platform::Time::TimeSinceLevelLoad() + memoryPurgeDelay;
}

platform::Routine LazyUnloader::_UnloadAssets() {
  // Every owner of cached assets drops what nothing else holds (platform::Resources).
  lastFreed = platform::Resources::UnloadUnusedAssets();
  // The unload finishes within the frame; the routine yields once so callers see it running.
  co_await platform::NextFrame{};
  _purging = platform::Coroutine();
  if (timer) timer->Dispose();
  timer.reset();
}
