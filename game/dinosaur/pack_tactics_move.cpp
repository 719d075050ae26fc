/*
 * Summons the pack, steps it while the move lasts and finds prey for it. A trigger sphere under
 * the dinosaur collects enemies, and GetNearbyEnemy searches that list on behalf of each member.
 * The members sit in packMembers, are hidden rather than destroyed between summons, and may be
 * made ahead of time so that a summon only has to wake them. When the duration ends the whole pack
 * is told to vanish, and each member then finishes by itself.
 */
#include <limits>

#include "framework/core/core.h"
#include "game/actors/base_enemy.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/pack_member.h"
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"
#include "game/dinosaur/special_move.h"
#include "platform/physics/physics.h"

using dino_detail::Play;
using dino_detail::Stop;
using platform::Vector3;

// The volume is made once for each dinosaur; its radius is written on every call. It matches the
// distance past which members stop looking for prey.
void PackTacticsMove::SetUpVolumes(Player& player, const CharacterSettings& shared) {
  if (!player.packTacticsArea) {
    platform::GameObject& volume = platform::GameObject::Create("PackArea", &player.transform());
    auto& sphere = volume.AddComponent<platform::SphereCollider>();
    sphere.SetIsTrigger(true);
    auto& area = volume.AddComponent<EnemyAreaTrigger>();
    area.collider.Reset(&sphere);
    player.packTacticsArea.Reset(&area);
  }
  if (platform::SphereCollider* sphere = player.packTacticsArea->collider.Get()) {
    sphere->SetRadius(shared.packMaxDistanceFromPlayer);
  }
}

void PackTacticsMove::Use(Player& player) { player.SummonPackMembers(); }

void PackTacticsMove::HandleUpdate(Player& player) { player.HandlePackTactics(); }

// Index 0 stands straight behind the dinosaur and the others follow around the circle. The count
// must be at least 1, as it divides; SummonPackMembers checks that before it calls.
Vector3 Player::PackPosition(int index, int count) const {
  // Whole degrees, so seven members stand 51 degrees apart and the circle stays a little open.
  const int step = 360 / count;
  const Vector3 behind = -transform().forward();
  const Vector3 spoke = platform::Quat::AngleAxis(static_cast<float>(step * index), platform::Vectors::Up) * behind;
  return transform().position() + spoke * settings().orbitDistance;
}

void Player::SummonPackMembers() {
  const CharacterSettings& s = settings();
  // Both early returns come before the active flag and the timers, so a summon that cannot work
  // does not start the ability.
  if (s.packSize < 1) {
    // Nothing to spread around the circle; the asset check reports such settings.
    Korvel::DevLog::LogError(this, "Player", "packSize is below 1: the pack move summons nobody.");
    return;
  }
  const platform::Template* memberTemplate = s.packMember.Get();
  if (memberTemplate == nullptr && packMembers.empty()) {
    Korvel::DevLog::LogError(this, "Player", "No packMember template: the pack move summons nobody.");
    return;
  }
  specialSkillActive = true;
  StartAbilityTimers();
  Play(packTacticsStart);
  Stop(packTacticsEnd);
  for (int i = 0; i < s.packSize; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // A member destroyed since the last summon leaves an empty reference, which is refilled in
    // place below; the list grows only past its end.
    PackMember* member = index < packMembers.size() ? packMembers[index].Get() : nullptr;
    if (member == nullptr && memberTemplate != nullptr) {
      platform::GameObject& made =
          platform::Instantiate(*memberTemplate, PackPosition(i, s.packSize), transform().rotation(), nullptr);
      member = made.GetComponent<PackMember>();
      if (member == nullptr) {
        Korvel::DevLog::LogError(this, "Player", "The packMember template has no PackMember.");
        platform::Destroy(made);
        // Every further copy of this template would fail the same way, so the loop ends and the
        // members already summoned carry on.
        break;
      }
      if (index < packMembers.size()) {
        packMembers[index].Reset(member);
      } else {
        packMembers.emplace_back(member);
      }
    }
    // Without a template, the summon makes do with the members it still has, up to the first gap.
    if (member == nullptr) break;
    // Woken and restarted before it is placed, since PlaceAt moves the member through the path
    // agent that the restart enables.
    member->gameObject().SetActive(true);
    member->Initialize(*this);
    member->PlaceAt(PackPosition(i, s.packSize));
    member->transform().SetRotation(transform().rotation());
  }
  // A second pass, so that prey is chosen only once the pack is in place. Members beyond a reduced
  // packSize are still hidden and are skipped.
  for (const platform::Ref<PackMember>& ref : packMembers) {
    if (PackMember* member = ref.Get(); member != nullptr && member->gameObject().activeSelf()) {
      member->StartChase(GetNearbyEnemy(member->transform().position()));
    }
  }
}

void Player::HandlePackTactics() {
  if (!specialSkillActive) return;
  // The move's duration ends the pack as a whole, whatever lifetime a member has left. This branch
  // runs once, because the cleared flag stops the next call at the top.
  const bool over = specialMoveDuration.IsDone();
  if (over) {
    specialSkillActive = false;
    Stop(packTacticsStart);
    Play(packTacticsEnd);
  }
  // A member destroyed by someone else is passed over; the rest of the pack carries on.
  for (const platform::Ref<PackMember>& ref : packMembers) {
    PackMember* member = ref.Get();
    if (member == nullptr) continue;
    if (over) {
      member->StartDeath();
    } else {
      member->HandleUpdate();
    }
  }
}

// Distance is measured from the given position, not from the dinosaur, so each member gets the
// enemy closest to itself; two may get the same one. Dead entries are pruned from the shared list
// on the way, and null means that no live enemy is inside.
BaseEnemy* Player::GetNearbyEnemy(Vector3 position) const {
  EnemyAreaTrigger* area = packTacticsArea.Get();
  if (area == nullptr || area->objectsInArea.empty()) return nullptr;
  auto& inside = area->objectsInArea;
  BaseEnemy* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < inside.size();) {
    BaseEnemy* enemy = inside[i].Get();
    if (enemy == nullptr || enemy->health < 0.0f) {
      inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Advanced before the test below, whose continue would otherwise visit the same entry forever.
    ++i;
    // One at exactly zero health has died as well; it is no prey even if it was not pruned.
    if (!enemy->alive || enemy->health <= 0.0f) continue;
    const float d = glm::distance(position, enemy->transform().position());
    if (d < best) {
      best = d;
      nearest = enemy;
    }
  }
  return nearest;
}

void Player::ReservePackMembers(const CharacterSettings& shared) {
  const platform::Template* memberTemplate = shared.packMember.Get();
  if (memberTemplate == nullptr) return;
  // Adds only what is missing and never shrinks the pack: with 3 members and a packSize of 5, two
  // are made.
  while (static_cast<int>(packMembers.size()) < shared.packSize) {
    platform::GameObject& made =
        platform::Instantiate(*memberTemplate, transform().position(), transform().rotation(), nullptr);
    auto* member = made.GetComponent<PackMember>();
    if (member == nullptr) {
      platform::Destroy(made);
      // The list did not grow, so carrying on would repeat this loop without end.
      return;
    }
    member->TakeUpFeedbacks();
    member->Dismiss();
    packMembers.emplace_back(member);
  }
}

void Player::DismissPackMembers() {
  // Hidden at once and kept for the next summon, which places and restarts them.
  for (const platform::Ref<PackMember>& ref : packMembers) {
    if (PackMember* member = ref.Get()) member->Dismiss();
  }
}

void Player::ReleasePackMembers() {
  // The pack lives outside the dinosaur's tree; it goes with the dinosaur that summoned it.
  for (const platform::Ref<PackMember>& ref : packMembers) {
    if (PackMember* member = ref.Get()) platform::Destroy(member->gameObject());
  }
  packMembers.clear();
}
