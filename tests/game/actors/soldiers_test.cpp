// Soldiers, fortresses and their projectiles on the real engine: real bodies and triggers, the
// manual clock, a bare game controller with a dinosaur standing in for a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/actors/actor_layers.h"
#include "game/actors/base_enemy.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/actors/trajectory.h"
#include "game/dinosaur/player.h"
#include "game/game_types.h"
#include "game/run/gameplay_controller.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using Pattern = BaseSoldier::AttackPattern;

// Builds a small battlefield by hand: a bullet template loaded from a temporary folder, a
// controller with its run, and a kinematic dinosaur at z = 12. Helpers add walls, enemies and
// shooters, whose shots come from the shared projectile pool. Shooters act when a test calls
// HandleUpdate, while Frames moves the clock and the physics, so a test decides exactly when a
// soldier sees the dinosaur and when it fires. A shooter's fields and sockets must be set before
// its Initialize call.
class SoldiersTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Physics settings and the random seed are fixed here, so an earlier test in the same process
    // cannot change the result.
    platform::Physics::ResetSettings();
    platform::Random::InitState(5);
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    folder_ = std::filesystem::temp_directory_path() / ("chompton-soldiers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The stream is a temporary object: it closes at the end of this statement, so the file is
    // complete before the database reads it.
    std::ofstream(folder_ / "bullet.json") << R"({"$type": "Template", "root": {"name": "Bullet", "layer": 12,
      "components": [{"$type": "BaseProjectile", "radius": 0.2, "explosionTime": 0.2}]}})";
    // Types are registered before the load, because the template names BaseProjectile as a
    // component.
    RegisterGameTypes(registry_);
    database_ = std::make_unique<platform::AssetDatabase>(registry_, folder_.string());
    bullet = database_->Load<platform::Template>("bullet.json");
    ASSERT_NE(bullet, nullptr);

    GameObject& root = GameObject::Create("Game");
    controller = &root.AddComponent<GameController>();
    run = &GameObject::Create("Gameplay").AddComponent<GameplayController>();
    controller->gameplay.Reset(run);
    run->Initialize(*controller);

    // The dinosaur's body: its collider sits on a child, as on the shipped template.
    platform::ConstructionScope building;
    GameObject& dinoObject = GameObject::Create("Dino");
    dinoObject.SetLayer(ActorLayers::Dinosaur);
    dinoObject.transform().SetPosition(Vector3(0.0f, 0.0f, 12.0f));
    auto& body = dinoObject.AddComponent<platform::Rigidbody>();
    // Kinematic and without gravity, the dinosaur stays where a test puts it and is not pushed by
    // hits.
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    GameObject& hull = GameObject::Create("Hull", &dinoObject.transform());
    hull.SetLayer(ActorLayers::Dinosaur);
    auto& capsule = hull.AddComponent<platform::CapsuleCollider>();
    capsule.SetRadius(1.0f);
    capsule.SetHeight(3.0f);
    capsule.SetCenter(Vector3(0.0f, 1.5f, 0.0f));
    dino = &dinoObject.AddComponent<Player>();
    // These values are set directly because no real run starts here. With 100 health, one hit of 7
    // shows up as 93.
    dino->currentSize = 1;
    dino->maxHealth = 100;
    dino->currentHealth = 100;
    run->player.Reset(dino);
  }

  // The engine comes down first, while the database and the bullet template still exist. The
  // folder goes last, once nothing can read from it.
  void TearDown() override {
    EngineTest::TearDown();
    database_.reset();
    std::filesystem::remove_all(folder_);
  }

  // A static box standing in the line of fire, or a region's trigger volume.
  GameObject& Box(const char* name, Vector3 at, Vector3 size, int layer, bool trigger = false) {
    GameObject& object = GameObject::Create(name);
    object.SetLayer(layer);
    object.transform().SetPosition(at);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return object;
  }

  // An enemy with a kinematic body and, optionally, a second collider on a child.
  BaseEnemy& Target(Vector3 at, bool twoColliders = false) {
    GameObject& object = GameObject::Create("Target");
    object.SetLayer(ActorLayers::Enemies);
    object.transform().SetPosition(at);
    auto& body = object.AddComponent<platform::Rigidbody>();
    body.SetIsKinematic(true);
    object.AddComponent<platform::BoxCollider>().SetSize(Vector3(1.0f));
    // The arm spans 0.55 to 1.05 in local x, beside the body's box that ends at 0.5. One enemy
    // then has two separate colliders that a blast can find.
    if (twoColliders) {
      GameObject& arm = GameObject::Create("Arm", &object.transform());
      arm.SetLayer(ActorLayers::Enemies);
      arm.transform().SetLocalPosition(Vector3(0.8f, 0.0f, 0.0f));
      arm.AddComponent<platform::BoxCollider>().SetSize(Vector3(0.5f));
    }
    auto& enemy = object.AddComponent<BaseEnemy>();
    enemy.health = 100.0f;
    enemy.scoreOnDestroy = 0;
    enemy.Initialize(*run);
    return enemy;
  }

  // Initialize is left to the caller, because sockets, turret and a different fire rate have to be
  // in place first. Detection reaches 20 units and fire 30, so there is a band where a soldier
  // that is already chasing can shoot but an idle one would not notice the dinosaur.
  template <typename T>
  T& Shooter(Vector3 at, Pattern pattern, int amount) {
    GameObject& object = GameObject::Create("Shooter");
    object.SetLayer(ActorLayers::Enemies);
    object.transform().SetPosition(at);
    auto& soldier = object.AddComponent<T>();
    soldier.projectile.Set(bullet, "bullet.json");
    soldier.pattern = pattern;
    soldier.fireAmount = amount;
    soldier.fireRate = 1.0f;
    soldier.projectileSpeed = 20.0f;
    soldier.damage = 7;
    soldier.detectionRange = 20.0f;
    soldier.fireRange = 30.0f;
    return soldier;
  }

  // A child of the shooter, so it moves and turns with it. The caller still has to hand its
  // transform to the soldier.
  GameObject& Socket(BaseSoldier& owner, Vector3 local) {
    GameObject& socket = GameObject::Create("Socket", &owner.transform());
    socket.transform().SetLocalPosition(local);
    return socket;
  }

  // Yaw of a flying projectile's velocity about straight +z, in degrees.
  static float Yaw(const BaseProjectile& p) {
    const Vector3 v = p.body->velocity();
    return glm::degrees(std::atan2(v.x, v.z));
  }

  // The false argument leaves out inactive shots waiting in the pool, and the check inside drops
  // those already bursting, so what remains is still on its way.
  std::vector<BaseProjectile*> Flying() {
    std::vector<BaseProjectile*> out;
    for (BaseProjectile* p : ProjectilePool::Instance().GetComponentsInChildren<BaseProjectile>(false)) {
      if (!p->Exploding()) out.push_back(p);
    }
    return out;
  }

  std::filesystem::path folder_;
  // Declared before the database that is built on it, so it is destroyed after it.
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  const platform::Template* bullet = nullptr;
  GameController* controller = nullptr;
  GameplayController* run = nullptr;
  Player* dino = nullptr;
};

TEST_F(SoldiersTest, AFortressWithThreeSocketsAndATwoShotFanFiresSixShotsSymmetricAboutItsForwardAxis) {
  auto& fortress = Shooter<BaseFortress>(Vector3(0.0f), Pattern::Fan, 2);
  fortress.anglePerShot = 10.0f;
  for (float x : {-2.0f, 0.0f, 2.0f})
    fortress.attackSockets.emplace_back(&Socket(fortress, Vector3(x, 1.0f, 0.0f)).transform());
  fortress.Initialize(*run);
  dino->transform().SetPosition(Vector3(0.0f, 0.0f, 15.0f));
  // 55 frames at 50 per second are 1.1 s, just past the 1 s wait.
  Frames(55);               // the first volley waits fireRate after initialisation
  fortress.HandleUpdate();  // turns to the dinosaur and starts chasing
  fortress.HandleUpdate();  // fires
  const std::vector<BaseProjectile*> shots = Flying();
  ASSERT_EQ(shots.size(), 6u);
  std::vector<float> yaws;
  for (BaseProjectile* p : shots) {
    // Each socket looks at the dinosaur, so each pair straddles that socket's line to it.
    const platform::Transform& from = p->transform();
    const Vector3 toDino = dino->transform().position() - from.position();
    // No frame has passed since the volley, so a shot's position is still its socket's. The outer
    // sockets, 2 units to the side, aim about 7.6 degrees inward at a dinosaur 15 units away.
    // Subtracting that line leaves just the fan angle.
    yaws.push_back(Yaw(*p) - glm::degrees(std::atan2(toDino.x, toDino.z)));
  }
  // Sorting puts the three left shots first and the three right ones last, whatever order the
  // sockets fired in.
  std::sort(yaws.begin(), yaws.end());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(yaws[i], -5.0f, 0.5f);
    EXPECT_NEAR(yaws[i + 3], 5.0f, 0.5f);
  }
  fortress.HandleUpdate();  // the timer waits again
  EXPECT_EQ(Flying().size(), 6u);
}

TEST_F(SoldiersTest, FanAnglesAreSymmetricAndASingleShotFliesStraight) {
  struct Case {
    int n;
    float angle;
    std::vector<float> expected;
  };
  // The expected values follow (i - (n - 1) / 2) × angle. For four shots 6 degrees apart, the
  // first is -1.5 × 6 = -9 and the last 1.5 × 6 = 9.
  const Case cases[] = {{1, 10.0f, {0.0f}},
                        {2, 10.0f, {-5.0f, 5.0f}},
                        {3, 10.0f, {-10.0f, 0.0f, 10.0f}},
                        {4, 6.0f, {-9.0f, -3.0f, 3.0f, 9.0f}}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.n; ++i) EXPECT_FLOAT_EQ(BaseSoldier::FanAngle(i, c.n, c.angle), c.expected[i]) << c.n;
  }
}

// One row of the parameterised test: what stands between soldier and dinosaur, on which layer, and
// whether the shot still gets through.
struct LineOfFire {
  const char* blocker;
  int layer;  // -1: nothing in the way
  bool hurts;
};

class SoldierShotTest : public SoldiersTest, public ::testing::WithParamInterface<LineOfFire> {};

TEST_P(SoldierShotTest, AnEnemyShotCrossesRegionsAndEnemiesToHurtTheDinosaurButObstaclesAndWallsStopIt) {
  const LineOfFire& c = GetParam();
  // The region box covers shooter and dinosaur alike.
  Box("Region", Vector3(0.0f, 2.0f, 0.0f), Vector3(80.0f, 8.0f, 80.0f), 0, true);
  // Tested before the general branch, which would also accept this layer: an enemy in the way must
  // be a real BaseEnemy with a body, not a bare box. Both kinds stand at z = 6, halfway to the
  // dinosaur.
  if (c.layer == ActorLayers::Enemies) {
    Target(Vector3(0.0f, 1.0f, 6.0f));
  } else if (c.layer >= 0) {
    Box("Blocker", Vector3(0.0f, 1.0f, 6.0f), Vector3(3.0f, 3.0f, 0.5f), c.layer);
  }
  auto& soldier = Shooter<BaseSoldier>(Vector3(0.0f), Pattern::INVALID, 1);
  soldier.attackSocket.Reset(&Socket(soldier, Vector3(0.0f, 1.2f, 0.0f)).transform());
  // Socket and turret are the same transform, so aiming the turret also aims the point the shot
  // leaves from.
  soldier.turret.Reset(&soldier.attackSocket->gameObject().transform());
  soldier.Initialize(*run);
  Frames(55);
  soldier.HandleUpdate();  // sees the dinosaur
  soldier.HandleUpdate();  // fires one shot
  ASSERT_EQ(ProjectilePool::Instance().EnemyShots(), 1);
  // 1.2 s at 20 units per second covers 24 units, twice the distance to the dinosaur, and leaves
  // time for the 0.2 s explosion.
  Frames(60);
  EXPECT_EQ(dino->CurrentHealth(), c.hurts ? 93 : 100);
  EXPECT_EQ(dino->DamageTaken(DamageCause::Projectile), c.hurts ? 7 : 0);
  EXPECT_TRUE(Flying().empty()) << "the shot exploded";
}

INSTANTIATE_TEST_SUITE_P(Blockers, SoldierShotTest,
                         ::testing::Values(LineOfFire{"open street", -1, true},
                                           LineOfFire{"another enemy", ActorLayers::Enemies, true},
                                           LineOfFire{"a parked car", ActorLayers::Obstacles, false},
                                           LineOfFire{"a wall", ActorLayers::Scenery, false}),
                         [](const ::testing::TestParamInfo<LineOfFire>& info) {
                           // Test names may hold only letters, digits and underscores, so "open
                           // street" becomes "open_street".
                           std::string name = info.param.blocker;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST_F(SoldiersTest, ABlastDamagesEachEnemyInItsRadiusOnce) {
  Box("Wall", Vector3(0.0f, 1.0f, 10.0f), Vector3(6.0f, 4.0f, 0.5f), ActorLayers::Scenery);
  // If damage were dealt per collider, this enemy would lose 20 and end at 80 instead of 90.
  BaseEnemy& near = Target(Vector3(1.0f, 1.0f, 8.5f), true);  // two colliders inside the blast
  // The wall's near face is at z = 9.75. From there this enemy's centre is about 2.7 units away,
  // inside the radius of 3, while the one at z = 2 is nearly 8 away.
  BaseEnemy& edge = Target(Vector3(-2.0f, 1.0f, 8.0f));
  BaseEnemy& far = Target(Vector3(0.0f, 1.0f, 2.0f));
  BaseProjectile* rocket =
      ProjectilePool::Instance().Spawn(*bullet, Vector3(0.0f, 1.0f, 4.0f), platform::Quat::Identity);
  ASSERT_NE(rocket, nullptr);
  // A player rocket passes through the dinosaur's side and the enemies it flies by, bursting on
  // the wall.
  rocket->LaunchProjectile(10, 15.0f, 5.0f, 3.0f, true, ActorLayers::Mask(ActorLayers::Enemies));
  Frames(40);
  // After 40 frames the burst may still be running or the shot may be back in the pool, so either
  // state counts.
  EXPECT_TRUE(rocket->Exploding() || !rocket->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(near.health, 90.0f);
  EXPECT_FLOAT_EQ(edge.health, 90.0f);
  EXPECT_FLOAT_EQ(far.health, 100.0f);
}

TEST_F(SoldiersTest, ASoldierChasesWithinDetectionFiresWithinRangeGivesUpFarAwayAndStopsWhenDead) {
  auto& soldier = Shooter<BaseSoldier>(Vector3(0.0f), Pattern::INVALID, 1);
  // The 10 frames between steps last 0.2 s, twice this wait, so the timer is always ready and a
  // held shot must come from distance or state.
  soldier.fireRate = 0.1f;
  soldier.Initialize(*run);
  Frames(10);
  struct Step {
    float distance;
    BaseSoldier::SoldierState state;
    bool fires;
  };
  // The rows are one sequence, each starting from the state the last one left. At 29 the soldier
  // fires though it is beyond detection, because it is already chasing; at 45 it is out of fire
  // range but keeps chasing; at 61 it gives up.
  const Step steps[] = {{25.0f, BaseSoldier::SoldierState::Idle, false},
                        {19.0f, BaseSoldier::SoldierState::ChasingEnemy, false},  // turns to chase
                        {29.0f, BaseSoldier::SoldierState::ChasingEnemy, true},
                        {45.0f, BaseSoldier::SoldierState::ChasingEnemy, false},
                        {61.0f, BaseSoldier::SoldierState::Idle, false}};
  for (const Step& s : steps) {
    dino->transform().SetPosition(Vector3(0.0f, 0.0f, s.distance));
    const auto before = ProjectilePool::Instance().EnemyShots();
    soldier.HandleUpdate();
    EXPECT_EQ(soldier.State(), s.state) << s.distance;
    EXPECT_EQ(ProjectilePool::Instance().EnemyShots() - before, s.fires ? 1 : 0) << s.distance;
    Frames(10);
  }
  dino->transform().SetPosition(Vector3(0.0f, 0.0f, 10.0f));
  // Brings the idle soldier back to chasing, so that its silence afterwards comes from its death
  // and not from having no target.
  soldier.HandleUpdate();
  soldier.TakeDamage(1000.0f, false);
  const auto before = ProjectilePool::Instance().EnemyShots();
  // 20 frames are 0.4 s, time for several shots if it were still alive.
  for (int i = 0; i < 20; ++i) {
    soldier.HandleUpdate();
    Frames(1);
  }
  EXPECT_EQ(ProjectilePool::Instance().EnemyShots(), before) << "a dead soldier holds its fire";
}

TEST_F(SoldiersTest, ARapidVolleyOfFourSpacesItsShotsAndTheNextWaitsAfterTheLastShot) {
  auto& soldier = Shooter<BaseSoldier>(Vector3(0.0f), Pattern::RapidFire, 4);
  soldier.delayPerShot = 0.2f;
  soldier.Initialize(*run);
  dino->transform().SetPosition(Vector3(0.0f, 0.0f, 10.0f));
  Frames(51);
  // This update turns the soldier to the chase. It runs before the count, so the volley starts
  // inside the loop.
  soldier.HandleUpdate();
  std::vector<int> shotFrames;
  std::int64_t seen = ProjectilePool::Instance().EnemyShots();
  for (int frame = 0; frame < 100; ++frame) {  // 2 seconds at 50 frames per second
    soldier.HandleUpdate();
    const std::int64_t now = ProjectilePool::Instance().EnemyShots();
    // Adds one entry per new shot, so two shots in the same frame would be listed twice and fail
    // the spacing checks.
    for (; seen < now; ++seen) shotFrames.push_back(frame);
    Frames(1);
  }
  // The first volley takes about 30 frames and the next wait 50, so the fifth shot is due near
  // frame 80 of the 100.
  ASSERT_GE(shotFrames.size(), 5u);
  // A delay of 0.2 s is 10 frames, so shots two to four come about 10, 20 and 30 frames after the
  // first.
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(shotFrames[i] - shotFrames[0], i * 10, 1) << i;
  // The last shot of the volley restarted the timer: the next volley comes 1 s after it.
  EXPECT_NEAR(shotFrames[4] - shotFrames[3], 50, 2);
}

TEST(TrajectoryTest, LaunchVelocitiesReachTheTargetAndDegenerateShotsAreRefused) {
  const Vector3 g(0.0f, -9.81f, 0.0f);
  const Vector3 start(0.0f), target(10.0f, 0.0f, 0.0f);
  const Vector3 angled = Trajectory::HitTargetByAngle(start, target, g, 45.0f);
  // On level ground a 45 degree shot carries v² / g, so 10 units need the root of 98.1, about 9.9.
  // At that angle the x and y parts are equal.
  EXPECT_NEAR(glm::length(angled), std::sqrt(9.81f * 10.0f), 0.01f);
  EXPECT_NEAR(angled.x, angled.y, 1e-3f);
  struct Case {
    Vector3 to;
    float t;
  };
  for (const Case& c : {Case{{10, 0, 0}, 1.5f}, Case{{-4, 3, 7}, 0.8f}, Case{{0, 5, 0}, 1.0f}}) {
    const Vector3 v = Trajectory::HitTargetAtTime(start, c.to, g, c.t);
    // Puts the velocity back into the motion equation, so the check does not depend on how the
    // solver found it.
    const Vector3 landed = v * c.t + 0.5f * g * c.t * c.t;
    EXPECT_NEAR(glm::distance(landed, c.to), 0.0f, 1e-3f);
  }
  // At speed 12 the longest level throw is 144 / 9.81, about 14.7 units. A target at 10 can thus
  // be hit by two arcs, one near 21 degrees and one near 69, and both must land.
  for (bool lobbed : {false, true}) {
    const Vector3 v = lobbed ? Trajectory::HitTargetBySpeedMax(start, target, g, 12.0f)
                             : Trajectory::HitTargetBySpeedMin(start, target, g, 12.0f);
    EXPECT_NEAR(glm::length(v), 12.0f, 1e-3f);
    // Horizontal speed is constant, so 10 / v.x is the arrival time, and the height must be back
    // at 0 by then.
    const float t = 10.0f / v.x;
    EXPECT_NEAR(v.y * t - 0.5f * 9.81f * t * t, 0.0f, 1e-2f) << lobbed;
  }
  // A zero vector means there is no valid launch: no flight time, a target straight overhead at 45
  // degrees, or a vertical throw at a target to the side.
  EXPECT_EQ(Trajectory::HitTargetAtTime(start, target, g, 0.0f), Vector3(0.0f));
  EXPECT_EQ(Trajectory::HitTargetByAngle(start, Vector3(0, 5, 0), g, 45.0f), Vector3(0.0f));
  EXPECT_EQ(Trajectory::HitTargetByAngle(start, target, g, 90.0f), Vector3(0.0f));
  // Straight up has no horizontal distance to divide by, yet it is solvable: speed 12 climbs to
  // about 7.3 units, above the target at 5.
  const Vector3 up = Trajectory::HitTargetBySpeedMin(start, Vector3(0, 5, 0), g, 12.0f);
  EXPECT_FALSE(std::isnan(up.x) || std::isnan(up.y) || std::isnan(up.z));
  EXPECT_GT(up.y, 0.0f);
}

}  // namespace

namespace {

TEST_F(SoldiersTest, ARecycledShotFliesFromItsNewSocketInsteadOfBurstingWhereItLastExploded) {
  Box("Wall", Vector3(0.0f, 1.0f, 3.0f), Vector3(6.0f, 4.0f, 0.5f), ActorLayers::Scenery);
  ProjectilePool& pool = ProjectilePool::Instance();
  BaseProjectile* first = pool.Spawn(*bullet, Vector3(0.0f, 1.0f, 0.0f), platform::Quat::Identity);
  ASSERT_NE(first, nullptr);
  first->LaunchProjectile(1, 20.0f, 5.0f, 0.0f, false, 0);
  Frames(30);  // bursts on the wall and goes back to the pool
  ASSERT_FALSE(first->gameObject().activeSelf());
  // The wall covers x from -3 to 3, so a shot at x = 30 could meet it only if its body were still
  // at the old place.
  BaseProjectile* second = pool.Spawn(*bullet, Vector3(30.0f, 1.0f, 0.0f), platform::Quat::Identity);
  ASSERT_EQ(second, first) << "the pool hands the same shot out again";
  second->LaunchProjectile(1, 20.0f, 5.0f, 0.0f, false, 0);
  // 0.1 s at 20 units per second is about 2 units, enough to pass z = 1 if the shot really flies.
  Frames(5);
  EXPECT_FALSE(second->Exploding()) << "nothing stands between x = 30 and open ground";
  EXPECT_GT(second->transform().position().z, 1.0f);
}

}  // namespace
