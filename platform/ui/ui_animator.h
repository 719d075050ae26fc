// A small state machine for interface animations: named bool and trigger parameters pick
// the state, and each state plays a keyframed clip on the object's scale, anchored
// position, rotation, colour and group opacity.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/graphic.h"

namespace platform {

struct UiClip {
  enum class Property { ScaleX, ScaleY, ScaleUniform, PositionX, PositionY, RotationZ, Alpha, ColorR, ColorG, ColorB };
  struct Track {
    Property property = Property::ScaleUniform;
    AnimationCurve curve;
    std::string path;  // child object by name ("a/b"); empty: the animator's own object
  };
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = false;
  std::vector<Track> tracks;
};

class UiAnimator final : public Component {
public:
  struct Condition {
    std::string parameter;
    bool value = true;  // for bools; triggers need only be set
  };
  struct Transition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<Condition> conditions;  // all must hold
    bool hasExitTime = false;           // also wait for the clip to finish
  };
  struct State {
    std::string name;
    UiClip clip;
  };

  std::vector<State> states;  // the first is the entry state
  std::vector<Transition> transitions;
  float speed = 1.0f;
  bool unscaledTime = true;

  void AddBool(const std::string& name, bool value = false) { bools_[name] = value; }
  void AddTrigger(const std::string& name) { triggers_[name] = false; }
  // Unknown names are logged once and ignored, as a misspelt parameter should not crash.
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool HasParameter(const std::string& name) const;

  const std::string& currentState() const;
  float normalizedTime() const;
  // Jumps to a state by name and applies its first frame.
  void Play(const std::string& state);
  // Advances time, takes the first transition whose conditions hold, and applies the clip.
  void Tick(float dt);

  void Start() override;
  // Shown again, it starts over from its entry state, as a widget coming back on screen should.
  void OnEnable() override;
  void Update() override { Tick(unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

private:
  bool ConditionsHold(const Transition& t) const;
  void Apply();
  int FindState(const std::string& name) const;

  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
  int current_ = -1;
  float time_ = 0.0f;
};

}  // namespace platform
