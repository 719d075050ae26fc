/*
 * Tells the asset registry which effect types exist and which of their fields can be set by name.
 * Each call pairs a name string with a C++ type or a pointer to one of its members, and some add a
 * range of values. Components and plain records are registered separately, and enums list a string
 * for each value. The registry passed in is the only state touched, and nothing is created or
 * played here. Members left out of the lists are filled by code at run time or keep their
 * defaults.
 */
#include "game/effects/effect_types.h"

#include "game/effects/camera_shake_array.h"
#include "game/effects/color_effects.h"
#include "game/effects/debris_effects.h"
#include "game/effects/effect_pool.h"
#include "game/effects/motion_effects.h"
#include "game/effects/particle_effects.h"
#include "game/effects/scene_loading.h"
#include "game/effects/show_hide_effects.h"
#include "game/effects/stalker.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

using platform::FieldRange;

namespace {
// The upper end lies just under the largest finite float, about 3.4028e38, so in practice only the
// lower end limits a value.
constexpr FieldRange kNonNegative{0, 3.4e38};
}

// The strings are independent of the C++ names: renaming a member leaves its string as it was,
// while changing a string changes the registered name. A misspelt member pointer fails to compile,
// but a misspelt string does not.
void RegisterEffectTypes(platform::AssetRegistry& r) {
  // Only the time is listed. The pool writes parent at each hand-out, and listeners join onAnimate
  // from code, as DebrisPiece does when it wakes.
  r.Component<EffectPoolTimedObject>("EffectPoolTimedObject").Field("time", &EffectPoolTimedObject::time, kNonNegative);
  // The time here matters only with overrideTime on; otherwise each effect waits its own.
  // reuseOldestAtPeak is not listed, so the value set in the constructor stands unless code
  // changes it. effectName is what GameEffects::Find compares, so it should be unique among the
  // scene's pools.
  r.Component<EffectPool>("EffectPool")
      .Field("template", &EffectPool::template_)
      .Field("preWarm", &EffectPool::preWarm)
      .Field("overrideTime", &EffectPool::overrideTime)
      .Field("time", &EffectPool::time, kNonNegative)
      .Field("hideEffectWhenDone", &EffectPool::hideEffectWhenDone)
      .Field("effectName", &EffectPool::effectName);
  // The offset has no range: 0 makes the index zero-based, so index 2 picks entry 2 instead of
  // entry 1, still clamped to the list.
  r.Component<EffectPoolArray>("EffectPoolArray")
      .Field("array", &EffectPoolArray::array)
      .Field("offset", &EffectPoolArray::offset);
  // The frequency range starts above zero, unlike those of amplitude and duration, so a shake of
  // no strength or no length is within range but one of zero frequency is not.
  r.Record<CameraShakeSettings>("CameraShakeSettings")
      .Field("name", &CameraShakeSettings::name)
      .Field("amplitude", &CameraShakeSettings::amplitude, kNonNegative)
      .Field("frequency", &CameraShakeSettings::frequency, FieldRange{1e-3, 1000})
      .Field("duration", &CameraShakeSettings::duration, kNonNegative);
  r.Component<CameraShake>("CameraShake");
  r.Component<CameraShakeArray>("CameraShakeArray")
      .Field("cameraShake", &CameraShakeArray::cameraShake)
      .Field("array", &CameraShakeArray::array);
  // The order of pools matters when names repeat, because the search stops at the first match.
  r.Component<GameEffects>("GameEffects")
      .Field("pools", &GameEffects::pools)
      .Field("cameraShake", &GameEffects::cameraShake);
  // explodeOrigin is left out because each explosion overwrites it with the object's position.
  // rigidBodies may stay empty on a debris piece, which then collects the bodies among its
  // children.
  r.Component<Explode>("Explode")
      .Field("explosionForce", &Explode::explosionForce, kNonNegative)
      .Field("explosionRadius", &Explode::explosionRadius, kNonNegative)
      .Field("rigidBodies", &Explode::rigidBodies)
      .Field("particles", &Explode::particles)
      .Field("autoStart", &Explode::autoStart);
  // gravity carries a sign and a direction, so it has no range; a negative y moves bodies down in
  // this object's own space. Without a boxCollider the slide falls back to a fixed depth.
  r.Component<SlideAlongCollider>("SlideAlongCollider")
      .Field("boxCollider", &SlideAlongCollider::boxCollider)
      .Field("gravity", &SlideAlongCollider::gravity)
      .Field("slideSpeedOverTime", &SlideAlongCollider::slideSpeedOverTime);
  // explode and slide may be left unset when both components sit on the same object, since Awake
  // looks them up there. A sinkDelay of 0 is allowed and asks for no delay before the sinking.
  r.Component<DebrisPiece>("DebrisPiece")
      .Field("explode", &DebrisPiece::explode)
      .Field("slide", &DebrisPiece::slide)
      .Field("sinkDelay", &DebrisPiece::sinkDelay, kNonNegative);

  r.Component<HideMe>("HideMe").Field("onAwake", &HideMe::onAwake);
  // Registered by name alone: with no fields listed, there is nothing to set on it here.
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
  // A type nested in ParticleStarter, registered under its short name, so no other type should use
  // that string. Only emit is given a range; delay has none.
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
  // The registered name carries the Stalker prefix because the string has no C++ scope to tell it
  // from another MovementType. Each string is paired with its value explicitly, so reordering the
  // enum does not change what a string means.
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
  // Lists only the field it adds; target, offset, speed and the others are registered once, on
  // Stalker, which is named as its base. A field added to Stalker belongs in that list, not here.
  r.Component<StalkerBody>("StalkerBody").Inherits<Stalker>().Field("physicsBody", &StalkerBody::physicsBody);
  r.Enum<StalkerScreen::ConversionType>("StalkerScreenConversionType",
                                        {{"WorldToScreen", StalkerScreen::ConversionType::WorldToScreen},
                                         {"WorldToView", StalkerScreen::ConversionType::WorldToView},
                                         {"ScreenToWorld", StalkerScreen::ConversionType::ScreenToWorld}});
  r.Component<StalkerScreen>("StalkerScreen")
      .Inherits<Stalker>()
      .Field("screenCamera", &StalkerScreen::screenCamera)
      .Field("conversionType", &StalkerScreen::conversionType)
      .Field("rootCanvasRect", &StalkerScreen::rootCanvasRect);

  // A plain struct rather than a component, hence a record. PaletteCycler below holds it both in a
  // list and as a single boss palette. Its rendererColors are meant to line up with
  // affectedRenderers, one colour for each.
  r.Record<Palette>("Palette").Field("rendererColors", &Palette::rendererColors).Field("camColor", &Palette::camColor);
  r.Component<PaletteCycler>("PaletteCycler")
      .Field("regularPalettes", &PaletteCycler::regularPalettes)
      .Field("bossPalette", &PaletteCycler::bossPalette)
      .Field("cycleLerpTime", &PaletteCycler::cycleLerpTime, kNonNegative)
      .Field("includeCamera", &PaletteCycler::includeCamera)
      .Field("backgroundCamera", &PaletteCycler::backgroundCamera)
      .Field("affectedRenderers", &PaletteCycler::affectedRenderers);
  // speed has no range because zero and negative values have a meaning of their own: the animation
  // jumps to its end. nullMaterialID counts only when material is empty.
  r.Component<ColorAnimation>("ColorAnimation")
      .Field("renderer", &ColorAnimation::renderer)
      .Field("material", &ColorAnimation::material)
      .Field("autoInstantiate", &ColorAnimation::autoInstantiate)
      .Field("startColor", &ColorAnimation::startColor)
      .Field("toColor", &ColorAnimation::toColor)
      .Field("animationCurve", &ColorAnimation::animationCurve)
      .Field("speed", &ColorAnimation::speed)
      .Field("noStop", &ColorAnimation::noStop)
      .Field("colorName", &ColorAnimation::colorName)
      .Field("nullMaterialID", &ColorAnimation::nullMaterialID, FieldRange{0, 64})
      .Field("playOnEffect", &ColorAnimation::playOnEffect);
  // This isShared is the component's own flag, false by default. The helper in setColors has a
  // flag of the same name that defaults to true and is not listed.
  r.Component<SetMaterialColors>("SetMaterialColors")
      .Field("renderer", &SetMaterialColors::renderer)
      .Field("isShared", &SetMaterialColors::isShared);
  // onSetColor is not listed, so its listeners are added from code, while colorTarget can be set
  // as a field.
  r.Component<SetColor>("SetColor")
      .Field("colorActive", &SetColor::colorActive)
      .Field("colorInactive", &SetColor::colorInactive)
      .Field("colorTarget", &SetColor::colorTarget)
      .Field("colorName", &SetColor::colorName);
  r.Component<VertexColorizer>("VertexColorizer").Field("meshFilter", &VertexColorizer::meshFilter);
  // The entries list is left out; only the gradient and its speed factor can be given.
  r.Record<AnimatedGradient>("AnimatedGradient")
      .Field("gradient", &AnimatedGradient::gradient)
      .Field("speedFactor", &AnimatedGradient::speedFactor);
  // Only the inputs are listed. The material copy, the running offset in value and the setMaterial
  // event belong to run time. Speed has no range, so either component may be negative.
  r.Component<AnimatedTextureOffset>("AnimatedTextureOffset")
      .Field("speed", &AnimatedTextureOffset::speed)
      .Field("sourceRenderer", &AnimatedTextureOffset::sourceRenderer)
      .Field("textureName", &AnimatedTextureOffset::textureName);

  // Neither the clip nor AnimateMe below puts a range on its fields, so no limit on scale, angle
  // or movement is registered here.
  r.Record<TransformClip>("TransformClip")
      .Field("name", &TransformClip::name)
      .Field("scale", &TransformClip::scale)
      .Field("angle", &TransformClip::angle)
      .Field("axis", &TransformClip::axis)
      .Field("move", &TransformClip::move)
      .Field("offset", &TransformClip::offset)
      .Field("loop", &TransformClip::loop);
  r.Component<AnimateMe>("AnimateMe")
      .Field("animate", &AnimateMe::animate)
      .Field("hideOnDisable", &AnimateMe::hideOnDisable)
      .Field("playOnEnable", &AnimateMe::playOnEnable);
  r.Component<AnimateRandomly>("AnimateRandomly")
      .Field("curve", &AnimateRandomly::curve)
      .Field("speed", &AnimateRandomly::speed)
      .Field("doPositions", &AnimateRandomly::doPositions)
      .Field("doRotations", &AnimateRandomly::doRotations)
      .Field("doScaling", &AnimateRandomly::doScaling)
      .Field("distanceX", &AnimateRandomly::distanceX)
      .Field("distanceY", &AnimateRandomly::distanceY)
      .Field("distanceZ", &AnimateRandomly::distanceZ)
      .Field("rotation", &AnimateRandomly::rotation)
      .Field("scaling", &AnimateRandomly::scaling)
      .Field("myManager", &AnimateRandomly::myManager)
      .Field("autoStart", &AnimateRandomly::autoStart)
      .Field("hideWhenDone", &AnimateRandomly::hideWhenDone)
      .Field("useLocalPosition", &AnimateRandomly::useLocalPosition);
  r.Component<TimedObjectsManager>("TimedObjectsManager")
      .Field("animatedObjects", &TimedObjectsManager::animatedObjects)
      .Field("spawnPos", &TimedObjectsManager::spawnPos)
      .Field("spawnOnEffect", &TimedObjectsManager::spawnOnEffect, FieldRange{0, 64});

  // useName, sceneIndex and sceneName are registered independently, and nothing here checks that
  // they agree or that the scene exists.
  r.Component<LoadNextSceneAfter>("LoadNextSceneAfter")
      .Field("delay", &LoadNextSceneAfter::delay)
      .Field("useName", &LoadNextSceneAfter::useName)
      .Field("sceneIndex", &LoadNextSceneAfter::sceneIndex)
      .Field("sceneName", &LoadNextSceneAfter::sceneName)
      .Field("scenes", &LoadNextSceneAfter::scenes);
  r.Component<GotoScene>("GotoScene");
}
