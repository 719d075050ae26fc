#include "game/effects/effect_types.h"

#include "game/effects/camera_shake_array.h"
#include "game/effects/debris_effects.h"
#include "game/effects/effect_pool.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"

using platform::FieldRange;

namespace {
constexpr FieldRange kNonNegative{0, 3.4e38};
}

void RegisterEffectTypes(platform::AssetRegistry& r) {
  r.Component<EffectPoolTimedObject>("EffectPoolTimedObject").Field("time", &EffectPoolTimedObject::time, kNonNegative);
  r.Component<EffectPool>("EffectPool")
      .Field("template", &EffectPool::template_)
      .Field("overrideTime", &EffectPool::overrideTime)
      .Field("time", &EffectPool::time, kNonNegative)
      .Field("hideEffectWhenDone", &EffectPool::hideEffectWhenDone)
      .Field("effectName", &EffectPool::effectName);
  r.Component<EffectPoolArray>("EffectPoolArray")
      .Field("array", &EffectPoolArray::array)
      .Field("offset", &EffectPoolArray::offset);
  r.Record<CameraShakeSettings>("CameraShakeSettings")
      .Field("name", &CameraShakeSettings::name)
      .Field("amplitude", &CameraShakeSettings::amplitude, kNonNegative)
      .Field("frequency", &CameraShakeSettings::frequency, FieldRange{1e-3, 1000})
      .Field("duration", &CameraShakeSettings::duration, kNonNegative);
  r.Component<CameraShake>("CameraShake");
  r.Component<CameraShakeArray>("CameraShakeArray")
      .Field("cameraShake", &CameraShakeArray::cameraShake)
      .Field("array", &CameraShakeArray::array);
  r.Component<GameEffects>("GameEffects")
      .Field("pools", &GameEffects::pools)
      .Field("cameraShake", &GameEffects::cameraShake);
  r.Component<Explode>("Explode")
      .Field("explosionForce", &Explode::explosionForce, kNonNegative)
      .Field("explosionRadius", &Explode::explosionRadius, kNonNegative)
      .Field("rigidBodies", &Explode::rigidBodies)
      .Field("particles", &Explode::particles)
      .Field("autoStart", &Explode::autoStart);
  r.Component<SlideAlongCollider>("SlideAlongCollider")
      .Field("boxCollider", &SlideAlongCollider::boxCollider)
      .Field("gravity", &SlideAlongCollider::gravity)
      .Field("slideSpeedOverTime", &SlideAlongCollider::slideSpeedOverTime);
  r.Component<DebrisPiece>("DebrisPiece")
      .Field("explode", &DebrisPiece::explode)
      .Field("slide", &DebrisPiece::slide)
      .Field("sinkDelay", &DebrisPiece::sinkDelay, kNonNegative);
}
