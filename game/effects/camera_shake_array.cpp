/*
 * Plays stored camera shakes by index. The array picks the settings and hands them to a
 * CameraShake component, which passes them to the feedback effects.
 */
#include "game/effects/camera_shake_array.h"

#include "platform/feedback/feedback.h"

void CameraShake::ShakeCamera(const CameraShakeSettings& settings) {
  // Counts requests, so it rises even when no effects are installed.
  ++shakes;
  if (platform::IFeedbackEffects* effects = platform::Feedback::Effects()) {
    effects->ShakeCamera(settings.amplitude, settings.frequency, settings.duration);
  }
}

void CameraShakeArray::Awake() {
  // An assigned shaker wins, then one on this object, and only then is one added.
  if (!cameraShake) cameraShake.Reset(GetComponent<CameraShake>());
  if (!cameraShake) cameraShake.Reset(&gameObject().AddComponent<CameraShake>());
}

void CameraShakeArray::Shake(int index) {
  if (index < 0 || index >= static_cast<int>(array.size())) {
    platform::Debug::LogWarning(platform::Format("No camera shake {0} (the array holds {1})", index, array.size()),
                                this);
    return;
  }
  if (CameraShake* shake = cameraShake.Get()) shake->ShakeCamera(array[static_cast<std::size_t>(index)]);
}

int CameraShakeArray::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < array.size(); ++i) {
    // With duplicate names the first entry wins.
    if (array[i].name == name) return static_cast<int>(i);
  }
  return -1;
}
