/*
 * Builds the action object for a special move; the caller owns the result.
 */
#include "game/dinosaur/special_move.h"

#include <stdexcept>

std::unique_ptr<SpecialMoveAction> SpecialMoveAction::For(SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return nullptr;
    case SpecialMove::Dash:
      return std::make_unique<DashMove>();
    case SpecialMove::Flamethrower:
      return std::make_unique<FlamethrowerMove>();
    case SpecialMove::Earthquake:
      return std::make_unique<EarthquakeMove>();
    case SpecialMove::PackTactics:
      return std::make_unique<PackTacticsMove>();
  }
  // Reached only by a value outside the listed cases. Having no default lets compilers warn when a
  // new move lacks its case.
  throw std::out_of_range("move");
}
