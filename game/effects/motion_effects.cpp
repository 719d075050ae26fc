/*
 * Poses transforms over time from coroutines: keyed clips on one object, and wobbles that ease
 * from a spawn pose to a randomly drawn one. AnimateMe stores a rest pose once and evaluates the
 * current clip against it. TimedObjectsManager takes the next object of its list, works out a
 * spawn position and passes it to AnimateRandomly::Init; when that wobble ends, its coroutine
 * reports back through Done, which switches the object off. A manager with a positive
 * spawnOnEffect also does this when the effect above it raises onAnimate.
 */
#include "game/effects/motion_effects.h"

#include <algorithm>

#include "game/effects/effect_pool.h"

using platform::Vector3;

namespace {
// An empty curve counts as 0 seconds, so it cannot lengthen a clip: curves ending at 0.5, 0 and 2
// seconds give a length of 2.
float LastKeyTime(const platform::AnimationCurve& c) { return c.length() > 0 ? c.keys().back().time : 0.0f; }

// The effect root this object belongs to (itself or one above), or null.
EffectPoolTimedObject* EffectAbove(platform::Transform& start) {
  for (platform::Transform* t = &start; t != nullptr; t = t->parent()) {
    if (auto* timed = t->gameObject().GetComponent<EffectPoolTimedObject>()) return timed;
  }
  return nullptr;
}
}  // namespace

// ---- clips ------------------------------------------------------------------------------------

float TransformClip::Length() const { return std::max({LastKeyTime(scale), LastKeyTime(angle), LastKeyTime(move)}); }

const std::string& AnimateMe::CurrentClip() const {
  // Static, so the returned reference stays valid when there is no clip to name.
  static const std::string none;
  return current_ < animate.size() ? animate[current_].name : none;
}

void AnimateMe::CaptureRest() {
  // The first capture is kept. A later call may find the object half-way through a clip, and
  // taking that pose as rest would shift or shrink every replay.
  if (restCaptured_) return;
  restCaptured_ = true;
  restPosition_ = transform().localPosition();
  restRotation_ = transform().localRotation();
  restScale_ = transform().localScale();
}

// Every part of a burst may play at once: each keeps the frame of its clip from the start.
void AnimateMe::Awake() { frames_ = platform::RoutineFrames(_Play(0)); }

void AnimateMe::OnEnable() {
  if (playOnEnable && !animate.empty()) {
    CaptureRest();
    StartCoroutine(_Play(current_));
  }
}

void AnimateMe::OnDisable() {
  // A clip interrupted part-way does not reach the reset at the end of _Play, so the flag is
  // cleared here too.
  playing_ = false;
  // A clip switched off half-way leaves nothing half-posed on screen.
  if (hideOnDisable && gameObject().activeSelf() && !enabled()) gameObject().SetActive(false);
}

void AnimateMe::RestartAnimation() {
  gameObject().SetActive(true);
  if (animate.empty()) return;
  CaptureRest();
  StopAllCoroutines();
  // Showing the object may already have started the clip.
  StartCoroutine(_Play(current_));
}

bool AnimateMe::Play(const std::string& name) {
  for (std::size_t i = 0; i < animate.size(); ++i) {
    if (animate[i].name != name) continue;
    // Set before the check for a hidden object, so that OnEnable starts the chosen clip later,
    // provided playOnEnable is set.
    current_ = i;
    if (!gameObject().activeInHierarchy()) return true;  // plays when shown
    CaptureRest();
    StopAllCoroutines();
    StartCoroutine(_Play(i));
    return true;
  }
  return false;
}

void AnimateMe::Hide() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

platform::Routine AnimateMe::_Play(std::size_t index) {
  if (index >= animate.size()) co_return;
  playing_ = true;
  const TransformClip& clip = animate[index];
  const float length = clip.Length();
  // Normalizing a zero axis would divide by zero and spoil the rotation, so a near-zero axis falls
  // back to up.
  const Vector3 axis = glm::length(clip.axis) > 1e-6f ? glm::normalize(clip.axis) : platform::Vectors::Up;
  float t = 0.0f;
  while (true) {
    transform().SetLocalScale(restScale_ * clip.scale.Evaluate(t));
    transform().SetLocalRotation(restRotation_ * platform::Quat::AngleAxis(clip.angle.Evaluate(t), axis));
    transform().SetLocalPosition(restPosition_ + clip.offset * clip.move.Evaluate(t));
    if (t >= length) {
      // A clip without length would loop within one frame for ever.
      if (!clip.loop || length <= 0.0f) break;
      t = 0.0f;
    }
    co_await platform::NextFrame{};
    // Clamping makes the last pose land exactly on the end: with length 1, t at 0.95 and a frame
    // of 0.1 s, t becomes 1 and not 1.05. A looping clip then restarts from 0 and drops the
    // surplus.
    t = std::min(length, t + platform::Time::DeltaTime());
  }
  playing_ = false;
}

// ---- random wobble ----------------------------------------------------------------------------

void AnimateRandomly::Awake() { frames_ = platform::RoutineFrames(_Animate()); }

void AnimateRandomly::OnEnable() {
  if (autoStart) Animate();
}

void AnimateRandomly::Animate() {
  if (!spawnRecorded_) {
    spawnRecorded_ = true;
    spawnPosition = useLocalPosition ? transform().localPosition() : transform().position();
    spawnRotation = transform().localEulerAngles();
    spawnScale = transform().localScale();
  }
  Run();
}

void AnimateRandomly::Init(TimedObjectsManager* manager, Vector3 position, Vector3 rotationDegrees, Vector3 scale) {
  myManager.Reset(manager);
  // Has to be set before Run: showing the object can call OnEnable, and with autoStart that
  // reaches Animate, which would otherwise record the current pose over the one given here.
  spawnRecorded_ = true;
  spawnPosition = position;
  spawnRotation = rotationDegrees;
  spawnScale = scale;
  Run();
}

void AnimateRandomly::Run() {
  // Enabling and showing come before StopAllCoroutines because either may start a wobble through
  // autoStart; stopping afterwards leaves just the one started below. Under an inactive parent the
  // object stays hidden and no wobble starts.
  if (!enabled()) SetEnabled(true);
  if (!gameObject().activeInHierarchy()) gameObject().SetActive(true);
  StopAllCoroutines();
  animating_ = false;
  if (gameObject().activeInHierarchy()) StartCoroutine(_Animate());
}

platform::Routine AnimateRandomly::_Animate() {
  animating_ = true;
  // One draw serves all three axes, so the target size is uniform.
  const Vector3 targetScale = Vector3(1.0f) * scaling.GetRandom();
  Vector3 targetRotation = spawnRotation;
  if (doRotations) targetRotation += Vector3(rotation.GetRandom(), rotation.GetRandom(), rotation.GetRandom());
  Vector3 targetPosition = spawnPosition;
  if (doPositions) targetPosition += Vector3(distanceX.GetRandom(), distanceY.GetRandom(), distanceZ.GetRandom());
  float t = 0.0f;
  while (true) {
    // The curve may leave the range 0 to 1, and the unclamped blends follow it: from 0 to 2, a
    // curve value of 1.2 gives 2.4.
    const float f = curve.Evaluate(t);
    const Vector3 p = platform::Vec3::LerpUnclamped(spawnPosition, targetPosition, f);
    if (useLocalPosition) {
      transform().SetLocalPosition(p);
    } else {
      transform().SetPosition(p);
    }
    transform().SetLocalEulerAngles(platform::Vec3::LerpUnclamped(spawnRotation, targetRotation, f));
    // The size follows the drawn scale whether or not doScaling is set.
    transform().SetLocalScale(platform::Vec3::LerpUnclamped(spawnScale, targetScale, f));
    if (t >= 1.0f) break;
    co_await platform::NextFrame{};
    // A speed of 0 would never end the wobble.
    t = speed > 0.0f ? std::min(1.0f, t + platform::Time::DeltaTime() * speed) : 1.0f;
  }
  // Cleared before the manager is told, so IsAnimating is already false inside Done.
  animating_ = false;
  if (TimedObjectsManager* manager = myManager.Get()) manager->Done(*this);
  if (hideWhenDone) gameObject().SetActive(false);
}

// ---- manager ----------------------------------------------------------------------------------

void TimedObjectsManager::Awake() {
  if (spawnOnEffect <= 0) return;
  if (EffectPoolTimedObject* timed = EffectAbove(transform())) {
    timed->onAnimate.Add(this, &TimedObjectsManager::OnEffect);
    effect_.Reset(timed);
  }
}

void TimedObjectsManager::OnDestroy() {
  // The reference is held as a plain Component, hence the cast; it gives null when Awake did not
  // subscribe, and then there is nothing to remove.
  if (auto* timed = dynamic_cast<EffectPoolTimedObject*>(effect_.Get())) timed->onAnimate.Remove(this);
}

void TimedObjectsManager::OnEnable() {
  for (const auto& object : animatedObjects) {
    AnimateRandomly* a = object.Get();
    if (a == nullptr) continue;
    if (!objectsWoken_) {
      // Each wakes once, switched on and off, so that what its parts build when they first wake
      // (meshes, materials) is built with the effect, not the first time it plays.
      a->gameObject().SetActive(false);
      a->gameObject().SetActive(true);
    }
    a->gameObject().SetActive(false);
  }
  objectsWoken_ = true;
}

void TimedObjectsManager::OnEffect() {
  for (int i = 0; i < spawnOnEffect; ++i) NewTimedObject();
}

AnimateRandomly* TimedObjectsManager::NewTimedObject() {
  if (animatedObjects.empty()) return nullptr;
  // Starting from -1, three objects are handed out as 0, 1, 2, 0. An object still wobbling is
  // taken again when its turn comes.
  lastActive = (lastActive + 1) % static_cast<int>(animatedObjects.size());
  if (lastActive < 0) lastActive = 0;
  AnimateRandomly* a = animatedObjects[static_cast<std::size_t>(lastActive)].Get();
  if (a == nullptr) return nullptr;
  a->gameObject().SetActive(false);  // restarts it
  const platform::Transform& at = spawnPos ? *spawnPos.Get() : transform();
  // Init's position is read as local or world according to useLocalPosition, so the world spawn
  // point may need converting. With an unrotated, unscaled parent at (5, 0, 0), a spawn point at
  // (7, 0, 0) becomes (2, 0, 0).
  const Vector3 position = a->useLocalPosition && a->transform().parent() != nullptr
                               ? a->transform().parent()->InverseTransformPoint(at.position())
                               : at.position();
  a->Init(this, position, Vector3(0.0f), Vector3(1.0f));
  return a;
}

void TimedObjectsManager::Done(AnimateRandomly& animation) { animation.gameObject().SetActive(false); }
