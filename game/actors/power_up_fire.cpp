// A weapon's volley: one player projectile from every open socket at the current target.
#include "game/actors/base_enemy.h"
#include "game/actors/base_projectile.h"
#include "game/actors/power_up.h"
#include "platform/physics/physics.h"

using platform::Vector3;

namespace {
// Where a shot aims: the middle of the target's body, not its feet.
Vector3 AimPoint(const BaseEnemy& target) {
  // Without a collider, one unit above the target's origin stands in for the middle of the body.
  if (const platform::Collider* body = target.boxCollider.Get()) return body->bounds().center;
  return target.transform().position() + Vector3(0.0f, 1.0f, 0.0f);
}
}  // namespace

void BasePowerUp::Fire() {
  BaseEnemy* target = GetCurrentEnemy();
  if (target == nullptr || settings == nullptr || !settings->projectile) return;
  const GameSettings& game = GetGameSettings();
  const int hitMask = game.gameplay ? game.gameplay->enemyLayer : 0;
  // Taken once before the loop, so shots from sockets set apart converge on one point instead of
  // flying parallel.
  const Vector3 aim = AimPoint(*target);
  for (const platform::Ref<platform::Transform>& ref : sockets) {
    platform::Transform* socket = ref.Get();
    if (socket == nullptr) continue;
    BaseProjectile* shot =
        ProjectilePool::Instance().Spawn(*settings->projectile.Get(), socket->position(), socket->rotation());
    // A socket that gets no projectile loses only its own shot; the remaining sockets still fire.
    if (shot == nullptr) continue;
    shot->transform().SetLocalScale(Vector3(settings->bulletSize));
    const Vector3 to = aim - socket->position();
    // A socket practically on the aim point gives no direction to normalize, so its shot keeps the
    // socket's rotation from the spawn.
    if (glm::length(to) > 1e-4f) shot->transform().SetRotation(platform::Quat::LookRotation(glm::normalize(to)));
    shot->LaunchProjectile(settings->GetDamage(powerUpLevel), settings->bulletSpeed, settings->bulletLifetime,
                           settings->areaOfEffect, true, hitMask);
  }
}
