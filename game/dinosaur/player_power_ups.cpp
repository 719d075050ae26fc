#include "game/dinosaur/player.h"

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

// ---- power-ups ------------------------------------------------------------------------------

void Player::InitializePowerUps() { powerUpSlots = GetPowerUpSlots(Dino(), MilestonesCompleted()); }

void Player::ObtainPowerUp(PowerUpType type) {
  if (powerUpSlots == 0) return;
  if (type == PowerUpType::Random) {
    const GameSettings& game = GetGameSettings();
    type = game.powerUps ? game.powerUps->GetRandomPowerUp() : PowerUpType::INVALID;
  }
  bool sameTypeHeld = false;
  for (auto& held : activePowerUps) {
    if (held->Type() != type) continue;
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
  if (!powerUpFactory) return;
  const std::size_t index = activePowerUps.size();
  Transform* socket = index < powerUpLocations.size() ? powerUpLocations[index].Get() : nullptr;
  if (std::unique_ptr<IHeldPowerUp> made = powerUpFactory(*this, type, socket))
    activePowerUps.push_back(std::move(made));
}

void Player::ReplacePowerUpWithType(PowerUpType type) {
  if (activePowerUps.empty()) return;
  auto lowest = activePowerUps.begin();
  for (auto it = activePowerUps.begin(); it != activePowerUps.end(); ++it) {
    if ((*it)->PowerUpLevel() < (*lowest)->PowerUpLevel()) lowest = it;
  }
  activePowerUps.erase(lowest);
  CreateNewPowerUp(type);
}

void Player::HandlePowerUps() {
  for (auto& held : activePowerUps) held->HandleUpdate();
}

void Player::RestartPowerUps() { activePowerUps.clear(); }
