#include <algorithm>

#include "framework/core/core.h"
#include "game/actors/base_projectile.h"
#include "game/actors/power_up.h"
#include "game/dinosaur/player.h"

using platform::Ref;
using platform::Transform;

// ---- power-ups ------------------------------------------------------------------------------

void Player::InitializePowerUps() { powerUpSlots = GetPowerUpSlots(Dino(), MilestonesCompleted()); }

void Player::ObtainPowerUp(PowerUpType type) {
  if (powerUpSlots == 0) return;
  const GameSettings& game = GetGameSettings();
  if (type == PowerUpType::Random) type = game.powerUps ? game.powerUps->GetRandomPowerUp() : PowerUpType::INVALID;
  // A kind the settings do not describe could be neither aimed nor fired: nothing is mounted.
  if (!game.powerUps || game.powerUps->GetPowerUpSettings(type) == nullptr) return;
  bool sameTypeHeld = false;
  for (const Ref<BasePowerUp>& ref : activePowerUps) {
    BasePowerUp* held = ref.Get();
    if (held == nullptr || held->Type() != type) continue;
    sameTypeHeld = true;
    if (held->UpgradePowerUp()) return;
  }
  if (static_cast<int>(activePowerUps.size()) < powerUpSlots) {
    CreateNewPowerUp(type);
  } else if (!sameTypeHeld) {
    ReplacePowerUpWithType(type);
  }
}

void Player::CreateNewPowerUp(PowerUpType type) {
  const GameSettings& game = GetGameSettings();
  const platform::Template* weapon = game.powerUps ? game.powerUps->GetPowerUpTemplate(type) : nullptr;
  const PowerUpStats* stats = game.powerUps ? game.powerUps->GetPowerUpSettings(type) : nullptr;
  // The first socket nobody sits on: the next one in order, or the one a swapped-out weapon left.
  Transform* socket = nullptr;
  for (const Ref<Transform>& candidate : powerUpLocations) {
    Transform* place = candidate.Get();
    const bool taken = std::any_of(activePowerUps.begin(), activePowerUps.end(), [place](const Ref<BasePowerUp>& p) {
      return p && !p->gameObject().IsDestroyPending() && p->transform().parent() == place;
    });
    if (place != nullptr && !taken) {
      socket = place;
      break;
    }
  }
  if (weapon == nullptr || stats == nullptr || socket == nullptr) {
    Korvel::DevLog::LogError(this, "Player", "A power-up could not be mounted: no template, stats or free socket.");
    return;
  }
  // A weapon waiting in the rack, or a new one when none does.
  BasePowerUp* powerUp = PowerUpRack::Instance().Take(*weapon, *stats);
  if (powerUp == nullptr) return;
  powerUp->transform().SetParent(socket);
  powerUp->transform().SetLocalPosition(platform::Vector3(0.0f));
  powerUp->transform().SetLocalRotation(platform::Quat::Identity);
  powerUp->Initialize(*this);
  powerUp->ReserveSights(areaPopulation_);
  activePowerUps.emplace_back(powerUp);
  ReserveShots(*stats);
}

void Player::ReserveShots(const PowerUpStats& stats) {
  // Shots for every weapon of the kind at its top level, made now, while a crate is taken, so
  // that no volley later has to make one.
  const platform::Template* shot = stats.projectile.Get();
  if (shot == nullptr) return;
  int peak = 0;
  for (const Ref<BasePowerUp>& ref : activePowerUps) {
    if (const BasePowerUp* held = ref.Get(); held != nullptr && held->Type() == stats.type) {
      peak += held->PeakShotsInFlight();
    }
  }
  ProjectilePool::Instance().Reserve(*shot, peak);
}

void Player::ReplacePowerUpWithType(PowerUpType type) {
  std::erase_if(activePowerUps, [](const Ref<BasePowerUp>& ref) { return !ref; });
  if (activePowerUps.empty()) {
    CreateNewPowerUp(type);
    return;
  }
  auto lowest = activePowerUps.begin();
  for (auto it = activePowerUps.begin(); it != activePowerUps.end(); ++it) {
    if ((*it)->PowerUpLevel() < (*lowest)->PowerUpLevel()) lowest = it;
  }
  BasePowerUp& old = **lowest;
  activePowerUps.erase(lowest);
  PowerUpRack::Instance().Return(old);
  CreateNewPowerUp(type);
}

void Player::HandlePowerUps() {
  for (const Ref<BasePowerUp>& ref : activePowerUps) {
    if (BasePowerUp* held = ref.Get()) held->HandleUpdate();
  }
}

void Player::RestartPowerUps() {
  for (const Ref<BasePowerUp>& ref : activePowerUps) {
    if (BasePowerUp* held = ref.Get()) PowerUpRack::Instance().Return(*held);
  }
  activePowerUps.clear();
}
