// Pooled timed effects: an effect template is handed out at a point, plays for its time and goes
// back to its pool by itself. Combat asks for its explosions, muzzle flashes and debris by the
// pool's name through the effect controller, so templates need no reference into the scene.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/template_pool.h"

class EffectPool;
class CameraShakeArray;

// On the root of an effect template.
class EffectPoolTimedObject : public platform::Component {
public:
  float time = 3.0f;  // seconds it shows before it goes back [>= 0]
  platform::Ref<EffectPool> parent;
  // Raised each time the effect is handed out, after it is placed and shown: the parts that
  // play (explosions, sliding debris) start here.
  platform::Event<> onAnimate;

  // Waits its own time (or `t`) from now, then goes back; a second call restarts the wait.
  void Animate();
  void Animate(float t);
  void Release();
  bool IsAnimating() const { return static_cast<bool>(isAnimating); }
  void Awake() override;

private:
  platform::Routine _ReleaseAfter(float t);
  platform::Coroutine isAnimating;
  platform::RoutineFrames frames_;  // the frame its wait runs in, so a full pool makes none
};

class EffectPool : public TemplatePool<EffectPoolTimedObject> {
public:
  // Nobody keeps an effect it asked for: at its peak the pool cuts the oldest one short (the one
  // nearest its end) instead of making another in the middle of a fight.
  EffectPool() { reuseOldestAtPeak = true; }

  bool overrideTime = false;  // every effect waits the pool's time instead of its own
  float time = 3.0f;          // seconds [>= 0]
  bool hideEffectWhenDone = true;
  std::string effectName;  // what combat asks for ("explosion", "muzzleFlash", "debris")

  void OnInitialize() override;
  void Handle(platform::Vector3 position);
  void Handle(platform::Vector3 position, platform::Vector3 localEulerAngles);
  // The same, handing back the effect (null when the template makes none).
  EffectPoolTimedObject* SpawnEffect(platform::Vector3 position);
  void Release(EffectPoolTimedObject& effect);

private:
  EffectPoolTimedObject* Take(platform::Vector3 position);
  void Start(EffectPoolTimedObject& effect);
};

struct EffectPoolArrayInfo {
  int index = 0;
  platform::Vector3 position{0.0f};
};

// Several pools picked by a 1-based (by default) index, clamped to the pools there are.
class EffectPoolArray : public platform::Component {
public:
  std::vector<platform::Ref<EffectPool>> array;
  int offset = 1;

  // Nothing when the array is empty.
  void Handle(const EffectPoolArrayInfo& info);
  // The pool Handle picks for an index; null for an empty array.
  EffectPool* PoolFor(int index) const;
};

// The scene's effects: initialises the effect pools, finds them by name for combat, and holds
// the camera shakes. Initialised by the game controller as its effects behaviour.
class GameEffects : public EffectController {
public:
  std::vector<platform::Ref<EffectPool>> pools;
  platform::Ref<CameraShakeArray> cameraShake;

  void OnInitialize() override;
  void HandleUpdate() override {}

  // The controller of the scene that is running; null before one is initialised.
  static GameEffects* Current();
  // Shows the named effect at a point; false when no pool has that name.
  static bool Play(const std::string& effectName, platform::Vector3 position);
  static bool Play(const std::string& effectName, platform::Vector3 position, platform::Vector3 localEulerAngles);
  // Shakes the camera with entry `index` of the shake array; nothing without one.
  static void Shake(int index);
  EffectPool* Find(const std::string& effectName) const;
};
