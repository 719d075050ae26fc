// The actors in the shipped town, in a real run: the level drives them, the dinosaur is the real
// one made from its template, contacts and bites come from the physics world.
#include <gtest/gtest.h>

#include "game/actors/base_civilian.h"
#include "game/actors/base_obstacle.h"
#include "game/run/level.h"
#include "platform/physics/physics.h"
#include "tests/game/integration/game_world.h"

namespace {

using platform::Vector3;
using State = BaseCivilian::CivilianState;

class TownActorsTest : public game_testing::GameWorld {
protected:
  Level& Town() { return *run->level->CurrentLevel(); }

  BaseCivilian* FindCivilian(bool edible, bool chaser) {
    for (auto& ref : Town().enemies) {
      auto* c = dynamic_cast<BaseCivilian*>(ref.Get());
      if (c == nullptr || !c->gameObject().activeInHierarchy()) continue;
      if ((c->sizeTier <= Dino().currentSize) == edible && c->chaseIfBiggerSize == chaser) return c;
    }
    return nullptr;
  }

  // Puts the dinosaur down beside a point, standing still.
  void PlaceDino(Vector3 at) {
    stick->direction = platform::Vector2(0.0f);
    Dino().transform().SetPosition(at);
    if (platform::Rigidbody* body = Dino().playerBody.Get()) {
      body->MovePosition(at);
      body->SetVelocity(Vector3(0.0f));
    }
  }

  static float Flat(Vector3 a, Vector3 b) { return glm::distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z)); }
};

TEST_F(TownActorsTest, TheTownHoldsThePlacedActorsOfEveryKind) {
  int people = 0, chasers = 0, tooBig = 0;
  for (auto& ref : Town().enemies) {
    auto* c = dynamic_cast<BaseCivilian*>(ref.Get());
    ASSERT_NE(c, nullptr);
    if (c->chaseIfBiggerSize) {
      ++chasers;
    } else if (c->sizeTier > 1) {
      ++tooBig;
    } else {
      ++people;
    }
  }
  EXPECT_GE(people + chasers + tooBig, 40);
  EXPECT_GT(people, 0);
  EXPECT_GT(chasers, 0);
  EXPECT_GT(tooBig, 0);
  int heal = 0, icon = 0;
  for (auto& ref : Town().obstacles) {
    ASSERT_NE(ref.Get(), nullptr);
    heal += ref->healsOnDestroy ? 1 : 0;
    icon += ref->showHealthIcon ? 1 : 0;
  }
  EXPECT_GE(Town().obstacles.size(), 30u);
  EXPECT_GT(heal, 0);
  EXPECT_GT(icon, 0);
}

TEST_F(TownActorsTest, APersonFleesFromTheDinosaurAndTheBigOneChasesIt) {
  EnterGameplay();
  BaseCivilian* person = FindCivilian(true, false);
  ASSERT_NE(person, nullptr);
  const Vector3 p = person->transform().position();
  const Vector3 offset = Vector3(person->detectionRange * 0.5f, 0.0f, 0.0f);
  PlaceDino(p + offset);
  ASSERT_TRUE(FramesUntil([&] { return person->State() == State::RunningAway; }, 120));
  const float start = Flat(person->transform().position(), Dino().transform().position());
  Frames(90);
  EXPECT_GT(Flat(person->transform().position(), Dino().transform().position()), start + 2.0f);

  BaseCivilian* big = FindCivilian(false, true);
  ASSERT_NE(big, nullptr);
  const Vector3 b = big->transform().position();
  PlaceDino(b + Vector3(0.0f, 0.0f, big->detectionRange * 0.6f));
  ASSERT_TRUE(FramesUntil([&] { return big->State() == State::ChaseEnemy; }, 120));
  // The dinosaur coasts on after being put down, so judge the chaser by its own motion.
  const Vector3 from = big->transform().position();
  const Vector3 towards = Dino().transform().position() - from;
  Frames(45);
  const Vector3 moved = big->transform().position() - from;
  EXPECT_GT(Flat(moved, Vector3(0.0f)), 2.0f);
  EXPECT_GT(glm::dot(Vector3(moved.x, 0, moved.z), glm::normalize(Vector3(towards.x, 0, towards.z))), 2.0f);
}

}  // namespace
