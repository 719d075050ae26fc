#include "platform/core/routine.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace platform {

namespace {
// Frames are rounded up to a size class; larger ones go straight to the heap. Each thread keeps
// its own lists (routines live on the main thread, but nothing here relies on it), and a list
// holds at most kMaxSpareFrames so a burst of routines does not pin memory for ever. A hot fight
// runs a few hundred at once (every effect's parts wobble and fade in routines of their own), and
// the bound sits above that, so such fights reuse their frames instead of freeing and remaking them.
constexpr std::size_t kFrameGranule = 64;
constexpr std::size_t kFrameClasses = 32;  // up to 2 KiB
constexpr std::size_t kMaxSpareFrames = 512;

struct FrameFreeLists {
  struct Node {
    Node* next;
  };
  Node* heads[kFrameClasses] = {};
  std::size_t counts[kFrameClasses] = {};    // spare frames on each list
  std::size_t live[kFrameClasses] = {};      // frames handed out and not yet given back
  std::size_t reserved[kFrameClasses] = {};  // frames RoutineFrames keep ready
  std::size_t lastFrameSize = 0;             // the last frame asked for, for its promise
  ~FrameFreeLists() {
    for (Node*& head : heads) {
      while (head != nullptr) ::operator delete(std::exchange(head, head->next));
    }
  }
  std::size_t SpareBound(std::size_t cls) const { return std::max(kMaxSpareFrames, reserved[cls]); }
  void Push(std::size_t cls, void* frame) {
    heads[cls] = new (frame) Node{heads[cls]};
    ++counts[cls];
  }
  // Makes frames until the spare and live ones together cover what is reserved.
  void TopUp(std::size_t cls) {
    while (counts[cls] + live[cls] < reserved[cls]) Push(cls, ::operator new((cls + 1) * kFrameGranule));
  }
};

FrameFreeLists& FrameLists() {
  thread_local FrameFreeLists lists;
  return lists;
}

// Address sanitizer builds keep every frame on the heap, so a frame used after its routine
// ended is still reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

std::size_t FrameClass(std::size_t size) { return size == 0 ? 0 : (size + kFrameGranule - 1) / kFrameGranule - 1; }
}  // namespace

Routine::promise_type::promise_type() : frameSize(std::exchange(FrameLists().lastFrameSize, 0)) {}

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t cls = FrameClass(size);
  FrameFreeLists& lists = FrameLists();
  lists.lastFrameSize = size;
  if (!kPoolFrames || cls >= kFrameClasses) return ::operator new(size);
  ++lists.live[cls];
  if (FrameFreeLists::Node* node = lists.heads[cls]) {
    lists.heads[cls] = node->next;
    --lists.counts[cls];
    return node;
  }
  return ::operator new((cls + 1) * kFrameGranule);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (frame == nullptr) return;
  const std::size_t cls = FrameClass(size);
  if (!kPoolFrames || cls >= kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  FrameFreeLists& lists = FrameLists();
  if (lists.live[cls] > 0) --lists.live[cls];
  if (lists.counts[cls] >= lists.SpareBound(cls)) {
    ::operator delete(frame);
    return;
  }
  lists.Push(cls, frame);
}

RoutineFrames::RoutineFrames(Routine sample, std::size_t count) {
  if (!sample.valid() || count == 0) return;
  const std::size_t size = sample.handle_.promise().frameSize;
  const std::size_t cls = FrameClass(size);
  sample = Routine();  // its frame goes back to the list it came from
  if (!kPoolFrames || size == 0 || cls >= kFrameClasses) return;
  FrameFreeLists& lists = FrameLists();
  lists.reserved[cls] += count;
  lists.TopUp(cls);
  class_ = cls;
  count_ = count;
}

RoutineFrames& RoutineFrames::operator=(RoutineFrames&& other) noexcept {
  if (this != &other) {
    Release();
    class_ = std::exchange(other.class_, kNone);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

void RoutineFrames::Release() {
  if (class_ == kNone) return;
  FrameFreeLists& lists = FrameLists();
  std::size_t& reserved = lists.reserved[class_];
  reserved = reserved > count_ ? reserved - count_ : 0;
  // Spares above the bound that is left go back to the heap.
  while (lists.counts[class_] > lists.SpareBound(class_)) {
    FrameFreeLists::Node* node = lists.heads[class_];
    lists.heads[class_] = node->next;
    --lists.counts[class_];
    ::operator delete(node);
  }
  class_ = kNone;
  count_ = 0;
}

std::size_t RoutineFrames::Spare() const { return class_ == kNone ? 0 : FrameLists().counts[class_]; }
std::size_t RoutineFrames::Live() const { return class_ == kNone ? 0 : FrameLists().live[class_]; }

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
  promise_type& promise = self.promise();
  if (promise.continuation) {
    if (promise.state != nullptr) promise.state->leaf = promise.continuation;
    return promise.continuation;
  }
  if (promise.state != nullptr) {
    promise.state->finished = true;
    promise.state->error = promise.error;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::WaitAwaiter::await_suspend(Handle self) noexcept {
  if (promise->state != nullptr) promise->state->leaf = self;
}

std::coroutine_handle<> Routine::promise_type::ChildAwaiter::await_suspend(Handle self) noexcept {
  promise_type& parent = self.promise();
  promise_type& inner = child->handle_.promise();
  inner.state = parent.state;
  inner.continuation = self;
  if (parent.state != nullptr) parent.state->leaf = child->handle_;
  return child->handle_;  // the child's first step runs now
}

void Routine::promise_type::ChildAwaiter::await_resume() {
  if (child->handle_ && child->handle_.promise().error) {
    std::rethrow_exception(child->handle_.promise().error);
  }
}

namespace {
// Waits are given in float seconds; a frame landing within this of the deadline counts.
constexpr double kTolerance = 1e-5;

Routine::promise_type::WaitAwaiter SetWait(Routine::promise_type* promise, WaitKind kind, double until,
                                           std::function<bool()> predicate) {
  if (RoutineState* state = promise->state) {
    state->wait = kind;
    state->until = until;
    state->waitFrame = Time::FrameCount();
    state->predicate = std::move(predicate);
  }
  return Routine::promise_type::WaitAwaiter{promise};
}
}  // namespace

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
  return SetWait(this, WaitKind::Seconds, Time::CurrentTimeDouble() + wait.seconds, nullptr);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
  return SetWait(this, WaitKind::Realtime, Time::RealtimeDouble() + wait.seconds, nullptr);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
  return SetWait(this, WaitKind::NextFrame, 0.0, nullptr);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitUntil wait) {
  return SetWait(this, WaitKind::Until, 0.0, std::move(wait.predicate));
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitWhile wait) {
  return SetWait(this, WaitKind::While, 0.0, std::move(wait.predicate));
}

Coroutine RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid() || routine.done()) return {};
  std::unique_ptr<RoutineState> state = NewState();
  state->id = nextId_++;
  state->owner = &owner;
  state->root = std::move(routine);
  state->root.handle_.promise().state = state.get();
  state->leaf = state->root.handle_;
  RoutineState& ref = *state;
  states_.push_back(std::move(state));
  ++owner.routineCount_;
  Resume(ref);  // the first step runs inside the starting call
  return Coroutine(ref.id);
}

void RoutineScheduler::Resume(RoutineState& state) {
  state.running = true;
  state.wait = WaitKind::None;
  state.leaf.resume();
  state.running = false;
  if (state.finished || state.stopRequested || state.owner == nullptr) Finish(state);
}

void RoutineScheduler::Finish(RoutineState& state) {
  // Detach from the owner at once: the owner may be going away right now.
  if (state.owner != nullptr) {
    if (state.owner->routineCount_ > 0) --state.owner->routineCount_;
    state.owner = nullptr;
  }
  if (state.running) {
    state.stopRequested = true;  // frames are destroyed once the current step suspends
    return;
  }
  if (state.error) {
    try {
      std::rethrow_exception(state.error);
    } catch (const std::exception& e) {
      Logger::LogException(e);
    } catch (...) {
      Logger::Log(LogType::Exception, "", "unknown exception in a routine");
    }
    state.error = nullptr;
  }
  state.finished = true;
  state.root = Routine();  // destroys the whole chain of frames
  state.predicate = nullptr;
  dirty_ = true;
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::Stop(Coroutine handle) {
  if (!handle) return;
  for (auto& state : states_) {
    if (state->id == handle.id() && state->owner != nullptr) {
      Finish(*state);
      return;
    }
  }
}

void RoutineScheduler::StopAllFor(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  // No compaction while walking the list: it would shift the states past the index and leave
  // some of the owner's routines running after the owner is gone.
  ++ticking_;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->owner == &owner) Finish(*states_[i]);
  }
  if (--ticking_ == 0 && dirty_) Compact();
}

void RoutineScheduler::Tick() {
  ++ticking_;
  const std::int64_t frame = Time::FrameCount();
  const std::size_t count = states_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineState& state = *states_[i];
    if (state.owner == nullptr || state.running) continue;
    bool ready = false;
    switch (state.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame:
        ready = frame > state.waitFrame;
        break;
      case WaitKind::Seconds:
        ready = frame > state.waitFrame && Time::CurrentTimeDouble() >= state.until - kTolerance;
        break;
      case WaitKind::Realtime:
        ready = frame > state.waitFrame && Time::RealtimeDouble() >= state.until - kTolerance;
        break;
      case WaitKind::Until:
        ready = frame > state.waitFrame && state.predicate && state.predicate();
        break;
      case WaitKind::While:
        ready = frame > state.waitFrame && !(state.predicate && state.predicate());
        break;
    }
    if (ready) Resume(state);
  }
  if (--ticking_ == 0 && dirty_) Compact();
}

std::unique_ptr<RoutineState> RoutineScheduler::NewState() {
  if (spare_.empty()) return std::make_unique<RoutineState>();
  std::unique_ptr<RoutineState> state = std::move(spare_.back());
  spare_.pop_back();
  return state;
}

RoutineScheduler::RoutineScheduler() {
  states_.reserve(kPrewarmedStates);
  spare_.reserve(kMaxSpareStates);
  for (std::size_t i = 0; i < kPrewarmedStates; ++i) spare_.push_back(std::make_unique<RoutineState>());
}

void RoutineScheduler::Compact() {
  // Finished states are wiped and kept (up to a bound) for the next start instead of freed.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    std::unique_ptr<RoutineState>& s = states_[i];
    if (s->owner == nullptr && !s->running) {
      if (spare_.size() < kMaxSpareStates) {
        *s = RoutineState{};
        spare_.push_back(std::move(s));
      }
      s.reset();
      continue;
    }
    if (kept != i) states_[kept] = std::move(s);
    ++kept;
  }
  states_.resize(kept);
  dirty_ = false;
}

void RoutineScheduler::Clear() {
  for (auto& state : states_) {
    if (state->owner != nullptr && state->owner->routineCount_ > 0) --state->owner->routineCount_;
    state->owner = nullptr;
  }
  states_.clear();
  dirty_ = false;
}

std::size_t RoutineScheduler::ActiveCount() const {
  std::size_t n = 0;
  for (const auto& state : states_) n += state->owner != nullptr ? 1 : 0;
  return n;
}

bool RoutineScheduler::IsRunning(Coroutine handle) const {
  for (const auto& state : states_) {
    if (state->id == handle.id()) return state->owner != nullptr;
  }
  return false;
}

}  // namespace platform
