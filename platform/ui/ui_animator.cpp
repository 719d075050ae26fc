/*
 * Plays keyframe clips on a hierarchy of interface objects through a small state machine driven by
 * named bools and triggers. Callers set parameters; Tick then advances the current clip, takes at
 * most one transition whose conditions hold, and hands over to Apply, which samples the clip's
 * curves and writes them to the objects. The current state is an index into states, negative until
 * something plays, so the list must not shrink or be reordered while one is active.
 */
#include "platform/ui/ui_animator.h"

namespace platform {

namespace {
void Warn(const Component& c, const std::string& name) {
  Logger::Log(LogType::Warning, "UI", "UiAnimator on '" + c.gameObject().name() + "' has no parameter '" + name + "'",
              &c);
}
}  // namespace

// Changes only parameters that already exist; an unknown name is logged and not added.
void UiAnimator::SetBool(const std::string& name, bool value) {
  auto it = bools_.find(name);
  if (it == bools_.end()) {
    Warn(*this, name);
    return;
  }
  it->second = value;
}

// An unknown name reads as false, without a warning.
bool UiAnimator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

// The trigger stays set until a transition uses it, ResetTrigger clears it or the component is
// enabled again.
void UiAnimator::SetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end()) {
    Warn(*this, name);
    return;
  }
  it->second = true;
}

void UiAnimator::ResetTrigger(const std::string& name) {
  if (auto it = triggers_.find(name); it != triggers_.end()) it->second = false;
}

bool UiAnimator::HasParameter(const std::string& name) const { return bools_.count(name) + triggers_.count(name) > 0; }

const std::string& UiAnimator::currentState() const {
  // The function returns a reference, so the empty name needs storage that outlives the call.
  static const std::string none;
  return current_ >= 0 ? states[static_cast<std::size_t>(current_)].name : none;
}

float UiAnimator::normalizedTime() const {
  if (current_ < 0) return 0.0f;
  const float len = states[static_cast<std::size_t>(current_)].clip.length;
  // A clip without length counts as finished. Otherwise 1.5 s into a 2 s clip gives 0.75.
  return len > 0.0f ? time_ / len : 1.0f;
}

// With duplicate names, the first state wins.
int UiAnimator::FindState(const std::string& name) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Restarts the state even if it is already current, and applies its first frame at once rather
// than waiting for the next Tick. An unknown name leaves the current state running.
void UiAnimator::Play(const std::string& state) {
  const int index = FindState(state);
  if (index < 0) {
    Logger::Log(LogType::Warning, "UI", "UiAnimator has no state '" + state + "'", this);
    return;
  }
  current_ = index;
  time_ = 0.0f;
  Apply();
}

void UiAnimator::Start() {
  // Keeps a state that an earlier Play call already chose.
  if (current_ < 0 && !states.empty()) Play(states.front().name);
}

// On re-enabling, drops pending triggers and returns to the first state, while bools keep their
// values. Before any state has played, this is left to Start or Tick.
void UiAnimator::OnEnable() {
  if (current_ < 0 || states.empty()) return;
  for (auto& [name, set] : triggers_) set = false;
  Play(states.front().name);
}

// All conditions must hold, and an empty list passes. Triggers need only be set; the condition's
// value matters just for bools. An unknown parameter blocks the transition.
bool UiAnimator::ConditionsHold(const Transition& t) const {
  for (const Condition& c : t.conditions) {
    if (auto b = bools_.find(c.parameter); b != bools_.end()) {
      if (b->second != c.value) return false;
    } else if (auto tr = triggers_.find(c.parameter); tr != triggers_.end()) {
      if (!tr->second) return false;
    } else {
      return false;
    }
  }
  return true;
}

void UiAnimator::Tick(float dt) {
  if (states.empty()) return;
  if (current_ < 0) Play(states.front().name);
  const UiClip& clip = states[static_cast<std::size_t>(current_)].clip;
  time_ += dt * speed;
  // A looping clip wraps and keeps the remainder: length 1 and time 2.3 give 0.3. Others stop
  // exactly at their length, which lets the exit-time test below pass.
  if (clip.loop && clip.length > 0.0f) {
    while (time_ > clip.length) time_ -= clip.length;
  } else if (time_ > clip.length) {
    time_ = clip.length;
  }
  // List order is priority, as the first match ends the search. An empty from matches any current
  // state.
  for (const Transition& t : transitions) {
    if (!t.from.empty() && t.from != currentState()) continue;
    if (t.to == currentState() && t.from.empty()) continue;  // any-state transitions never restart their target
    if (t.hasExitTime && time_ < clip.length) continue;
    if (!ConditionsHold(t)) continue;
    // A transition consumes the triggers it used.
    for (const Condition& c : t.conditions) {
      if (auto tr = triggers_.find(c.parameter); tr != triggers_.end()) tr->second = false;
    }
    const int target = FindState(t.to);
    if (target >= 0) {
      current_ = target;
      time_ = 0.0f;
    }
    break;
  }
  Apply();
}

// Writes only what the current clip has tracks for; other properties keep the values an earlier
// state left. An empty path means the animator's own transform, and a path that finds nothing is
// skipped.
void UiAnimator::Apply() {
  if (current_ < 0) return;
  const UiClip& clip = states[static_cast<std::size_t>(current_)].clip;
  for (const UiClip::Track& track : clip.tracks) {
    Transform* t = &transform();
    if (!track.path.empty()) t = transform().Find(track.path);
    if (t == nullptr) continue;
    const float v = track.curve.Evaluate(time_);
    GameObject& go = t->gameObject();
    switch (track.property) {
      case UiClip::Property::ScaleX:
        t->SetLocalScale({v, t->localScale().y, t->localScale().z});
        break;
      case UiClip::Property::ScaleY:
        t->SetLocalScale({t->localScale().x, v, t->localScale().z});
        break;
      case UiClip::Property::ScaleUniform:
        t->SetLocalScale({v, v, t->localScale().z});
        break;
      case UiClip::Property::PositionX:
      case UiClip::Property::PositionY:
        if (RectTransform* rt = go.GetComponent<RectTransform>()) {
          Vector2 p = rt->anchoredPosition();
          p[track.property == UiClip::Property::PositionX ? 0 : 1] = v;
          rt->SetAnchoredPosition(p);
        }
        break;
      case UiClip::Property::RotationZ:
        // Sets the x and y angles to zero as well.
        t->SetLocalEulerAngles({0.0f, 0.0f, v});
        break;
      case UiClip::Property::Alpha:
        // A CanvasGroup takes precedence; the graphic's own alpha is used only when there is none.
        if (CanvasGroup* g = go.GetComponent<CanvasGroup>()) {
          g->alpha = v;
        } else if (Graphic* gr = go.GetComponent<Graphic>()) {
          Color c = gr->color();
          c.a = v;
          gr->SetColor(c);
        }
        break;
      case UiClip::Property::ColorR:
      case UiClip::Property::ColorG:
      case UiClip::Property::ColorB:
        if (Graphic* gr = go.GetComponent<Graphic>()) {
          Color c = gr->color();
          // Turns the property into a channel index, with ColorR as 0, so the three colour
          // enumerators must stay consecutive and in channel order.
          c[static_cast<int>(track.property) - static_cast<int>(UiClip::Property::ColorR)] = v;
          gr->SetColor(c);
        }
        break;
    }
  }
}

}  // namespace platform
