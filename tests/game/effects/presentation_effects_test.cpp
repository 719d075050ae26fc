// The small presentation helpers: counted rows, following, pulses, bursts and seeking particles.
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/particle_effects.h"
#include "game/effects/show_hide_effects.h"
#include "game/effects/stalker.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;

// Adds nothing to the engine fixture and only gives these tests their own suite. Each test builds
// its objects, starts a helper and steps frames of 0.02 s, often with a speed of zero or a
// distance of zero to show that the helper still ends and yields usable numbers.
class PresentationTest : public testing_support::EngineTest {};

TEST_F(PresentationTest, ARowShowsTheEntriesUpToTheCount) {
  auto& row = GameObject::Create("Row").AddComponent<ShowMeMore>();
  std::vector<GameObject*> items;
  for (int v = 0; v < 5; ++v) {
    items.push_back(&GameObject::Create("Item"));
    row.handle.push_back(ShowMeAt{platform::Ref<GameObject>(items.back()), v});
  }
  // The count is inclusive: 2 shows the entries marked 0, 1 and 2, three in all, and hides 3 and
  // 4.
  row.SetVisible(2);
  for (int v = 0; v < 5; ++v) EXPECT_EQ(items[static_cast<std::size_t>(v)]->activeSelf(), v <= 2) << v;
}

TEST_F(PresentationTest, AStalkerThatIgnoresHeightFollowsAJumpingTargetAlongTheGround) {
  GameObject& target = GameObject::Create("Target");
  auto& stalker = GameObject::Create("Stalker").AddComponent<Stalker>();
  stalker.ignore = Stalker::Y;
  // Five frames at speed 100 allow 10 units, while the way along the ground is 5 (3 and 4 on the
  // two axes), so the stalker has surely arrived.
  stalker.speed = 100.0f;
  int done = 0;
  stalker.onDone.Add([&done] { ++done; });
  stalker.Stalk(&target.transform());
  target.transform().SetPosition(Vector3(3.0f, 5.0f, 4.0f));  // up in the air
  Frames(5);
  EXPECT_NEAR(glm::distance(stalker.transform().position(), Vector3(3.0f, 0.0f, 4.0f)), 0.0f, 1e-3f);
  // It keeps a target it has already reached; the extra frames would raise the count if arrival
  // were reported each frame.
  Frames(3);
  EXPECT_EQ(done, 1) << "arrival is told once";
  // Smoothing that derives its time from the speed would divide by zero here. The expected result
  // is no movement: x stays at 3 although the target is now at 10.
  stalker.speed = 0.0f;
  stalker.movementType = Stalker::MovementType::SmoothDamp;
  target.transform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
  Frames(5);
  const Vector3 at = stalker.transform().position();
  EXPECT_FALSE(std::isnan(at.x)) << "no division by a zero speed";
  EXPECT_NEAR(at.x, 3.0f, 1e-3f);
}

TEST_F(PresentationTest, APulseWithoutSpeedEndsAndAScalerKeepsTheObjectsRoutinesRunning) {
  GameObject& object = GameObject::Create("Pulsing");
  auto& pulse = object.AddComponent<PulseEffect>();
  pulse.animationSpeed = 0.0f;
  // At zero speed the pulse makes no progress, so it must end by itself instead of leaving
  // isPulsing set for good.
  pulse.Pulse();
  Frames(3);
  EXPECT_FALSE(pulse.isPulsing);
  pulse.animationSpeed = 1.0f;
  pulse.Pulse();
  ASSERT_TRUE(pulse.isPulsing);
  auto& scaler = object.AddComponent<Scaler>();
  // The offset is added to the requested scale on every axis: 2 + 0.5 = 2.5.
  scaler.offset = Vector3(0.5f);
  scaler.SetScale(2.0f);
  EXPECT_EQ(object.transform().localScale(), Vector3(2.5f));
  // Switching an object off and on would stop its running routines, and the pulse with them. The
  // 60 frames that follow show that it really runs on to its end.
  EXPECT_TRUE(pulse.isPulsing) << "resizing does not restart the object";
  Frames(60);
  EXPECT_FALSE(pulse.isPulsing);
}

TEST_F(PresentationTest, BurstsComeOneByOneWithADelayOrAllAtOnce) {
  struct Case {
    float betweenDelay;
    std::vector<int> countsAtFrames;  // after 0, 5, 10, 15, 20 frames (0.1 s apart)
  };
  for (const Case& c : {Case{0.1f, {1, 2, 3, 4, 5}}, Case{-1.0f, {5, 5, 5, 5, 5}}}) {
    GameObject& object = GameObject::Create("Sparks");
    auto& system = object.AddComponent<platform::ParticleSystem>();
    // With no automatic play or emission, and a lifetime far beyond the test, the particle count
    // equals the number of bursts so far.
    system.main.playOnAwake = false;
    system.main.startLifetime = 10.0f;
    system.emission.enabled = false;
    auto& starter = object.AddComponent<ParticleStarter>();
    starter.system.Reset(&system);
    starter.betweenDelay = c.betweenDelay;
    starter.Burst(5);
    // 0.1 s are five frames. The first burst comes with the call itself, so the count is 1 before
    // any frame; a negative delay gives all five at once.
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(system.particleCount(), c.countsAtFrames[static_cast<std::size_t>(k)]) << c.betweenDelay << " " << k;
      Frames(5);
    }
    // Destruction takes effect with the next frame, so one is run before the next case builds its
    // own object.
    platform::Destroy(object);
    Frames(1);
  }
}

TEST_F(PresentationTest, SeekingParticlesArePulledToTheTargetAndDieThereWithoutANumberGoingBad) {
  GameObject& target = GameObject::Create("Target");
  target.transform().SetPosition(Vector3(5.0f, 0.0f, 0.0f));
  GameObject& object = GameObject::Create("Souls");
  auto& system = object.AddComponent<platform::ParticleSystem>();
  system.main.playOnAwake = false;
  system.main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  system.main.startLifetime = 10.0f;
  system.emission.enabled = false;
  auto& seek = object.AddComponent<ParticleSeek>();
  seek.system.Reset(&system);
  seek.target.Reset(&target.transform());
  // A distance is never negative, so no particle can die in the first half of the test.
  seek.dieDistance = -1.0f;
  system.Play();  // emission is off: only the particles emitted here live
  platform::ParticleSystem::EmitParams at;
  at.velocity = Vector3(0.0f);
  at.position = Vector3(0.0f);
  system.Emit(at, 1);
  // Here the direction to the target has no length, and normalising it carelessly would turn
  // position and velocity into NaN.
  at.position = Vector3(5.0f, 0.0f, 0.0f);  // right on the target
  system.Emit(at, 1);
  // No renderer here: the system is stepped by hand after each frame, as the render room does.
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      system.Simulate(platform::Time::DeltaTime());
    }
  };
  step(10);
  std::vector<platform::Particle> live;
  ASSERT_EQ(system.GetParticles(live), 2);
  for (const platform::Particle& p : live) EXPECT_FALSE(std::isnan(p.position.x) || std::isnan(p.velocity.x));
  EXPECT_GT(live[0].position.x, 0.0f) << "pulled towards +x";
  // Both particles are now within the radius, so both must die.
  seek.dieDistance = 100.0f;
  step(2);
  EXPECT_EQ(system.particleCount(), 0);
}

}  // namespace
