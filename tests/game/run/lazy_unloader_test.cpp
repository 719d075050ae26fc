// Low-memory purges: at most one per delay, one at a time.
#include "game/run/lazy_unloader.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace {

class LazyUnloaderTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    LazyUnloader::unloadUnusedAssets = [this] { ++unloads; };
    unloader = &platform::GameObject::Create("Unloader").AddComponent<LazyUnloader>();
    Frames(1);
  }
  void TearDown() override {
    EngineTest::TearDown();
    LazyUnloader::unloadUnusedAssets = nullptr;
  }
  LazyUnloader* unloader = nullptr;
  int unloads = 0;
};

TEST_F(LazyUnloaderTest, TwoLowMemoryNoticesTwoSecondsApartStartOnePurge) {
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 1);
  Frames(100);  // 2 seconds at 50 frames per second
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 1);
  Frames(200);  // past the 5-second delay
  engine().SendLowMemory();
  EXPECT_EQ(unloads, 2);
}

TEST_F(LazyUnloaderTest, APurgeRequestedWhilePurgingIsDropped) {
  unloader->StartPurging();
  EXPECT_TRUE(unloader->Purging());
  unloader->StartPurging();
  EXPECT_EQ(unloads, 1);
  Frames(2);
  EXPECT_FALSE(unloader->Purging());
}

}  // namespace
