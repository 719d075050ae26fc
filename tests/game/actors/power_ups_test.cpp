// Crates and mounted weapons in the shipped town with the real dinosaur: collecting, upgrading,
// swapping out, and volleys at the enemies in range.
#include <gtest/gtest.h>

#include "game/actors/base_civilian.h"
#include "game/actors/base_projectile.h"
#include "game/actors/power_up.h"
#include "game/actors/power_up_crate.h"
#include "game/run/level.h"
#include "platform/physics/physics.h"
#include "tests/game/integration/game_world.h"

namespace {

using platform::Vector3;

// Plays weapon pickups through the running game: a test enters gameplay, gives the dinosaur a
// weapon or puts it beside a crate or an enemy, lets frames pass and reads the outcome. The
// dinosaur's weapon list, the weapon rack and the projectile pool are the shared state. The rack
// and the pool are singletons that count what they have built, so tests take those counts early
// and compare them later to show that play reuses weapons and shots. EnterGameplay has to come
// before a test touches the town or the dinosaur.
class PowerUpsTest : public game_testing::GameWorld {
protected:
  Level& Town() { return *run->level->CurrentLevel(); }
  const PowerUpStats& Stats(PowerUpType type) {
    return *controller->GetGameSettings().powerUps->GetPowerUpSettings(type);
  }
  // Gives null for an index past the end, so a test can assert on a missing weapon instead of
  // reading outside the list.
  BasePowerUp* Held(std::size_t i) {
    return i < Dino().activePowerUps.size() ? Dino().activePowerUps[i].Get() : nullptr;
  }
  // Clears the stick first, so leftover input does not walk the dinosaur off the spot during the
  // frames that follow.
  void StandStill(Vector3 at) {
    stick->direction = platform::Vector2(0.0f);
    Dino().transform().SetPosition(at);
    // The body has its own position and velocity, so it is moved along with the transform and
    // stopped. With no body, moving the transform is enough.
    if (platform::Rigidbody* body = Dino().playerBody.Get()) {
      body->MovePosition(at);
      body->SetVelocity(Vector3(0.0f));
    }
  }
};

TEST_F(PowerUpsTest, CratesUpgradeAHeldGunToLevelThreeWithItsStats) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  // The swap further down depends on this: with a single slot, the rocket launcher finds no free
  // place.
  ASSERT_EQ(Dino().PowerUpSlots(), 1);
  const PowerUpStats& stats = Stats(PowerUpType::MachineGun);
  Dino().ObtainPowerUp(PowerUpType::MachineGun);
  ASSERT_NE(Held(0), nullptr);
  EXPECT_EQ(Held(0)->Type(), PowerUpType::MachineGun);
  EXPECT_EQ(Held(0)->transform().parent(), Dino().powerUpLocations[0].Get());
  // The timer holds seconds per volley, the inverse of the rate: 6.5 volleys a second would give
  // about 0.154 s.
  EXPECT_FLOAT_EQ(Held(0)->fireTimer.duration, 1.0f / stats.GetBulletsPerSecond(0));
  EXPECT_EQ(Held(0)->Sockets().size(), 1u);
  // The first pickup mounted the gun at level 0, so three more of the same kind bring it to level
  // 3 and leave one entry in the list.
  for (int i = 0; i < 3; ++i) Dino().ObtainPowerUp(PowerUpType::MachineGun);
  ASSERT_EQ(Dino().activePowerUps.size(), 1u);
  BasePowerUp& gun = *Held(0);
  EXPECT_EQ(gun.PowerUpLevel(), 3);
  EXPECT_EQ(stats.GetDamage(gun.PowerUpLevel()), 40);
  // Upgrades shorten the interval between volleys as the rate per level says.
  EXPECT_FLOAT_EQ(gun.fireTimer.duration, 1.0f / stats.GetBulletsPerSecond(3));
  EXPECT_EQ(gun.Sockets().size(), 2u) << "the second barrel opens at level 2, the third at 4";

  // A full slot and another kind: the weaker weapon makes way on the same socket.
  Dino().ObtainPowerUp(PowerUpType::RocketLauncher);
  Frames(1);
  ASSERT_EQ(Dino().activePowerUps.size(), 1u);
  ASSERT_NE(Held(0), nullptr);
  EXPECT_EQ(Held(0)->Type(), PowerUpType::RocketLauncher);
  // The replacement starts at its own level 0 and does not take over the gun's level 3.
  EXPECT_EQ(Held(0)->PowerUpLevel(), 0);
  EXPECT_EQ(Held(0)->transform().parent(), Dino().powerUpLocations[0].Get());
  // An unknown kind mounts nothing and breaks nothing.
  Dino().ObtainPowerUp(PowerUpType::INVALID);
  EXPECT_EQ(Held(0)->Type(), PowerUpType::RocketLauncher);
}

TEST_F(PowerUpsTest, WalkingIntoACrateMountsItsKindAndTheCrateWaitsForTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  PowerUpCrate* crate = nullptr;
  for (auto& ref : Town().powerUpCrates) {
    // The cast result is assigned inside the condition, so the pointer is non-null after the loop
    // only if a crate was found.
    if ((crate = dynamic_cast<PowerUpCrate*>(ref.Get())) != nullptr) break;
  }
  ASSERT_NE(crate, nullptr) << "the town has crates";
  // Without this check, the inactive state expected after the pickup could have been there from
  // the start.
  ASSERT_TRUE(crate->gameObject().activeSelf());
  const PowerUpType kind = crate->powerUpType;
  ASSERT_NE(kind, PowerUpType::INVALID);
  ASSERT_NE(crate->ActiveVisuals(), nullptr);
  // The dinosaur is put one unit from the crate, and the pickup has to happen by itself in the
  // next five frames, as the test never calls ObtainPowerUp.
  StandStill(crate->transform().position() + Vector3(0.0f, 0.0f, -1.0f));
  Frames(5);
  EXPECT_FALSE(crate->gameObject().activeSelf());
  ASSERT_EQ(Dino().activePowerUps.size(), 1u);
  EXPECT_EQ(Held(0)->Type(), kind);
  // The same pointer is checked after the restart: a collected crate is switched off, not
  // destroyed, and the restart switches it on again.
  run->level->Restart();
  EXPECT_TRUE(crate->gameObject().activeSelf());
}

TEST_F(PowerUpsTest, CrateSpinIsPerSecondAndItLightsUpWithinItsDistance) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  auto* crate = dynamic_cast<PowerUpCrate*>(Town().powerUpCrates.front().Get());
  ASSERT_NE(crate, nullptr);
  platform::GameObject* model = crate->ActiveVisuals();
  ASSERT_NE(model, nullptr);
  const Vector3 away = crate->transform().position() + Vector3(crate->highlightDistance + 20.0f, 0.0f, 0.0f);
  StandStill(away);
  Frames(2);
  EXPECT_FALSE(crate->Highlighted());
  const platform::Quaternion before = model->transform().localRotation();
  Frames(60);  // one second at 60 frames per second
  // Inverse of the old rotation times the new one leaves just the turn made in between. The angle
  // comes out between 0 and 360 degrees, so the comparison holds only for a spin below one full
  // circle per second.
  const float turned = glm::degrees(glm::angle(glm::inverse(before) * model->transform().localRotation()));
  EXPECT_NEAR(turned, crate->spinSpeed, 3.0f);
  // Half a unit inside the limit, where the first position was 20 units outside it.
  StandStill(crate->transform().position() + Vector3(crate->highlightDistance - 0.5f, 0.0f, 0.0f));
  Frames(2);
  EXPECT_TRUE(crate->Highlighted());
}

TEST_F(PowerUpsTest, AMountedGunFiresAtTheFirstLivingEnemyInRange) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().ObtainPowerUp(PowerUpType::MachineGun);
  BasePowerUp* gun = Held(0);
  ASSERT_NE(gun, nullptr);
  BaseCivilian* prey = nullptr;
  for (auto& ref : Town().enemies) {
    auto* c = dynamic_cast<BaseCivilian*>(ref.Get());
    if (c != nullptr && c->gameObject().activeInHierarchy() && c->alive) {
      prey = c;
      break;
    }
  }
  ASSERT_NE(prey, nullptr);
  StandStill(prey->transform().position() + Vector3(8.0f, 0.0f, 0.0f));
  const std::int64_t shotsBefore = ProjectilePool::Instance().PlayerShots();
  std::vector<float> before;
  // Healths are stored by list index, so the enemies must keep their places while the frames run.
  // A null entry is stored as 0 to keep the indices aligned.
  for (auto& ref : Town().enemies) before.push_back(ref ? ref->health : 0.0f);
  Frames(90);
  EXPECT_GT(gun->Volleys(), 0);
  EXPECT_GT(ProjectilePool::Instance().PlayerShots(), shotsBefore);
  int struck = 0;
  // The whole list is compared, not just the chosen civilian, because the gun may pick another
  // enemy that stands in range.
  for (std::size_t i = 0; i < before.size(); ++i) {
    BaseEnemy* enemy = Town().enemies[i].Get();
    struck += enemy != nullptr && enemy->health < before[i] ? 1 : 0;
  }
  EXPECT_GT(struck, 0) << "the shots strike what they aim at";
}

TEST_F(PowerUpsTest, AMountedGunMakesItsShotsUpFrontAndItsVolleysOnlyReuseThem) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  const PowerUpStats& stats = Stats(PowerUpType::MachineGun);
  ASSERT_NE(stats.projectile.Get(), nullptr);
  const platform::Template& bullet = *stats.projectile.Get();
  Dino().ObtainPowerUp(PowerUpType::MachineGun);
  BasePowerUp* gun = Held(0);
  ASSERT_NE(gun, nullptr);
  // Three barrels at the top level, 6.5 volleys a second, each shot out for at most 2.5 s.
  EXPECT_EQ(gun->PeakShotsInFlight(), 17 * 3);
  // The peak is 6.5 × 2.5 = 16.25 volleys, rounded up to 17, times 3 barrels: 51 shots. At least
  // that many must exist while the gun is still at level 0.
  const int made = ProjectilePool::Instance().MadeOf(bullet);
  EXPECT_GE(made, gun->PeakShotsInFlight());
  // The upgrade call returns false once the gun can go no higher, which ends the loop. The top
  // level puts the greatest load on the pool.
  while (gun->UpgradePowerUp()) {
  }
  ASSERT_EQ(gun->PowerUpLevel(), stats.maxLevel);
  BaseEnemy* prey = nullptr;
  for (auto& ref : Town().enemies) {
    if (BaseEnemy* e = ref.Get(); e != nullptr && e->gameObject().activeInHierarchy() && e->alive) {
      prey = e;
      break;
    }
  }
  ASSERT_NE(prey, nullptr);
  StandStill(prey->transform().position() + Vector3(8.0f, 0.0f, 0.0f));
  const int volleys = gun->Volleys();
  // Four seconds at 60 frames per second, longer than the 2.5 s a shot stays out, so early shots
  // can return and be fired again.
  Frames(240);
  EXPECT_GT(gun->Volleys(), volleys) << "the gun fired";
  EXPECT_EQ(ProjectilePool::Instance().MadeOf(bullet), made) << "every volley came out of the pool";
}

TEST_F(PowerUpsTest, WeaponsAndTheirShotsAreReadyBeforePlayAndASwappedOutGunComesBackFreshFromTheRack) {
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  const GameSettings& game = controller->GetGameSettings();
  const platform::Template& gunKind = *game.powerUps->GetPowerUpTemplate(PowerUpType::MachineGun);
  const platform::Template& rocketKind = *game.powerUps->GetPowerUpTemplate(PowerUpType::RocketLauncher);
  const platform::Template& bullet = *Stats(PowerUpType::MachineGun).projectile.Get();
  PowerUpRack& rack = PowerUpRack::Instance();
  // Made while the run started: a weapon of each kind for each of the three slots a dinosaur
  // can have, and the shots of three top-level guns.
  EXPECT_EQ(rack.WaitingOf(gunKind), 3);
  EXPECT_EQ(rack.WaitingOf(rocketKind), 3);
  // Three guns with 51 shots each make 153.
  EXPECT_GE(ProjectilePool::Instance().MadeOf(bullet), 3 * 17 * 3);
  // Counted before the first pickup, so anything built during play would show up as a difference
  // below.
  const int guns = rack.MadeOf(gunKind);
  const int rockets = rack.MadeOf(rocketKind);
  const int bullets = ProjectilePool::Instance().MadeOf(bullet);

  ASSERT_EQ(Dino().PowerUpSlots(), 1);
  Dino().ObtainPowerUp(PowerUpType::MachineGun);
  BasePowerUp* gun = Held(0);
  ASSERT_NE(gun, nullptr);
  // Raises the level and opens a barrel, which gives the later checks for level 0 and one socket
  // something to undo.
  ASSERT_TRUE(gun->UpgradePowerUp());
  Frames(30);
  // One slot: a rocket launcher swaps the gun out, and a gun swaps the launcher out again.
  Dino().ObtainPowerUp(PowerUpType::RocketLauncher);
  ASSERT_NE(Held(0), nullptr);
  EXPECT_EQ(Held(0)->Type(), PowerUpType::RocketLauncher);
  EXPECT_FALSE(gun->gameObject().activeSelf()) << "the gun waits in the rack";
  Dino().ObtainPowerUp(PowerUpType::MachineGun);
  // Two other guns were waiting when this one went back, so getting the same pointer proves the
  // last-in, first-out order.
  EXPECT_EQ(Held(0), gun) << "the last weapon back is the first out";
  EXPECT_TRUE(gun->gameObject().activeInHierarchy());
  EXPECT_EQ(gun->PowerUpLevel(), 0);
  EXPECT_EQ(gun->Volleys(), 0);
  EXPECT_EQ(gun->Sockets().size(), 1u) << "the upgrade's barrels are shut again";
  EXPECT_EQ(gun->transform().parent(), Dino().powerUpLocations[0].Get());
  EXPECT_EQ(rack.MadeOf(gunKind), guns);
  EXPECT_EQ(rack.MadeOf(rocketKind), rockets);
  EXPECT_EQ(ProjectilePool::Instance().MadeOf(bullet), bullets);
  // A shot that never exploded has its explosion built already: the first burst in play makes
  // no renderer.
  BaseProjectile* shot =
      ProjectilePool::Instance().Spawn(bullet, Vector3(0.0f, -50.0f, 0.0f), platform::Quat::Identity);
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(shot->explosionParticle.Get(), nullptr);
  EXPECT_FALSE(shot->explosionParticle->gameObject().activeSelf());
  // The true argument includes inactive objects. The search needs it because the explosion is
  // switched off until the shot bursts.
  EXPECT_FALSE(shot->explosionParticle->GetComponentsInChildren<platform::MeshRenderer>(true).empty());
  // The shot was never launched, so the test hands it back itself.
  ProjectilePool::Instance().Release(*shot);
}

TEST_F(PowerUpsTest, RunsWithDifferentDinosaursHandTheSameWeaponsAroundAndTheRackMakesNoMore) {
  const GameSettings& game = controller->GetGameSettings();
  // Stays at -1 if no dinosaur has that name, which the assertion after the loop catches.
  int howler = -1;
  for (int i = 0; i < game.DinosAvailable(); ++i) {
    if (game.GetDinoSettings(i)->name == "Howler") howler = i;
  }
  ASSERT_GE(howler, 0);
  const platform::Template& gunKind = *game.powerUps->GetPowerUpTemplate(PowerUpType::MachineGun);
  const platform::Template& rocketKind = *game.powerUps->GetPowerUpTemplate(PowerUpType::RocketLauncher);
  PowerUpRack& rack = PowerUpRack::Instance();
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  const int guns = rack.MadeOf(gunKind);
  const int rockets = rack.MadeOf(rocketKind);
  // Each run ends with a weapon mounted; the dinosaur of the next run alternates.
  for (int dino : {howler, 0, howler, 0}) {
    Dino().ObtainPowerUp(PowerUpType::MachineGun);
    ASSERT_NE(Held(0), nullptr);
    // Ten points more than the current health, so the dinosaur dies whatever health it has left.
    Dino().ReceiveSilentDamage(Dino().CurrentHealth() + 10, DamageCause::Hunger);
    ASSERT_TRUE(ContinueToMenu());
    Frames(30);  // menu frames, where the rack tops up what is missing
    // Set before StartNewLevel, so that the new run starts with this dinosaur.
    run->dinoOverride = dino;
    run->StartNewLevel();
    ASSERT_NO_FATAL_FAILURE(EnterGameplay());
    EXPECT_TRUE(Dino().activePowerUps.empty());
    EXPECT_EQ(rack.WaitingOf(gunKind), 3) << "the last run's gun is back in the rack";
    EXPECT_EQ(rack.WaitingOf(rocketKind), 3);
  }
  // A full rack alone could hide a lost gun that was replaced by a new one. Unchanged build counts
  // rule that out.
  EXPECT_EQ(rack.MadeOf(gunKind), guns);
  EXPECT_EQ(rack.MadeOf(rocketKind), rockets);
}

}  // namespace
