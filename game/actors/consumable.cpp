/*
 * Keeps lists of the actors inside trigger volumes, and throws dead actors through the air. Enter
 * and exit callbacks trace a collider to its actor, on its own object or on that of its rigidbody,
 * and add or remove one handle. Destroyed actors leave empty handles behind until a full list is
 * swept, so readers must check each handle before use.
 */
#include "game/actors/consumable.h"

#include <algorithm>

#include "game/actors/base_enemy.h"
#include "platform/physics/physics.h"

IConsumable* FindConsumable(platform::Collider& collider) {
  if (auto* c = collider.gameObject().GetComponent<IConsumable>()) return c;
  if (platform::Rigidbody* body = collider.attachedRigidbody()) {
    if (auto* c = body->gameObject().GetComponent<IConsumable>()) return c;
  }
  return nullptr;
}

void GenericTrigger::Awake() { objectsInArea.reserve(kReserved); }

void GenericTrigger::Reserve(std::size_t population) {
  if (objectsInArea.capacity() < population) objectsInArea.reserve(population);
}

void GenericTrigger::OnEnable() { SeeOnlyConsumables(); }

void GenericTrigger::SeeOnlyConsumables() {
  for (const auto& component : gameObject().components()) {
    if (auto* volume = dynamic_cast<platform::Collider*>(component.get())) volume->SetTriggerLayers(layers);
  }
}

void GenericTrigger::OnTriggerEnter(platform::Collider& other) {
  IConsumable* consumable = FindConsumable(other);
  if (consumable == nullptr) return;
  // Listeners are told before the object is listed here, and on exit before it is removed.
  OnObjectEnter.Invoke(consumable);
  // With room for 64 and 10 destroyed entries, the 65th arrival shrinks the list to 54 and is
  // added without allocating. If nothing was destroyed, the list grows.
  if (objectsInArea.size() == objectsInArea.capacity()) {
    std::erase_if(objectsInArea, [](const platform::Ref<IConsumable>& ref) { return !ref; });
  }
  objectsInArea.emplace_back(consumable);
}

void GenericTrigger::OnTriggerExit(platform::Collider& other) {
  IConsumable* consumable = FindConsumable(other);
  if (consumable == nullptr) return;
  OnObjectExit.Invoke(consumable);
  auto it = std::find(objectsInArea.begin(), objectsInArea.end(), platform::Ref<IConsumable>(consumable));
  // Takes out one entry, so an actor that entered with two colliders stays listed until the second
  // has left too.
  if (it != objectsInArea.end()) objectsInArea.erase(it);
}

void EnemyAreaTrigger::Awake() {
  // A collider assigned beforehand is kept; the object's own sphere is only the fallback.
  if (!collider) collider.Reset(GetComponent<platform::SphereCollider>());
  objectsInArea.reserve(GenericTrigger::kReserved);
}

void EnemyAreaTrigger::Reserve(std::size_t population) {
  if (objectsInArea.capacity() < population) objectsInArea.reserve(population);
}

namespace {
BaseEnemy* FindEnemy(platform::Collider& collider) {
  if (auto* e = collider.gameObject().GetComponent<BaseEnemy>()) return e;
  if (platform::Rigidbody* body = collider.attachedRigidbody()) return body->gameObject().GetComponent<BaseEnemy>();
  return nullptr;
}
}  // namespace

void EnemyAreaTrigger::OnTriggerEnter(platform::Collider& other) {
  BaseEnemy* enemy = FindEnemy(other);
  if (enemy == nullptr) return;
  if (objectsInArea.size() == objectsInArea.capacity()) {
    std::erase_if(objectsInArea, [](const platform::Ref<BaseEnemy>& ref) { return !ref; });
  }
  objectsInArea.emplace_back(enemy);
}

void EnemyAreaTrigger::OnTriggerExit(platform::Collider& other) {
  BaseEnemy* enemy = FindEnemy(other);
  if (enemy == nullptr) return;
  auto it = std::find(objectsInArea.begin(), objectsInArea.end(), platform::Ref<BaseEnemy>(enemy));
  if (it != objectsInArea.end()) objectsInArea.erase(it);
}

void YeetMe::Awake() {
  if (!rb) rb.Reset(GetComponent<platform::Rigidbody>());
}

void YeetMe::Yeet() {
  platform::Rigidbody* body = rb.Get();
  if (body == nullptr) return;
  const float a = randomForce.GetRandom();
  const float b = randomForce.GetRandom();
  const float c = randomForce.GetRandom();
  // The vertical draw is made positive so that it never weakens the lift: with the default values
  // the upward impulse lies between 8 and 12.
  body->AddForce(defaultForce + platform::Vector3(a, std::abs(b), c), platform::ForceMode::Impulse);
  platform::Vector3 torque;
  for (int i = 0; i < 3; ++i) {
    const float draw = randomTorque.GetRandom();
    // The coin flip lets a range with only positive values still spin the body either way.
    torque[i] = platform::Random::Value() < 0.5f ? draw : -draw;
  }
  body->AddRelativeTorque(torque, platform::ForceMode::Force);
}
