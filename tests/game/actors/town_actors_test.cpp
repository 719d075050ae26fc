// The actors in the shipped town, in a real run: the level drives them, the dinosaur is the real
// one made from its template, contacts and bites come from the physics world.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/actors/base_civilian.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/run/level.h"
#include "game/run/threat_controller.h"
#include "platform/physics/physics.h"
#include "tests/game/integration/game_world.h"

namespace {

using platform::Vector3;
using State = BaseCivilian::CivilianState;

// Each test runs in the world that GameWorld builds and reaches the placed actors through the
// run's current level. The helpers pick an actor by how it behaves towards the dinosaur and set
// the dinosaur down near it, after which the tests step frames and watch what the actor does.
class TownActorsTest : public game_testing::GameWorld {
protected:
  // Looks the level up afresh on each call and dereferences it unchecked, so a current level must
  // exist.
  Level& Town() { return *run->level->CurrentLevel(); }

  // Returns the first match in list order, or null, which the callers assert on. Edible is judged
  // against the dinosaur's size at the moment of the call: at size 1 a tier 1 civilian counts as
  // edible and a tier 2 one does not.
  BaseCivilian* FindCivilian(bool edible, bool chaser) {
    for (auto& ref : Town().enemies) {
      auto* c = dynamic_cast<BaseCivilian*>(ref.Get());
      // Soldiers share this list and fail the cast. Inactive civilians are passed over because
      // they would not react to the dinosaur.
      if (c == nullptr || !c->gameObject().activeInHierarchy()) continue;
      if ((c->sizeTier <= Dino().currentSize) == edible && c->chaseIfBiggerSize == chaser) return c;
    }
    return nullptr;
  }

  // Puts the dinosaur down beside a point, standing still.
  void PlaceDino(Vector3 at) {
    // Leftover stick input would go on steering the dinosaur away from the spot.
    stick->direction = platform::Vector2(0.0f);
    Dino().transform().SetPosition(at);
    // The physics body is moved along with the transform, so that the two agree on where the
    // dinosaur is when the next step runs.
    if (platform::Rigidbody* body = Dino().playerBody.Get()) {
      body->MovePosition(at);
      body->SetVelocity(Vector3(0.0f));
    }
  }

  // Distance over the ground with height dropped: (0, 5, 0) and (3, 0, 4) are 5 apart.
  static float Flat(Vector3 a, Vector3 b) { return glm::distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z)); }
};

TEST_F(TownActorsTest, TheTownHoldsThePlacedActorsOfEveryKind) {
  int people = 0, chasers = 0, tooBig = 0;
  for (auto& ref : Town().enemies) {
    ASSERT_NE(ref.Get(), nullptr);
    auto* c = dynamic_cast<BaseCivilian*>(ref.Get());
    if (c == nullptr) continue;  // the army, below
    // Chasers are tested first, so one with a size tier above 1 counts as a chaser and not as too
    // big. The three groups stay disjoint and their sum is the number of civilians.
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
    // The two flags are counted separately, so one obstacle can add to both.
    heal += ref->healsOnDestroy ? 1 : 0;
    icon += ref->showHealthIcon ? 1 : 0;
  }
  EXPECT_GE(Town().obstacles.size(), 30u);
  EXPECT_GT(heal, 0);
  EXPECT_GT(icon, 0);
}

TEST_F(TownActorsTest, TheArmyHoldsTheOuterDistrictsOfANineRegionTown) {
  EXPECT_GE(Town().regions.size(), 9u);
  int rifles = 0, gunners = 0, mortars = 0, towers = 0, bunkers = 0;
  for (auto& ref : Town().enemies) {
    auto* s = dynamic_cast<BaseSoldier*>(ref.Get());
    if (s == nullptr) continue;
    const Vector3 at = s->transform().position();
    // One axis beyond 32 is enough: a soldier at x 40, z 5 passes, while one at x 20, z -30 fails.
    EXPECT_TRUE(std::abs(at.x) > 32.0f || std::abs(at.z) > 32.0f) << "no soldier in the start district";
    // A fortress is a soldier too, so it is sorted out before the attack pattern and arc time are
    // looked at. With two or more attack sockets it counts as a bunker, otherwise as a tower.
    auto* f = dynamic_cast<BaseFortress*>(s);
    if (f != nullptr) {
      (f->attackSockets.size() > 1 ? bunkers : towers) += 1;
    } else if (s->pattern == BaseSoldier::AttackPattern::RapidFire) {
      ++gunners;
    } else if (s->arcTime > 0.0f) {
      ++mortars;
    } else {
      ++rifles;
    }
  }
  EXPECT_GT(rifles, 0);
  EXPECT_GT(gunners, 0);
  EXPECT_GT(mortars, 0);
  EXPECT_GT(towers, 0);
  EXPECT_GT(bunkers, 0);
}

// The dinosaur's volumes see only the layers consumables live on: every collider the town's actors
// are found by (placed ones, obstacles and the threat's wave enemies) is on one of those.
TEST_F(TownActorsTest, EveryConsumableIsFoundOnALayerTheDinosaursVolumesSee) {
  EnterGameplay();
  std::vector<platform::Component*> actors;
  for (auto& ref : Town().enemies) actors.push_back(ref.Get());
  for (auto& ref : Town().obstacles) actors.push_back(ref.Get());
  // The argument true takes in inactive children, which is how wave enemies wait in their keeps.
  for (BaseEnemy* kept : run->threat->GetComponentsInChildren<BaseEnemy>(true)) actors.push_back(kept);
  int found = 0;
  for (platform::Component* actor : actors) {
    ASSERT_NE(actor, nullptr);
    for (platform::Collider* c : actor->GetComponentsInChildren<platform::Collider>(true)) {
      // Colliders that lead to no consumable are left out, since the layer rule does not concern
      // them.
      if (FindConsumable(*c) == nullptr) continue;
      ++found;
      // The layer is an index and kLayers a bit mask, so the index is shifted first: layer 3
      // becomes 8, which must overlap the mask.
      EXPECT_NE((1 << c->gameObject().layer()) & GenericTrigger::kLayers, 0)
          << actor->gameObject().name() << "/" << c->gameObject().name() << " on layer " << c->gameObject().layer();
    }
  }
  // Without a floor on the count, the loop would also pass if no collider led to a consumable.
  EXPECT_GT(found, 100);
}

TEST_F(TownActorsTest, ARiflemanInTheTownShootsTheDinosaurAndItsShotsHurt) {
  EnterGameplay();
  BaseSoldier* rifle = nullptr;
  for (auto& ref : Town().enemies) {
    auto* s = dynamic_cast<BaseSoldier*>(ref.Get());
    if (s != nullptr && dynamic_cast<BaseFortress*>(s) == nullptr &&
        s->pattern == BaseSoldier::AttackPattern::INVALID) {
      rifle = s;
      break;
    }
  }
  ASSERT_NE(rifle, nullptr);
  // The dinosaur has to be open to harm for the second wait below to see damage.
  Dino().invincible = false;
  const Vector3 at = rifle->transform().position();
  // Half the fire range leaves a margin: with a range of 20 the dinosaur stands 10 away along z.
  PlaceDino(at + Vector3(0.0f, 0.0f, rifle->fireRange * 0.5f));
  // The pool is a shared instance, so a new shot is recognised by the count rising above this
  // value, not by its being above zero.
  const auto shots = ProjectilePool::Instance().EnemyShots();
  ASSERT_TRUE(FramesUntil([&] { return ProjectilePool::Instance().EnemyShots() > shots; }, 300));
  // The first wait shows that a shot was fired, this one that it hit. Asking for the projectile
  // cause keeps damage of another kind from satisfying it.
  ASSERT_TRUE(FramesUntil([&] { return Dino().DamageTaken(DamageCause::Projectile) > 0; }, 300))
      << "a shot from " << at.x << " " << at.z << " reached the dinosaur";
}

TEST_F(TownActorsTest, OverTenRunsThePlacedArmyIsBackAtEachStartAndTheEnemyListDoesNotGrow) {
  EnterGameplay();
  // The pointers are used again after each restart, so the test relies on placed soldiers being
  // reset in place rather than destroyed and made anew.
  std::vector<std::pair<BaseSoldier*, Vector3>> placed;
  for (auto& ref : Town().enemies) {
    if (auto* s = dynamic_cast<BaseSoldier*>(ref.Get())) placed.emplace_back(s, s->StartingPosition());
  }
  ASSERT_FALSE(placed.empty());
  const std::size_t listed = Town().enemies.size();
  // The keeps were filled while the run started: no wave of any run makes another enemy.
  const int made = run->threat->EnemiesMade();
  EXPECT_GT(made, 0);
  for (int r = 0; r < 10; ++r) {
    SCOPED_TRACE(r);
    // A hot run: threat rises, a wave arrives, a placed soldier dies.
    run->threat->AddThreatScore(1000.0f);
    Frames(2);
    EXPECT_GT(run->threat->Spawned().size(), 0u);
    // Wave enemies join the town's list while they are out, which is why the list has to shrink
    // back to its old size after the restart.
    EXPECT_GT(Town().enemies.size(), listed);
    // The index wraps around: with 4 placed soldiers, run 5 kills number 1.
    placed[static_cast<std::size_t>(r) % placed.size()].first->TakeDamage(1000.0f, false);
    Dino().LoseHealth(Dino().CurrentHealth() + 10);
    ASSERT_TRUE(ContinueToMenu());
    run->StartNewLevel();
    Frames(2);
    EXPECT_EQ(run->threat->threatLevel, 0);
    EXPECT_TRUE(run->threat->Spawned().empty());
    EXPECT_EQ(Town().enemies.size(), listed);
    EXPECT_EQ(run->threat->EnemiesMade(), made);
    for (BaseEnemy* kept : run->threat->GetComponentsInChildren<BaseEnemy>(true)) {
      EXPECT_FALSE(kept->gameObject().activeSelf()) << "a threat restart leaves no wave enemy out";
    }
    for (auto& [soldier, start] : placed) {
      EXPECT_TRUE(soldier->alive);
      // Far from the dinosaur it may be asleep, standing where it starts.
      EXPECT_TRUE(soldier->gameObject().activeSelf() || Town().IsAsleep(*soldier));
      EXPECT_LT(glm::distance(soldier->transform().position(), start), 0.01f);
    }
    // The loop body expects to begin in gameplay, as the first pass does.
    EnterGameplay();
  }
}

TEST_F(TownActorsTest, AKeptSoldierComesBackFromItsKeepFreshAtTheNewSpotAndShootsAgain) {
  EnterGameplay();
  // Putting the dinosaur down where it already stands clears its stick and velocity. The spawn
  // point checked further down is worked out from its position, so it must not wander off between
  // the wave and the check.
  PlaceDino(Dino().transform().position());
  ThreatController& threat = *run->threat;
  threat.AddThreatScore(1000.0f);
  Frames(2);
  ASSERT_FALSE(threat.Spawned().empty());
  auto* soldier = dynamic_cast<BaseSoldier*>(threat.Spawned()[0].Get());
  ASSERT_NE(soldier, nullptr);
  // Everything a wave enemy goes through: hurt (a bar over it), set burning, targeted (red),
  // killed and thrown.
  soldier->TakeDamage(soldier->MaxHealth() * 0.5f, false);
  EXPECT_NE(soldier->HealthBar(), nullptr);
  soldier->SetOnFlames(0.1f, 0.5f, 100.0f);
  soldier->OnConsumableTargeted();
  soldier->TakeDamage(1000.0f, false);
  ASSERT_TRUE(soldier->TryToYeet());
  Frames(3);
  const Vector3 thrownFrom = soldier->transform().position();
  // The restart puts the first spawned away last, on top of its keep; the next wave drawing its
  // template brings it back before any other.
  bool back = false;
  // A wave need not draw this soldier's template, hence the repeated tries. Each restart must put
  // the soldier away again before the next wave is raised.
  for (int wave = 0; wave < 30 && !back; ++wave) {
    threat.Restart();
    EXPECT_FALSE(soldier->gameObject().activeSelf());
    threat.AddThreatScore(1000.0f);
    Frames(1);
    for (const auto& ref : threat.Spawned()) back = back || ref.Get() == soldier;
  }
  ASSERT_TRUE(back) << "30 waves never drew its template";
  EXPECT_TRUE(soldier->alive);
  EXPECT_FLOAT_EQ(soldier->health, soldier->MaxHealth());
  EXPECT_FALSE(soldier->onFire);
  EXPECT_EQ(soldier->HealthBar(), nullptr);
  EXPECT_EQ(soldier->State(), BaseSoldier::SoldierState::Idle);
  EXPECT_TRUE(soldier->gameObject().activeSelf());
  EXPECT_EQ(soldier->transform().parent(), &Town().transform());
  // The soldier has already lived through a frame, so a little movement from its start is allowed.
  EXPECT_LT(Flat(soldier->transform().position(), soldier->StartingPosition()), 0.5f);
  EXPECT_GT(Flat(soldier->StartingPosition(), thrownFrom), 0.01f);
  const Vector3 point = run->level->GetEnemySpawnPoint(Dino().transform().position(),
                                                       controller->GetGameSettings().threat->enemySpawnDistance);
  EXPECT_LT(Flat(soldier->StartingPosition(), point), threat.waveSpread + 0.01f) << "in the ring of this wave";
  ASSERT_NE(soldier->rBody.Get(), nullptr);
  EXPECT_TRUE(soldier->rBody->isKinematic());
  // The soldier may have gone through several restarts and waves by now. A count of 0 would mean
  // it was not listed again, and 2 that an old entry stayed behind.
  EXPECT_EQ(
      std::count_if(Town().enemies.begin(), Town().enemies.end(), [&](const auto& e) { return e.Get() == soldier; }), 1)
      << "listed once in the town";
  // Alone in range, it shoots the dinosaur again.
  for (const auto& ref : threat.Spawned()) {
    if (ref.Get() != soldier) ref->TakeDamage(1000.0f, false);
  }
  PlaceDino(soldier->transform().position() + Vector3(0.0f, 0.0f, soldier->fireRange * 0.5f));
  // Any other gun near enough to fire would blur whose shot it was.
  for (auto& ref : Town().enemies) {
    auto* other = dynamic_cast<BaseSoldier*>(ref.Get());
    if (other == nullptr || other == soldier || !other->alive) continue;
    // Twice the range leaves room for movement during the wait: a gun with range 15 is removed if
    // it stands within 30.
    if (Flat(other->transform().position(), Dino().transform().position()) < 2.0f * other->fireRange) {
      other->TakeDamage(1000.0f, false);
    }
  }
  const auto shots = ProjectilePool::Instance().EnemyShots();
  EXPECT_TRUE(FramesUntil([&] { return ProjectilePool::Instance().EnemyShots() > shots; }, 300));
}

TEST_F(TownActorsTest, APersonFleesFromTheDinosaurAndTheBigOneChasesIt) {
  EnterGameplay();
  BaseCivilian* person = FindCivilian(true, false);
  ASSERT_NE(person, nullptr);
  const Vector3 p = person->transform().position();
  // Half the detection range puts the dinosaur well inside it, so the person can notice it without
  // either having to approach.
  const Vector3 offset = Vector3(person->detectionRange * 0.5f, 0.0f, 0.0f);
  PlaceDino(p + offset);
  ASSERT_TRUE(FramesUntil([&] { return person->State() == State::RunningAway; }, 120));
  const float start = Flat(person->transform().position(), Dino().transform().position());
  Frames(90);
  // The gap must grow by more than 2 units in 90 frames, so merely entering the fleeing state is
  // not enough.
  EXPECT_GT(Flat(person->transform().position(), Dino().transform().position()), start + 2.0f);

  // This one must be too big to eat and also flagged to chase.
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
  // The dot product measures how much of the movement went towards where the dinosaur stood at the
  // start. Moving 3 units along x when the unit direction is (0.6, 0, 0.8) gives 1.8 and fails,
  // although the distance check above passes.
  EXPECT_GT(glm::dot(Vector3(moved.x, 0, moved.z), glm::normalize(Vector3(towards.x, 0, towards.z))), 2.0f);
}

}  // namespace
