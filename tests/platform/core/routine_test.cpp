/*
 * Drives coroutines frame by frame and checks when they start, wait, resume and end.
 * StartCoroutine runs a routine up to its first wait, and each call to Frames then steps those
 * that are due, so a routine waiting on NextFrame has run one step more than the frames passed.
 * Routines belong to the component that started them and stop when it is deactivated or destroyed.
 * ActiveCount shows whether ended routines have really left the scheduler.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class Host final : public Component {};

class Routines : public testing_support::EngineTest {
protected:
  // With frames of 0.1 s, a wait of 0.3 s comes to three frames.
  float frameSeconds() const override { return 0.1f; }
  // Makes the host on first use and again whenever the reference reads empty, such as after a test
  // clears it.
  Host& host() {
    if (!host_) host_ = Ref<Host>(GameObject::Create("host").AddComponent<Host>());
    return *host_;
  }
  Ref<Host> host_;
};

// The coroutine holds on to the reference, not a copy, so the caller's log must outlive the
// routine.
Routine Wait(std::vector<std::string>& log, float seconds, bool realtime) {
  log.push_back("begin");
  if (realtime) {
    co_await WaitForSecondsRealtime{seconds};
  } else {
    co_await WaitForSeconds{seconds};
  }
  log.push_back("end");
}

struct WaitCase {
  const char* name;
  bool realtime;
  float timeScale;
  float seconds;
  // A negative count stands for a wait that must not end within the loop's limit of 20 frames.
  int framesUntilDone;  // frames of 0.1 s unscaled
};

TEST_F(Routines, WaitsOnScaledAndUnscaledTime) {
  const WaitCase cases[] = {
      {"scaled at 1x", false, 1.0f, 0.3f, 3},
      {"scaled at 0.5x takes twice as long", false, 0.5f, 0.3f, 6},
      {"realtime ignores the time scale", true, 0.5f, 0.3f, 3},
      {"scaled at 0x never ends", false, 0.0f, 0.3f, -1},
      {"zero seconds waits one frame", false, 1.0f, 0.0f, 1},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine().Reset();
    // Drops the old reference so that host() builds a new object in the reset engine.
    host_ = {};
    Time::SetTimeScale(c.timeScale);
    std::vector<std::string> log;
    host().StartCoroutine(Wait(log, c.seconds, c.realtime));
    EXPECT_EQ(log, std::vector<std::string>{"begin"}) << "the first step runs inside StartCoroutine";
    int frames = 0;
    // At half speed a frame adds 0.05 s, so 0.3 s takes six turns. The limit keeps the case with
    // time stopped from looping forever.
    while (log.size() < 2 && frames < 20) {
      Frames(1);
      ++frames;
    }
    if (c.framesUntilDone < 0) {
      EXPECT_EQ(log.size(), 1u);
    } else {
      EXPECT_EQ(frames, c.framesUntilDone);
    }
  }
}

Routine Counter(int& count) {
  for (;;) {
    ++count;
    co_await NextFrame{};
  }
}

TEST_F(Routines, StopsWhenTheObjectIsDeactivatedOrDestroyed) {
  int count = 0;
  host().StartCoroutine(Counter(count));
  Frames(3);
  // One step inside StartCoroutine and one in each of the three frames.
  EXPECT_EQ(count, 4);
  host().gameObject().SetActive(false);
  Frames(3);
  EXPECT_EQ(count, 4);
  host().gameObject().SetActive(true);
  Frames(3);
  EXPECT_EQ(count, 4) << "a stopped routine does not come back with its object";

  int second = 0;
  host().StartCoroutine(Counter(second));
  Destroy(host().gameObject());
  Frames(2);
  EXPECT_EQ(second, 2) << "destroy is deferred: the routine still steps in that frame";
  EXPECT_EQ(engine().routines().ActiveCount(), 0u);
}

TEST_F(Routines, StartOnInactiveObjectFailsWithAnError) {
  int count = 0;
  host().gameObject().SetActive(false);
  Coroutine handle = host().StartCoroutine(Counter(count));
  // The start is refused before the body runs: the handle is empty and the count stays 0.
  EXPECT_FALSE(handle);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Logged("Coroutine couldn't be started"));
}

Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner-1");
  co_await NextFrame{};
  log.push_back("inner-2");
}

Routine Outer(std::vector<std::string>& log) {
  log.push_back("outer-1");
  // The inner routine starts within the same step, and its end resumes the outer one in the same
  // frame, so inner-2 and outer-2 both appear after one frame.
  co_await Inner(log);
  log.push_back("outer-2");
  co_await NextFrame{};
  log.push_back("outer-3");
}

TEST_F(Routines, AwaitingANestedRoutineRunsItToItsEnd) {
  std::vector<std::string> log;
  host().StartCoroutine(Outer(log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer-1", "inner-1"}));
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"outer-1", "inner-1", "inner-2", "outer-2"}));
  Frames(1);
  EXPECT_EQ(log.back(), "outer-3");
  EXPECT_EQ(engine().routines().ActiveCount(), 0u);
}

TEST_F(Routines, WaitUntilAndWaitWhileCheckEachFrame) {
  bool open = false;
  std::vector<std::string> log;
  // A coroutine lambda keeps its captures in the closure object, not in its frame, so the closure
  // must stay alive in this local while the routine runs.
  auto gate = [&]() -> Routine {
    co_await WaitUntil{[&] { return open; }};
    log.push_back("opened");
    co_await WaitWhile{[&] { return open; }};
    log.push_back("closed");
  };
  host().StartCoroutine(gate());
  Frames(3);
  EXPECT_TRUE(log.empty());
  open = true;
  Frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"opened"});
  Frames(2);
  EXPECT_EQ(log.size(), 1u);
  open = false;
  Frames(1);
  EXPECT_EQ(log.back(), "closed");
}

TEST_F(Routines, StopCoroutineAndStopAll) {
  int a = 0, b = 0;
  Coroutine first = host().StartCoroutine(Counter(a));
  host().StartCoroutine(Counter(b));
  host().StopCoroutine(first);
  Frames(2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  host().StopAllCoroutines();
  Frames(2);
  EXPECT_EQ(b, 3);
}

TEST_F(Routines, StoppingAllOfAnOwnersRoutinesStopsEveryOneOfThem) {
  // Several routines of one owner, between frames: each stop used to compact the list under the
  // walk and skip the next one, which then outlived its owner.
  Host& other = GameObject::Create("other").AddComponent<Host>();
  int counts[6] = {};
  // Routines 2 and 5 go to the other owner and the remaining four to host(), so the ones to stop
  // lie on both sides of one to keep.
  for (int i = 0; i < 6; ++i) (i % 3 == 2 ? other : host()).StartCoroutine(Counter(counts[i]));
  host().StopAllCoroutines();
  Frames(2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(counts[i], i % 3 == 2 ? 3 : 1) << "routine " << i;
  EXPECT_EQ(engine().routines().ActiveCount(), 2u);

  int more[4] = {};
  for (int& c : more) host().StartCoroutine(Counter(c));
  DestroyImmediate(host().gameObject());
  EXPECT_EQ(engine().routines().ActiveCount(), 2u) << "the destroyed owner's routines all ended";
}

TEST_F(Routines, ARoutineThatStopsItselfEndsAtItsNextWait) {
  int steps = 0;
  auto selfStopping = [&]() -> Routine {
    for (;;) {
      ++steps;
      // The stop arrives while the body is running, so the step carries on to its co_await and
      // ends there instead of counting a third time.
      if (steps == 2) host().StopAllCoroutines();
      co_await NextFrame{};
    }
  };
  host().StartCoroutine(selfStopping());
  Frames(5);
  EXPECT_EQ(steps, 2);
}

// A frame of its own size class: nothing else in the tests makes one this large.
Routine Padded(int& steps) {
  std::array<char, 1800> scratch{};  // lives across the wait, so it is in the frame
  scratch[0] = 1;
  for (;;) {
    scratch[static_cast<std::size_t>(steps) % scratch.size()] = 1;
    ++steps;
    co_await NextFrame{};
    // Reading the array after the wait makes it part of the state kept across it. Only 1 is ever
    // written, so this exit is not taken.
    if (scratch[0] != 1) co_return;
  }
}

TEST_F(Routines, KeptFramesCoverABurstWithoutMakingAny) {
  int steps = 0;
  RoutineFrames kept(Padded(steps), 40);
  if (kept.count() == 0) GTEST_SKIP() << "frames are not pooled in this build";
  EXPECT_EQ(steps, 0) << "the sample is dropped unstarted";
  // Spare and live frames together form a fixed total: starting routines moves frames from one
  // count to the other, and a rise would mean a new one had been made.
  const std::size_t total = kept.Spare() + kept.Live();
  EXPECT_GE(kept.Spare(), 40u);
  for (int i = 0; i < 40; ++i) host().StartCoroutine(Padded(steps));
  Frames(1);
  // 40 first steps plus 40 in the one frame.
  EXPECT_EQ(steps, 80);
  EXPECT_GE(kept.Live(), 40u);
  EXPECT_EQ(kept.Spare() + kept.Live(), total) << "every frame came from the kept ones";
  host().StopAllCoroutines();
  EXPECT_EQ(kept.Spare(), total) << "and went back to them";

  // Moving hands over the kept frames, and the source then counts none.
  RoutineFrames moved = std::move(kept);
  EXPECT_EQ(kept.count(), 0u);
  EXPECT_EQ(moved.count(), 40u);
}

TEST_F(Routines, AnExceptionEndsTheRoutineAndIsLogged) {
  auto throwing = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  host().StartCoroutine(throwing());
  Frames(2);
  EXPECT_TRUE(Logged("boom"));
  EXPECT_EQ(engine().routines().ActiveCount(), 0u);
}

}  // namespace
