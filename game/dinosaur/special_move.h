// The seam between the dinosaur and its one special move: each move sizes its volumes, fires
// and runs its frame step through the player's own operations. Every dinosaur also dashes when
// the joystick is released, whatever its move; that dash lives on the player.
#pragma once

#include <memory>

#include "template/settings.h"

class Player;
struct CharacterSettings;

class SpecialMoveAction {
public:
  virtual ~SpecialMoveAction() = default;
  virtual SpecialMove Move() const = 0;
  // Sizes the move's volumes from the shared tunables, making them when the template has none:
  // when the dinosaur is made with the scene, and again at each run's initialization.
  virtual void SetUpVolumes(Player& /*player*/, const CharacterSettings& /*shared*/) {}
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

// A cone of fire in front of the jaws that burns and roasts what it covers.
class FlamethrowerMove final : public SpecialMoveAction {
public:
  SpecialMove Move() const override { return SpecialMove::Flamethrower; }
  void SetUpVolumes(Player& player, const CharacterSettings& shared) override;
  void Use(Player& player) override;
  void HandleUpdate(Player& player) override;
};

// Stomps that hurt everything around the dinosaur in pulses and fling what they kill.
class EarthquakeMove final : public SpecialMoveAction {
public:
  SpecialMove Move() const override { return SpecialMove::Earthquake; }
  void SetUpVolumes(Player& player, const CharacterSettings& shared) override;
  void Use(Player& player) override;
  void HandleUpdate(Player& player) override;
};

// Small raptors that hunt the enemies around the dinosaur for a while.
class PackTacticsMove final : public SpecialMoveAction {
public:
  SpecialMove Move() const override { return SpecialMove::PackTactics; }
  void SetUpVolumes(Player& player, const CharacterSettings& shared) override;
  void Use(Player& player) override;
  void HandleUpdate(Player& player) override;
};
