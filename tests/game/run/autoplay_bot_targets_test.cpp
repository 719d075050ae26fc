// The bot's obstacle grid against a walk over the whole list: the same nearest obstacle (first in
// the list on equal distances) and every obstacle within a reach, wherever the dinosaur stands,
// inside the town or beyond its edge; a throwable obstacle is found wherever it flew.
#include "game/run/autoplay_bot_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "game/actors/base_obstacle.h"
#include "game/actors/consumable.h"
#include "game/run/level.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

class ObstacleGridTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    level = &GameObject::Create("Town").AddComponent<Level>();
  }

  BaseObstacle& Place(Vector3 at) {
    GameObject& object = GameObject::Create("Obstacle", &level->transform());
    object.transform().SetPosition(at);
    BaseObstacle& obstacle = object.AddComponent<BaseObstacle>();
    level->obstacles.emplace_back(&obstacle);
    return obstacle;
  }

  float FlatDistance(Vector2 here, int i) const {
    const Vector3 p = level->obstacles[static_cast<std::size_t>(i)]->transform().position();
    return glm::distance(here, Vector2(p.x, p.z));
  }

  // The whole list in order, the nearest kept on strictly smaller distances.
  int NearestByWalk(Vector2 here) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(level->obstacles.size()); ++i) {
      const float d = FlatDistance(here, i);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

  int NearestByGrid(Vector2 here) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    grid.ForEachOutward(
        here,
        [&](int i) {
          const float d = FlatDistance(here, i);
          if (d < bestDistance || (d == bestDistance && best >= 0 && i < best)) {
            bestDistance = d;
            best = i;
          }
        },
        [&] { return bestDistance + 0.01f; });
    return best;
  }

  Level* level = nullptr;
  ObstacleGrid grid;
};

TEST_F(ObstacleGridTest, FindsWhatTheWholeListFindsInsideAndBeyondTheTown) {
  platform::Random::InitState(7);
  for (int i = 0; i < 300; ++i) {
    Place(Vector3(platform::Random::Range(-90.0f, 70.0f), 0.0f, platform::Random::Range(-40.0f, 110.0f)));
  }
  // Two on the very same spot: the first in the list is the nearest.
  Place(Vector3(5.0f, 0.0f, 5.0f));
  Place(Vector3(5.0f, 0.0f, 5.0f));
  grid.Refresh(*level);
  EXPECT_GT(grid.cellCount(), 100u);
  EXPECT_EQ(grid.asideCount(), 0u);
  EXPECT_EQ(NearestByGrid(Vector2(5.0f, 5.0f)), NearestByWalk(Vector2(5.0f, 5.0f)));
  for (int q = 0; q < 400; ++q) {
    const Vector2 here(platform::Random::Range(-160.0f, 140.0f), platform::Random::Range(-110.0f, 180.0f));
    ASSERT_EQ(NearestByGrid(here), NearestByWalk(here)) << here.x << ", " << here.y;
    const float reach = platform::Random::Range(0.5f, 25.0f);
    std::set<int> near;
    grid.ForEachNear(here, reach, [&](int i) { EXPECT_TRUE(near.insert(i).second) << "visited twice: " << i; });
    for (int i = 0; i < static_cast<int>(level->obstacles.size()); ++i) {
      if (FlatDistance(here, i) <= reach) {
        EXPECT_TRUE(near.count(i)) << i << " within " << reach;
      }
    }
  }
}

TEST_F(ObstacleGridTest, AThrowableObstacleIsFoundWhereverItFlewAndANewListIsLaidOutAgain) {
  for (int i = 0; i < 20; ++i) Place(Vector3(4.0f * static_cast<float>(i), 0.0f, 0.0f));
  BaseObstacle& thrown = Place(Vector3(0.0f, 0.0f, 40.0f));
  thrown.gameObject().AddComponent<YeetMe>();
  grid.Refresh(*level);
  EXPECT_EQ(grid.asideCount(), 1u);
  thrown.transform().SetPosition(Vector3(300.0f, 0.0f, 300.0f));
  EXPECT_EQ(NearestByGrid(Vector2(299.0f, 299.0f)), 20);

  // One more obstacle: the list changed, so the next refresh lays the grid out with it.
  Place(Vector3(-50.0f, 0.0f, -50.0f));
  grid.Refresh(*level);
  EXPECT_EQ(NearestByGrid(Vector2(-49.0f, -49.0f)), 21);
  EXPECT_EQ(NearestByGrid(Vector2(10.0f, 1.0f)), NearestByWalk(Vector2(10.0f, 1.0f)));
}

}  // namespace
