/*
 * Keeps a process-wide list of running tweens and moves each one's value along an easing curve
 * once per frame. A factory call goes through Make, which registers the engine hook on first use,
 * stores a TweenState and returns a handle that holds just an id; the handle's methods look the
 * state up again, so they do nothing once the tween has ended. Update spends the delay, reads the
 * start value, advances the loops and calls the setter. Ended tweens are only marked dead, and the
 * sweep at the end of Update removes them.
 */
#include "platform/ui/tween.h"

#include <cmath>
#include <memory>
#include <vector>

namespace platform {

// Maps linear progress to eased progress. Input is clamped to 0..1, but the Back and Elastic
// curves return values outside that range on the way. For example, InBack is negative until t
// reaches about 0.63.
float Evaluate(Ease ease, float t) {
  t = Mathf::Clamp01(t);
  constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InSine:
      return 1.0f - std::cos(t * Mathf::PI / 2.0f);
    case Ease::OutSine:
      return std::sin(t * Mathf::PI / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(Mathf::PI * t) - 1.0f) / 2.0f;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
    // Four parabolas of equal steepness, each shifted to its own centre and raised so that
    // neighbours meet. With t = 0.5 the second arc applies: t becomes about -0.045, and 7.5625 * t
    // * t + 0.75 gives about 0.766.
    case Ease::OutBounce: {
      constexpr float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1.0f / d1) return n1 * t * t;
      if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
    case Ease::OutElastic: {
      // The formula gives about 1.0005 at t = 1, so the ends are returned directly to land exactly
      // on the goal.
      if (t <= 0.0f || t >= 1.0f) return t;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * Mathf::PI / 3.0f)) + 1.0f;
    }
  }
  // Reached only by an Ease value outside the listed ones, which then acts as linear.
  return t;
}

namespace {

// One running tween. Delay counts down to zero first, then elapsed counts time within the current
// loop, not the total. Once dead is set, Find no longer returns the state, though it stays in the
// list until Update sweeps it.
struct TweenState {
  std::uint64_t id = 0;
  std::function<void()> begin;       // reads the start value
  std::function<void(float)> apply;  // eased fraction, unclamped for overshooting eases
  float duration = 0.0f;
  float delay = 0.0f;
  float elapsed = 0.0f;
  int loops = 1;
  int loopsDone = 0;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool started = false;
  bool dead = false;
  bool hasTarget = false;
  ObjectRegistry::Handle target;
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
};

// Tweens are held by pointer so that a TweenState keeps its address when a callback adds tweens
// and the vector grows. Ids start at 1, so a default-constructed Tween, whose id is 0, matches
// nothing.
struct Registry {
  std::vector<std::unique_ptr<TweenState>> tweens;
  std::uint64_t nextId = 1;
  bool hooked = false;
};

Registry& Reg() {
  static Registry r;
  return r;
}

class TweenSystem final : public EngineSystem {
public:
  void OnFrameStart() override { Tweens::Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); }
  // Unloading a scene ends no tweens here; those bound to an object end in Update once its handle
  // stops resolving.
  void OnSceneUnloading() override {}
  int Order() const override { return 50; }
};

void Hook() {
  if (Reg().hooked) return;
  static TweenSystem system;
  Engine::Instance().AddSystem(system);
  Reg().hooked = true;
}

TweenState* Find(std::uint64_t id) {
  for (auto& t : Reg().tweens) {
    if (t->id == id && !t->dead) return t.get();
  }
  return nullptr;
}

template <typename V>
Tween Make(std::function<V()> getter, std::function<void(V)> setter, V end, float duration) {
  Hook();
  auto state = std::make_unique<TweenState>();
  state->id = Reg().nextId++;
  state->duration = std::max(0.0f, duration);
  auto start = std::make_shared<V>(V{});
  state->begin = [getter, start] { *start = getter(); };
  state->apply = [setter, start, end](float f) { setter(*start + (end - *start) * f); };
  const Tween handle(state->id);
  Reg().tweens.push_back(std::move(state));
  return handle;
}

// Ends a tween early. Completing one still in its delay reads the start value first, since apply
// needs it. A Yoyo tween with an even loop count finishes where it began, so two loops complete to
// 0 rather than 1. Dead is set before the callback, so a Kill from inside it finds nothing to end
// again.
void Finish(TweenState& t, bool complete) {
  if (t.dead) return;
  if (complete) {
    if (!t.started) {
      t.begin();
      t.started = true;
    }
    t.apply(t.loopType == LoopType::Yoyo && (t.loops % 2 == 0) ? 0.0f : 1.0f);
  }
  t.dead = true;
  if (complete && t.onComplete) t.onComplete();
}

}  // namespace

bool Tween::IsActive() const { return Find(id_) != nullptr; }
// False while the delay is still running, since started is set only when the start value is read.
bool Tween::IsPlaying() const {
  const TweenState* t = Find(id_);
  return t != nullptr && t->started;
}
void Tween::Kill(bool complete) {
  if (TweenState* t = Find(id_)) Finish(*t, complete);
}
Tween& Tween::SetEase(Ease ease) {
  if (TweenState* t = Find(id_)) t->ease = ease;
  return *this;
}
// Replaces whatever delay remains. On a tween already under way, the value holds still until the
// new delay is spent.
Tween& Tween::SetDelay(float seconds) {
  if (TweenState* t = Find(id_)) t->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenState* t = Find(id_)) {
    // Zero counts as one pass; a negative count repeats until the tween is killed or its target
    // goes.
    t->loops = loops == 0 ? 1 : loops;
    t->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (TweenState* t = Find(id_)) t->unscaled = ignoreTimeScale;
  return *this;
}
Tween& Tween::SetTarget(const Object& target) {
  if (TweenState* t = Find(id_)) {
    t->hasTarget = true;
    // Keeps a handle rather than a pointer, so Update can ask whether the object still exists.
    t->target = target.handle();
  }
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenState* t = Find(id_)) t->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (TweenState* t = Find(id_)) t->onUpdate = std::move(callback);
  return *this;
}
float Tween::Elapsed() const {
  const TweenState* t = Find(id_);
  return t != nullptr ? t->elapsed : 0.0f;
}

namespace Tweens {

Tween To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
  return Make<float>(g, s, end, d);
}
Tween To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float d) {
  return Make<Vector2>(g, s, end, d);
}
Tween To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d) {
  return Make<Vector3>(g, s, end, d);
}
Tween To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
  return Make<Color>(g, s, end, d);
}

// The explicit std::function types select the To overload. The Ref is tested at each access, and
// SetTarget ties the tween to the object so that Tweens::Kill can find it; the helpers below
// follow the same pattern.
Tween Fade(CanvasGroup& group, float alpha, float duration) {
  Ref<CanvasGroup> ref(group);
  return To(std::function<float()>([ref] { return ref ? ref->alpha : 0.0f; }),
            std::function<void(float)>([ref](float v) {
              if (ref) ref->alpha = v;
            }),
            alpha, duration)
      .SetTarget(group);
}

Tween Fade(Graphic& graphic, float alpha, float duration) {
  Ref<Graphic> ref(graphic);
  return To(std::function<float()>([ref] { return ref ? ref->color().a : 0.0f; }),
            std::function<void(float)>([ref](float v) {
              if (!ref) return;
              // Reads the colour afresh each step and replaces only alpha, so red, green and blue
              // can change meanwhile without being overwritten.
              Color c = ref->color();
              c.a = v;
              ref->SetColor(c);
            }),
            alpha, duration)
      .SetTarget(graphic);
}

Tween ColorTo(Graphic& graphic, Color color, float duration) {
  Ref<Graphic> ref(graphic);
  return To(std::function<Color()>([ref] { return ref ? ref->color() : Color(0.0f); }),
            std::function<void(Color)>([ref](Color v) {
              if (ref) ref->SetColor(v);
            }),
            color, duration)
      .SetTarget(graphic);
}

Tween FillAmount(Image& image, float amount, float duration) {
  Ref<Image> ref(image);
  return To(std::function<float()>([ref] { return ref ? ref->fillAmount() : 0.0f; }),
            std::function<void(float)>([ref](float v) {
              if (ref) ref->SetFillAmount(v);
            }),
            amount, duration)
      .SetTarget(image);
}

Tween AnchorPos(RectTransform& rect, Vector2 position, float duration) {
  Ref<RectTransform> ref(rect);
  return To(std::function<Vector2()>([ref] { return ref ? ref->anchoredPosition() : Vector2(0.0f); }),
            std::function<void(Vector2)>([ref](Vector2 v) {
              if (ref) ref->SetAnchoredPosition(v);
            }),
            position, duration)
      .SetTarget(rect);
}

Tween SizeDelta(RectTransform& rect, Vector2 size, float duration) {
  Ref<RectTransform> ref(rect);
  return To(std::function<Vector2()>([ref] { return ref ? ref->sizeDelta() : Vector2(0.0f); }),
            std::function<void(Vector2)>([ref](Vector2 v) {
              if (ref) ref->SetSizeDelta(v);
            }),
            size, duration)
      .SetTarget(rect);
}

Tween Scale(Transform& transform, Vector3 scale, float duration) {
  Ref<Transform> ref(transform);
  return To(std::function<Vector3()>([ref] { return ref ? ref->localScale() : Vector3(1.0f); }),
            std::function<void(Vector3)>([ref](Vector3 v) {
              if (ref) ref->SetLocalScale(v);
            }),
            scale, duration)
      .SetTarget(transform);
}

Tween LocalMove(Transform& transform, Vector3 position, float duration) {
  Ref<Transform> ref(transform);
  return To(std::function<Vector3()>([ref] { return ref ? ref->localPosition() : Vector3(0.0f); }),
            std::function<void(Vector3)>([ref](Vector3 v) {
              if (ref) ref->SetLocalPosition(v);
            }),
            position, duration)
      .SetTarget(transform);
}

// Matches only tweens given a target. Without complete, values stay where they are and no
// completion callback runs.
int Kill(const Object& target, bool complete) {
  int n = 0;
  for (auto& t : Reg().tweens) {
    if (!t->dead && t->hasTarget && t->target == target.handle()) {
      Finish(*t, complete);
      ++n;
    }
  }
  return n;
}

void KillAll() {
  // Marked only: a completion callback may call this while Update walks the list.
  for (auto& t : Reg().tweens) t->dead = true;
}

int ActiveCount() {
  int n = 0;
  for (auto& t : Reg().tweens) n += t->dead ? 0 : 1;
  return n;
}

// One frame for the tweens present at entry. The raw pointer stays usable across callbacks because
// nothing is erased until the walk is over.
void Update(float deltaTime, float unscaledDeltaTime) {
  Registry& reg = Reg();
  // Callbacks may start tweens; new ones wait for the next frame.
  const std::size_t count = reg.tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenState* t = reg.tweens[i].get();
    if (t->dead) continue;
    // A vanished target ends the tween without touching the value or running OnComplete.
    if (t->hasTarget && ObjectRegistry::Resolve(t->target) == nullptr) {
      t->dead = true;
      continue;
    }
    float dt = t->unscaled ? unscaledDeltaTime : deltaTime;
    // Time left over from the delay goes into the tween: with 0.1 s of delay and a 0.25 s frame,
    // 0.15 s counts as elapsed.
    if (t->delay > 0.0f) {
      const float used = std::min(t->delay, dt);
      t->delay -= used;
      dt -= used;
      if (t->delay > 0.0f) continue;
    }
    if (!t->started) {
      t->begin();
      t->started = true;
    }
    t->elapsed += dt;
    bool done = false;
    // A long frame can finish several loops. With duration 1, three loops and elapsed 2.5,
    // loopsDone becomes 2 and elapsed 0.5.
    while (!done) {
      if (t->duration <= 0.0f || t->elapsed >= t->duration) {
        ++t->loopsDone;
        const bool more = t->loops < 0 || t->loopsDone < t->loops;
        if (!more) {
          done = true;
          break;
        }
        t->elapsed = t->duration > 0.0f ? t->elapsed - t->duration : 0.0f;
        // A zero-length loop uses up no time, so only one is counted per frame; otherwise an
        // endless tween would never leave this loop.
        if (t->duration <= 0.0f) break;
        continue;
      }
      break;
    }
    if (done) {
      // The end value is set exactly, bypassing the easing. An even number of Yoyo passes ends
      // back at the start value.
      const bool backwards = t->loopType == LoopType::Yoyo && (t->loopsDone % 2 == 0);
      t->apply(backwards ? 0.0f : 1.0f);
      if (t->onUpdate) t->onUpdate();
      t->dead = true;
      if (t->onComplete) t->onComplete();
      continue;
    }
    float f = t->duration > 0.0f ? t->elapsed / t->duration : 1.0f;
    // Odd Yoyo passes run backwards. Flipping before easing retraces the same curve: a quarter
    // into the return, the ease is evaluated at 0.75.
    if (t->loopType == LoopType::Yoyo && (t->loopsDone % 2 == 1)) f = 1.0f - f;
    t->apply(Evaluate(t->ease, f));
    if (t->onUpdate) t->onUpdate();
  }
  std::erase_if(reg.tweens, [](const std::unique_ptr<TweenState>& t) { return t->dead; });
}

}  // namespace Tweens

}  // namespace platform
