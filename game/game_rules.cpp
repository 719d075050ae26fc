/*
 * Checks the settings assets against each other, starting from the game settings and following
 * their references to the character, the dinosaurs and the power-ups. Broken rules are collected,
 * not thrown, so one run can list many of them; only unreadable game settings end it early. Each
 * error carries the file, a pointer to the field inside it and a message. Where a reference gives
 * no asset, the rules that need that asset are skipped.
 */
#include "game/game_rules.h"

#include <string>

#include "template/settings.h"

namespace {

constexpr const char* kGameSettings = "settings/game_settings.json";

// The switch has no default; INVALID and any value outside the enumerators end at the final
// return.
const char* MoveName(SpecialMove move) {
  switch (move) {
    case SpecialMove::Dash:
      return "Dash";
    case SpecialMove::Flamethrower:
      return "Flamethrower";
    case SpecialMove::Earthquake:
      return "Earthquake";
    case SpecialMove::PackTactics:
      return "PackTactics";
    case SpecialMove::INVALID:
      break;
  }
  return "INVALID";
}

}  // namespace

std::vector<platform::AssetError> CheckGameRules(platform::AssetDatabase& database) {
  std::vector<platform::AssetError> errors;
  // Takes its strings by value so they can be moved into the error.
  auto report = [&errors](std::string file, std::string pointer, std::string message) {
    errors.push_back({std::move(file), std::move(pointer), std::move(message)});
  };
  const auto* asset = database.Load<AssetGameSettings>(kGameSettings);
  if (asset == nullptr) {
    report(kGameSettings, "", "the game settings could not be read");
    return errors;
  }
  const GameSettings& game = asset->Data();
  if (game.dinos.empty()) report(kGameSettings, "/data/dinos", "lists no dinosaur: a run could never start");
  const CharacterSettings* character = game.player.Get();
  const std::string characterFile = game.player.path();
  // Stays 0 without a character. The checks that use it also test for the character, so a missing
  // one does not put each dinosaur outside the table.
  const int sizes = character != nullptr ? static_cast<int>(character->sizeText.size()) : 0;
  if (character != nullptr) {
    if (character->packSize < 1) {
      report(characterFile, "/packSize",
             "must be at least 1: a pack of " + std::to_string(character->packSize) + " has no circle to stand on");
    }
    if (sizes == 0) report(characterFile, "/sizeText", "is empty: no size tier has a name or a picture");
    for (int i = 0; i < sizes; ++i) {
      const SizeData& data = character->sizeText[static_cast<std::size_t>(i)];
      // Pairs each value with its field name, so an error can point at the exact spot, such as
      // /sizeText/2/dino1Size.
      const std::pair<const char*, int> pictures[] = {
          {"dino1Size", data.dino1Size}, {"dino2Size", data.dino2Size}, {"dino3Size", data.dino3Size}};
      for (const auto& [field, size] : pictures) {
        // Zero passes here, unlike in a dinosaur's own size below: with three rows, 0 to 3 are
        // accepted, and -1 and 4 are reported.
        if (size < 0 || size > sizes) {
          report(characterFile, "/sizeText/" + std::to_string(i) + "/" + field,
                 std::to_string(size) + " is outside the size table of " + std::to_string(sizes));
        }
      }
    }
  }
  for (std::size_t i = 0; i < game.dinos.size(); ++i) {
    const DinoSettings* dino = game.dinos[i].Get();
    if (dino == nullptr) continue;
    const std::string file = game.dinos[i].path();
    // Sizes count from 1, so a table of three rows accepts 1, 2 and 3. With an empty table no size
    // fits, and each dinosaur that loads is reported besides the table itself.
    if (character != nullptr && (dino->size < 1 || dino->size > sizes)) {
      report(file, "/size",
             std::to_string(dino->size) + " is outside the size table (1.." + std::to_string(sizes) + ")");
    }
    if (!dino->playerTemplate) report(file, "/playerTemplate", "names no dinosaur template");
    // The dinosaur calls for the pack, but the missing entry belongs to the character, so the
    // error names the character's file. Two dinosaurs with this move report it twice.
    if (dino->specialMove == SpecialMove::PackTactics && character != nullptr && !character->packMember) {
      report(characterFile, "/packMember",
             std::string("names no pack member, but ") + dino->name + " summons a pack with " +
                 MoveName(dino->specialMove));
    }
  }
  const PowerUpSettings* powerUps = game.powerUps.Get();
  const std::string powerUpFile = game.powerUps.path();
  if (powerUps != nullptr) {
    if (powerUps->powerUps.empty()) report(powerUpFile, "/powerUps", "is empty: the crates would hold nothing");
    for (std::size_t i = 0; i < powerUps->powerUps.size(); ++i) {
      const PowerUpStats& stats = powerUps->powerUps[i];
      const std::string at = "/powerUps/" + std::to_string(i);
      // The type is tested before its template is looked up, so an unsuitable type gets one error
      // and not a second about a missing template.
      if (stats.type != PowerUpType::MachineGun && stats.type != PowerUpType::RocketLauncher) {
        report(powerUpFile, at + "/type", "is not a weapon a crate can mount");
      } else if (powerUps->GetPowerUpTemplate(stats.type) == nullptr) {
        report(powerUpFile, at + "/type", "has no weapon template (machineGun / rocketLauncher)");
      }
      if (!stats.projectile) report(powerUpFile, at + "/projectile", "names no projectile: the weapon could not fire");
      // A rate of exactly 0 is refused along with negative ones. This check and the projectile's
      // run whatever the type check found, so one entry can give several errors.
      if (stats.baseFireRate <= 0.0f) report(powerUpFile, at + "/baseFireRate", "must be above 0 shots per second");
    }
  }
  return errors;
}
