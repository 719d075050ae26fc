// Motion that plays on its own: short key-framed clips of an object's transform, random wobbles
// towards a drawn position, rotation and size, and a manager that hands wobbling objects out in
// turn (puffs of smoke, sparks, shell casings).
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "template/ranges.h"

// One clip of a transform: offsets from the pose the object had when the clip started. A curve
// left out holds still (one key) and does not lengthen the clip.
struct TransformClip {
  std::string name;
  platform::AnimationCurve scale{{platform::Keyframe{0.0f, 1.0f}}};  // times the rest scale
  platform::AnimationCurve angle{{platform::Keyframe{0.0f, 0.0f}}};  // degrees about `axis`
  platform::Vector3 axis{0.0f, 1.0f, 0.0f};
  platform::AnimationCurve move{{platform::Keyframe{0.0f, 0.0f}}};  // times `offset`
  platform::Vector3 offset{0.0f};
  bool loop = false;
  // Seconds: the time of the last key of its curves.
  float Length() const;
};

// A small clip player: the first clip plays when the object is shown, Play picks another.
class AnimateMe : public platform::Component {
public:
  std::vector<TransformClip> animate;
  bool hideOnDisable = true;
  bool playOnEnable = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Shows the object and plays the current clip from its start.
  void RestartAnimation();
  // Plays the clip of that name from its start; false when there is none.
  bool Play(const std::string& name);
  void Hide();
  bool IsPlaying() const { return playing_; }
  const std::string& CurrentClip() const;

private:
  platform::Routine _Play(std::size_t clip);
  void CaptureRest();
  platform::RoutineFrames frames_;  // the frame its clip plays in
  std::size_t current_ = 0;
  bool playing_ = false;
  bool restCaptured_ = false;
  platform::Vector3 restPosition_{0.0f};
  platform::Quaternion restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  platform::Vector3 restScale_{1.0f};
};

class TimedObjectsManager;

class AnimateRandomly : public platform::Component {
public:
  platform::AnimationCurve curve = platform::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  float speed = 1.0f;  // runs per second; 0 or less jumps to the end
  bool doPositions = true;
  bool doRotations = false;
  bool doScaling = false;
  MinMaxFloat distanceX{0.0f, 0.0f}, distanceY{0.0f, 0.0f}, distanceZ{0.0f, 0.0f};
  MinMaxFloat rotation{0.0f, 0.0f};  // degrees per axis
  MinMaxFloat scaling{1.0f, 1.0f};   // times (1, 1, 1)
  platform::Vector3 spawnPosition{0.0f};
  platform::Vector3 spawnRotation{0.0f};
  platform::Vector3 spawnScale{1.0f};
  platform::Ref<TimedObjectsManager> myManager;
  bool autoStart = false;
  bool hideWhenDone = false;
  bool useLocalPosition = true;

  void Awake() override;
  void OnEnable() override;
  // Starts from the spawn pose it recorded the first time (a pooled object that wobbled away
  // would otherwise start every later wobble from where the last one ended).
  void Animate();
  // Starts from the caller's spawn pose, for the caller's manager.
  void Init(TimedObjectsManager* manager, platform::Vector3 position, platform::Vector3 rotation,
            platform::Vector3 scale);
  bool IsAnimating() const { return animating_; }

private:
  void Run();
  platform::Routine _Animate();
  platform::RoutineFrames frames_;  // the frame its wobble runs in
  bool spawnRecorded_ = false;
  bool animating_ = false;
};

class TimedObjectsManager : public platform::Component {
public:
  std::vector<platform::Ref<AnimateRandomly>> animatedObjects;
  int lastActive = -1;
  platform::Ref<platform::Transform> spawnPos;  // its own transform when unset
  // Objects started each time the effect this manager belongs to is handed out by its pool.
  int spawnOnEffect = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // Restarts the next object (wrapping to the first) at the spawn point.
  AnimateRandomly* NewTimedObject();
  void Done(AnimateRandomly& animation);

private:
  void OnEffect();
  platform::Ref<platform::Component> effect_;
  bool objectsWoken_ = false;
};
