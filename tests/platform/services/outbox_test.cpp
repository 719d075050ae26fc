// The outbox file: cap, held events, durability across reopening.
#include <gtest/gtest.h>

#include "platform/services/services.h"
#include "tests/platform/services/services_fixture.h"

namespace platform::services {
namespace {

using OutboxTest = DataFolderTest;

// Exercises the stored event queue directly, with no client or network. Numbered events are
// appended, peeked at and removed, and the counts are compared with what is left. The number in
// each id shows which events survived and in what order.
std::vector<OutboxEvent> Events(int from, int count, bool held = false) {
  std::vector<OutboxEvent> out;
  for (int i = from; i < from + count; ++i)
    out.push_back({0, "id-" + std::to_string(i), "body-" + std::to_string(i), held});
  return out;
}

TEST_F(OutboxTest, CapDropsTheOldestAndCountsThem) {
  Outbox box(folder + "/o.sqlite3", 100);
  // Queued in uneven batches, as the worker commits them.
  box.Append(Events(0, 1));
  box.Append(Events(1, 299));
  // 1 + 299 + 200 = 500 events against a cap of 100: the first 400 go, leaving id-400 to id-499.
  box.Append(Events(300, 200));
  const auto counts = box.Counts();
  EXPECT_EQ(counts.waiting, 100);
  EXPECT_EQ(counts.dropped, 400);
  const auto kept = box.Peek(1000);
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().id, "id-400");
  EXPECT_EQ(kept.back().id, "id-499");
}

TEST_F(OutboxTest, EventsSurviveReopeningAndRemovalIsCounted) {
  {
    Outbox box(folder + "/o.sqlite3", 10);
    box.Append(Events(0, 5));
    auto first = box.Peek(2);
    // Peek leaves events in place; Remove takes them out, and its flag picks the count: false for
    // sent, true for rejected. Here id-0 and id-1 are sent and id-2 is rejected, so id-3 comes
    // first after reopening.
    box.Remove(first, false);
    box.Remove(box.Peek(1), true);
  }
  Outbox again(folder + "/o.sqlite3", 10);
  const auto counts = again.Counts();
  EXPECT_EQ(counts.waiting, 2);
  EXPECT_EQ(counts.sent, 2);
  EXPECT_EQ(counts.rejected, 1);
  EXPECT_EQ(again.Peek(10).front().id, "id-3");
}

TEST_F(OutboxTest, RepeatedIdIsStoredOnce) {
  Outbox box(folder + "/o.sqlite3", 10);
  box.Append(Events(0, 3));
  // Produces id-1 again, which is already queued.
  box.Append(Events(1, 1));
  EXPECT_EQ(box.Counts().waiting, 3);
}

TEST_F(OutboxTest, HeldEventsWaitUntilReleasedOrDiscarded) {
  Outbox box(folder + "/o.sqlite3", 10);
  box.Append(Events(0, 2, true));
  box.Append(Events(2, 1));
  EXPECT_EQ(box.Peek(10).size(), 1u);
  EXPECT_EQ(box.Counts().held, 2);
  box.ReleaseHeld();
  EXPECT_EQ(box.Peek(10).size(), 3u);

  box.Append(Events(3, 2, true));
  // Only the two new held events go; the two released earlier are ordinary waiting events by now.
  box.DiscardHeld();
  const auto counts = box.Counts();
  EXPECT_EQ(counts.held, 0);
  EXPECT_EQ(counts.waiting, 3);
}

}  // namespace
}  // namespace platform::services
