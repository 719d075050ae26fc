// The bot's use of the dinosaur's arsenal: its special move, the release dash, and the report
// of both with the power-ups held.
#include <cmath>

#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/consumable.h"
#include "game/actors/power_up.h"
#include "game/actors/power_up_crate.h"
#include "game/run/autoplay_bot.h"
#include "game/run/level.h"

using platform::Vector2;
using platform::Vector3;

namespace {

const char* PowerUpName(PowerUpType type) {
  switch (type) {
    case PowerUpType::MachineGun:
      return "MachineGun";
    case PowerUpType::RocketLauncher:
      return "RocketLauncher";
    case PowerUpType::Random:
      return "Random";
    case PowerUpType::INVALID:
      break;
  }
  return "INVALID";
}

// What a move could reach from where the dinosaur stands and faces.
struct Reach {
  int ahead = 0;    // edible things in front, within `front` units and 35 degrees of the facing
  int around = 0;   // anything that can be hurt within `radius` units
  int enemies = 0;  // living enemies within `radius` units
  float nearestAhead = 1e9f;
};

Reach Measure(Level& level, const ObstacleGrid& obstacles, const Player& dino, float front, float radius) {
  Reach reach;
  const Vector3 here = dino.transform().position();
  Vector3 facing = dino.transform().forward();
  facing.y = 0.0f;
  facing = glm::length(facing) > 1e-4f ? glm::normalize(facing) : Vector3(0, 0, 1);
  const float cosCone = std::cos(35.0f * 3.14159265f / 180.0f);
  const int size = dino.CurrentSize();
  auto look = [&](platform::Component& actor, IConsumable& target, bool enemy) {
    if (!actor.gameObject().activeInHierarchy() || !(target.Health() > 0.0f)) return;
    Vector3 to = actor.transform().position() - here;
    to.y = 0.0f;
    const float d = glm::length(to);
    if (d <= radius) {
      ++reach.around;
      if (enemy) ++reach.enemies;
    }
    if (target.ConsumableTier() > size || d > front || d < 1e-3f) return;
    if (glm::dot(to / d, facing) >= cosCone) {
      ++reach.ahead;
      reach.nearestAhead = std::min(reach.nearestAhead, d);
    }
  };
  for (auto& ref : level.AwakeEnemies()) {
    if (BaseEnemy* enemy = ref.Get()) look(*enemy, *enemy, true);
  }
  // Only obstacles near enough to count; the margin covers rounding at the edge of the reach.
  obstacles.ForEachNear(Vector2(here.x, here.z), std::max(front, radius) + 0.5f, [&](int i) {
    if (BaseObstacle* obstacle = level.obstacles[static_cast<std::size_t>(i)].Get()) look(*obstacle, *obstacle, false);
  });
  return reach;
}

}  // namespace

void AutoplayBot::UseArsenal(GameplayController& run, Player& dino) {
  Level* level = run.level ? run.level->CurrentLevel() : nullptr;
  if (level == nullptr) return;
  const CharacterSettings& s = dino.settings();
  releaseIn_ -= platform::Time::DeltaTime();
  obstacles_.Refresh(*level);
  const Reach reach = Measure(*level, obstacles_, dino, std::max(8.0f, s.flamethrowerLength), s.earthArea);

  if (dino.specialMoveCooldown.IsDone() && !dino.SpecialSkillActive()) {
    bool fire = false;
    switch (dino.CurrentSpecialMove()) {
      case SpecialMove::Dash:
        fire = reach.ahead > 0 && reach.nearestAhead < 10.0f;
        break;
      case SpecialMove::Flamethrower:
        fire = reach.ahead > 0;
        break;
      case SpecialMove::Earthquake:
        fire = reach.around >= 2;
        break;
      case SpecialMove::PackTactics:
        fire = dino.GetNearbyEnemy(dino.transform().position()) != nullptr;
        break;
      case SpecialMove::INVALID:
        break;
    }
    if (fire) run.PressSpecialMove();
  }

  // The release dash: one frame with the stick at rest while prey is close in front.
  if (releaseIn_ <= 0.0f && dino.dashCooldown.IsDone() && !dino.IsDashing() && reach.ahead > 0 &&
      reach.nearestAhead < 9.0f && glm::length(direction_) > 0.0f) {
    direction_ = Vector2(0.0f);
    releaseIn_ = 1.0f;
  }
}

void AutoplayBot::ArsenalFieldsTo(std::string& out, const Player* dino) {
  if (dino == nullptr) {
    out = "\"specialMoves\":0,\"abilityKills\":0,\"powerUps\":[]";
    return;
  }
  platform::FormatTo(out, "\"specialMoves\":{0},\"abilityKills\":{1},\"powerUps\":[", dino->specialMovesFired,
                     dino->abilityKills);
  bool first = true;
  for (const auto& ref : dino->activePowerUps) {
    const BasePowerUp* held = ref.Get();
    if (held == nullptr) continue;
    if (!first) out += ",";
    first = false;
    out += "{\"type\":\"";
    out += PowerUpName(held->Type());
    out += "\",\"level\":";
    platform::FormatArg(held->PowerUpLevel()).AppendTo(out, {}, platform::NumberCulture::Invariant());
    out += "}";
  }
  out += "]";
}

platform::Vector3 AutoplayBot::CrateOrGoal(Level& level, const Player& dino, platform::Vector3 goal,
                                           float preyDistance) {
  const Vector3 here = dino.transform().position();
  const PowerUpCrate* nearest = nullptr;
  float best = preyDistance + 12.0f;  // a detour of a few seconds' walk is worth a weapon
  for (const auto& ref : level.powerUpCrates) {
    // Far crates go by first, before any look at what they hold: most of a large town's are.
    platform::Component* object = ref.Get();
    if (object == nullptr) continue;
    const Vector3 at = object->transform().position();
    const float d = glm::distance(Vector2(here.x, here.z), Vector2(at.x, at.z));
    if (!(d < best && d < 40.0f)) continue;
    const auto* crate = platform::ComponentCast<PowerUpCrate>(object);
    if (crate == nullptr || !crate->gameObject().activeInHierarchy()) continue;
    bool wanted = static_cast<int>(dino.activePowerUps.size()) < dino.PowerUpSlots();
    for (const auto& held : dino.activePowerUps) {
      if (held && held->Type() == crate->powerUpType && held->settings != nullptr &&
          held->PowerUpLevel() < held->settings->maxLevel) {
        wanted = true;
      }
    }
    if (!wanted) continue;
    best = d;
    nearest = crate;
  }
  return nearest != nullptr ? nearest->transform().position() : goal;
}
