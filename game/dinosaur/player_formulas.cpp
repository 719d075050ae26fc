/*
 * Pure calculations from the settings records plus a level, milestone count, kill count or move,
 * with no state of their own. Most grow linearly with progress; the rush multipliers are applied
 * last, to the whole sum.
 */
#include "game/dinosaur/player_formulas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// What the timing getters give a dinosaur without a move: long enough never to come round.
constexpr float kNoMove = 8888.0f;
[[noreturn]] void BadMove() { throw std::out_of_range("move"); }
}  // namespace

// With walkSpeed 5, 0.2 gained per level, level 3 and extraWalkSpeed 2, half the peak time without
// bumps gives 5.6 + 0.5 x 2 = 6.6. The build-up stops growing once the peak time is reached.
float GetWalkSpeed(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive,
                   float timeWithoutBumps) {
  float speed = dino.walkSpeed + dino.walkSpeedGainedPerLevel * static_cast<float>(level);
  if (character.useAcceleration) {
    speed += std::min(1.0f, timeWithoutBumps / dino.timeToReachPeakMovement) * dino.extraWalkSpeed;
  }
  return godModeActive ? speed * character.godModeSpeedMultiplier : speed;
}

float GetAnimatorSpeed(const DinoSettings& dino, const CharacterSettings& character, float timeWithoutBumps) {
  return 1.0f +
         character.animatorSpeedChangeOnMaxSpeed * std::min(1.0f, timeWithoutBumps / dino.timeToReachPeakMovement);
}

int GetCharacterHealth(const DinoSettings& dino, int milestonesCompleted) {
  return dino.baseHealth + milestonesCompleted * dino.healthIncreasedPerLv;
}

// The cast drops the fraction, so at 0.5 slots per level three milestones add one slot and the
// fourth brings the second. maxPowerUps caps the sum, starting slots included.
int GetPowerUpSlots(const DinoSettings& dino, int milestonesCompleted) {
  return std::min(
      dino.maxPowerUps,
      dino.startingPowerUpSlots + static_cast<int>(dino.slotsGainedPerLevel * static_cast<float>(milestonesCompleted)));
}

float GetInitialDamage(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive) {
  const float damage = dino.attackInitialDamage + dino.initialDamageGainedPerLevel * static_cast<float>(level);
  return godModeActive ? damage * character.godModeDamageMultiplier : damage;
}

float GetDamagePerSecond(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive) {
  const float damage = dino.attackDamage + dino.damageGainedPerLevel * static_cast<float>(level);
  return godModeActive ? damage * character.godModeDamageMultiplier : damage;
}

// Whole intervals count: 7 kills at an interval of 3 and an increase of 0.5 make 1 + 0.5 x 2 = 2.
float GetCurrentMultiplier(const CharacterSettings& character, int kills) {
  if (character.scoreMultiplierInterval <= 0) return 1.0f;  // a zero interval would divide by zero
  return 1.0f + character.multiplierIncrease *
                    std::floor(static_cast<float>(kills) / static_cast<float>(character.scoreMultiplierInterval));
}

// The switch has no default, so a move added to the enumeration without a case here ends in
// BadMove and throws. The two getters below work the same way.
float GetSpecialMoveDuration(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return kNoMove;
    case SpecialMove::Dash:
      return c.dashDuration;
    case SpecialMove::Flamethrower:
      return c.flameDuration;
    case SpecialMove::Earthquake:
      return c.earthDuration;
    case SpecialMove::PackTactics:
      return c.packLifeTime;
  }
  BadMove();
}

float GetSpecialMoveCooldown(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return kNoMove;
    case SpecialMove::Dash:
      return c.dashCooldown;
    case SpecialMove::Flamethrower:
      return c.flameCooldown;
    case SpecialMove::Earthquake:
      return c.earthCooldown;
    case SpecialMove::PackTactics:
      return c.packCooldown;
  }
  BadMove();
}

// Earthquake alone repeats its effect at an interval from the settings; the other moves get the
// long wait.
float GetSpecialMoveInterval(const CharacterSettings& c, SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
    case SpecialMove::Dash:
    case SpecialMove::Flamethrower:
    case SpecialMove::PackTactics:
      return kNoMove;
    case SpecialMove::Earthquake:
      return c.earthInterval;
  }
  BadMove();
}
