// The town's actors on the real engine: real physics bodies, a real path graph, the manual clock.
// A bare game controller with the gameplay controller and a dinosaur stands in for a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/actors/actor_layers.h"
#include "game/actors/actor_parts.h"
#include "game/actors/actor_types.h"
#include "game/actors/base_civilian.h"
#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/progression/score_pop_up_controller.h"
#include "game/run/gameplay_controller.h"
#include "platform/assets/assets.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "template/template_types.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using State = BaseCivilian::CivilianState;

// Pop-ups without a template file: each is a bare object with the pop-up component.
class CountingPopUps : public ScorePopUpController {
protected:
  ScorePopUp* InstantiateTemplate() override {
    GameObject& object = GameObject::Create("PopUp", &transform());
    ++made;
    return &object.AddComponent<ScorePopUp>();
  }

public:
  int made = 0;
};

// Remembers the last fill and how often it was set. The fill starts at -1, so a bar that was never
// filled can be told from an empty one.
class TestBar : public platform::Component, public IHealthBar {
public:
  void SetFill(float f) override {
    fill = f;
    ++fills;
  }
  GameObject& BarObject() override { return gameObject(); }
  float fill = -1.0f;
  int fills = 0;
};

// Stands in for the bar pool without pooling: both Spawn overloads make a new object. Release
// merely counts, so a test can still read a bar after it was given back.
class TestBars : public GameBehaviour, public IHealthBarPool {
public:
  void OnInitialize() override {}
  // The overload for obstacles, and the one that raises spawned.
  IHealthBar* Spawn(BaseObstacle& /*obstacle*/) override {
    ++spawned;
    GameObject& object = GameObject::Create("Bar", &transform());
    return &object.AddComponent<TestBar>();
  }
  // The overload that follows a transform, used by fortresses; it keeps the location and the
  // newest bar for the test to inspect.
  IHealthBar* Spawn(platform::Transform& location, float /*sizeIncrease*/) override {
    followed = &location;
    GameObject& object = GameObject::Create("Bar", &transform());
    bar = &object.AddComponent<TestBar>();
    return bar;
  }
  platform::Transform* followed = nullptr;
  TestBar* bar = nullptr;
  void Release(IHealthBar* /*bar*/) override { ++released; }
  int spawned = 0;
  int released = 0;
};

// Keeps the requested sizes in order; an empty list means that the text was not asked for.
class TestHud : public GameBehaviour, public IDinoTextHud {
public:
  void OnInitialize() override {}
  void ShowDinoText(int size) override { shown.push_back(size); }
  std::vector<int> shown;
};

class ActorsTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Physics::ResetSettings();
    // A fixed seed makes whatever is drawn from the shared generator repeat from run to run.
    platform::Random::InitState(3);
    GameObject& root = GameObject::Create("Game");
    controller = &root.AddComponent<GameController>();
    run = &GameObject::Create("Gameplay").AddComponent<GameplayController>();
    controller->gameplay.Reset(run);
    popUps = &GameObject::Create("PopUps").AddComponent<CountingPopUps>();
    run->scorePopUps.Reset(popUps);
    bars = &GameObject::Create("Bars").AddComponent<TestBars>();
    run->healthBars.Reset(bars);
    UIController& ui = GameObject::Create("UI").AddComponent<UIController>();
    hud = &GameObject::Create("HUD").AddComponent<TestHud>();
    ui.hud.Reset(hud);
    controller->uiController.Reset(&ui);
    run->Initialize(*controller);

    GameObject& dinoObject = GameObject::Create("Dino");
    dinoObject.SetLayer(8);
    // About 141 units from the origin, so civilians built there, with a detection range of 10,
    // notice nothing until a test calls MoveDino.
    dinoObject.transform().SetPosition(Vector3(100.0f, 0.0f, 100.0f));
    dino = &dinoObject.AddComponent<Player>();
    dino->currentSize = 1;
    dino->maxHealth = 100;
    // Half full, so that heals of 20 and 25 show in full instead of stopping at the maximum.
    dino->currentHealth = 50;
    run->player.Reset(dino);
  }

  // A town square of 60 by 60 with a scanned path graph.
  void BuildGround() {
    finder = &GameObject::Create("PathFinder").AddComponent<platform::PathFinder>();
    // The first pair is the corner and the second the size, so the square runs from -30 to 30 on
    // both axes.
    finder->AddGraph(platform::NavGraph{"square", {-30, -30, 60, 60}});
    ASSERT_TRUE(finder->Scan(0));
  }

  void MoveDino(Vector3 to) { dino->transform().SetPosition(to); }

  // A plain enemy with a mesh to recolour.
  BaseEnemy& MakeEnemy(Vector3 at, int tier = 1, int score = 20) {
    // The plain enemy gets no ActorBody and is not added to civilians, so Step does not update it;
    // tests that need its update call HandleUpdate themselves.
    GameObject& object = GameObject::Create("Enemy");
    object.transform().SetPosition(at);
    GameObject& model = GameObject::Create("Model", &object.transform());
    model.AddComponent<ActorPart>().color = platform::Color(0.2f, 0.4f, 0.9f, 1.0f);
    auto& enemy = object.AddComponent<BaseEnemy>();
    enemy.sizeTier = tier;
    enemy.scoreOnDestroy = score;
    // Comes last, after the tier and score are set.
    enemy.Initialize(*run);
    return enemy;
  }

  BaseCivilian& MakeCivilian(Vector3 at, int tier, bool chase) {
    // Stays open until the function returns, so the components are added and their fields filled
    // in while it is in force.
    platform::ConstructionScope building;
    GameObject& object = GameObject::Create("Civilian");
    object.SetLayer(9);
    object.transform().SetPosition(at);
    auto& body = object.AddComponent<ActorBody>();
    body.shape = ActorShape::Capsule;
    body.size = Vector3(0.7f, 1.8f, 0.7f);
    // Half of the 1.8 height, which puts the capsule's lower end at the object's own position, on
    // the ground.
    body.center = Vector3(0.0f, 0.9f, 0.0f);
    body.throwable = true;
    object.AddComponent<ActorMover>();
    auto& civilian = object.AddComponent<BaseCivilian>();
    civilian.sizeTier = tier;
    civilian.chaseIfBiggerSize = chase;
    civilian.detectionRange = 10.0f;
    civilian.runAwayDistance = 15.0f;
    civilian.chaseDuration = 1.0f;
    civilian.moveSpeed = 5;
    // Remembered but not initialised yet, so a test can place several civilians and then start
    // them together with Begin.
    civilians.push_back(&civilian);
    return civilian;
  }

  // Must come before the first Step, or the civilians would be updated without a run.
  void Begin() {
    for (BaseCivilian* c : civilians) c->Initialize(*run);
  }

  // One game frame: the level's enemy updates, then the engine's frame (path following, physics).
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      // Decisions come before the engine's frame, so a move of the dinosaur made ahead of Step is
      // noticed and acted on within the same pass.
      for (BaseCivilian* c : civilians) c->HandleUpdate();
      Frames(1);
    }
  }

  BaseObstacle& MakeObstacle(float health) {
    GameObject& object = GameObject::Create("Obstacle");
    object.SetLayer(10);
    GameObject& model = GameObject::Create("Model", &object.transform());
    model.AddComponent<ActorPart>();
    object.AddComponent<ActorBody>();
    auto& obstacle = object.AddComponent<BaseObstacle>();
    // Set before Initialize, which makes this value the full health: the bar's fill is measured
    // against it and Restart returns to it.
    obstacle.health = health;
    obstacle.scoreOnDestroy = 30;
    // Differs from the score of 30, so a pop-up shows by its number which of the two it was given.
    obstacle.healthGainedOnDestroyed = 25;
    obstacle.Initialize(*run);
    return obstacle;
  }

  // Borrowed pointers: the components belong to their game objects, and the fixture does not
  // delete them.
  GameController* controller = nullptr;
  GameplayController* run = nullptr;
  CountingPopUps* popUps = nullptr;
  TestBars* bars = nullptr;
  TestHud* hud = nullptr;
  Player* dino = nullptr;
  // Stays null until a test calls BuildGround; tests that do no path finding leave it so.
  platform::PathFinder* finder = nullptr;
  std::vector<BaseCivilian*> civilians;
};

// ---- the size rule -------------------------------------------------------------------------------

TEST_F(ActorsTest, SizeRuleDecidesWhatIsEdibleAndTargetingTooBigShowsRedAndTheSizeNeeded) {
  struct Case {
    int dinoSize;
    int tier;
    bool edible;
  };
  // Equal size is enough to eat, as 2 against 2 shows; one tier more, 2 against 3, is too big.
  const Case cases[] = {{2, 1, true}, {2, 2, true}, {2, 3, false}, {1, 2, false}, {1, 1, true}, {3, 3, true}};
  for (const Case& c : cases) {
    dino->currentSize = c.dinoSize;
    BaseEnemy& enemy = MakeEnemy(Vector3(0.0f), c.tier);
    EXPECT_EQ(CanEat(c.dinoSize, enemy), c.edible) << c.dinoSize << " vs " << c.tier;
    // The HUD is shared by the rows, so the sizes from the row before are dropped first.
    hud->shown.clear();
    enemy.OnConsumableTargeted();
    const platform::MeshRenderer* mesh = enemy.mesh.Get();
    ASSERT_NE(mesh, nullptr);
    // One comparison covers both outcomes: size 2 facing tier 3 must show red and report 3, while
    // size 2 facing tier 2 must do neither.
    EXPECT_EQ(mesh->sharedMaterial() == enemy.redHighlightMat, !c.edible);
    EXPECT_EQ(hud->shown, c.edible ? std::vector<int>{} : std::vector<int>{c.tier});
    enemy.OnConsumableUntargeted();
    // Holds for edible enemies as well, whose material must not have changed.
    EXPECT_EQ(mesh->sharedMaterial(), enemy.baseMat);
  }
}

// ---- kill credit -----------------------------------------------------------------------------------

TEST_F(ActorsTest, AnEnemyHitTwiceInOneFrameIsCreditedOnceAndHealsOnlyWhenEaten) {
  BaseEnemy& enemy = MakeEnemy(Vector3(3.0f, 0.0f, 0.0f));
  enemy.healthGainedOnEat = 20;
  enemy.TakeDamage(15.0f, true);
  EXPECT_TRUE(enemy.alive);
  EXPECT_EQ(dino->ScoreMultiplierKills(), 0);
  enemy.TakeDamage(15.0f, false);  // kills it
  enemy.TakeDamage(15.0f, true);   // already dead
  EXPECT_FALSE(enemy.alive);
  // The health goes 20, 5, -10, -25. The third hit still lowers the number, but the enemy is no
  // longer alive, so the credits below stay at one.
  EXPECT_FLOAT_EQ(enemy.health, -25.0f);
  EXPECT_EQ(dino->ScoreMultiplierKills(), 1);
  EXPECT_EQ(run->Destruction(), 1);
  EXPECT_EQ(run->totalScoreGained, 20);
  ASSERT_EQ(popUps->ActiveCount(), 1);
  EXPECT_EQ(popUps->Active()[0]->pointAmount, 20);
  EXPECT_EQ(dino->currentHealth, 50);  // a dead body heals nothing until it is eaten

  enemy.OnConsume();
  EXPECT_EQ(dino->currentHealth, 70);
  EXPECT_TRUE(enemy.gameObject().activeSelf());  // stays visible for enemyDeathLength
  Frames(30);                                    // 0.6 s
  EXPECT_FALSE(enemy.gameObject().activeSelf());
  // Once hidden, the eaten body must not hang under another transform.
  EXPECT_EQ(enemy.transform().parent(), nullptr);
  // Eating comes after the kill was credited and must not count it again.
  EXPECT_EQ(run->Destruction(), 1);
}

TEST_F(ActorsTest, AZeroScoreEnemyStillCountsAKillButAddsNoScoreAndNoPopUp) {
  BaseEnemy& enemy = MakeEnemy(Vector3(0.0f), 1, 0);
  enemy.TakeDamage(100.0f, true);
  EXPECT_EQ(dino->ScoreMultiplierKills(), 1);
  // Destruction goes with the score, so it stays at 0 here although the kill itself was counted.
  EXPECT_EQ(run->Destruction(), 0);
  EXPECT_EQ(run->totalScoreGained, 0);
  EXPECT_EQ(popUps->ActiveCount(), 0);
}

TEST_F(ActorsTest, AnEnemysModelShowsOnlyInsideTheRenderBoxWhateverItsHeight) {
  // The dinosaur stands at (100, 0, 100); the new-asset render box is 100 to each side.
  struct Case {
    Vector3 at;
    bool shown;
  } cases[] = {
      {{200.0f, 40.0f, 100.0f}, true},  // on the x bound, high up
      {{200.5f, 0.0f, 100.0f}, false},  // a hair beyond it
      {{100.0f, -30.0f, 0.0f}, true},   // on the z bound, low down
      {{100.0f, 0.0f, -0.5f}, false},  {{150.0f, 0.0f, 150.0f}, true},
  };
  BaseEnemy& enemy = MakeEnemy(Vector3(100.0f, 0.0f, 100.0f));
  // The first child is the Model object that MakeEnemy adds.
  GameObject& model = enemy.transform().GetChild(0).gameObject();
  enemy.visuals.Reset(&model.transform());
  for (const Case& c : cases) {
    enemy.transform().SetPosition(c.at);
    // Called directly, with no engine frame in between, so the result depends on nothing but the
    // position just set.
    enemy.HandleUpdate();
    // Just the model is switched. The enemy object has to stay active, since later rows update it
    // again and expect the model back.
    EXPECT_EQ(model.activeSelf(), c.shown) << c.at.x << ", " << c.at.y << ", " << c.at.z;
  }
}

TEST_F(ActorsTest, BurningAnEnemyAgainExtendsTheFireWithoutAnotherIgnitionHit) {
  BaseEnemy& enemy = MakeEnemy(Vector3(0.0f));
  enemy.health = 100.0f;
  enemy.SetOnFlames(5.0f, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(enemy.health, 95.0f);
  Frames(20);  // 0.4 s
  enemy.SetOnFlames(5.0f, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(enemy.health, 95.0f);
  // Ticks every 0.5 s until 1 s after the second ignition (at 1.4 s).
  for (int i = 0; i < 75; ++i) {
    enemy.HandleUpdate();
    Frames(1);
  }
  EXPECT_FALSE(enemy.onFire);
  // From 100, one ignition hit of 5 leaves 95 and two ticks of 5 leave 85. A second ignition hit
  // would have ended at 80.
  EXPECT_FLOAT_EQ(enemy.health, 85.0f);
}

TEST_F(ActorsTest, ThrowingNeedsYeetMeAndMakesTheBodyFallThenHidesIt) {
  BaseEnemy& plain = MakeEnemy(Vector3(0.0f));
  // Nothing made this enemy throwable, so the call must refuse and leave the object as it was.
  EXPECT_FALSE(plain.TryToYeet());
  EXPECT_TRUE(plain.gameObject().activeSelf());

  BaseCivilian& thrown = MakeCivilian(Vector3(5.0f, 0.0f, 5.0f), 1, false);
  Begin();
  Frames(1);
  thrown.TakeDamage(100.0f, true);
  ASSERT_TRUE(thrown.TryToYeet());
  Frames(10);
  // Forces and gravity do not move a kinematic body, so the throw has to switch that off for the
  // flight.
  EXPECT_FALSE(thrown.rBody->isKinematic());
  EXPECT_GT(thrown.transform().position().y, 0.5f);  // flew up
  Frames(30);
  EXPECT_FALSE(thrown.gameObject().activeSelf());
}

// ---- restart -----------------------------------------------------------------------------------------

TEST_F(ActorsTest, RestartRestoresHealthPositionAndTheFrozenBodyOfAnEatenCivilian) {
  BuildGround();
  BaseCivilian& civilian = MakeCivilian(Vector3(0.0f, 0.0f, 0.0f), 1, false);
  Begin();
  MoveDino(Vector3(4.0f, 0.0f, 0.0f));
  Step(30);
  // The civilian must really have left its start, or the position check after Restart would prove
  // nothing.
  EXPECT_GT(glm::distance(civilian.transform().position(), Vector3(0.0f)), 1.0f);
  civilian.TakeDamage(100.0f, true);
  // Throwing changes the body and its colliders, which gives Restart more to undo than health and
  // place.
  civilian.TryToYeet();
  Frames(40);
  ASSERT_FALSE(civilian.gameObject().activeSelf());

  civilian.Restart();
  EXPECT_TRUE(civilian.gameObject().activeSelf());
  EXPECT_TRUE(civilian.alive);
  EXPECT_FLOAT_EQ(civilian.health, civilian.MaxHealth());
  EXPECT_EQ(civilian.State(), State::Idle);
  EXPECT_TRUE(civilian.rBody->isKinematic());
  // A standing civilian uses its box collider, and the one for throwing is off until it is thrown.
  EXPECT_FALSE(civilian.yeetCollider->enabled());
  EXPECT_TRUE(civilian.boxCollider->enabled());
  // Two frames of physics without HandleUpdate: speed left over from the throw would show up as a
  // shift from the start.
  Frames(2);
  const Vector3 p = civilian.transform().position();
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_FALSE(civilian.aiPathing->enabled());
  // And it can be credited again.
  civilian.TakeDamage(100.0f, true);
  // Two, because Restart revives the civilian but does not take back the kill already counted.
  EXPECT_EQ(dino->ScoreMultiplierKills(), 2);
}

// ---- civilians -------------------------------------------------------------------------------------

TEST_F(ActorsTest, AnEdibleCivilianFleesTheMomentTheDinosaurIsCloserThanItsRangeAndStopsAtItsPoint) {
  BuildGround();
  BaseCivilian& civilian = MakeCivilian(Vector3(0.0f), 1, false);
  Begin();
  MoveDino(Vector3(-10.0f, 0.0f, 0.0f));  // exactly at detectionRange: not noticed
  Step(3);
  EXPECT_EQ(civilian.State(), State::Idle);
  MoveDino(Vector3(-9.9f, 0.0f, 0.0f));
  Step(1);
  ASSERT_EQ(civilian.State(), State::RunningAway);
  // The dinosaur is on the negative x side, so the flight goes straight along positive x: 0 plus
  // the runAwayDistance of 15.
  EXPECT_NEAR(civilian.Destination().x, 15.0f, 0.2f);
  EXPECT_NEAR(civilian.Destination().z, 0.0f, 0.2f);
  Step(60);  // one second at five units per second
  EXPECT_GT(civilian.transform().position().x, 3.5f);
  int frames = 0;
  // The frame limit turns a flight that does not end into a failed state check instead of a test
  // that hangs.
  while (civilian.State() == State::RunningAway && frames < 240) {
    Step(1);
    ++frames;
  }
  // The dinosaur was left at x = -9.9, about 25 units from the flight point, so nothing sets off a
  // second flight.
  EXPECT_EQ(civilian.State(), State::Idle);
  const Vector3 at = civilian.transform().position();
  // Measured on the ground plane, with the height left out, and with leeway for stopping short of
  // the point.
  EXPECT_LT(glm::distance(Vector3(at.x, 0.0f, at.z), Vector3(15.0f, 0.0f, 0.0f)), 2.5f)
      << at.x << " " << at.y << " " << at.z;
}

TEST_F(ActorsTest, AFlightPointOffTheGraphEndsTheFlightWhereThePathEndsInsteadOfRunningForEver) {
  BuildGround();
  BaseCivilian& civilian = MakeCivilian(Vector3(22.0f, 0.0f, 0.0f), 1, false);
  Begin();
  // Eight units away, inside the range of 10, so the flight aims at 22 + 15 = 37, while the graph
  // ends at 30.
  MoveDino(Vector3(14.0f, 0.0f, 0.0f));
  Step(1);
  ASSERT_EQ(civilian.State(), State::RunningAway);
  EXPECT_GT(civilian.Destination().x, 30.0f);  // past the square's edge
  int frames = 0;
  while (civilian.State() == State::RunningAway && frames < 300) {
    Step(1);
    ++frames;
  }
  EXPECT_EQ(civilian.State(), State::Idle);
  // Reaching idle is not enough; the civilian must also have run most of the way to the edge.
  EXPECT_GT(civilian.transform().position().x, 27.0f);
}

TEST_F(ActorsTest, TheOneTooBigToEatChasesForAtLeastItsDurationThenGivesUp) {
  BuildGround();
  BaseCivilian& big = MakeCivilian(Vector3(0.0f), 3, true);
  BaseCivilian& calm = MakeCivilian(Vector3(0.0f, 0.0f, -12.0f), 3, false);
  Begin();
  // About 8.5 units from both civilians, inside the range of 10, so the difference in what they do
  // comes from chaseIfBiggerSize.
  MoveDino(Vector3(6.0f, 0.0f, -6.0f));
  Step(1);
  ASSERT_EQ(big.State(), State::ChaseEnemy);
  EXPECT_TRUE(big.destinationSetter->enabled());
  // The target is the dinosaur's own transform and not a fixed point, so the chase follows it as
  // it moves.
  EXPECT_EQ(big.destinationSetter->target.Get(), &dino->transform());
  // Too big but not a chaser: it notices (its path follower runs) and stays idle.
  EXPECT_EQ(calm.State(), State::Idle);
  EXPECT_TRUE(calm.aiPathing->enabled());

  const float before = glm::distance(big.transform().position(), dino->transform().position());
  Step(30);
  EXPECT_LT(glm::distance(big.transform().position(), dino->transform().position()), before - 1.0f);

  // Still near at the check after one second: another second. Then it gives up once out of range.
  Step(25);
  EXPECT_EQ(big.State(), State::ChaseEnemy);
  // More than 30 units from where the chase has got to, far out of range, yet the second period is
  // already running.
  MoveDino(Vector3(25.0f, 0.0f, 25.0f));
  Step(5);
  EXPECT_EQ(big.State(), State::ChaseEnemy);  // the extension runs to its end
  // At 0.02 s a frame this adds 1.2 s, enough to pass the end of the second period, about two
  // seconds after the chase began.
  Step(60);
  EXPECT_EQ(big.State(), State::Idle);
  EXPECT_FALSE(big.destinationSetter->enabled());
}

// ---- obstacles -------------------------------------------------------------------------------------

TEST_F(ActorsTest, AnObstacleBreaksAtExactlyZeroAndIsCreditedOnceWhenConsumed) {
  BaseObstacle& obstacle = MakeObstacle(10.0f);
  obstacle.TakeDamage(4.0f, true);
  ASSERT_EQ(bars->spawned, 1);
  obstacle.TakeDamage(1.0f, true);
  EXPECT_EQ(bars->spawned, 1);  // later hits only update the bar
  // HealthBar returns the interface, so the cast is needed to read the recorded fill.
  auto* bar = dynamic_cast<TestBar*>(obstacle.HealthBar());
  ASSERT_NE(bar, nullptr);
  // 10 - 4 - 1 leaves 5, half of the full 10.
  EXPECT_FLOAT_EQ(bar->fill, 0.5f);

  obstacle.TakeDamage(10.0f, true);  // 5 -> -5
  // An obstacle's health stops at zero, unlike an enemy's, which runs on below it.
  EXPECT_EQ(obstacle.health, 0.0f);
  // Breaking earns nothing yet; the credit comes with OnConsume.
  EXPECT_EQ(run->Destruction(), 0);
  EXPECT_TRUE(obstacle.CanBeConsumed());

  obstacle.OnConsume();
  // The repeat must change nothing: one destruction, 30 points, and 50 + 25 = 75 health instead of
  // 100.
  obstacle.OnConsume();
  EXPECT_EQ(run->Destruction(), 1);
  EXPECT_EQ(run->totalScoreGained, 30);
  EXPECT_EQ(popUps->ActiveCount(), 1);
  EXPECT_EQ(dino->currentHealth, 75);
  EXPECT_EQ(dino->ScoreMultiplierKills(), 0);  // obstacles do not raise the kill count
  EXPECT_EQ(bars->released, 1);
  EXPECT_FALSE(obstacle.gameObject().activeSelf());
  EXPECT_FALSE(obstacle.CanBeConsumed());
  EXPECT_FALSE(obstacle.CanBeDestroyed());

  // Has to clear the consumed state as well as the health, or the second credit below could not
  // happen.
  obstacle.Restart();
  EXPECT_TRUE(obstacle.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(obstacle.health, 10.0f);
  EXPECT_TRUE(obstacle.CanBeConsumed());
  EXPECT_TRUE(obstacle.CanBeDestroyed());
  obstacle.TakeDamage(20.0f, true);
  obstacle.OnConsume();
  EXPECT_EQ(run->Destruction(), 2);
}

TEST_F(ActorsTest, AHealthIconObstacleShowsTheHealthGainedWhileTheScoreIsStillTheScore) {
  struct Case {
    bool showHealthIcon;
    bool heals;
    int popUp;
    int health;
  };
  for (const Case& c : {Case{true, true, 25, 75}, Case{false, true, 30, 75}, Case{false, false, 30, 50}}) {
    // The dinosaur is shared by the rows, so its health is put back to make each heal start from
    // 50.
    dino->currentHealth = 50;
    BaseObstacle& obstacle = MakeObstacle(10.0f);
    obstacle.showHealthIcon = c.showHealthIcon;
    obstacle.healsOnDestroy = c.heals;
    // The score adds up over the rows, so the gain is measured as a difference.
    const int before = run->totalScoreGained;
    obstacle.TakeDamage(10.0f, true);
    obstacle.OnConsume();
    EXPECT_EQ(run->totalScoreGained - before, 30);
    // The newest pop-up is the last one; those of earlier rows may still be active.
    EXPECT_EQ(popUps->Active().back()->pointAmount, c.popUp);
    EXPECT_EQ(dino->currentHealth, c.health);
  }
}

TEST_F(ActorsTest, ABurningObstacleIsNotReignitedAndFireFinishesItOffWithOneCredit) {
  BaseObstacle& sturdy = MakeObstacle(100.0f);
  sturdy.SetOnFlames(5.0f, 0.2f, 1.0f);
  EXPECT_FLOAT_EQ(sturdy.health, 95.0f);
  Frames(10);
  sturdy.SetOnFlames(5.0f, 0.2f, 1.0f);  // ignored
  // With the 10 frames before, this makes 1.4 s, past the end of a fire that burns for one second.
  Frames(60);
  EXPECT_FALSE(sturdy.onFire);
  // Ignition plus one tick per 0.2 s for one second.
  EXPECT_NEAR(sturdy.health, 70.0f, 5.0f);
  const float after = sturdy.health;
  Frames(30);
  EXPECT_FLOAT_EQ(sturdy.health, after);

  BaseObstacle& weak = MakeObstacle(12.0f);
  weak.SetOnFlames(5.0f, 0.1f, 5.0f);
  // 12 goes to 7 on ignition, then 2, then -3, so the second tick ends it well within these 30
  // frames.
  Frames(30);
  // The test does not call OnConsume here: a death by fire must hide the obstacle and credit it by
  // itself.
  EXPECT_FALSE(weak.gameObject().activeSelf());
  EXPECT_EQ(run->Destruction(), 1);
}

TEST_F(ActorsTest, TwoQuickHitsPuffDebrisOnce) {
  BaseObstacle& obstacle = MakeObstacle(100.0f);
  GameObject& puff = GameObject::Create("Debris", &obstacle.transform());
  auto& particles = puff.AddComponent<platform::ParticleSystem>();
  // Keeps the effect quiet until a hit starts it, so isPlaying tells whether a hit puffed.
  particles.main.playOnAwake = false;
  obstacle.explosionParticles.Reset(&particles);
  obstacle.explosionPositions.emplace_back(&obstacle.transform());
  Frames(45);  // the debris timer starts with the obstacle
  obstacle.TakeDamage(1.0f, true);
  EXPECT_TRUE(particles.isPlaying());
  // Cleared at once, so that a playing effect after the next hit could come from that hit alone.
  particles.Stop(platform::ParticleSystemStopBehavior::StopEmittingAndClear);
  Frames(10);
  obstacle.TakeDamage(1.0f, true);
  EXPECT_FALSE(particles.isPlaying());
  // Now 50 frames after the first puff, where 10 were too few, so a hit may puff again.
  Frames(40);
  obstacle.TakeDamage(1.0f, true);
  EXPECT_TRUE(particles.isPlaying());
}

// ---- the shipped templates ----------------------------------------------------------------------------

TEST_F(ActorsTest, TheShippedTemplatesBuildActorsOnTheirLayersWithBodiesAndRigs) {
  // The test runner has to set this variable to the source folder; without it the test fails
  // rather than being skipped.
  const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  platform::AssetRegistry registry;
  RegisterTemplateTypes(registry);
  RegisterActorTypes(registry);
  platform::AssetDatabase database(registry, std::string(source) + "/assets");
  struct Case {
    const char* path;
    bool civilian;
    int tier;
    bool chases;
  };
  const Case cases[] = {
      {"actors/civilian_person.json", true, 1, false}, {"actors/civilian_animal.json", true, 2, false},
      {"actors/civilian_big.json", true, 3, true},     {"actors/obstacle_car.json", false, 1, false},
      {"actors/obstacle_booth.json", false, 1, false}, {"actors/obstacle_fence.json", false, 1, false}};
  // Collected over the rows: the obstacles together must include one that heals, one that does not
  // and one that shows the icon.
  bool someHeal = false, someDoNot = false, someShowIcon = false;
  for (const Case& c : cases) {
    const platform::Template* tmpl = database.Load<platform::Template>(c.path);
    ASSERT_NE(tmpl, nullptr) << c.path;
    GameObject& object = platform::Instantiate(*tmpl, nullptr);
    // Asked through the interface, so the tier check works alike for civilians and obstacles.
    IConsumable* consumable = object.GetComponent<IConsumable>();
    ASSERT_NE(consumable, nullptr) << c.path;
    EXPECT_EQ(consumable->ConsumableTier(), c.tier) << c.path;
    EXPECT_EQ(object.layer(), c.civilian ? ActorLayers::Enemies : ActorLayers::Obstacles) << c.path;
    platform::Rigidbody* body = object.GetComponent<platform::Rigidbody>();
    ASSERT_NE(body, nullptr) << c.path;
    // Frozen from the start; a civilian's body is released when it is thrown.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(object.GetComponentsInChildren<platform::MeshRenderer>(true).empty());
    if (c.civilian) {
      auto* civilian = object.GetComponent<BaseCivilian>();
      ASSERT_NE(civilian, nullptr);
      civilian->Initialize(*run);
      EXPECT_EQ(civilian->chaseIfBiggerSize, c.chases) << c.path;
      EXPECT_NE(civilian->aiPathing.Get(), nullptr);
      EXPECT_NE(civilian->animator.Get(), nullptr);
      EXPECT_NE(civilian->visuals.Get(), nullptr);
      EXPECT_NE(civilian->boxCollider.Get(), nullptr);
      EXPECT_NE(civilian->feedbackOnConsume.Get(), nullptr) << c.path;
      EXPECT_NE(civilian->burningFeedback.Get(), nullptr) << c.path;
    } else {
      auto* obstacle = object.GetComponent<BaseObstacle>();
      ASSERT_NE(obstacle, nullptr);
      obstacle->Initialize(*run);
      EXPECT_NE(obstacle->feedbackOnConsume.Get(), nullptr) << c.path;
      (obstacle->healsOnDestroy ? someHeal : someDoNot) = true;
      someShowIcon = someShowIcon || obstacle->showHealthIcon;
    }
  }
  EXPECT_TRUE(someHeal && someDoNot && someShowIcon);
}

TEST_F(ActorsTest, TheShippedSoldiersAndFortressesCarryTheirGunsAndPatterns) {
  const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  platform::AssetRegistry registry;
  RegisterTemplateTypes(registry);
  RegisterActorTypes(registry);
  platform::AssetDatabase database(registry, std::string(source) + "/assets");
  using P = BaseSoldier::AttackPattern;
  struct Case {
    const char* path;
    P pattern;
    bool arcing;
    // Doubles as the mark of a fortress: any number above 0 means the actor must be a
    // BaseFortress.
    int sockets;  // 0: a walking soldier with one socket
  };
  const Case cases[] = {{"actors/soldier_rifle.json", P::INVALID, false, 0},
                        {"actors/soldier_gunner.json", P::RapidFire, false, 0},
                        {"actors/soldier_mortar.json", P::Fan, true, 0},
                        {"actors/fortress_tower.json", P::INVALID, false, 1},
                        {"actors/fortress_bunker.json", P::Fan, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::Template* tmpl = database.Load<platform::Template>(c.path);
    ASSERT_NE(tmpl, nullptr);
    GameObject& object = platform::Instantiate(*tmpl, nullptr);
    EXPECT_EQ(object.layer(), ActorLayers::Enemies);
    auto* soldier = object.GetComponent<BaseSoldier>();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->pattern, c.pattern);
    EXPECT_EQ(soldier->arcTime > 0.0f, c.arcing);
    ASSERT_TRUE(soldier->projectile);
    // Asked of the template itself, so no shot has to be built to learn that its root carries a
    // projectile.
    EXPECT_TRUE(soldier->projectile.Get()->RootHas<BaseProjectile>());
    auto* fortress = dynamic_cast<BaseFortress*>(soldier);
    EXPECT_EQ(fortress != nullptr, c.sockets > 0);
    if (fortress != nullptr) {
      EXPECT_EQ(static_cast<int>(fortress->attackSockets.size()), c.sockets);
      // The turrets pair up with the sockets, so the two lists must have the same length.
      EXPECT_EQ(fortress->turrets.size(), fortress->attackSockets.size());
      EXPECT_EQ(object.GetComponent<platform::Rigidbody>(), nullptr) << "a fortress stands on the ground";
    } else {
      EXPECT_TRUE(soldier->attackSocket);
      EXPECT_TRUE(soldier->turret);
      EXPECT_TRUE(soldier->yeetMe);
    }
  }
}

TEST_F(ActorsTest, AnAttackPatternTheGameDoesNotKnowIsRefusedWhenTheFileLoads) {
  platform::AssetRegistry registry;
  RegisterTemplateTypes(registry);
  RegisterActorTypes(registry);
  // The process id keeps runs at the same moment from sharing the folder.
  const auto folder = std::filesystem::temp_directory_path() / ("chompton-pattern-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "bad.json") << R"({"$type": "Template", "root": {"name": "Bad",
    "components": [{"$type": "BaseSoldier", "pattern": "Spiral"}]}})";
  platform::AssetDatabase database(registry, folder.string());
  // The folder holds a single file with a single bad value, so more than one error would mean a
  // follow-up report.
  const auto errors = database.CheckAll();
  ASSERT_EQ(errors.size(), 1u);
  // The message must quote the refused value and name the enumeration, so that whoever wrote the
  // file can find it.
  EXPECT_NE(errors[0].ToString().find("\"Spiral\" is not a AttackPattern"), std::string::npos) << errors[0].ToString();
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(ActorsTest, AHurtFortressShowsItsHealthOverItsBarPointUntilItDies) {
  GameObject& object = GameObject::Create("Bunker");
  GameObject& point = GameObject::Create("BarPoint", &object.transform());
  point.transform().SetLocalPosition(Vector3(0.0f, 4.0f, 0.0f));
  auto& bunker = object.AddComponent<BaseFortress>();
  // Set before Initialize, which makes 200 the full health: 150 left fills 0.75 of the bar and 100
  // left fills 0.5.
  bunker.health = 200.0f;
  bunker.scoreOnDestroy = 0;
  // The bar follows this child, four units above the fortress's own position.
  bunker.healthBarLocation.Reset(&point.transform());
  bunker.Initialize(*run);
  bunker.TakeDamage(50.0f, true);
  ASSERT_NE(bars->bar, nullptr);
  EXPECT_EQ(bars->followed, &point.transform());
  EXPECT_FLOAT_EQ(bars->bar->fill, 0.75f);
  // Remembered because a second Spawn would replace bars->bar, which is what the next comparison
  // would catch.
  TestBar* shown = bars->bar;
  bunker.TakeDamage(50.0f, false);
  EXPECT_EQ(bars->bar, shown) << "one bar per fortress";
  EXPECT_FLOAT_EQ(shown->fill, 0.5f);
  // Takes 100 down to -50: the death gives the bar back and must also clear the fortress's own
  // pointer to it.
  bunker.TakeDamage(150.0f, true);
  EXPECT_EQ(bars->released, 1);
  EXPECT_EQ(bunker.HealthBar(), nullptr);
}

}  // namespace
