// Every bullet, shell and rocket: made at a gun socket, sent off with a speed, a lifetime and a
// damage, and exploded on the first thing of the other side or the scenery it touches, or when
// its lifetime runs out. Enemy projectiles hurt the dinosaur; the dinosaur's hurt the enemy they
// strike or every enemy in their blast. Projectiles come from a pool and go back to it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"

namespace platform {
class Collider;
class Rigidbody;
class Template;
}  // namespace platform

class BaseEnemy;
class ProjectilePool;

class BaseProjectile : public platform::Component {
public:
  platform::Ref<platform::Rigidbody> body;
  platform::Ref<platform::Transform> explosionParticle;  // shown while it explodes
  platform::Ref<platform::Transform> visuals;            // hidden while it explodes
  float explosionTime = 1.0f;  // seconds the explosion shows before the projectile is put away [>= 0]
  // A template without a body or trigger of its own gets a free-flying body and a trigger sphere
  // of this radius on wake [wu, > 0].
  float radius = 0.25f;
  std::string explosionEffect;  // the effect pool shown where it explodes; empty: none
  int shakeIndex = -1;          // the camera shake its explosion plays; -1: none

  // Flies along its forward direction at `speed` [wu/s] for `lifetime` seconds. A blast radius
  // `areaOfEffect` [wu] below 0.2 strikes a single target. `hitLayer` is the blast's layer mask.
  void LaunchProjectile(int damage, float speed, float lifetime, float areaOfEffect, bool playerProjectile,
                        int hitLayer);
  // The same with a launch velocity of its own: an arcing shot under gravity.
  void LaunchProjectile(int damage, platform::Vector3 velocity, float lifetime, float areaOfEffect,
                        bool playerProjectile, int hitLayer);

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(platform::Collider& other) override;

  bool Exploding() const { return exploding; }
  bool PlayerProjectile() const { return playerProjectile; }
  int Damage() const { return damage; }
  float Lifetime() const { return lifetime; }
  platform::Vector3 Velocity() const;
  // Raised once when the explosion starts, with the explosion point.
  platform::Event<platform::Vector3> onExplode;

  // The layer a projectile passes through: its own side's.
  int IgnoreLayer() const;

private:
  friend class ProjectilePool;
  void Launch(int damage, platform::Vector3 velocity, float lifetime, float areaOfEffect, bool playerProjectile,
              int hitLayer);
  void StartExplosion();
  void Blast();
  void ResetForLaunch();
  void PutAway();

  int damage = 0;
  float speed = 0.0f;
  float lifetime = 0.0f;
  bool exploding = false;
  float putAwayIn_ = 0.0f;  // seconds until an exploding shot is put away
  float areaOfEffect = 0.0f;
  bool playerProjectile = false;
  int hitLayer = 0;
  platform::Ref<ProjectilePool> pool_;
  const platform::Template* kind_ = nullptr;  // the template it was made from, when pooled
  std::vector<platform::Collider*> overlaps_;
  std::vector<BaseEnemy*> struck_;
};

// Keeps spent projectiles of every template for reuse, so a volley allocates nothing once the
// pool is warm. One per scene, made on first use.
class ProjectilePool : public platform::Component {
public:
  static ProjectilePool& Instance();

  // A projectile of that template at the socket's pose, shown and ready to launch.
  BaseProjectile* Spawn(const platform::Template& tmpl, platform::Vector3 position, platform::Quaternion rotation);
  void Release(BaseProjectile& projectile);
  // Makes projectiles of that template, switched off, until the pool holds `count` of them, so
  // volleys up to that many shots in the air allocate nothing.
  void Reserve(const platform::Template& tmpl, int count);
  // Asks for `count` more projectiles of that template, made between gameplay frames a few at a
  // time (see Update), so the shots a scene's guns can have in the air at once are ready before
  // play without a long first frame.
  void ReserveBetweenFrames(const platform::Template& tmpl, int count);
  // Projectiles of that template made so far (waiting, flying or exploding).
  int MadeOf(const platform::Template& tmpl) const;
  // Projectiles of that template asked for so far by ReserveBetweenFrames and Reserve.
  int WantedOf(const platform::Template& tmpl) const;
  // Makes up to kMadePerFrame of the projectiles asked for, only outside Gameplay frames.
  void Update() override;
  static constexpr int kMadePerFrame = 8;
  // True while no run is in its Gameplay state (menus, the run's start and end sequences): the
  // frames where pools may grow.
  static bool OutsideGameplay();
  // Puts every flying projectile away (a new run starts with clear skies).
  void ReleaseAll();

  // Launched since the pool was made, by side.
  std::int64_t EnemyShots() const { return enemyShots_; }
  std::int64_t PlayerShots() const { return playerShots_; }
  int FlyingCount() const { return static_cast<int>(flying_.size()); }
  // Out of the pool and not yet put back (flying or exploding).
  const std::vector<platform::Ref<BaseProjectile>>& Flying() const { return flying_; }

private:
  friend class BaseProjectile;
  void CountLaunch(bool playerProjectile) { (playerProjectile ? playerShots_ : enemyShots_) += 1; }
  BaseProjectile* Make(const platform::Template& tmpl, platform::Vector3 position, platform::Quaternion rotation);

  // Spent projectiles per template, reused last in, first out: a vector keeps its room, where a
  // queue sliding through its blocks would allocate as it goes.
  std::unordered_map<const platform::Template*, std::vector<platform::Ref<BaseProjectile>>> waiting_;
  std::unordered_map<const platform::Template*, int> made_;
  std::unordered_map<const platform::Template*, int> wanted_;
  std::vector<const platform::Template*> wantedKinds_;  // in the order first asked for
  std::vector<platform::Ref<BaseProjectile>> flying_;
  std::int64_t enemyShots_ = 0;
  std::int64_t playerShots_ = 0;
};
