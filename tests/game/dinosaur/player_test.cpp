// The dinosaur on the real engine with real physics: hunger ticks, bumps against contact
// damage, the release dash, carried and in-place bites, and the kill multiplier.
#include "game/dinosaur/player.h"

#include <gtest/gtest.h>

#include "tests/game/dinosaur/player_fixture.h"

namespace {

using dino_test::FakeConsumable;
using dino_test::PlayerTest;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

// Hunger takes 10 health per tick here. Starting at 60, the ticks leave 50, 40 and then, over the
// last four, 0. Each wait of 26 frames is 0.52 s, slightly more than one 0.5 s tick, so a tick
// that lands a frame late still falls inside its own wait.
TEST_F(PlayerTest, HungerTicksFromTheCurveAndEndTheRunOnce) {
  Player& player = MakeDino();
  ASSERT_EQ(player.maxHealth, 100);
  EXPECT_EQ(player.currentHealth, 60);  // 0.6 of 100
  std::vector<int> reported;
  // Added after MakeDino, so the list holds only changes made during the test and not the starting
  // value.
  player.OnHealthChanged.Add([&](int h) { reported.push_back(h); });
  Frames(24);  // 0.48 s: the first tick is due after 0.5 s
  EXPECT_EQ(player.currentHealth, 60);
  Frames(3);
  EXPECT_EQ(player.currentHealth, 50);
  // Hunger still bites while a dash or the rush makes the body immune to contact.
  player.invincible = true;
  Frames(26);
  EXPECT_EQ(player.currentHealth, 40);
  player.invincible = false;
  int defeats = 0;
  // Adds one for each change into DefeatEndSequence, so a defeat announced twice would show as 2.
  controller->OnRunStateChanged.Add([&](RunState s) { defeats += s == RunState::DefeatEndSequence; });
  Frames(26 * 4);
  EXPECT_EQ(player.currentHealth, 0);
  EXPECT_EQ(controller->CurrentRunState(), RunState::DefeatEndSequence);
  EXPECT_EQ(defeats, 1);
  EXPECT_EQ(reported.back(), 0);
}

// 0.6 of 133 is 79.8, and the fraction is dropped: 79, where rounding would give 80.
TEST_F(PlayerTest, StartingHealthIsTruncated) {
  dino.baseHealth = 133;
  Player& player = MakeDino();
  EXPECT_EQ(player.maxHealth, 133);
  EXPECT_EQ(player.currentHealth, 79);
}

// The first half walks into a target small enough to eat and checks that it is hurt once. The
// second half turns the dinosaur round into one that is too big and checks that the damage now
// goes the other way, limited by the immunity time.
TEST_F(PlayerTest, BumpHurtsEdibleTargetsAndThornsHurtTheDinoWithImmunityFrames) {
  // The next hunger tick is 100 s away, so any change of currentHealth below comes from contact.
  character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  // With auto-walk on, the dinosaur moves along its facing although the stick is at rest.
  character.useAutoWalk = true;
  dino.walkSpeed = 5.0f;
  dino.extraWalkSpeed = 0.0f;
  Player& player = MakeDino();
  // The near face is at z = 1.6 - 0.2 = 1.4, close enough for a walk at 5 units per second to
  // reach it within the 10 frames, or 0.2 s.
  FakeConsumable& small = MakeTarget(Vector3(0.0f, 1.3f, 1.6f), Vector3(1.0f, 2.0f, 0.4f));
  small.health = 100.0f;
  Frames(10);
  EXPECT_FLOAT_EQ(small.health, 90.0f) << "one bump of attackInitialDamage, not one per step";
  EXPECT_EQ(player.currentHealth, 60);
  // The contact set this timer back to zero; without it the timer would have reached about 0.2 s.
  EXPECT_LT(player.timeWithoutBumps, 0.05f);

  // Too big to eat: its thorns hurt, at most once per iFramesAfterHit while the contact lasts.
  small.tier = 3;
  small.thorns = 7;
  GameObject& big = GameObject::Create("Big");
  big.transform().SetPosition(Vector3(0.0f, 1.3f, -1.6f));
  big.AddComponent<platform::BoxCollider>().SetSize(Vector3(1.0f, 2.0f, 0.4f));
  big.AddComponent<platform::Rigidbody>().SetIsKinematic(true);
  FakeConsumable& thorny = big.AddComponent<FakeConsumable>();
  thorny.tier = 3;
  thorny.thorns = 10;
  // Facing -z, auto-walk now carries the dinosaur away from the small target and into the big one.
  player.transform().SetRotation(platform::Quat::LookRotation(Vector3(0, 0, -1)));
  int hurtFrames = 0;
  int last = player.currentHealth;
  for (int i = 0; i < 50; ++i) {  // 1 s of lasting contact
    Frames(1);
    // Counts the frames on which health changed, not how much was lost, so the limit below tests
    // the spacing of hits whatever thorns is set to.
    if (player.currentHealth != last) ++hurtFrames;
    last = player.currentHealth;
  }
  EXPECT_GE(hurtFrames, 1);
  EXPECT_LE(hurtFrames, 2) << "immunity frames of 0.5 s allow at most two hits in 1 s";
  EXPECT_LT(player.currentHealth, 60);
  EXPECT_EQ(thorny.hits, 0) << "a thing too big to eat is not bumped";

  // While invincible no contact damage lands at all.
  player.invincible = true;
  last = player.currentHealth;
  // Another 1 s against the same target, twice the immunity time, so a hit would have had its
  // chance to land.
  Frames(50);
  EXPECT_EQ(player.currentHealth, last);
}

// The dash fires on the change from a held stick to a stick at rest, so each attempt tilts the
// stick for some frames, lets go and runs one more frame. The frame counts matter: they place the
// second release inside the cooldown and the third just after it.
TEST_F(PlayerTest, ReleasingTheStickDashesOnceUntilTheCooldown) {
  character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  character.useAutoWalk = true;
  Player& player = MakeDino();
  Frames(10);
  EXPECT_FALSE(player.dashing) << "a stick held at rest from the start never dashes";
  joystick->direction = Vector2(1.0f, 0.0f);
  Frames(3);
  EXPECT_FALSE(player.dashing);
  // Facing follows the stick, and the dash checked below goes along that facing because the stick
  // itself is back at zero by then.
  EXPECT_NEAR(player.transform().forward().x, 1.0f, 1e-4f);
  joystick->direction = Vector2(0.0f);
  Frames(1);
  EXPECT_TRUE(player.dashing);
  EXPECT_TRUE(player.invincible);
  // The dash began on the previous frame; one more frame lets the body's velocity take the new
  // speed.
  Frames(1);
  // The dash speed replaces the walk speed while dashing, along the facing.
  EXPECT_NEAR(player.playerBody->velocity().x, character.dashSpeed, 1.0f);
  EXPECT_NEAR(player.playerBody->velocity().z, 0.0f, 1e-3f);
  // Together with the frame before, this is 51 frames or 1.02 s since the dash began.
  Frames(50);  // dashDuration of 1 s is over
  EXPECT_FALSE(player.dashing);
  EXPECT_FALSE(player.invincible);
  // A second release inside the 3 s cooldown does not dash.
  joystick->direction = Vector2(0.0f, 1.0f);
  Frames(2);
  joystick->direction = Vector2(0.0f);
  Frames(1);
  // This release comes 54 frames, or 1.08 s, after the dash began.
  EXPECT_FALSE(player.dashing);
  Frames(100);
  joystick->direction = Vector2(0.0f, 1.0f);
  Frames(2);
  joystick->direction = Vector2(0.0f);
  Frames(1);
  // Now 157 frames, or 3.14 s, have passed since the first dash began. The cooldown therefore runs
  // from the start of a dash: counted from its end at 1 s, about 0.86 s would remain. It also
  // shows that the refused release did not restart the wait.
  EXPECT_TRUE(player.dashing) << "ready again once dashCooldown has passed";
}

TEST_F(PlayerTest, DashEatsEdibleThingsInItsVolumeAndLeavesBiggerOnes) {
  Player& player = MakeDino();
  FakeConsumable& small = MakeTarget(Vector3(0.0f, 1.3f, 0.9f));
  FakeConsumable& big = MakeTarget(Vector3(0.5f, 1.3f, 0.9f));
  big.tier = 4;
  // Gives the physics steps a chance to report both targets to the dash volume, which Dash then
  // reads.
  Frames(2);
  player.Dash();
  // No frame runs between Dash and these checks, so the kill and the meal both happen inside the
  // call.
  EXPECT_LE(small.health, 0.0f);
  EXPECT_EQ(small.consumed, 1);
  EXPECT_EQ(big.hits, 0);
}

// A target with a consume anchor is moved into the mouth. It dies at the first bite but may be
// eaten only after attackMinimumTime, so death and consumption are checked separately.
TEST_F(PlayerTest, CarriedTargetIsHeldForTheMinimumTimeThenEaten) {
  Player& player = MakeDino();
  FakeConsumable& prey = MakeTarget(Vector3(0.0f, 2.5f, 2.5f));
  GameObject& hold = GameObject::Create("Hold", &prey.transform());
  hold.transform().SetLocalPosition(Vector3(0.0f, 0.2f, 0.0f));
  prey.consumeAnchor.Reset(&hold.transform());
  prey.health = 0.001f;  // dies at the first bite
  int frames = 0;
  // Stops on the very frame the attack begins, which makes the frame count read below the start of
  // the hold. The limit of 10 keeps a missed trigger from hanging the test.
  while (!player.IsAttacking() && frames < 10) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(player.IsAttacking());
  EXPECT_TRUE(player.TargetIsInMouth());
  EXPECT_EQ(prey.transform().parent(), player.mouthAnchor.Get());
  EXPECT_LE(prey.health, 0.0f);
  const std::int64_t started = platform::Time::FrameCount();
  // Goes on with the same counter, so both loops together get at most 100 frames.
  while (prey.consumed == 0 && frames < 100) {
    Frames(1);
    ++frames;
  }
  ASSERT_EQ(prey.consumed, 1);
  const float held = static_cast<float>(prey.consumedFrame - started) * frameSeconds();
  EXPECT_GE(held, character.attackMinimumTime - 1e-4f);
  // Frames are whole steps, so the hold can overrun the minimum; two frames of slack cover that
  // and the start being read from outside.
  EXPECT_LE(held, character.attackMinimumTime + 2.0f * frameSeconds());
  EXPECT_FALSE(player.IsAttacking());
  EXPECT_TRUE(player.TargetsInRange().empty());
}

// Without a consume anchor the prey stays where it stands and is bitten once per frame. At 0.02 s
// a frame each bite takes 0.02, so 0.05 goes to 0.03, 0.01 and -0.01, which is the third hit.
TEST_F(PlayerTest, TargetBittenInPlaceIsEatenTheFrameAfterItDies) {
  Player& player = MakeDino();
  FakeConsumable& prey = MakeTarget(Vector3(0.0f, 2.5f, 2.5f));
  prey.health = 0.05f;  // 1 damage per second: dies at the third bite
  for (int i = 0; i < 20 && prey.consumed == 0; ++i) Frames(1);
  ASSERT_EQ(prey.consumed, 1);
  // Guards the next line: with deathFrame still at -1 the comparison would be meaningless.
  ASSERT_GE(prey.deathFrame, 0);
  EXPECT_EQ(prey.consumedFrame, prey.deathFrame + 1);
  EXPECT_EQ(prey.hits, 3);
  // TargetIsInMouth describes an attack in progress, so it is false here even though the eaten
  // prey hangs from the mouth anchor.
  EXPECT_FALSE(player.TargetIsInMouth());
  EXPECT_EQ(prey.transform().parent(), player.mouthAnchor.Get()) << "an eaten organism ends in the jaws";
}

// Every three kills add one to the multiplier, and each kill starts the 3 s window again. The
// kills come 1 s apart, so the third falls well inside the window left by the second.
TEST_F(PlayerTest, KillsRaiseTheMultiplierAndItLapsesAfterTheWindow) {
  character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  Player& player = MakeDino();
  std::vector<float> events;
  player.onScoreMultiplierChanged.Add([&](float m) { events.push_back(m); });
  struct Case {
    int kills;
    float multiplier;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{2, 1.0f}, Case{3, 2.0f}, Case{5, 2.0f}, Case{6, 3.0f}, Case{9, 4.0f}}) {
    EXPECT_FLOAT_EQ(GetCurrentMultiplier(character, c.kills), c.multiplier) << c.kills << " kills";
  }
  player.IncreaseKillCount();
  Frames(50);
  player.IncreaseKillCount();
  Frames(50);
  EXPECT_FLOAT_EQ(player.CurrentMultiplier(), 1.0f);
  player.IncreaseKillCount();
  EXPECT_FLOAT_EQ(player.CurrentMultiplier(), 2.0f);
  // Only one event after three kills: the first two left the multiplier at 1, and an unchanged
  // value is not announced.
  ASSERT_EQ(events, std::vector<float>{2.0f});
  // This is 4.9 s after the first kill, so the multiplier survives only because later kills
  // renewed the window.
  Frames(145);  // 2.9 s: the window of 3 s since the last kill still runs
  EXPECT_FLOAT_EQ(player.CurrentMultiplier(), 2.0f);
  Frames(10);
  EXPECT_FLOAT_EQ(player.CurrentMultiplier(), 1.0f);
  // Lapsing clears the kill count too, so the next streak starts from nothing.
  EXPECT_EQ(player.ScoreMultiplierKills(), 0);
  EXPECT_EQ(events, (std::vector<float>{2.0f, 1.0f}));
}

TEST_F(PlayerTest, AppearanceAreaShowsModelsNearbyAndHidesThemAway) {
  Player& player = MakeDino();
  ASSERT_NE(player.obstacleAppearanceArea.Get(), nullptr);
  FakeConsumable& house = MakeTarget(Vector3(20.0f, 1.0f, 0.0f), Vector3(0.5f), ActorLayers::Obstacles);
  house.tier = 5;
  GameObject& model = GameObject::Create("Model", &house.transform());
  // Hidden at the start, so only the appearance area can make the first check pass.
  model.SetActive(false);
  house.visuals.Reset(&model.transform());
  Frames(2);
  EXPECT_TRUE(model.activeSelf());
  house.transform().SetPosition(Vector3(200.0f, 1.0f, 0.0f));
  // Moving the transform reports nothing by itself; the exit is noticed when physics next runs.
  Frames(2);
  EXPECT_FALSE(model.activeSelf());
}

// What the appearance area is paired with: only the obstacles' layer (enemies show their own
// models, the level those its regions do not update); scenery, the pack, shots and rubble pass
// through it unseen. The other volumes collecting consumables see enemies and obstacles.
TEST_F(PlayerTest, AppearanceAreaSeesOnlyTheObstaclesLayer) {
  Player& player = MakeDino();
  const struct {
    int layer;
    bool shown;
  } cases[] = {{ActorLayers::Enemies, false},  {ActorLayers::Obstacles, true},    {ActorLayers::Scenery, false},
               {ActorLayers::Dinosaur, false}, {ActorLayers::Projectiles, false}, {ActorLayers::Debris, false}};
  std::vector<GameObject*> models;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Targets stand 3 apart from x = 10 to x = 25, so their 0.5 boxes do not touch. The enemy at
    // 10 is nearer than the obstacle at 13, so its model cannot be hidden because of distance.
    FakeConsumable& thing =
        MakeTarget(Vector3(10.0f + 3.0f * static_cast<float>(i), 1.0f, 0.0f), Vector3(0.5f), cases[i].layer);
    GameObject& model = GameObject::Create("Model", &thing.transform());
    model.SetActive(false);
    thing.visuals.Reset(&model.transform());
    // Kept in the order of cases, because the second loop pairs the two by index.
    models.push_back(&model);
  }
  Frames(2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(models[i]->activeSelf(), cases[i].shown) << "layer " << cases[i].layer;
  }
  ASSERT_NE(player.obstacleAppearanceArea.Get(), nullptr);
  ASSERT_NE(player.dashTrigger.Get(), nullptr);
  EXPECT_EQ(player.obstacleAppearanceArea->GetComponent<platform::Collider>()->triggerLayers(),
            ActorLayers::Mask(ActorLayers::Obstacles));
  EXPECT_EQ(player.dashTrigger->GetComponent<platform::Collider>()->triggerLayers(), GenericTrigger::kLayers);
}

// The list of targets can outlive its entries. One target keeps the dinosaur biting while another,
// queued behind it, is destroyed; the dinosaur must finish the first and then drop the dead entry.
TEST_F(PlayerTest, TargetDestroyedWhileQueuedIsSkipped) {
  character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  Player& player = MakeDino();
  FakeConsumable& first = MakeTarget(Vector3(0.0f, 2.5f, 2.5f));
  first.health = 1000.0f;  // keeps the jaws busy while the second waits
  for (int i = 0; i < 10 && !player.IsAttacking(); ++i) Frames(1);
  ASSERT_TRUE(player.IsAttacking());
  // Queued from outside the volume, so no trigger exit can take it off the list when it goes.
  FakeConsumable& queued = MakeTarget(Vector3(30.0f, 1.0f, 0.0f));
  player.OnAttackTriggerEnter(&queued);
  // Makes sure that both entries are in the list before one is destroyed, or the rest would prove
  // nothing.
  ASSERT_EQ(player.TargetsInRange().size(), 2u);
  platform::DestroyImmediate(queued.gameObject());
  Frames(3);
  EXPECT_EQ(player.AttackingTarget(), &first);
  // Ends the long bite by hand; at 1 damage per second 1000 health would last far beyond the test.
  first.health = 0.0f;
  for (int i = 0; i < 40 && first.consumed == 0; ++i) Frames(1);
  EXPECT_EQ(first.consumed, 1);
  Frames(2);
  EXPECT_FALSE(player.IsAttacking()) << "the destroyed entry is dropped, not bitten";
  EXPECT_TRUE(player.TargetsInRange().empty());
}

// Ground contact must not count as a bump, or the timer would stay near zero and the extra walking
// speed, which grows with it, would never build up.
TEST_F(PlayerTest, TimeWithoutBumpsGrowsOverOpenGroundAndBumpsResetIt) {
  character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  character.useAutoWalk = true;
  platform::Physics::SetGravity(Vector3(0.0f, -9.81f, 0.0f));
  GameObject& ground = GameObject::Create("Ground");
  // The box is 1 high, so its top lies at y = 0, where the dinosaur stands.
  ground.transform().SetPosition(Vector3(0.0f, -0.5f, 0.0f));
  ground.AddComponent<platform::BoxCollider>().SetSize(Vector3(400.0f, 1.0f, 400.0f));
  Player& player = MakeDino();
  Frames(100);  // 2 s of running on the ground, touching it on every step
  EXPECT_NEAR(player.TimeWithoutBumps(), 2.0f, 0.05f);
  EXPECT_GT(GetWalkSpeed(dino, character, 0, false, player.TimeWithoutBumps()),
            dino.walkSpeed + 0.3f * dino.extraWalkSpeed);
  // Placed from the dinosaur's present position, since it has run for 2 s; +z is still ahead of it
  // because nothing has turned it.
  FakeConsumable& wall =
      MakeTarget(player.transform().position() + Vector3(0.0f, 1.3f, 2.0f), Vector3(4.0f, 3.0f, 0.5f));
  wall.tier = 5;  // too big to eat: the dinosaur presses against it
  Frames(20);
  // 20 frames are 0.4 s, so a value under 0.1 means that contact keeps resetting the timer rather
  // than having done so only once at the first touch.
  EXPECT_LT(player.TimeWithoutBumps(), 0.1f);
}

TEST_F(PlayerTest, SpecialMoveTimingRejectsUnknownMoves) {
  EXPECT_FLOAT_EQ(GetSpecialMoveCooldown(character, SpecialMove::Dash), 3.0f);
  EXPECT_FLOAT_EQ(GetSpecialMoveInterval(character, SpecialMove::Earthquake), 0.5f);
  // INVALID is a known entry with an answer of its own, whereas a number outside the enum, such as
  // 7 below, throws.
  EXPECT_FLOAT_EQ(GetSpecialMoveDuration(character, SpecialMove::INVALID), 8888.0f);
  EXPECT_THROW(GetSpecialMoveDuration(character, static_cast<SpecialMove>(7)), std::out_of_range);
}

}  // namespace
