#include "game/dinosaur/special_move.h"

#include <stdexcept>

#include "game/dinosaur/player.h"

namespace {
// A move whose behaviour is not built yet: it is selectable and has timers, but firing does nothing.
class PendingMove final : public SpecialMoveAction {
public:
  explicit PendingMove(SpecialMove move) : move_(move) {}
  SpecialMove Move() const override { return move_; }
  void Use(Player& /*player*/) override {}

private:
  SpecialMove move_;
};
}  // namespace

std::unique_ptr<SpecialMoveAction> SpecialMoveAction::For(SpecialMove move) {
  switch (move) {
    case SpecialMove::INVALID:
      return nullptr;
    case SpecialMove::Dash:
      return std::make_unique<DashMove>();
    case SpecialMove::Flamethrower:
    case SpecialMove::Earthquake:
    case SpecialMove::PackTactics:
      return std::make_unique<PendingMove>(move);
  }
  throw std::out_of_range("move");
}
