// Enemies that shoot back. A soldier walks towards the dinosaur once it is near, turns its turret
// to it and fires volleys of projectiles: single shots, rapid bursts or fans. Soldiers placed in
// the town are back in their places at every run start; those a threat wave brought are removed.
#pragma once

#include <limits>
#include <string>

#include "game/actors/base_enemy.h"
#include "platform/assets/assets.h"

class BaseProjectile;

class BaseSoldier : public BaseEnemy {
public:
  enum class AttackPattern : int { INVALID = 0, RapidFire = 1, Fan = 2 };  // INVALID: single shots
  enum class SoldierState : int { INVALID = 0, Idle = 1, ChasingEnemy = 2 };

  int damage = 1;                   // per projectile [>= 0]
  float fireRate = 1.0f;            // seconds between volleys [>= 0]
  int fireAmount = 1;               // projectiles per volley [>= 0]
  float projectileLifetime = 5.0f;  // seconds [> 0]
  float projectileSpeed = 5.0f;     // wu/s [>= 0]
  float fireRange = 30.0f;          // wu: fires while the dinosaur is closer [>= 0]
  AttackPattern pattern = AttackPattern::Fan;
  float anglePerShot = 10.0f;  // degrees between neighbouring shots of a fan [>= 0]
  float delayPerShot = 0.2f;   // seconds between the shots of a rapid volley [>= 0]
  // Seconds an arcing shot takes to land on the dinosaur; 0 fires straight ahead [>= 0].
  float arcTime = 0.0f;
  // How much of the dinosaur's motion the aim leads: 0 aims where it stands, 1 where it will be
  // when a straight shot arrives [0, 1].
  float aimLead = 0.0f;
  platform::Ref<platform::Transform> turret;        // turned horizontally towards the dinosaur
  platform::Ref<platform::Transform> attackSocket;  // where shots appear, and their heading
  platform::TemplateRef<BaseProjectile> projectile;
  std::string muzzleFlash;  // effect pool shown at the socket on every shot; empty: none
  std::string deathEffect;  // effect pool shown where it dies (a fortress's rubble); empty: none
  int deathShake = -1;      // camera shake of its death; -1: none

  void OnInitialize() override;
  void HandleUpdate() override;
  void Restart() override;
  virtual void HandleIdle();
  virtual void Fire();
  // A hurt soldier or fortress shows a bar of its health until it dies.
  void TakeDamage(float damage, bool consumeDamage) override;

  SoldierState State() const { return state; }
  // The most of its shots that can be out of the pool at once: volleys at its fire rate, each
  // shot flying its whole lifetime and then exploding, from every socket.
  virtual int PeakShotsInFlight() const;
  // Keeps the frames of the rapid bursts it can fire at once, one per socket (a burst ends before
  // the same socket's next one starts), so a wave that opens fire makes none.
  void ReserveBursts();
  virtual std::size_t SocketCount() const { return 1; }
  // The heading of shot i of a volley of n from a socket: fans spread symmetrically about it.
  static float FanAngle(int i, int n, float anglePerShot);

protected:
  void HandleChase();
  // One volley of `pattern` from one socket.
  void FireFrom(platform::Transform& socket);
  void Shoot(platform::Transform& socket, float yawDegrees);
  platform::Routine _RapidFire(platform::Ref<platform::Transform> socket);
  float DistanceToDino() const;
  // Asks the projectile pool for the shots this gun can have in the air at once.
  void ReserveShots() const;
  platform::RoutineFrames burstFrames_;
  // Where shots are aimed: the dinosaur's middle, led by its motion.
  platform::Vector3 AimPoint(platform::Vector3 from) const;
  void TrackDino();
  platform::Vector3 dinoVelocity_{0.0f};
  platform::Vector3 lastDino_{0.0f};
  bool tracked_ = false;

  SoldierState state = SoldierState::Idle;
  Timer fireTimer;
  platform::Quaternion turretRest_ = platform::Quat::Identity;  // the turret's placed local rotation
};

// A gun emplacement: stands still, keeps every turret and socket on the dinosaur and fires
// every volley from every socket.
class BaseFortress : public BaseSoldier {
public:
  std::vector<platform::Ref<platform::Transform>> turrets;
  std::vector<platform::Ref<platform::Transform>> attackSockets;

  void OnInitialize() override;
  void HandleUpdate() override;
  void HandleIdle() override;
  void Restart() override;
  void Fire() override;
  int PeakShotsInFlight() const override;
  std::size_t SocketCount() const override { return attackSockets.size(); }

protected:
  void ResetRoaming() override;

private:
  // The placed local rotations of the turrets and the sockets, for a restart.
  std::vector<platform::Quaternion> turretRests_;
  std::vector<platform::Quaternion> socketRests_;
};
