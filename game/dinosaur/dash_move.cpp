/*
 * Dashes as a special move, with timers and flag set first.
 */
#include "game/dinosaur/player.h"
#include "game/dinosaur/special_move.h"

void DashMove::Use(Player& player) {
  player.StartAbilityTimers();
  player.dashIsSpecialMove = true;
  player.Dash();
}
