/*
 * Exercises an event's listener list, above all while it changes during a call: listeners run in
 * the order added, a removal takes effect at once, and an addition waits for the next Invoke.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Event;

namespace {

TEST(EventTest, InvokesListenersInOrderWithTheArguments) {
  Event<int, int> event;
  std::vector<int> seen;
  event.Add([&](int a, int b) { seen.push_back(a + b); });
  event.Add([&](int a, int b) { seen.push_back(a * b); });
  event.Invoke(3, 4);
  EXPECT_EQ(seen, (std::vector<int>{7, 12}));
}

TEST(EventTest, ListenerRemovingItselfAndAnotherDuringInvoke) {
  Event<> event;
  std::vector<int> seen;
  // Declared ahead and captured by reference, because an id is known only once Add has returned.
  Event<>::ListenerId first = 0, third = 0;
  first = event.Add([&] {
    seen.push_back(1);
    event.Remove(first);
    event.Remove(third);
  });
  event.Add([&] { seen.push_back(2); });
  third = event.Add([&] { seen.push_back(3); });
  event.Invoke();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  event.Invoke();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(EventTest, ListenerAddedDuringInvokeRunsFromTheNextInvoke) {
  Event<> event;
  int added = 0;
  int calls = 0;
  event.Add([&] {
    ++calls;
    // Enough additions to force the list to grow while this listener runs.
    for (int i = 0; i < 64; ++i) event.Add([&] { ++added; });
  });
  event.Invoke();
  EXPECT_EQ(added, 0);
  EXPECT_EQ(calls, 1);
  // This call adds another 64 listeners, but only those from the first call run, hence 64 and not
  // 128.
  event.Invoke();
  EXPECT_EQ(added, 64);
}

TEST(EventTest, NestedInvokeAndRemoveByOwner) {
  Event<int> event;
  struct Owner {
    std::vector<int> seen;
    void On(int v) { seen.push_back(v); }
  } owner;
  event.Add(&owner, &Owner::On);
  bool nested = false;
  event.Add([&](int v) {
    if (!nested) {
      nested = true;
      event.Invoke(v + 10);
    }
  });
  event.Invoke(1);
  // The owner sees 1 before the second listener invokes again with 11; the flag ends the recursion
  // there.
  EXPECT_EQ(owner.seen, (std::vector<int>{1, 11}));
  EXPECT_TRUE(event.Remove(&owner));
  event.Invoke(5);
  EXPECT_EQ(owner.seen.size(), 2u);
}

}  // namespace
