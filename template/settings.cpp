/*
 * Turns the stored tunables into answers for a level, score, type or position. The methods are
 * const and keep no state between calls; the random picks draw from the platform generator.
 * Lookups that find nothing return null or INVALID, and returned pointers to table entries last
 * only while their vector is unchanged.
 */
#include "template/settings.h"

#include <cmath>

namespace {
// Multiplies as a float and truncates towards zero at every step.
int Grow(int start, float factor, int steps) {
  int value = start;
  // Truncating inside the loop makes the fraction lost at one step affect the next: 500 at 1.5
  // gives 750, 1125, then 1687 rather than 1687.5.
  for (int i = 0; i < steps; ++i) value = static_cast<int>(static_cast<float>(value) * factor);
  return value;
}
}  // namespace

int GameplaySettings::CalculateExp(int milestonesCompleted) const {
  return milestonesCompleted <= 0 ? startXp : Grow(startXp, expIncrease, milestonesCompleted);
}

float CharacterSettings::GetVisualsSize(int level, bool godMode) const {
  const float size = static_cast<float>(startingVisualSize) + visualSizeGainedPerLv * static_cast<float>(level);
  return godMode ? size * godModeSizeIncrease : size;
}

const SizeData* CharacterSettings::GetSizeData(int size) const {
  if (size < 0 || size >= static_cast<int>(sizeText.size())) return nullptr;
  return &sizeText[static_cast<std::size_t>(size)];
}

PowerUpType PowerUpSettings::GetRandomPowerUp() const {
  if (powerUps.empty()) return PowerUpType::INVALID;
  // The draw is over entries, so a type listed twice is twice as likely.
  return powerUps[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(powerUps.size())))].type;
}

const PowerUpStats* PowerUpSettings::GetPowerUpSettings(PowerUpType type) const {
  for (const auto& stats : powerUps) {
    if (stats.type == type) return &stats;
  }
  return nullptr;
}

const platform::Template* PowerUpSettings::GetPowerUpTemplate(PowerUpType type) const {
  switch (type) {
    case PowerUpType::MachineGun:
      return machineGun.Get();
    case PowerUpType::RocketLauncher:
      return rocketLauncher.Get();
    // Random has no template of its own; it must be resolved to a listed kind first.
    default:
      return nullptr;
  }
}

int ProgressionControllerSettings::CalculateMilestone(int milestonesCompleted) const {
  return milestonesCompleted <= 0 ? startMilestone : Grow(startMilestone, milestoneIncrease, milestonesCompleted);
}

const platform::Template* ThreatLevel::GetRandomEnemyType() const {
  if (enemies.size() == 1) return enemies[0].enemy.Get();
  float sum = 0.0f;
  for (const auto& e : enemies) sum += e.chance;
  float r = platform::Random::Range(0.0f, sum);
  // Walks the weights until the draw is used up: with chances 1 and 3, a draw of 2.5 leaves 1.5,
  // then -1.5, picking the second enemy.
  for (const auto& e : enemies) {
    r -= e.chance;
    if (r <= 0.0f) return e.enemy.Get();
  }
  // Reached for an empty list, or when float rounding leaves a remainder after the last weight.
  return nullptr;
}

int ThreatSettings::GetThreatLevelForScore(float threatScore) const {
  for (std::size_t i = 0; i < threatLevel.size(); ++i) {
    // A score equal to the threshold already belongs to the next level: with thresholds 10 and 20,
    // 10 gives index 1, and so does 25 through the fallback below.
    if (threatScore < static_cast<float>(threatLevel[i].threatScore)) return static_cast<int>(i);
  }
  return static_cast<int>(threatLevel.size()) - 1;
}

platform::Color PopUpSettings::GetColor(int score) const {
  if (scoresByColor.empty()) return platform::Colors::White;
  platform::Color color = scoresByColor[0].color;
  for (const auto& entry : scoresByColor) {
    // Stopping here relies on ascending scores; a score below the first threshold keeps the first
    // entry's colour.
    if (entry.score > score) break;
    color = entry.color;
  }
  return color;
}

int BaseGameSettings::ActualDinosAvailable() const {
  int count = 0;
  // Empty references are skipped, so this can be less than DinosAvailable and is no bound for ids.
  for (const auto& dino : dinos) count += (dino && dino->isUnlockable) ? 1 : 0;
  return count;
}

const DinoSettings* BaseGameSettings::GetDinoSettings(int id) const {
  if (id < 0 || id >= DinosAvailable()) return nullptr;
  return dinos[static_cast<std::size_t>(id)].Get();
}

bool BaseArtSettings::CanRender(platform::Vector3 position, platform::Vector3 playerPos) const {
  // Height is ignored, and a position exactly on the edge counts as inside.
  return std::fabs(position.x - playerPos.x) <= renderDistanceHorizontal &&
         std::fabs(position.z - playerPos.z) <= renderDistanceVertical;
}

bool BaseArtSettings::CanCompute(platform::Vector3 position, platform::Vector3 playerPos) const {
  return std::fabs(position.x - playerPos.x) <= computeDistanceHorizontal &&
         std::fabs(position.z - playerPos.z) <= computeDistanceVertical;
}

const SkillArtSettings* BaseArtSettings::GetSettings(SpecialMove move) const {
  if (move == SpecialMove::INVALID || skills.empty()) return nullptr;
  for (const auto& skill : skills) {
    if (skill.type == move) return &skill;
  }
  return nullptr;
}
