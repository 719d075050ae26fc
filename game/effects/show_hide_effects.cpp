/*
 * Presentation helpers that set an object's active state, scale or rotation, plus a pulse that
 * runs over several frames and a list of the colliders inside a trigger. The setters write
 * absolute values, so calling one twice with the same argument gives the same result as calling it
 * once. PulseEffect and TriggerZone carry state between calls: a flag that admits one pulse at a
 * time, and a list that decides which enter and exit events are passed on.
 */
#include "game/effects/show_hide_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"

using platform::Vector3;

void HideMe::Awake() {
  if (onAwake) gameObject().SetActive(false);
}

void HideMe::Hide() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

void ShowMe::ShowAt(Vector3 position) {
  transform().SetPosition(position);
  gameObject().SetActive(true);
}

void ShowMeMore::SetVisible(int count) {
  for (ShowMeAt& entry : handle) {
    // A count of 2 shows the entries valued 2 or less. An entry whose object is unset or gone is
    // skipped.
    if (platform::GameObject* object = entry.show.Get()) object->SetActive(entry.value <= count);
  }
}

void Scaler::SetScale(float scale) { SetScaleNoVis(scale); }

// The offset is not multiplied: offset 0.5, base 1 and scale 2 give 2.5.
void Scaler::SetScaleNoVis(float scale) { transform().SetLocalScale(offset + baseScale * scale); }

platform::Transform& RotateMe::Target() { return rotate ? *rotate.Get() : transform(); }

void RotateMe::SetAngle(float degrees) {
  // An axis of almost no length cannot be normalised, so up stands in for it.
  const Vector3 a = glm::length(axis) > 1e-6f ? glm::normalize(axis) : platform::Vectors::Up;
  Target().SetLocalRotation(platform::Quat::AngleAxis(degrees, a));
}

void RotateMe::SetLookdir(Vector3 direction) {
  if (glm::length(direction) < 1e-6f) return;
  Target().SetRotation(platform::Quat::LookRotation(glm::normalize(direction)));
}

void RandomRotation::Start() {
  if (atStart) RotateNow();
}

void RandomRotation::RotateNow() {
  // Uniform over the sphere of rotations (Shoemake's three-number method).
  const float u1 = platform::Random::Value01();
  const float u2 = platform::Random::Value() * 6.2831853f;
  const float u3 = platform::Random::Value() * 6.2831853f;
  // The squares of a and b add up to 1, which makes the quaternion unit length: u1 = 0.25 gives
  // about 0.866 and 0.5.
  const float a = std::sqrt(1.0f - u1);
  const float b = std::sqrt(u1);
  transform().SetRotation(platform::Quaternion(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

void PulseEffect::Pulse() {
  // OnDisable clears the flag too, so a pulse cut off by hiding the object does not block the next
  // one.
  if (!gameObject().activeInHierarchy() || isPulsing) return;
  StartCoroutine(_Pulse());
}

platform::Routine PulseEffect::_Pulse() {
  isPulsing = true;
  do {
    float t = 0.0f;
    while (t < 1.0f) {
      transform().SetLocalScale(Vector3(1.0f + pulseCurve.Evaluate(t) * animationScale));
      // A speed of 0 would hold the pulse for ever.
      t = animationSpeed > 0.0f ? t + platform::Time::DeltaTime() * animationSpeed : 1.0f;
      co_await platform::NextFrame{};
    }
    // The inner loop ends once t reaches 1 without showing that point, so the curve's end is
    // applied here.
    transform().SetLocalScale(Vector3(1.0f + pulseCurve.Evaluate(1.0f) * animationScale));
  } while (loop);
  isPulsing = false;
}

void AnimationEvent::Close() {
  // Listeners run while the object is still active.
  onClose.Invoke();
  gameObject().SetActive(false);
}

void TriggerZone::OnTriggerEnter(platform::Collider& other) {
  const platform::Ref<platform::Collider> ref(&other);
  if (std::find(targets.begin(), targets.end(), ref) != targets.end()) return;
  targets.push_back(ref);
  onEnter.Invoke(other);
}

void TriggerZone::OnTriggerExit(platform::Collider& other) {
  const platform::Ref<platform::Collider> ref(&other);
  auto it = std::find(targets.begin(), targets.end(), ref);
  if (it == targets.end()) return;
  // The list changes before the event, so listeners no longer find the collider in it.
  targets.erase(it);
  onExit.Invoke(other);
}

bool TriggerZone::isEmpty() {
  // Colliders dropped here raise no onExit.
  std::erase_if(targets, [](const platform::Ref<platform::Collider>& c) { return !c; });
  return targets.empty();
}
