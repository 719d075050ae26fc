/*
 * Runs the physics layer through the engine: bodies, colliders, triggers, layers, forces, queries
 * and the heap behind the physics library. Tests build scenes with Box and Ball, attach a Recorder
 * to log callbacks, then advance time with Frames or Physics::Simulate and check positions,
 * velocities and the log. Most changes are checked after at least one step, while some queries are
 * checked right after a collider moves. Settings such as gravity and the layer matrix outlive a
 * scene, so the PhysicsTest fixture resets them around its tests.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/physics/bullet_heap.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Writes every physics callback it gets as "<Kind>:<other object name>".
class Recorder : public Component {
public:
  std::vector<std::string> log;
  // Filled by enter events alone, so front() is the first touch, with its contacts and impact
  // velocity.
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& other) override { log.push_back("TriggerEnter:" + other.gameObject().name()); }
  void OnTriggerStay(Collider& other) override { log.push_back("TriggerStay:" + other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { log.push_back("TriggerExit:" + other.gameObject().name()); }
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("CollisionEnter:" + Name(c));
    collisions.push_back(c);
  }
  void OnCollisionStay(const Collision& c) override { log.push_back("CollisionStay:" + Name(c)); }
  void OnCollisionExit(const Collision& c) override { log.push_back("CollisionExit:" + Name(c)); }
  // Matches the whole entry, so kind and object name must both agree; objects that share a name
  // are counted together.
  int Count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : log) n += e == entry ? 1 : 0;
    return n;
  }
  // The log with repeated stays folded, so sequences read as enter, stay, exit.
  std::vector<std::string> Folded() const {
    std::vector<std::string> out;
    for (const auto& e : log) {
      // Drops a stay only when it equals the entry just before it. Enter, Stay, Stay, Exit becomes
      // Enter, Stay, Exit, while a repeated enter or exit remains visible as an error.
      if (!out.empty() && out.back() == e && e.find("Stay") != std::string::npos) continue;
      out.push_back(e);
    }
    return out;
  }

private:
  // A collision may have no object on its other side; such an entry is logged as "?" instead of
  // dereferencing null.
  static std::string Name(const Collision& c) { return c.gameObject() != nullptr ? c.gameObject()->name() : "?"; }
};

class PhysicsTest : public testing_support::EngineTest {
protected:
  // The base fixture runs first, then gravity and the layer matrix return to their defaults before
  // the test body starts.
  void SetUp() override {
    EngineTest::SetUp();
    Physics::ResetSettings();
  }
  // Resets once more after the base has torn down, so changed settings do not leak into tests that
  // use another fixture.
  void TearDown() override {
    EngineTest::TearDown();
    Physics::ResetSettings();
  }

  // Adds no Rigidbody, so the box is static until the caller gives it one. The size is the full
  // edge length, not half of it.
  static GameObject& Box(const std::string& name, Vector3 position, Vector3 size, bool trigger = false) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetPosition(position);
    auto& box = go.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return go;
  }
  // Comes with a Rigidbody, dynamic unless kinematic is set, so a plain Ball falls under gravity
  // as soon as steps run.
  static GameObject& Ball(const std::string& name, Vector3 position, float radius, bool kinematic = false) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetPosition(position);
    go.AddComponent<SphereCollider>().SetRadius(radius);
    go.AddComponent<Rigidbody>().SetIsKinematic(kinematic);
    return go;
  }
  static Recorder& Record(GameObject& go) { return go.AddComponent<Recorder>(); }
};

TEST_F(PhysicsTest, DynamicBodyComesToRestOnAStaticBox) {
  Box("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
  GameObject& ball = Ball("Ball", Vector3(0, 3, 0), 0.5f);
  Recorder& rec = Record(ball);
  Frames(150);  // 3 s
  // The ground's top is at -0.5 + 0.5 = 0, so a resting ball of radius 0.5 has its centre at 0.5.
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(ball.GetComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
  EXPECT_EQ(rec.Count("CollisionEnter:Ground"), 1);
  EXPECT_EQ(rec.Count("CollisionExit:Ground"), 0);
  // Stays repeat while the contact lasts; a single enter with no exit shows that the contact did
  // not flicker during the rest.
  EXPECT_GT(rec.Count("CollisionStay:Ground"), 10);
  // Calling front() on an empty vector is undefined, so the test has to stop here if no collision
  // was recorded.
  ASSERT_FALSE(rec.collisions.empty());
  const Collision& hit = rec.collisions.front();
  // The drop from 3 to 0.5 gives about sqrt(2 * 9.81 * 2.5) = 7, well above 5. The sign is that of
  // the ground seen from the ball.
  EXPECT_GT(hit.relativeVelocity().y, 5.0f) << "the ground approaches the falling ball from below";
  ASSERT_GT(hit.contactCount(), 0);
  EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-3f) << "normal points from the ground to the ball";
  EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.1f) << "at the ground's surface, give or take one step's sinking";
}

// Bodies at rest fall asleep and wake when something moves into them, through bodies joining,
// leaving and changing their motion kind.
TEST_F(PhysicsTest, RestingBodiesSleepAndWakeWhenAKindChangedBodyMovesIntoThem) {
  Box("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
  // Static posts at x from -8 to -3 and z = 8 populate the world well away from the crates.
  for (int i = 0; i < 6; ++i) Box("Post " + std::to_string(i), Vector3(-8.0f + i, 1, 8), Vector3(0.5f));
  auto crate = [](const std::string& name, Vector3 at) -> Rigidbody& {
    GameObject& go = Box(name, at, Vector3(1.0f));
    return go.AddComponent<Rigidbody>();
  };
  Rigidbody& a = crate("A", Vector3(0, 0.5f, 0));
  GameObject& passer = Ball("Passer", Vector3(6, 0.5f, 0), 0.5f);
  Frames(20);
  // The world's objects change while the crates settle: one leaves, one joins.
  Destroy(passer);
  // B's near face is at 1.5 - 0.5 = 1.0 and A's at 0.5, so the crates start 0.5 apart and settle
  // without touching.
  Rigidbody& b = crate("B", Vector3(1.5f, 0.5f, 0));
  // Six seconds of stepping, long enough for both crates to lose their motion and fall asleep.
  Frames(300);
  EXPECT_TRUE(a.IsSleeping());
  EXPECT_TRUE(b.IsSleeping());

  b.SetIsKinematic(true);
  Frames(2);
  // Changing B's kind while it is half a unit away must not wake A; only contact should.
  EXPECT_TRUE(a.IsSleeping()) << "a body joining the world apart from it";
  // B slides from 1.5 to 0.5 in steps of 0.05. The crates are one unit wide, so they meet when B
  // reaches 1.0 at step 10, and the other ten steps push A to about -0.5.
  for (int i = 1; i <= 20; ++i) {
    b.MovePosition(Vector3(1.5f - 0.05f * static_cast<float>(i), 0.5f, 0));
    Frames(1);
  }
  EXPECT_FALSE(a.IsSleeping()) << "pushed by the kinematic body";
  EXPECT_LT(a.transform().position().x, -0.3f);

  // Turned dynamic again, B must be able to fall asleep like a body that was never kinematic.
  b.SetIsKinematic(false);
  Frames(400);
  EXPECT_TRUE(a.IsSleeping());
  EXPECT_TRUE(b.IsSleeping());
}

TEST_F(PhysicsTest, GravityDefaultAndUseGravityOff) {
  EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
  GameObject& falling = Ball("Falling", Vector3(0, 0, 0), 0.5f);
  GameObject& floating = Ball("Floating", Vector3(5, 0, 0), 0.5f);
  floating.GetComponent<Rigidbody>()->SetUseGravity(false);
  Frames(50);
  // Fifty steps of 0.02 s make one second, so the speed equals gravity's 9.81.
  EXPECT_NEAR(falling.GetComponent<Rigidbody>()->velocity().y, -9.81f, 0.05f);
  EXPECT_FLOAT_EQ(floating.transform().position().y, 0.0f);
}

// The world is made once per process, so only a fresh process shows what a game gets when it
// never resets the physics settings: the re-executed child makes the world inside the check.
TEST(PhysicsWorldDeathTest, FirstWorldOfAProcessFallsWithDefaultGravityWithoutASettingsReset) {
  // This style starts the test program afresh for the child; the faster one would fork the current
  // process along with a world earlier tests may have made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Passes when the child exits with 0 and its stderr matches the text. Half a second of fall
  // should give 9.81 * 0.5 = 4.905 downwards, with no sideways drift.
  EXPECT_EXIT(
      {
        Engine& engine = Engine::Instance();
        engine.Reset();
        engine.UseManualClock(0.02f);
        GameObject& ball = GameObject::Create("Ball");
        ball.AddComponent<SphereCollider>();
        auto& body = ball.AddComponent<Rigidbody>();
        Physics::Simulate(0.5f);
        const Vector3 v = body.velocity();
        std::fprintf(stderr, "velocity after 0.5 s: %g %g %g\n", v.x, v.y, v.z);
        const bool ok = std::abs(v.x) < 1e-4f && std::abs(v.z) < 1e-4f && std::abs(v.y + 9.81f * 0.5f) < 0.01f;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "velocity after 0.5 s");
}

// One way for a mover to meet the box; name becomes the suffix of the test's name.
struct SequenceCase {
  const char* name;
  bool trigger;  // the static box is a trigger (else the mover bumps it)
  bool kinematicMover;
};

// A mover passes into a static box's space, stays there, and is then taken away.
class EnterStayExit : public PhysicsTest, public ::testing::WithParamInterface<SequenceCase> {};

// Runs three phases: apart, touching, apart again. Both sides carry a Recorder, so the same
// sequence must arrive at each with the other object's name.
TEST_P(EnterStayExit, CallbacksComeInOrderToBothSides) {
  const SequenceCase& c = GetParam();
  GameObject& box = Box("Box", Vector3(0, 0, 0), Vector3(2, 2, 2), c.trigger);
  Recorder& boxRec = Record(box);
  GameObject& mover = Ball("Mover", Vector3(5, 0, 0), 0.5f, c.kinematicMover);
  mover.GetComponent<Rigidbody>()->SetUseGravity(false);
  Recorder& moverRec = Record(mover);
  Frames(3);
  // Contact needs a centre distance of at most 1 + 0.5 = 1.5, so at x = 5 nothing may be reported
  // yet.
  EXPECT_TRUE(moverRec.log.empty());
  // A trigger can be entered to its centre. For the solid box, 1.45 overlaps by just 0.05, so the
  // solver has little depth to push out and the contact lasts long enough to report stays.
  mover.transform().SetPosition(Vector3(c.trigger ? 0.0f : 1.45f, 0, 0));
  Frames(5);
  mover.transform().SetPosition(Vector3(5, 0, 0));
  // Clears the speed the bump may have left, so the mover stays where it was put while the exit is
  // delivered.
  mover.GetComponent<Rigidbody>()->SetVelocity(Vector3(0.0f));
  Frames(3);
  const std::string kind = c.trigger ? "Trigger" : "Collision";
  const std::vector<std::string> expectMover = {kind + "Enter:Box", kind + "Stay:Box", kind + "Exit:Box"};
  const std::vector<std::string> expectBox = {kind + "Enter:Mover", kind + "Stay:Mover", kind + "Exit:Mover"};
  // The number of stays depends on how many steps the contact lasts, so the folded log is
  // compared.
  EXPECT_EQ(moverRec.Folded(), expectMover);
  EXPECT_EQ(boxRec.Folded(), expectBox);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EnterStayExit,
                         ::testing::Values(SequenceCase{"DynamicInTrigger", true, false},
                                           SequenceCase{"KinematicInTrigger", true, true},
                                           SequenceCase{"DynamicAgainstSolid", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ball lies deep inside the box, yet neither side is dynamic: no collision is reported and the
// ball is not pushed out.
TEST_F(PhysicsTest, KinematicAgainstStaticSolidReportsNothing) {
  Recorder& boxRec = Record(Box("Box", Vector3(0, 0, 0), Vector3(2, 2, 2)));
  GameObject& mover = Ball("Mover", Vector3(0.5f, 0, 0), 0.5f, true);
  Frames(5);
  EXPECT_TRUE(boxRec.log.empty());
  EXPECT_EQ(mover.transform().position(), Vector3(0.5f, 0, 0));
}

// One layer pairing with its expected outcome. expectEvents covers both trigger and collision
// callbacks, while falling through is worked out from ignore and trigger.
struct LayerCase {
  const char* name;
  int moverLayer;
  int boxLayer;
  bool ignore;  // the two layers ignore each other
  bool trigger;
  bool expectEvents;
};

class LayerFiltering : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerFiltering, MatrixDecidesWhoMeets) {
  const LayerCase& c = GetParam();
  if (c.ignore) Physics::IgnoreLayerCollision(c.moverLayer, c.boxLayer);
  // Asks with the arguments swapped, since the matrix must be symmetric: ignoring (8, 10) also
  // ignores (10, 8).
  EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.boxLayer, c.moverLayer), c.ignore);
  GameObject& box = Box("Box", Vector3(0, 0, 0), Vector3(4, 1, 4), c.trigger);
  box.SetLayer(c.boxLayer);
  GameObject& ball = Ball("Ball", Vector3(0, 2, 0), 0.5f);
  ball.SetLayer(c.moverLayer);
  Recorder& rec = Record(ball);
  // In 1.2 s a free fall covers about 7 units, so an unhindered ball goes from 2 to about -5,
  // while a solid box with its top at 0.5 holds it at 1.0.
  Frames(60);
  EXPECT_EQ(!rec.log.empty(), c.expectEvents);
  const bool fellThrough = ball.transform().position().y < 0.0f;
  // A trigger reports the ball but does not hold it, so it counts as falling through even on a
  // colliding layer.
  EXPECT_EQ(fellThrough, c.ignore || c.trigger) << "only a solid box on a colliding layer holds the ball";
}

INSTANTIATE_TEST_SUITE_P(Matrix, LayerFiltering,
                         ::testing::Values(LayerCase{"SameLayer", 8, 8, false, false, true},
                                           LayerCase{"OtherLayerColliding", 8, 10, false, false, true},
                                           LayerCase{"IgnoredSolid", 8, 10, true, false, false},
                                           LayerCase{"IgnoredTrigger", 8, 10, true, true, false},
                                           LayerCase{"TriggerPassesThrough", 8, 10, false, true, true},
                                           LayerCase{"IgnoredWithinOneLayer", 10, 10, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The matrix and the ground's layer change while the ball is resting on it, so the contact already
// made must be dropped, not just future ones prevented.
TEST_F(PhysicsTest, LayerChangeAndMatrixChangeApplyToExistingObjects) {
  GameObject& ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
  GameObject& ball = Ball("Ball", Vector3(0, 0.5f, 0), 0.5f);
  Frames(10);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  Physics::IgnoreLayerCollision(0, 3);
  ground.SetLayer(3);
  // Over 0.6 s a free fall covers about 1.8 units, taking the ball from 0.5 to about -1.3, past
  // the limit of -0.5.
  Frames(30);
  EXPECT_LT(ball.transform().position().y, -0.5f);
  // Valid layers run from 0 to 31; 32 and -1 are the nearest values outside.
  EXPECT_THROW(Physics::IgnoreLayerCollision(0, 32), std::out_of_range);
  EXPECT_THROW(Physics::GetIgnoreLayerCollision(-1, 0), std::out_of_range);
}

TEST_F(PhysicsTest, ManyMatrixPairsAtOnceApplyToExistingObjectsAndABadLayerChangesNothing) {
  GameObject& ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
  ground.SetLayer(3);
  GameObject& held = Ball("Held", Vector3(0, 0.5f, 0), 0.5f);
  held.SetLayer(5);
  GameObject& dropped = Ball("Dropped", Vector3(3, 0.5f, 0), 0.5f);
  dropped.SetLayer(4);
  Frames(10);
  // The valid pair comes before the bad one on purpose: the call must check the entire list before
  // changing the matrix, or layers 3 and 4 would already ignore each other.
  EXPECT_THROW(Physics::IgnoreLayerCollisions({{4, 3}, {3, 40}}), std::out_of_range);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
  // {4, 3} and {3, 4} name the same pair; giving it twice must leave it ignored, not toggle it
  // back.
  Physics::IgnoreLayerCollisions({{4, 3}, {6, 7}, {3, 4}});
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 4));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 6));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 5));
  Frames(30);
  EXPECT_LT(dropped.transform().position().y, -0.5f);
  // Layer 5 is not in the list, so the ground on layer 3 still carries this ball while the one on
  // layer 4 falls.
  EXPECT_NEAR(held.transform().position().y, 0.5f, 0.05f);
  // The false argument turns collisions back on, again with one pair given in the opposite order.
  Physics::IgnoreLayerCollisions({{6, 7}, {3, 4}}, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(4, 3));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(6, 7));
}

TEST_F(PhysicsTest, TriggerReportsOnlyTheLayersItsMaskNamesAndChangesApplyLive) {
  GameObject& volume = Box("Volume", Vector3(0, 0, 0), Vector3(10, 4, 10), true);
  // The mask holds one bit per layer, so 1 << 8 admits layer 8 alone.
  volume.GetComponent<BoxCollider>()->SetTriggerLayers(1 << 8);
  Recorder& rec = Record(volume);
  Ball("Dino", Vector3(1, 0, 0), 0.5f, true).SetLayer(8);
  Ball("Person", Vector3(-1, 0, 0), 0.5f, true).SetLayer(9);
  Frames(5);
  EXPECT_GT(rec.Count("TriggerEnter:Dino") + rec.Count("TriggerStay:Dino"), 0);
  // Person is inside the volume from the start, so the mask is the only thing keeping it out of
  // the log.
  EXPECT_EQ(rec.Count("TriggerEnter:Person") + rec.Count("TriggerStay:Person"), 0);

  // Widening the mask admits the other layer; narrowing it ends the pair with an exit.
  volume.GetComponent<BoxCollider>()->SetTriggerLayers((1 << 8) | (1 << 9));
  Frames(3);
  EXPECT_EQ(rec.Count("TriggerEnter:Person"), 1);
  volume.GetComponent<BoxCollider>()->SetTriggerLayers(1 << 9);
  // Cleared after the mask changes but before any step, so what follows belongs to the narrowed
  // mask: an exit for the layer removed, and stays without a new enter for the layer kept.
  rec.log.clear();
  Frames(3);
  EXPECT_EQ(rec.Count("TriggerExit:Dino"), 1);
  EXPECT_EQ(rec.Count("TriggerEnter:Person"), 0) << "a pair the mask keeps is not re-entered";
  EXPECT_GT(rec.Count("TriggerStay:Person"), 0);
}

TEST_F(PhysicsTest, TriggerMaskLeavesSolidCollidersAlone) {
  GameObject& ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
  // The box is solid, so an empty trigger mask must not stop it from carrying the ball.
  ground.GetComponent<BoxCollider>()->SetTriggerLayers(0);
  GameObject& ball = Ball("Ball", Vector3(0, 0.5f, 0), 0.5f);
  Frames(20);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, KinematicBodyIsPushedByNothingButPushesDynamicBodies) {
  GameObject& wall = GameObject::Create("Wall");
  wall.transform().SetPosition(Vector3(0, 0, 0));
  wall.AddComponent<BoxCollider>().SetSize(Vector3(1, 4, 4));
  Rigidbody& wallBody = wall.AddComponent<Rigidbody>();
  wallBody.SetIsKinematic(true);
  GameObject& ball = Ball("Ball", Vector3(3, 0, 0), 0.5f);
  Rigidbody& ballBody = *ball.GetComponent<Rigidbody>();
  ballBody.SetUseGravity(false);
  // The heavy ball would shove a light dynamic wall aside; a kinematic one must not move at all.
  ballBody.SetMass(1000.0f);
  ballBody.SetVelocity(Vector3(-10, 0, 0));
  // At 10 units a second the ball would travel 5 units in 0.5 s and end at -2. The surfaces meet
  // at x = 0.5 + 0.5 = 1, so it must stay above 0.9.
  Frames(25);
  EXPECT_EQ(wall.transform().position(), Vector3(0, 0, 0));
  EXPECT_GT(ball.transform().position().x, 0.9f) << "the ball did not pass through";

  // Moving the kinematic wall through the transform sweeps the ball along.
  ballBody.SetVelocity(Vector3(0.0f));
  ball.transform().SetPosition(Vector3(1.1f, 0, 0));
  // The wall advances 0.1 per step to x = 2, where its face is at 2.5; a ball pushed along has its
  // centre near 3.0.
  for (int i = 1; i <= 20; ++i) {
    wall.transform().SetPosition(Vector3(0.1f * i, 0, 0));
    Frames(1);
  }
  EXPECT_FLOAT_EQ(wall.transform().position().x, 2.0f);
  EXPECT_GT(ball.transform().position().x, 2.9f);
}

TEST_F(PhysicsTest, MovePositionOnKinematicBodyUpdatesTransformAfterStep) {
  GameObject& mover = Ball("Mover", Vector3(0, 0, 0), 0.5f, true);
  Rigidbody& body = *mover.GetComponent<Rigidbody>();
  body.MovePosition(Vector3(1, 2, 3));
  // MovePosition only records a target: the transform keeps its old value until a step carries the
  // body there.
  EXPECT_EQ(mover.transform().position(), Vector3(0, 0, 0));
  Frames(1);
  EXPECT_EQ(mover.transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(body.position(), Vector3(1, 2, 3));
}

// A kinematic body's velocity is its last step's move over the step, whether it moved every
// step or only now and then after standing still for a long time.
struct KinematicMoveCase {
  const char* name;
  bool byTransform;  // the transform is set, instead of MovePosition / MoveRotation
  bool turn;         // turned about y instead of moved along x
};

class KinematicMoves : public PhysicsTest, public ::testing::WithParamInterface<KinematicMoveCase> {};

TEST_P(KinematicMoves, GiveTheVelocityOfTheLastStepAndNoneOnceStill) {
  const KinematicMoveCase& c = GetParam();
  GameObject& mover = Ball("Mover", Vector3(0, 0, 0), 0.5f, true);
  Rigidbody& body = *mover.GetComponent<Rigidbody>();
  const float dt = Time::FixedDeltaTime();
  float at = 0.0f;
  // Moves by a relative amount and runs one step. The total is kept in at, which is a distance for
  // moves but radians for turns, hence the conversion to degrees for Euler.
  auto step = [&](float by) {
    at += by;
    if (c.turn) {
      const Quaternion q = Quat::Euler(0.0f, glm::degrees(at), 0.0f);
      if (c.byTransform) {
        mover.transform().SetRotation(q);
      } else {
        body.MoveRotation(q);
      }
    } else if (c.byTransform) {
      mover.transform().SetPosition(Vector3(at, 0, 0));
    } else {
      body.MovePosition(Vector3(at, 0, 0));
    }
    Physics::Simulate(dt);
  };
  // Reads the component that matches the motion: spin about y for turns, speed along x for moves.
  auto speed = [&] { return c.turn ? body.angularVelocity().y : body.velocity().x; };
  for (int i = 0; i < 3; ++i) step(0.05f);
  // With a 0.02 s step, 0.05 per step is 2.5 per second.
  EXPECT_NEAR(speed(), 0.05f / dt, 0.05f) << "moving";
  for (int i = 0; i < 50; ++i) Physics::Simulate(dt);
  EXPECT_NEAR(speed(), 0.0f, 1e-3f) << "still for a long time";
  step(0.1f);
  // The move must be divided by one step, 0.1 / 0.02 = 5. Dividing by the whole rest of 51 steps
  // would give about 0.1 instead.
  EXPECT_NEAR(speed(), 0.1f / dt, 0.05f) << "moved once after the rest";
  Physics::Simulate(dt);
  EXPECT_NEAR(speed(), 0.0f, 1e-3f) << "still again";
  // Set by hand while still, the velocity holds until the next step works it out again.
  body.SetVelocity(Vector3(3, 0, 0));
  // A velocity set by hand can be read back at once, but the next step replaces it with zero
  // because the body did not move.
  EXPECT_FLOAT_EQ(body.velocity().x, 3.0f);
  Physics::Simulate(dt);
  EXPECT_NEAR(body.velocity().x, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Ways, KinematicMoves,
                         ::testing::Values(KinematicMoveCase{"MovePosition", false, false},
                                           KinematicMoveCase{"TransformPosition", true, false},
                                           KinematicMoveCase{"MoveRotation", false, true},
                                           KinematicMoveCase{"TransformRotation", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Static colliders that stood still for many steps are found where a later change puts them: their
// own move, a parent's move, a new layer, a new size.
TEST_F(PhysicsTest, StaticCollidersChangedAfterALongRestAreFoundWhereTheyNowAre) {
  GameObject& holder = GameObject::Create("Holder");
  GameObject& wall = Box("Wall", Vector3(0, 0, 5), Vector3(1, 1, 1));
  // The holder is still at the origin, so parenting leaves the wall at z = 5 whether or not the
  // world position is kept.
  wall.transform().SetParent(&holder.transform());
  GameObject& zone = Box("Zone", Vector3(20, 0, 0), Vector3(2, 2, 2), true);
  Recorder& zoneLog = Record(zone);
  Ball("Mover", Vector3(10, 0, 0), 0.4f, true);
  Frames(30);
  // Triggers are ignored and the ray starts at the origin, so the hit is the wall's near face: a
  // unit wall centred at 5 is met at 4.5.
  auto hitsWallAt = [&](float z) {
    RaycastHit hit;
    return Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f, Physics::DefaultRaycastLayers,
                            QueryTriggerInteraction::Ignore) &&
           hit.collider->gameObject().name() == "Wall" && std::fabs(hit.distance - (z - 0.5f)) < 1e-3f;
  };
  EXPECT_TRUE(hitsWallAt(5.0f));
  wall.transform().SetPosition(Vector3(0, 0, 7));
  Frames(30);
  EXPECT_TRUE(hitsWallAt(7.0f)) << "its own move";
  holder.transform().SetPosition(Vector3(0, 0, 2));
  Frames(30);
  // The wall was at 7 and its parent moved by 2, so its centre is now at 9 though its own
  // transform was not set.
  EXPECT_TRUE(hitsWallAt(9.0f)) << "its parent's move";
  wall.SetLayer(5);
  Frames(1);
  RaycastHit hit;
  // The mask admits all layers but 5, so a miss proves that the world has taken over the wall's
  // new layer.
  EXPECT_FALSE(
      Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f, ~(1 << 5), QueryTriggerInteraction::Ignore))
      << "on its new layer";
  wall.GetComponent<BoxCollider>()->SetSize(Vector3(1, 1, 3));
  Frames(30);
  EXPECT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f, Physics::DefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  // The wall is now 3 deep around z = 9, so its near face lies at 9 - 1.5 = 7.5.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f) << "its new size";

  // A trigger moved onto a body after a long rest reports the body.
  EXPECT_EQ(zoneLog.Count("TriggerEnter:Mover"), 0);
  // The zone moves onto the mover, not the reverse: a static trigger's own move has to create the
  // pair.
  zone.transform().SetPosition(Vector3(10, 0, 0));
  Frames(2);
  EXPECT_EQ(zoneLog.Count("TriggerEnter:Mover"), 1);
}

struct ForceCase {
  const char* name;
  ForceMode mode;
  Vector3 force;
  float mass;
  // The change in velocity, without the (1, 0, 0) the body starts with.
  Vector3 expectVelocity;  // after one 0.02 s step (instant modes: right after the call too)
  bool instant;
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// The body starts with a velocity of its own, so a mode that replaced the velocity instead of
// adding to it would fail.
TEST_P(ForceModes, ChangeVelocityAsTheModeSays) {
  const ForceCase& c = GetParam();
  GameObject& go = Ball("Body", Vector3(0, 0, 0), 0.5f);
  Rigidbody& body = *go.GetComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetAngularDrag(0.0f);
  body.SetMass(c.mass);
  body.SetVelocity(Vector3(1, 0, 0));
  body.AddForce(c.force, c.mode);
  if (c.instant) {
    // Impulse and velocity change act inside the call, so the new velocity is readable before a
    // step runs.
    EXPECT_EQ(body.velocity(), Vector3(1, 0, 0) + c.expectVelocity);
  }
  Frames(1);
  const Vector3 v = body.velocity() - Vector3(1, 0, 0);
  EXPECT_NEAR(v.x, c.expectVelocity.x, 1e-4f);
  EXPECT_NEAR(v.y, c.expectVelocity.y, 1e-4f);
  EXPECT_NEAR(v.z, c.expectVelocity.z, 1e-4f);
}

// Impulse: 10 / 4 = 2.5. Force: 100 / 2 * 0.02 = 1. Acceleration: 50 * 0.02 = 1 whatever the mass.
// Velocity change: 40, again whatever the mass.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{"VelocityChangeIsExact", ForceMode::VelocityChange,
                                                     Vector3(0, 0, 40), 7.0f, Vector3(0, 0, 40), true},
                                           ForceCase{"ImpulseDividesByMass", ForceMode::Impulse, Vector3(0, 10, 0),
                                                     4.0f, Vector3(0, 2.5f, 0), true},
                                           ForceCase{"ForceActsOverTheStep", ForceMode::Force, Vector3(100, 0, 0), 2.0f,
                                                     Vector3(1.0f, 0, 0), false},
                                           ForceCase{"AccelerationIgnoresMass", ForceMode::Acceleration,
                                                     Vector3(0, 0, 50), 9.0f, Vector3(0, 0, 1.0f), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ForcesOnKinematicBodiesAreIgnoredAndRelativeForceUsesLocalAxes) {
  GameObject& kin = Ball("Kin", Vector3(0, 0, 0), 0.5f, true);
  // A velocity change would move a dynamic body by 5 * 0.02 = 0.1 in the next step; this kinematic
  // one must stay exactly in place.
  kin.GetComponent<Rigidbody>()->AddForce(Vector3(0, 0, 5), ForceMode::VelocityChange);
  Frames(1);
  EXPECT_EQ(kin.transform().position(), Vector3(0, 0, 0));

  GameObject& go = Ball("Body", Vector3(10, 0, 0), 0.5f);
  go.transform().SetRotation(Quat::Euler(0, 90, 0));
  Rigidbody& body = *go.GetComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.AddRelativeForce(Vector3(0, 0, 3), ForceMode::VelocityChange);  // local forward is world +X
  EXPECT_NEAR(body.velocity().x, 3.0f, 1e-4f);
  EXPECT_NEAR(body.velocity().z, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, FrozenRotationAxesDoNotSpin) {
  GameObject& go = Ball("Body", Vector3(0, 0, 0), 0.5f);
  Rigidbody& body = *go.GetComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetConstraints(FreezeRotationX | FreezeRotationZ);
  // Torque is applied about three axes, but the frozen two must stay at zero. The free one is
  // checked against 4 rather than 5, which leaves room for angular drag.
  body.AddTorque(Vector3(5, 5, 5), ForceMode::VelocityChange);
  Frames(5);
  EXPECT_FLOAT_EQ(body.angularVelocity().x, 0.0f);
  EXPECT_FLOAT_EQ(body.angularVelocity().z, 0.0f);
  EXPECT_GT(body.angularVelocity().y, 4.0f);
  body.SetFreezeRotation(true);
  EXPECT_TRUE(body.freezeRotation());
}

TEST_F(PhysicsTest, ExplosionPushesAwayAndFadesWithDistance) {
  GameObject& near = Ball("Near", Vector3(2, 0, 0), 0.5f);
  GameObject& far = Ball("Far", Vector3(-6, 0, 0), 0.5f);
  GameObject& out = Ball("Out", Vector3(0, 0, 20), 0.5f);
  for (GameObject* g : {&near, &far, &out}) {
    Rigidbody& b = *g->GetComponent<Rigidbody>();
    b.SetUseGravity(false);
    // The push fades linearly from the centre to the radius of 10, with no upward lift.
    b.AddExplosionForce(10.0f, Vector3(0, 0, 0), 10.0f, 0.0f, ForceMode::VelocityChange);
  }
  const Vector3 vn = near.GetComponent<Rigidbody>()->velocity();
  const Vector3 vf = far.GetComponent<Rigidbody>()->velocity();
  // Distance is measured to the ball's nearest surface: a centre at 2 with radius 0.5 gives 1.5,
  // so the speed is 10 * 0.85 = 8.5. The far ball at 5.5 gets 4.5.
  EXPECT_NEAR(vn.x, 10.0f * (1.0f - 1.5f / 10.0f), 1e-3f);
  EXPECT_NEAR(vf.x, -10.0f * (1.0f - 5.5f / 10.0f), 1e-3f);
  // Its surface is 19.5 away, beyond the radius, so it gets no push at all rather than a negative
  // one.
  EXPECT_EQ(out.GetComponent<Rigidbody>()->velocity(), Vector3(0.0f));
}

TEST_F(PhysicsTest, ChildCollidersBelongToTheBodyAbove) {
  GameObject& root = GameObject::Create("Dino");
  Rigidbody& body = root.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  GameObject& head = GameObject::Create("Head", &root.transform());
  head.transform().SetLocalPosition(Vector3(0, 0, 2));
  SphereCollider& headCol = head.AddComponent<SphereCollider>();
  CapsuleCollider& bodyCol = root.AddComponent<CapsuleCollider>();
  GameObject& lone = Box("Lone", Vector3(10, 0, 0), Vector3(1, 1, 1));
  // The head has no Rigidbody of its own, so its collider belongs to the nearest body up the
  // hierarchy, as the body's own collider does.
  EXPECT_EQ(headCol.attachedRigidbody(), &body);
  EXPECT_EQ(bodyCol.attachedRigidbody(), &body);
  EXPECT_EQ(lone.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);

  // The child's collider moves with the body and reports to the body's object too.
  Recorder& rootRec = Record(root);
  Box("Trigger", Vector3(0, 0, 5), Vector3(1, 1, 1), true);
  body.SetVelocity(Vector3(0, 0, 10));
  Frames(12);
  // Twelve steps of 0.02 s at speed 10 carry the body 2.4 units, and the child keeps its offset of
  // 2, ending near 4.4.
  EXPECT_NEAR(head.transform().position().z, 2.0f + 10.0f * 0.24f, 0.05f);
  // The Recorder sits on the root, so the enter caused by the child's collider must be delivered
  // to the body's object.
  EXPECT_GE(rootRec.Count("TriggerEnter:Trigger"), 1);

  // Removing the body leaves its colliders static.
  DestroyImmediate(body);
  Frames(1);
  EXPECT_EQ(headCol.attachedRigidbody(), nullptr);
  std::vector<ColliderShape> statics;
  Physics::GetStaticColliders(statics);
  // The box named Trigger is static too but is left out, because triggers are not listed as static
  // geometry.
  EXPECT_EQ(statics.size(), 3u) << "lone box, head sphere and body capsule";
}

// Pairs are formed per collider, not per body: the root box and the hat's sphere each enter and
// leave once.
TEST_F(PhysicsTest, ObjectWithTwoCollidersEntersATriggerTwice) {
  GameObject& area = Box("Area", Vector3(0, 0, 0), Vector3(4, 4, 4), true);
  Recorder& rec = Record(area);
  GameObject& civ = GameObject::Create("Civilian");
  civ.transform().SetPosition(Vector3(10, 0, 0));
  civ.AddComponent<Rigidbody>().SetIsKinematic(true);
  civ.AddComponent<BoxCollider>();
  // Shares its parent's name, so Count adds up both colliders' events whichever object the
  // callback names.
  GameObject& hat = GameObject::Create("Civilian", &civ.transform());
  hat.transform().SetLocalPosition(Vector3(0, 1, 0));
  hat.AddComponent<SphereCollider>().SetRadius(0.3f);
  Frames(2);
  civ.transform().SetPosition(Vector3(0, 0, 0));
  Frames(1);
  EXPECT_EQ(rec.Count("TriggerEnter:Civilian"), 2);
  civ.transform().SetPosition(Vector3(10, 0, 0));
  Frames(1);
  EXPECT_EQ(rec.Count("TriggerExit:Civilian"), 2);
}

// The world only calls the contact callbacks a component's type overrides: a type that inherits
// its handlers from a base still gets every one, a type that overrides only the enter gets that.
class InheritsRecorder final : public Recorder {};
class CountsEnters final : public Component {
public:
  // Counts calls to the one callback this type overrides.
  int enters = 0;
  void OnTriggerEnter(Collider& /*other*/) override { ++enters; }
};

TEST_F(PhysicsTest, ContactCallbacksReachTheTypesThatOverrideThemThroughABase) {
  // Checked at compile time: the callback set comes from the type, and overriding one handler must
  // give exactly that one flag.
  static_assert(Component::CallbacksOf<CountsEnters>() == Component::kTriggerEnter);
  static_assert((Component::CallbacksOf<InheritsRecorder>() & Component::kCollisionStay) != 0);
  GameObject& area = Box("Area", Vector3(0, 0, 0), Vector3(4, 4, 4), true);
  // Two components of different types share the object, so one trigger event must reach both of
  // them.
  auto& inherited = area.AddComponent<InheritsRecorder>();
  auto& enters = area.AddComponent<CountsEnters>();
  GameObject& ball = Ball("Ball", Vector3(10, 0, 0), 0.5f, true);
  auto& hit = ball.AddComponent<InheritsRecorder>();
  Frames(2);
  ball.transform().SetPosition(Vector3(0, 0, 0));
  Frames(3);
  ball.transform().SetPosition(Vector3(10, 0, 0));
  Frames(2);
  const std::vector<std::string> seen{"TriggerEnter:Ball", "TriggerStay:Ball", "TriggerExit:Ball"};
  EXPECT_EQ(inherited.Folded(), seen);
  EXPECT_EQ(hit.Folded(), (std::vector<std::string>{"TriggerEnter:Area", "TriggerStay:Area", "TriggerExit:Area"}));
  EXPECT_EQ(enters.enters, 1);
}

// A town's bodies are made, switched off and on and destroyed all the time; once the physics
// library's kept blocks have grown to a scene's peak, doing it all again takes none from the heap.
TEST_F(PhysicsTest, RemakingTheSameBodiesTakesNoNewBlocksFromTheHeap) {
  // The block count means something only when the library allocates through the project's own
  // heap, so the test is skipped otherwise.
  if (!physics_detail::BulletHeapInstalled()) GTEST_SKIP() << "sanitizer build: the library's own allocator";
  // One full life of the scene: make, settle, switch some off and on, destroy. It must be
  // identical each time, since its peak use decides how many blocks are needed.
  auto round = [this] {
    std::vector<GameObject*> made;
    GameObject& house = Box("House", Vector3(0, 0, 0), Vector3(6, 2, 6));
    house.AddComponent<SphereCollider>().SetCenter(Vector3(0, 2, 0));  // a second shape: a compound
    made.push_back(&house);
    for (int i = 0; i < 40; ++i) {
      // Lays the balls out in 5 rows of 8, one unit apart. With a radius of 0.4 neighbours do not
      // touch, and every second ball is kinematic.
      GameObject& ball = Ball("Ball", Vector3(static_cast<float>(i % 8) - 4.0f, 1.5f, static_cast<float>(i / 8) - 2.0f),
                              0.4f, i % 2 == 0);
      made.push_back(&ball);
    }
    Frames(10);
    // Index 0 is the house, so it stays on; indices 1, 4, 7 up to 40 give 14 balls that leave the
    // world and return.
    for (std::size_t i = 1; i < made.size(); i += 3) made[i]->SetActive(false);
    Frames(2);
    for (std::size_t i = 1; i < made.size(); i += 3) made[i]->SetActive(true);
    Frames(5);
    for (GameObject* object : made) platform::Destroy(*object);
    // Gives the removals time to reach the world, so the next round starts from returned blocks
    // rather than beside the old bodies.
    Frames(2);
  };
  // Two rounds reach the peak (the second meets the first's lists at their grown sizes).
  round();
  round();
  const std::size_t warm = physics_detail::BulletHeapBlocksMade();
  // Guards the comparison below: a counter stuck at zero would pass it without measuring anything.
  EXPECT_GT(warm, 0u);
  for (int i = 0; i < 4; ++i) round();
  EXPECT_EQ(physics_detail::BulletHeapBlocksMade(), warm);
}

// Does something drastic to the other object from inside a trigger callback.
class Eater : public Component {
public:
  enum class Action { Destroy, DestroyImmediate, Deactivate, DisableCollider };
  // Set by the test before the first step; the callback reads it on each enter.
  Action action = Action::Destroy;
  int enters = 0;
  // Runs while the world is still delivering events, so the victim may disappear with further
  // callbacks for it pending. The count is raised first, before any damage.
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    GameObject& victim = other.gameObject();
    switch (action) {
      case Action::Destroy:
        platform::Destroy(victim);
        break;
      case Action::DestroyImmediate:
        platform::DestroyImmediate(victim);
        break;
      case Action::Deactivate:
        victim.SetActive(false);
        break;
      case Action::DisableCollider:
        other.SetEnabled(false);
        break;
    }
  }
};

class CallbackDestroys : public PhysicsTest, public ::testing::WithParamInterface<Eater::Action> {};

TEST_P(CallbackDestroys, TheOtherObjectSafely) {
  GameObject& mouth = Box("Mouth", Vector3(0, 0, 0), Vector3(3, 3, 3), true);
  Eater& eater = mouth.AddComponent<Eater>();
  eater.action = GetParam();
  // Each victim has two colliders and a listener of its own, so later deliveries meet the damage.
  std::vector<Ref<GameObject>> victims;
  // A Ref tests false once its object is destroyed, so victims and recorders can be examined
  // afterwards without touching dead memory.
  std::vector<Ref<Recorder>> recorders;
  for (int i = 0; i < 3; ++i) {
    GameObject& v = Ball("Victim" + std::to_string(i), Vector3(0.3f * i, 0, 0), 0.4f, true);
    v.AddComponent<BoxCollider>().SetSize(Vector3(0.5f));
    recorders.emplace_back(&Record(v));
    victims.emplace_back(&v);
  }
  Frames(1);
  // Three victims with two colliders each could give six enters. Three is the lower bound, since
  // acting on a victim at its first enter may cancel its second.
  EXPECT_GE(eater.enters, 3);
  Frames(3);
  for (std::size_t i = 0; i < victims.size(); ++i) {
    if (GetParam() == Eater::Action::Destroy || GetParam() == Eater::Action::DestroyImmediate) {
      EXPECT_FALSE(victims[i]) << i;
    } else if (GetParam() == Eater::Action::Deactivate) {
      ASSERT_TRUE(victims[i]);
      EXPECT_FALSE(victims[i]->activeSelf());
      // Switched off during its first enter, the victim must not be told that it is still inside.
      EXPECT_EQ(recorders[i]->Count("TriggerStay:Mouth"), 0);
    }
  }
  if (GetParam() == Eater::Action::DisableCollider) {
    // Each entering collider was switched off, so each of the two left the trigger.
    for (auto& r : recorders) EXPECT_EQ(r->Count("TriggerExit:Mouth"), 2);
  }
  // The world is still sound: a newcomer is seen.
  Ball("Late", Vector3(0, 0, 0), 0.3f, true);
  const int before = eater.enters;
  Frames(1);
  // The newcomer has one collider, so exactly one enter is added; more would mean that an old pair
  // came back.
  EXPECT_EQ(eater.enters, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, CallbackDestroys,
                         ::testing::Values(Eater::Action::Destroy, Eater::Action::DestroyImmediate,
                                           Eater::Action::Deactivate, Eater::Action::DisableCollider));

TEST_F(PhysicsTest, DestroyingOneSideEndsItsPairsWithoutCallingIntoTheDead) {
  GameObject& area = Box("Area", Vector3(0, 0, 0), Vector3(4, 4, 4), true);
  Recorder& rec = Record(area);
  GameObject& ball = Ball("Ball", Vector3(0, 0, 0), 0.5f, true);
  Frames(2);
  EXPECT_EQ(rec.Count("TriggerEnter:Ball"), 1);
  // Removed at once while its pair is still active, so the next step finds a pair with one dead
  // side.
  DestroyImmediate(ball);
  Frames(2);
  EXPECT_EQ(rec.Count("TriggerExit:Ball"), 0) << "the other collider is gone, nothing to pass";
  // A disabled (but living) collider does report its exit.
  GameObject& ball2 = Ball("Ball2", Vector3(0, 0, 0), 0.5f, true);
  Frames(1);
  ball2.GetComponent<SphereCollider>()->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(rec.Count("TriggerExit:Ball2"), 1);
  ball2.GetComponent<SphereCollider>()->SetEnabled(true);
  Frames(1);
  // Switching the collider back on forms a new pair, so this is the second enter for the same
  // object.
  EXPECT_EQ(rec.Count("TriggerEnter:Ball2"), 2);
}

// Pooled objects come and go by being switched off and on; the world reuses the records of
// the bodies and colliders it let go, so each must come back as itself.
TEST_F(PhysicsTest, BodiesSwitchedOffAndOnInTurnKeepTheirOwnContactsAndMotion) {
  Recorder& area = Record(Box("Area", Vector3(0, 0, 0), Vector3(4, 4, 4), true));
  GameObject& a = Ball("A", Vector3(20, 0, 0), 0.5f);
  GameObject& b = Ball("B", Vector3(-20, 0, 0), 0.5f);
  // Without gravity the balls stay where they are put, so any drift would come from a mixed-up
  // record.
  for (GameObject* go : {&a, &b}) go->GetComponent<Rigidbody>()->SetUseGravity(false);
  Frames(1);
  for (int round = 0; round < 3; ++round) {
    // The order matters: A is let go first and B second, while the code below brings them back the
    // other way round.
    a.SetActive(false);
    b.SetActive(false);
    Frames(1);
    // B comes back first, so it takes the record A let go of last.
    b.transform().SetPosition(Vector3(-20, 0, 0));
    b.SetActive(true);
    a.transform().SetPosition(Vector3(0, 0, 0));
    a.SetActive(true);
    // Only B is given a velocity; if the two records were swapped, A would move and B would stand
    // still.
    b.GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, 3));
    Frames(2);
    // A enters afresh in each round because switching it off ended the earlier pair, while B must
    // not appear in the area at all.
    EXPECT_EQ(area.Count("TriggerEnter:A"), round + 1) << round;
    EXPECT_EQ(area.Count("TriggerEnter:B"), 0) << round;
    EXPECT_NEAR(a.transform().position().z, 0.0f, 1e-3f) << "A stands where it was put";
    // Two steps at speed 3 cover 0.12, comfortably over 0.05.
    EXPECT_GT(b.transform().position().z, 0.05f) << "B moves with its own velocity";
  }
}

// Kinematic bodies and body triggers that stand still for a long time are still met by what
// comes to them, meet what they are moved onto, and leave and re-enter the world cleanly.
TEST_F(PhysicsTest, StillKinematicBodiesAndTheirTriggersAreMetMovedAndSwitchedOffAfterALongRest) {
  GameObject& post = Ball("Post", Vector3(0, 0, 0), 0.5f, true);
  GameObject& sensor = GameObject::Create("Sensor", &post.transform());
  auto& sensorBox = sensor.AddComponent<BoxCollider>();
  sensorBox.SetIsTrigger(true);
  // The trigger reaches 1.5 from the centre and the post's solid sphere 0.5, so an approaching
  // ball is sensed before it is stopped.
  sensorBox.SetSize(Vector3(3, 3, 3));
  // The Recorder is on the post and not on the sensor, so it depends on child colliders reporting
  // to the body's object.
  Recorder& sensed = Record(post);
  GameObject& other = Ball("Other", Vector3(30, 0, 0), 0.5f, true);
  Recorder& zone = Record(Box("Zone", Vector3(30, 0, 10), Vector3(2, 2, 2), true));
  Frames(60);

  // A ball thrown at the still post is sensed by its trigger and stopped by its body.
  GameObject& ball = Ball("Ball", Vector3(-6, 0, 0), 0.3f);
  Rigidbody& ballBody = *ball.GetComponent<Rigidbody>();
  ballBody.SetUseGravity(false);
  ballBody.SetVelocity(Vector3(6, 0, 0));
  // Unhindered, the ball would cover 7.2 units in 1.2 s and end at 1.2. The post stops it with its
  // centre near -0.5 - 0.3 = -0.8.
  Frames(60);
  EXPECT_EQ(sensed.Count("TriggerEnter:Ball"), 1);
  EXPECT_LT(ball.transform().position().x, -0.5f) << "stopped by the post";

  // The other body, still all along, is moved into a static trigger once.
  other.transform().SetPosition(Vector3(30, 0, 10));
  Frames(2);
  EXPECT_EQ(zone.Count("TriggerEnter:Other"), 1);

  // Switched off while still and back on elsewhere: its trigger goes with it.
  for (int round = 0; round < 3; ++round) {
    // Each round takes the resting post out of the world, brings it back at the zone where Other
    // now stands, then returns it to the origin so that its pairs end and the next round can form
    // new ones.
    post.SetActive(false);
    Frames(5);
    post.transform().SetPosition(Vector3(30, 0, 10));
    post.SetActive(true);
    Frames(30);
    EXPECT_EQ(zone.Count("TriggerEnter:Post"), round + 1) << round;
    // This enter comes from the sensor child and shows that the trigger moved along with the body
    // while both were switched off.
    EXPECT_EQ(sensed.Count("TriggerEnter:Other"), round + 1) << round;
    post.transform().SetPosition(Vector3(0, 0, 0));
    Frames(30);
  }
}

// Neither object has a body, so their overlap must produce no events even though one of them is a
// trigger.
TEST_F(PhysicsTest, StaticTriggerAndStaticSolidIgnoreEachOther) {
  Recorder& rec = Record(Box("Region", Vector3(0, 0, 0), Vector3(10, 10, 10), true));
  Box("House", Vector3(0, 0, 0), Vector3(2, 2, 2));
  Frames(3);
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(PhysicsTest, SphereCastAllReportsEachColliderOnceAgainstTheMask) {
  // A two-collider enemy straddling the path, a wall further on, an enemy behind the origin,
  // one overlapping the start, and one on a masked-out layer.
  GameObject& enemy = GameObject::Create("Enemy");
  enemy.SetLayer(10);
  enemy.transform().SetPosition(Vector3(0, 0, 5));
  enemy.AddComponent<Rigidbody>().SetIsKinematic(true);
  enemy.AddComponent<BoxCollider>();
  GameObject& arm = GameObject::Create("Arm", &enemy.transform());
  // Layers are set per object, so the arm needs its own; otherwise the mask would leave it out.
  arm.SetLayer(10);
  arm.transform().SetLocalPosition(Vector3(0.8f, 0, 0));
  arm.AddComponent<SphereCollider>().SetRadius(0.4f);
  Box("Wall", Vector3(0, 0, 9), Vector3(4, 4, 0.5f)).SetLayer(10);
  Box("Behind", Vector3(0, 0, -5), Vector3(1, 1, 1)).SetLayer(10);
  Box("AtStart", Vector3(0.5f, 0, 0), Vector3(1, 1, 1)).SetLayer(10);
  Box("Friend", Vector3(0, 0, 3), Vector3(1, 1, 1)).SetLayer(8);
  Frames(1);

  const std::vector<RaycastHit> hits = Physics::SphereCastAll(Vector3(0, 0, 0), 1.0f, Vector3(0, 0, 1), 10.0f, 1 << 10);
  std::vector<std::string> names;
  for (const RaycastHit& h : hits) names.push_back(h.collider->gameObject().name());
  // Hits come nearest first. Enemy's face at 4.5 less the radius 1 gives 3.5. The arm's sphere is
  // 0.8 to the side, so it touches at 5 - sqrt(1.4 * 1.4 - 0.8 * 0.8), about 3.85. Behind lies off
  // the path and Friend is outside the mask.
  EXPECT_EQ(names, (std::vector<std::string>{"AtStart", "Enemy", "Arm", "Wall"}));
  ASSERT_EQ(hits.size(), 4u);
  // A collider already overlapping the start is reported with distance zero rather than skipped.
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_NEAR(hits[1].distance, 3.5f, 0.05f);
  // The arm has no body of its own, so the hit names the one on its parent.
  EXPECT_EQ(hits[2].rigidbody(), enemy.GetComponent<Rigidbody>());
  // The wall's near face is at 9 - 0.25 = 8.75, and the sphere touches it one radius earlier.
  EXPECT_NEAR(hits[3].distance, 7.75f, 0.05f);

  std::vector<RaycastHit> reused;
  // Fills the caller's vector and returns the number of hits; the mask now admits just the layer
  // left out above.
  EXPECT_EQ(Physics::SphereCastNonAlloc(Vector3(0, 0, 0), 1.0f, Vector3(0, 0, 1), reused, 10.0f, 1 << 8), 1);
  EXPECT_EQ(reused[0].collider->gameObject().name(), "Friend");
}

TEST_F(PhysicsTest, RaycastAndOverlapSphereFindWhatIsThere) {
  Box("Near", Vector3(0, 0, 3), Vector3(1, 1, 1));
  Box("Far", Vector3(0, 0, 8), Vector3(1, 1, 1));
  Box("Zone", Vector3(0, 0, 1), Vector3(1, 1, 1), true);
  RaycastHit hit;
  // The direction has length 2 and need not be normalised. Triggers count by default, so the zone
  // in front of the near box is hit first.
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 2), hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Zone");
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f, Physics::DefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name(), "Near");
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  // The near box starts at 2.5, beyond the length of 2.0, and the closer zone is a trigger, so
  // nothing is hit.
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 2.0f, Physics::DefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore));
  EXPECT_EQ(Physics::RaycastAll(Vector3(0, 0, 0), Vector3(0, 0, 1)).size(), 3u);

  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name());
    // Sorted so that the comparisons do not depend on the order in which the overlap query finds
    // colliders.
    std::sort(out.begin(), out.end());
    return out;
  };
  // The sphere spans z from 0.8 to 3.2: the zone ends at 1.5 and the near box begins at 2.5, so
  // both are inside, while the far box starts at 7.5.
  EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 0, 2), 1.2f)), (std::vector<std::string>{"Near", "Zone"}));
  EXPECT_TRUE(Physics::OverlapSphere(Vector3(0, 0, 5.5f), 1.0f).empty());

  // Queries see a static collider moved since the last step.
  GameObject::Find("Far")->transform().SetPosition(Vector3(0, 0, 5.5f));
  // No step runs between the move and the query, so the query itself has to bring the moved
  // collider up to date.
  EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 0, 5.5f), 1.0f)), (std::vector<std::string>{"Far"}));
}

TEST_F(PhysicsTest, AutoSimulationOffStopsTheFixedStepButSimulateStillSteps) {
  GameObject& ball = Ball("Ball", Vector3(0, 10, 0), 0.5f);
  Physics::SetAutoSimulation(false);
  EXPECT_FALSE(engine().autoSimulation());
  // Frames still pass, but without physics steps the ball hangs where it was created.
  Frames(10);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 10.0f);
  Physics::Simulate(0.02f);
  EXPECT_LT(ball.transform().position().y, 10.0f);
  Physics::SetAutoSimulation(true);
  const float y = ball.transform().position().y;
  Frames(1);
  EXPECT_LT(ball.transform().position().y, y);
}

TEST_F(PhysicsTest, StaticCollidersListTheirWorldShapes) {
  GameObject& house = Box("House", Vector3(4, 1, 0), Vector3(2, 2, 2));
  house.transform().SetRotation(Quat::Euler(0, 90, 0));
  house.transform().SetLocalScale(Vector3(2, 1, 1));
  // The offset is local: scaled by 1 in y and added to the position, it puts the shape's centre at
  // 1 + 0.5 = 1.5.
  house.GetComponent<BoxCollider>()->SetCenter(Vector3(0, 0.5f, 0));
  Box("Region", Vector3(0, 0, 0), Vector3(20, 20, 20), true);  // triggers are not geometry
  Ball("Crate", Vector3(0, 5, 0), 0.5f);                       // bodies are not static
  GameObject& post = GameObject::Create("Post");
  post.transform().SetPosition(Vector3(-3, 0, 0));
  auto& capsule = post.AddComponent<CapsuleCollider>();
  // Direction 2 selects the z axis, as the check of the capsule's axis below shows.
  capsule.SetDirection(2);
  capsule.SetHeight(4.0f);
  std::vector<ColliderShape> shapes;
  Physics::GetStaticColliders(shapes);
  ASSERT_EQ(shapes.size(), 2u);
  // The list's order is not assumed, so the two shapes are told apart by their kind.
  const ColliderShape& box = shapes[0].kind == ColliderShape::Kind::Box ? shapes[0] : shapes[1];
  const ColliderShape& cap = shapes[0].kind == ColliderShape::Kind::Box ? shapes[1] : shapes[0];
  EXPECT_EQ(box.collider, house.GetComponent<BoxCollider>());
  EXPECT_NEAR(box.center.y, 1.5f, 1e-5f);
  // Half extents include the scale but not the rotation: 2 * 2 / 2 = 2 along the box's own x. The
  // bounds below are world-aligned, so the quarter turn swaps x and z there.
  EXPECT_NEAR(box.halfExtents.x, 2.0f, 1e-5f);
  EXPECT_NEAR(box.halfExtents.y, 1.0f, 1e-5f);
  const ColliderBounds b = house.GetComponent<BoxCollider>()->bounds();
  EXPECT_NEAR(b.extents.x, 1.0f, 1e-4f) << "the long side turned onto z";
  EXPECT_NEAR(b.extents.z, 2.0f, 1e-4f);
  // A capsule shape runs along its own y, and its rotation turns that onto the chosen axis. Either
  // sign will do, since both ends are alike.
  const Vector3 axis = cap.rotation * Vector3(0, 1, 0);
  EXPECT_NEAR(std::fabs(axis.z), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(cap.height, 4.0f);

  // Users can compare this number to learn whether the static geometry changed: it must hold still
  // over an idle step and differ once the house has moved.
  const std::uint32_t version = Physics::staticGeometryVersion();
  Frames(1);
  EXPECT_EQ(Physics::staticGeometryVersion(), version) << "nothing moved";
  house.transform().SetPosition(Vector3(0, 0, 0));
  Frames(1);
  EXPECT_NE(Physics::staticGeometryVersion(), version);
  std::vector<ColliderShape> onLayer3;
  // No static collider here is on layer 3, so the filtered list stays empty.
  Physics::GetStaticColliders(onLayer3, 1 << 3);
  EXPECT_TRUE(onLayer3.empty());
}

TEST_F(PhysicsTest, ColliderSettersRejectBadValuesAndResizeLive) {
  GameObject& go = Box("Box", Vector3(0, 0, 0), Vector3(1, 1, 1), true);
  auto& box = *go.GetComponent<BoxCollider>();
  EXPECT_THROW(box.SetSize(Vector3(-1, 1, 1)), std::invalid_argument);
  auto& cap = go.AddComponent<CapsuleCollider>();
  EXPECT_THROW(cap.SetDirection(3), std::out_of_range);
  EXPECT_THROW(cap.SetRadius(-0.1f), std::invalid_argument);
  // Zero is refused as a mass, since an impulse is divided by it to give a change in velocity.
  EXPECT_THROW(GameObject::Create("Other").AddComponent<Rigidbody>().SetMass(0.0f), std::invalid_argument);

  // A trigger grown around a resting body starts reporting it.
  Recorder& rec = Record(go);
  Ball("Ball", Vector3(3, 0, 0), 0.5f, true);
  Frames(2);
  EXPECT_TRUE(rec.log.empty());
  // The half width along x grows from 0.5 to 4, past the ball's near side at 2.5, so the next step
  // must report an enter although neither object moved.
  box.SetSize(Vector3(8, 1, 1));
  Frames(1);
  EXPECT_EQ(rec.Count("TriggerEnter:Ball"), 1);
}

}  // namespace
