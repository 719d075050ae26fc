// The trigger volumes that collect what the dinosaur, its pack, its weapons and its special moves
// bite, eat, burn, shake and throw (the contract itself is in game/contracts), the throw of a dead
// actor, and the seams to the in-run HUD's health bars and size text.
#pragma once

#include <vector>

#include "game/actors/actor_layers.h"
#include "game/contracts/contracts.h"
#include "platform/core/core.h"
#include "template/ranges.h"

namespace platform {
class Collider;
class Rigidbody;
class SphereCollider;
}  // namespace platform

class BaseEnemy;
class BaseObstacle;

// Looks for the contract on a collider's object (or the body it belongs to).
IConsumable* FindConsumable(platform::Collider& collider);

// Collects the consumables inside a trigger volume on the same object.
class GenericTrigger : public platform::Component {
public:
  ConsumableEvent OnObjectEnter;
  ConsumableEvent OnObjectExit;
  // Entry order; one entering twice is listed twice. Handles, because the list outlives frames
  // and its objects may be destroyed by anyone before they leave the volume.
  std::vector<platform::Ref<IConsumable>> objectsInArea;

  // Room for a crowd up front; a full list drops its destroyed entries before it grows.
  void Awake() override;
  // Room for `population` at once (the town's obstacles and enemies), so a crowd never grows it.
  void Reserve(std::size_t population);
  void OnEnable() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  // The volume's colliders report only `layers`, by default the layers consumables live on
  // (enemies and obstacles): the scenery, shots, rubble and pack around the dinosaur are never
  // paired with it. Done when it is switched on; whoever gives it a collider afterwards calls it
  // again.
  void SeeOnlyConsumables();
  static constexpr int kLayers = ActorLayers::Mask(ActorLayers::Enemies) | ActorLayers::Mask(ActorLayers::Obstacles);
  int layers = kLayers;
  // Switched off, the volume hears no exits: it forgets what it held (keeping the room), and
  // switched on again it hears everything inside enter anew.
  void OnDisable() override { objectsInArea.clear(); }
  static constexpr std::size_t kReserved = 64;
};

// Collects the enemies inside a sphere trigger whose radius the owner sets.
class EnemyAreaTrigger : public platform::Component {
public:
  std::vector<platform::Ref<BaseEnemy>> objectsInArea;
  platform::Ref<platform::SphereCollider> collider;

  // Room for a crowd up front, and for `population` enemies at once (GenericTrigger's policy).
  void Awake() override;
  void Reserve(std::size_t population);
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  // GenericTrigger's rule: switched off, it forgets what it held.
  void OnDisable() override { objectsInArea.clear(); }
};

// Throws a dead actor through the air.
class YeetMe : public platform::Component {
public:
  platform::Ref<platform::Rigidbody> rb;
  platform::Vector3 defaultForce{0.0f, 8.0f, 0.0f};
  MinMaxFloat randomForce{-4.0f, 4.0f};
  MinMaxFloat randomTorque{-3.0f, 3.0f};

  void Awake() override;
  void Yeet();
};

// ---- seams to the in-run HUD (its health-bar manager and size text); skipped while absent ----

// One bar over a damaged actor.
class IHealthBar {
public:
  virtual ~IHealthBar() = default;
  virtual void SetFill(float fraction) = 0;  // 0..1
  virtual platform::GameObject& BarObject() = 0;
};

// The health-bar manager: a pool of bars (the gameplay controller's `healthBars`).
class IHealthBarPool {
public:
  virtual ~IHealthBarPool() = default;
  // Takes a bar, places it under the manager, makes it follow the obstacle's healthBarLocation at
  // its healthBarSizeIncrease, shows and initialises it. Null when the pool has none to give.
  virtual IHealthBar* Spawn(BaseObstacle& obstacle) = 0;
  // The same for any actor: the point the bar follows and how much larger it is drawn.
  virtual IHealthBar* Spawn(platform::Transform& location, float sizeIncrease) = 0;
  virtual void Release(IHealthBar* bar) = 0;
};

// The HUD's "size needed" text.
class IDinoTextHud {
public:
  virtual ~IDinoTextHud() = default;
  virtual void ShowDinoText(int size) = 0;
};
