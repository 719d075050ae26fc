// Low-memory purges: at most one per delay, one at a time.
#include "game/run/lazy_unloader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tests/support/engine_fixture.h"

namespace {

// Sends low-memory notices to a LazyUnloader and watches the purges through an unloader callback
// of its own. The callback counts each call in unloads and erases the unused entries of cache, so
// the tests can check both how often a purge runs and what it frees.
class LazyUnloaderTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    unloaderId_ = platform::Resources::AddUnloader([this] {
      ++unloads;
      return platform::Resources::EraseUnused(cache);
    });
    unloader = &platform::GameObject::Create("Unloader").AddComponent<LazyUnloader>();
    Frames(1);
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The callback captures this fixture, so it must be gone before the fixture is destroyed.
    platform::Resources::RemoveUnloader(unloaderId_);
  }
  LazyUnloader* unloader = nullptr;
  int unloads = 0;
  std::map<int, std::shared_ptr<int>> cache;

private:
  int unloaderId_ = 0;
};

TEST_F(LazyUnloaderTest, APurgeDropsOnlyTheCachedAssetsNothingElseHolds) {
  cache[1] = std::make_shared<int>(1);
  cache[2] = std::make_shared<int>(2);
  // A second owner keeps entry 2 in use, while entry 1 is held by the cache alone.
  const std::shared_ptr<int> inUse = cache[2];
  engine().SendLowMemory();
  EXPECT_GE(unloader->lastFreed, 1u);  // other owners in the process may free theirs too
  EXPECT_EQ(cache.count(1), 0u);
  EXPECT_EQ(cache.count(2), 1u);
}

TEST_F(LazyUnloaderTest, TwoLowMemoryNoticesTwoSecondsApartStartOnePurge) {
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 1);
  Frames(100);  // 2 seconds at 50 frames per second
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 1);
  // Together with the 100 frames above this makes 6 seconds since the first purge.
  Frames(200);  // past the 5-second delay
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 2);
}

TEST_F(LazyUnloaderTest, APurgeRequestedWhilePurgingIsDropped) {
  unloader->StartPurging();
  EXPECT_TRUE(unloader->Purging());
  // No frame has passed, so the first purge is still under way.
  unloader->StartPurging();
  EXPECT_EQ(unloads, 1);
  Frames(2);
  EXPECT_FALSE(unloader->Purging());
}

}  // namespace
