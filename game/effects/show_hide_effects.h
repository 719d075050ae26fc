// Small presentation helpers that scenes and templates bind to: showing and hiding, scaling,
// turning, pulsing, relaying animation events and keeping the colliders inside a trigger.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class Collider;
}

class HideMe : public platform::Component {
public:
  bool onAwake = true;
  void Awake() override;
  void Hide();
};

class ShowMe : public platform::Component {
public:
  void ShowAt(platform::Vector3 position);
};

struct ShowMeAt {
  platform::Ref<platform::GameObject> show;
  int value = 0;
};

// Shows the entries up to a count (a row of stars, lives, ammunition).
class ShowMeMore : public platform::Component {
public:
  std::vector<ShowMeAt> handle;
  // Every entry whose value is at most `count` shows; the others hide.
  void SetVisible(int count);
};

class Scaler : public platform::Component {
public:
  platform::Vector3 baseScale{1.0f};
  platform::Vector3 offset{0.0f};
  // The object keeps running while it changes size (hiding and showing it again would stop its
  // routines and restart its animations).
  void SetScale(float scale);
  void SetScaleNoVis(float scale);
};

class RotateMe : public platform::Component {
public:
  platform::Ref<platform::Transform> rotate;  // own transform when not set
  platform::Vector3 axis{0.0f, 1.0f, 0.0f};
  void SetAngle(float degrees);
  // A zero direction keeps the current rotation.
  void SetLookdir(platform::Vector3 direction);

private:
  platform::Transform& Target();
};

class RandomRotation : public platform::Component {
public:
  bool atStart = false;
  void Start() override;
  void RotateNow();  // uniformly over all rotations
};

class PulseEffect : public platform::Component {
public:
  platform::AnimationCurve pulseCurve = platform::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 0.0f);
  float animationSpeed = 1.0f;  // pulses per second; 0 or less ends a pulse in one frame
  float animationScale = 1.0f;
  bool loop = false;
  bool isPulsing = false;

  void Pulse();
  void OnDisable() override { isPulsing = false; }

private:
  platform::Routine _Pulse();
};

// Raises events when an animation clip calls it.
class AnimationEvent : public platform::Component {
public:
  platform::VoidEvent onClose, eventA, eventB, eventC, eventD;
  void EventA() { eventA.Invoke(); }
  void EventB() { eventB.Invoke(); }
  void EventC() { eventC.Invoke(); }
  void EventD() { eventD.Invoke(); }
  void Close();
};

// Keeps the colliders inside its trigger volume, each once.
class TriggerZone : public platform::Component {
public:
  platform::Event<platform::Collider&> onEnter;
  platform::Event<platform::Collider&> onExit;
  std::vector<platform::Ref<platform::Collider>> targets;

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  // Drops destroyed colliders first.
  bool isEmpty();
};
