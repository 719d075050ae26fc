/*
 * Burns what stands in a box volume in front of the dinosaur for as long as the move's duration
 * timer runs. The move object forwards to Player, whose per-frame step deals the damage, sets
 * targets alight and eats those that drop to zero health. The area must have been set up first,
 * since the step does nothing without it.
 */
#include <algorithm>

#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "game/dinosaur/special_move.h"
#include "platform/physics/physics.h"

using dino_detail::IsPlaying;
using dino_detail::Play;
using dino_detail::Stop;
using platform::Vector3;

void FlamethrowerMove::SetUpVolumes(Player& player, const CharacterSettings& s) {
  GenericTrigger& area = player.EnsureAreaVolume(player.flamethrowerArea, "FlameVolume");
  if (!player.flamethrowerCollider) {
    auto* box = area.GetComponent<platform::BoxCollider>();
    if (box == nullptr) {
      box = &area.gameObject().AddComponent<platform::BoxCollider>();
      box->SetIsTrigger(true);
      area.SeeOnlyConsumables();
    }
    player.flamethrowerCollider.Reset(box);
  }
  // Seven units tall from the ground up; the box reaches forward once it is longer than the body.
  player.flamethrowerCollider->SetSize(Vector3(s.flamethrowerWidth, 7.0f, s.flamethrowerLength));
  // For lengths above 8 the centre moves forward by half the excess, which keeps the back edge at
  // -4. A length of 12 gives a centre of 2 and a span from -4 to 8; a length of 6 stays centred on
  // the body, from -3 to 3.
  player.flamethrowerCollider->SetCenter(Vector3(0.0f, 2.5f, std::max(0.0f, (s.flamethrowerLength - 8.0f) * 0.5f)));
}

void FlamethrowerMove::Use(Player& player) { player.ActivateFlamethrower(); }

void FlamethrowerMove::HandleUpdate(Player& player) { player.HandleFlamethrower(); }

void Player::ActivateFlamethrower() {
  specialSkillActive = true;
  StartAbilityTimers();
  Play(flamethrowerFeedback);
  Stop(flamethrowerReadyFeedback);
}

void Player::HandleFlamethrower() {
  const CharacterSettings& s = settings();
  if (specialMoveDuration.IsDone()) {
    if (specialSkillActive) {
      specialSkillActive = false;
      Stop(flamethrowerFeedback);
    }
    // Reached on every call outside the burn, so the IsPlaying test keeps the feedback from
    // starting over each frame.
    if (flamethrowerReadyFeedback && !IsPlaying(flamethrowerReadyFeedback)) Play(flamethrowerReadyFeedback);
    return;
  }
  if (!specialSkillActive) return;
  GenericTrigger* area = flamethrowerArea.Get();
  if (area == nullptr) return;
  auto& inside = area->objectsInArea;
  // The rate is per second and scaled by the frame: 50 per second over a 0.02 s frame takes 1
  // health.
  const float damage = platform::Time::DeltaTime() * static_cast<float>(s.flamethrowerDamagePerSecond);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    IConsumable* target = inside[i].Get();
    if (target == nullptr || target->Health() <= 0.0f) {
      inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    // Something too big to burn is passed over before it catches fire, and it shields nothing
    // behind it: the sweep goes on to the smaller things further down the list.
    if (target->ConsumableTier() > currentSize && !s.fireCanAffectHigherTiers) continue;
    target->SetOnFlames(s.fireDotDamage, s.dotInterval, s.dotDuration);
    target->TakeDamage(damage, true);
    if (target->Health() <= 0.0f) {
      target->OnConsume();
      RemoveOne(target);
      ++abilityKills;
    }
  }
}
