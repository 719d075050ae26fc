/*
 * Passes physics trigger events on to the player. Each volume resolves the collider to the
 * consumable that owns it and reports entering and leaving to its own pair of player methods;
 * colliders without a consumable, or a volume without a player, are ignored.
 */
#include "game/dinosaur/player_triggers.h"

#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "platform/physics/physics.h"

using dino_detail::ConsumableOf;

using platform::Vector3;

void PlayerAttackTrigger::SetTriggerParameters(float area, float height, float frontDistance) {
  if (platform::CapsuleCollider* capsule = trigger.Get()) {
    capsule->SetCenter(Vector3(0.0f, triggerHeight, frontDistance));
    capsule->SetRadius(area);
    capsule->SetHeight(height);
  }
}

void PlayerAttackTrigger::OnTriggerEnter(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnAttackTriggerEnter(target);
}

void PlayerAttackTrigger::OnTriggerExit(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnAttackTriggerExit(target);
}

void PlayerHighlightTrigger::SetTriggerParameters(float radius) {
  if (platform::SphereCollider* sphere = trigger.Get()) sphere->SetRadius(radius);
}

void PlayerHighlightTrigger::OnTriggerEnter(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnHighlightTriggerEnter(target);
}

void PlayerHighlightTrigger::OnTriggerExit(platform::Collider& other) {
  if (IConsumable* target = ConsumableOf(&other); target != nullptr && player) player->OnHighlightTriggerExit(target);
}
