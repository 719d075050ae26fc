// Stepped routines as C++20 coroutines. A function returning Routine may co_await
// WaitForSeconds (scaled time), WaitForSecondsRealtime, NextFrame, WaitUntil, WaitWhile,
// or another Routine (which then runs to its end first). Routines are started by a
// component (Component::StartCoroutine) and resumed by the engine after the frame updates.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Component;
struct RoutineState;

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

class Routine {
public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  struct promise_type {
    promise_type();
    RoutineState* state = nullptr;
    std::size_t frameSize = 0;  // the size its frame was asked for (0 when unknown)
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle self) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames come from per-size free lists: a routine started per bite or per hit would
    // otherwise cost a heap allocation each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    struct WaitAwaiter {
      promise_type* promise;
      bool await_ready() noexcept { return false; }
      void await_suspend(Handle self) noexcept;
      void await_resume() noexcept {}
    };
    struct ChildAwaiter {
      Routine* child;
      bool await_ready() noexcept { return child->done(); }
      std::coroutine_handle<> await_suspend(Handle self) noexcept;
      void await_resume();
    };

    WaitAwaiter await_transform(WaitForSeconds wait);
    WaitAwaiter await_transform(WaitForSecondsRealtime wait);
    WaitAwaiter await_transform(NextFrame wait);
    WaitAwaiter await_transform(WaitUntil wait);
    WaitAwaiter await_transform(WaitWhile wait);
    ChildAwaiter await_transform(Routine& child) { return ChildAwaiter{&child}; }
    ChildAwaiter await_transform(Routine&& child) { return ChildAwaiter{&child}; }
  };

private:
  friend class RoutineScheduler;
  friend class RoutineFrames;
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Frames kept ready for routines of one shape for as long as this lives. A component whose routine
// may run beside its siblings' keeps one (made from an unstarted routine of that shape, which is
// dropped without running), so the frames of a whole pool of them running at once are made with
// the pool and none in play. Move-only; the frames stay spare after it is gone only up to the
// usual bound.
class RoutineFrames {
public:
  RoutineFrames() = default;
  explicit RoutineFrames(Routine sample, std::size_t count = 1);
  RoutineFrames(RoutineFrames&& other) noexcept
      : class_(std::exchange(other.class_, kNone)), count_(std::exchange(other.count_, 0)) {}
  RoutineFrames& operator=(RoutineFrames&& other) noexcept;
  RoutineFrames(const RoutineFrames&) = delete;
  RoutineFrames& operator=(const RoutineFrames&) = delete;
  ~RoutineFrames() { Release(); }

  // How many it keeps; 0 when frames of its shape are not pooled (too large, or a sanitizer build).
  std::size_t count() const { return count_; }
  // Frames of its shape spare now, and handed out to routines.
  std::size_t Spare() const;
  std::size_t Live() const;

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  void Release();
  std::size_t class_ = kNone;
  std::size_t count_ = 0;
};

// Handle to a started routine; empty when the start failed.
class Coroutine {
public:
  Coroutine() = default;
  explicit Coroutine(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

private:
  std::uint64_t id_ = 0;
};

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, Realtime, Until, While };

struct RoutineState {
  std::uint64_t id = 0;
  Component* owner = nullptr;
  Routine root;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  std::int64_t waitFrame = 0;
  std::function<bool()> predicate;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
  std::exception_ptr error;
};

// Owns every running routine; the engine ticks it once per frame after Update.
class RoutineScheduler {
public:
  // Starts with spare states for a busy scene, so the routines of a hot fight take kept ones.
  RoutineScheduler();
  static constexpr std::size_t kPrewarmedStates = 256;
  static constexpr std::size_t kMaxSpareStates = 512;

  Coroutine Start(Component& owner, Routine routine);
  void Stop(Coroutine handle);
  void StopAllFor(const Component& owner);
  void Tick();
  void Clear();
  std::size_t ActiveCount() const;
  bool IsRunning(Coroutine handle) const;

private:
  void Resume(RoutineState& state);
  void Finish(RoutineState& state);
  void Compact();
  std::unique_ptr<RoutineState> NewState();
  std::vector<std::unique_ptr<RoutineState>> states_;
  std::vector<std::unique_ptr<RoutineState>> spare_;  // finished states kept for the next start
  std::uint64_t nextId_ = 1;
  int ticking_ = 0;
  bool dirty_ = false;
};

}  // namespace platform
