// The seam between the dinosaur and its one special move. Every dinosaur also dashes when the
// joystick is released, whatever its move; that dash lives on the player. Moves not built yet
// have an action that does nothing.
#pragma once

#include <memory>

#include "template/settings.h"

class Player;

class SpecialMoveAction {
public:
  virtual ~SpecialMoveAction() = default;
  virtual SpecialMove Move() const = 0;
  // Sizes the move's volumes; runs once at initialization.
  virtual void SetUpVolumes(Player& /*player*/) {}
  // The special-move button was pressed and the cooldown is done.
  virtual void Use(Player& player) = 0;
  // Every frame after the power-ups.
  virtual void HandleUpdate(Player& /*player*/) {}

  // The action of a move; null for INVALID. Throws std::out_of_range ("move") outside the enumeration.
  static std::unique_ptr<SpecialMoveAction> For(SpecialMove move);
};

// The button dash: the move's timers, then the same dash as the release.
class DashMove final : public SpecialMoveAction {
public:
  SpecialMove Move() const override { return SpecialMove::Dash; }
  void Use(Player& player) override;
};
