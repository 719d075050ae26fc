// The dinosaur's formulas over its settings records: speeds, health, slots, damage, the kill
// multiplier and each special move's timing.
#pragma once

#include "template/settings.h"

float GetWalkSpeed(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive,
                   float timeWithoutBumps = 0.0f);
float GetAnimatorSpeed(const DinoSettings& dino, const CharacterSettings& character, float timeWithoutBumps);
int GetCharacterHealth(const DinoSettings& dino, int milestonesCompleted);
int GetPowerUpSlots(const DinoSettings& dino, int milestonesCompleted);
float GetInitialDamage(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive);
float GetDamagePerSecond(const DinoSettings& dino, const CharacterSettings& character, int level, bool godModeActive);
// 1 + multiplierIncrease x floor(kills / scoreMultiplierInterval).
float GetCurrentMultiplier(const CharacterSettings& character, int kills);
// Per-move timing; any value outside the enumeration throws std::out_of_range naming "move".
float GetSpecialMoveDuration(const CharacterSettings& character, SpecialMove move);
float GetSpecialMoveCooldown(const CharacterSettings& character, SpecialMove move);
float GetSpecialMoveInterval(const CharacterSettings& character, SpecialMove move);
