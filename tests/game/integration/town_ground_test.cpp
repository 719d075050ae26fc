// The dinosaur stands still on the town's ground before the run starts moving it.
#include <gtest/gtest.h>

#include "game/run/town_block.h"
#include "platform/physics/physics.h"
#include "tests/game/integration/game_world.h"

namespace {

class TownGroundTest : public game_testing::GameWorld {};

TEST_F(TownGroundTest, TheNewDinosaurStaysOnItsSpawnPointWhileTheRunOpens) {
  ASSERT_TRUE(run->player);
  const platform::Vector3 start = run->player->transform().position();
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    const platform::Vector3 p = run->player->transform().position();
    ASSERT_LT(glm::distance(p, start), 1.0f) << "frame " << i << " at " << p.x << " " << p.y << " " << p.z;
  }
}

}  // namespace
