#include "game/effects/effect_types.h"

#include "game/effects/camera_shake_array.h"
#include "game/effects/debris_effects.h"
#include "game/effects/effect_pool.h"
#include "game/effects/particle_effects.h"
#include "game/effects/show_hide_effects.h"
#include "game/effects/stalker.h"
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
      .Field("preWarm", &EffectPool::preWarm)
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

  r.Component<HideMe>("HideMe").Field("onAwake", &HideMe::onAwake);
  r.Component<ShowMe>("ShowMe");
  r.Record<ShowMeAt>("ShowMeAt").Field("show", &ShowMeAt::show).Field("value", &ShowMeAt::value);
  r.Component<ShowMeMore>("ShowMeMore").Field("handle", &ShowMeMore::handle);
  r.Component<Scaler>("Scaler").Field("baseScale", &Scaler::baseScale).Field("offset", &Scaler::offset);
  r.Component<RotateMe>("RotateMe").Field("rotate", &RotateMe::rotate).Field("axis", &RotateMe::axis);
  r.Component<RandomRotation>("RandomRotation").Field("atStart", &RandomRotation::atStart);
  r.Component<PulseEffect>("PulseEffect")
      .Field("pulseCurve", &PulseEffect::pulseCurve)
      .Field("animationSpeed", &PulseEffect::animationSpeed)
      .Field("animationScale", &PulseEffect::animationScale)
      .Field("loop", &PulseEffect::loop);
  r.Component<AnimationEvent>("AnimationEvent");
  r.Component<TriggerZone>("TriggerZone");
  r.Record<ParticleStarter::DelayedBurst>("DelayedBurst")
      .Field("delay", &ParticleStarter::DelayedBurst::delay)
      .Field("emit", &ParticleStarter::DelayedBurst::emit, FieldRange{0, 100000});
  r.Component<ParticleStarter>("ParticleStarter")
      .Field("system", &ParticleStarter::system)
      .Field("justPlay", &ParticleStarter::justPlay)
      .Field("burstAmount", &ParticleStarter::burstAmount)
      .Field("betweenDelay", &ParticleStarter::betweenDelay)
      .Field("emitBursts", &ParticleStarter::emitBursts);
  r.Component<EasyEmitParticles>("EasyEmitParticles").Field("particleSystem", &EasyEmitParticles::particleSystem);
  r.Component<ParticleSeek>("ParticleSeek")
      .Field("target", &ParticleSeek::target)
      .Field("force", &ParticleSeek::force)
      .Field("dieDistance", &ParticleSeek::dieDistance)
      .Field("system", &ParticleSeek::system);
  r.Enum<Stalker::MovementType>("StalkerMovementType", {{"Instant", Stalker::MovementType::Instant},
                                                        {"SmoothDamp", Stalker::MovementType::SmoothDamp},
                                                        {"MoveTowards", Stalker::MovementType::MoveTowards}});
  r.Component<Stalker>("Stalker")
      .Field("target", &Stalker::target)
      .Field("offset", &Stalker::offset)
      .Field("speed", &Stalker::speed)
      .Field("precision", &Stalker::precision, kNonNegative)
      .Field("movementType", &Stalker::movementType)
      .Field("ignore", &Stalker::ignore, FieldRange{0, 31});
  r.Component<StalkerBody>("StalkerBody").Inherits<Stalker>().Field("physicsBody", &StalkerBody::physicsBody);
}
