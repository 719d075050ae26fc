/*
 * Connects the player to its one special move and holds the dash that a joystick release also
 * uses. The player forwards volume setup, use and the frame step to the action object, and a
 * dinosaur without an action skips them. The shared cooldown timer decides both whether a move may
 * fire and whether it counts as fired.
 */
#include "game/actors/consumable.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "game/dinosaur/special_move.h"
#include "platform/physics/physics.h"

using dino_detail::Play;

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

// ---- special moves --------------------------------------------------------------------------

void Player::InitiaizeAbilities() {
  PrepareVolumes(settings());
  ResetKillCount();
}

void Player::PrepareVolumes(const CharacterSettings& shared) {
  if (specialMoveAction_) specialMoveAction_->SetUpVolumes(*this, shared);
}

void Player::StartAbilityTimers() {
  specialMoveDuration.Start();
  specialMoveCooldown.StartOnce(GetSpecialMoveCooldown(settings(), Dino().specialMove));
}

void Player::UseSpecialMove() {
  if (!specialMoveCooldown.IsDone() || !specialMoveAction_) return;
  specialMoveAction_->Use(*this);
  // A move that could not start (a pack without members) leaves its cooldown untouched.
  if (!specialMoveCooldown.IsDone()) ++specialMovesFired;
}

// Fills the slot on first use and returns the same volume afterwards, so repeated setup does not
// stack up children. A new volume is parented to the dinosaur and moves with it.
GenericTrigger& Player::EnsureAreaVolume(Ref<GenericTrigger>& slot, const char* name) {
  if (GenericTrigger* existing = slot.Get()) return *existing;
  platform::GameObject& volume = platform::GameObject::Create(name, &transform());
  auto& area = volume.AddComponent<GenericTrigger>();
  slot.Reset(&area);
  return area;
}

void Player::HandleSpecialSkills() {
  if (specialMoveAction_) specialMoveAction_->HandleUpdate(*this);
}

// Does not check dashCooldown or set dashIsSpecialMove; HandleMovement does both before it calls.
void Player::Dash() {
  const CharacterSettings& s = settings();
  dashing = true;
  invincible = true;
  const int level = GrowthLevel();
  for (const Ref<Transform>& p : dashParticles) {
    if (Transform* t = p.Get()) t->SetLocalScale(Vector3(s.GetVisualsSize(level, godMode)));
  }
  Play(feedbackDash);
  if (platform::Rigidbody* body = playerBody.Get()) {
    // Stops the walk first, so the dash starts at exactly GetDashSpeed.
    body->SetVelocity(Vector3(0.0f));
    body->AddForce(transform().forward() * s.GetDashSpeed(level), platform::ForceMode::VelocityChange);
  }
  dashDuration.Start();
  dashCooldown.Start();
  // Targets already inside the volume when the dash starts are hit here.
  if (GenericTrigger* area = dashTrigger.Get()) {
    auto& inside = area->objectsInArea;
    for (std::size_t i = 0; i < inside.size();) {
      IConsumable* c = inside[i].Get();
      if (c == nullptr || c->Health() <= 0.0f) {
        // The next entry slides into position i, so i stays put after an erase; advancing would
        // skip that entry.
        inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      OnDashTriggerEnter(c);
      ++i;
    }
  }
}
