/*
 * Runs the quake move: a sphere volume on the dinosaur gathers consumables, and timed pulses
 * damage those inside. The move object only forwards to Player, which holds the volume, the timers
 * and the active flag. SetUpVolumes supplies the volume; without it a pulse is no more than its
 * feedback.
 */
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "game/dinosaur/special_move.h"
#include "platform/physics/physics.h"

using dino_detail::Play;
using dino_detail::Stop;

// The sphere is looked up or added only while the player has no reference to it, but its radius is
// written on every call, so changed settings reach a kept dinosaur.
void EarthquakeMove::SetUpVolumes(Player& player, const CharacterSettings& shared) {
  GenericTrigger& area = player.EnsureAreaVolume(player.earthquakeArea, "QuakeVolume");
  if (!player.earthquakeAreaCollider) {
    auto* sphere = area.GetComponent<platform::SphereCollider>();
    if (sphere == nullptr) {
      sphere = &area.gameObject().AddComponent<platform::SphereCollider>();
      sphere->SetIsTrigger(true);
      area.SeeOnlyConsumables();
    }
    player.earthquakeAreaCollider.Reset(sphere);
  }
  player.earthquakeAreaCollider->SetRadius(shared.earthArea);
}

void EarthquakeMove::Use(Player& player) { player.StartEarthquake(); }

void EarthquakeMove::HandleUpdate(Player& player) { player.HandleEarthquake(); }

void Player::StartEarthquake() {
  specialSkillActive = true;
  Play(earthquakeFeedback);
  StartAbilityTimers();
  // The feedback plays at once, but the first damage waits one full interval.
  specialMoveInterval.Start();
}

void Player::HandleEarthquake() {
  if (!specialSkillActive) return;
  if (specialMoveDuration.IsDone()) {
    specialSkillActive = false;
    Stop(earthquakeFeedback);
    return;
  }
  // The end of the move is checked first, so a pulse due on the very update that ends it is
  // dropped.
  if (!specialMoveInterval.IsDone()) return;
  Play(earthquakeFeedback);
  if (GenericTrigger* area = earthquakeArea.Get()) {
    auto& inside = area->objectsInArea;
    // Each pulse deals the whole earthDamage: a quake hurts the same at any frame rate.
    const float damage = settings().earthDamage;
    for (std::size_t i = 0; i < inside.size();) {
      IConsumable* target = inside[i].Get();
      if (target == nullptr || target->Health() <= 0.0f) {
        inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      target->TakeDamage(damage, true);
      if (target->Health() <= 0.0f) {
        if (!target->TryToYeet()) target->OnConsume();
        RemoveOne(target);
        ++abilityKills;
      }
      ++i;
    }
  }
  // Counted from this update, so a long frame gives one pulse and not several to catch up.
  specialMoveInterval.Start();
}
