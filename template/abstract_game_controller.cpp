/*
 * Drops the shared controller pointer when its owner is destroyed, and turns run states and block
 * reasons into text.
 */
#include "template/game_controller.h"

AbstractGameController* AbstractGameController::instance = nullptr;

void AbstractGameController::OnDestroy() {
  // Cleared only while it still names this controller, so a newer one that has taken over stays
  // reachable.
  if (instance == this) instance = nullptr;
}

const char* RunStateName(RunState state) {
  switch (state) {
    case RunState::None:
      return "None";
    case RunState::MainMenu:
      return "MainMenu";
    case RunState::GameplayStart:
      return "GameplayStart";
    case RunState::WaitForInput:
      return "WaitForInput";
    case RunState::Gameplay:
      return "Gameplay";
    case RunState::DefeatEndSequence:
      return "DefeatEndSequence";
    case RunState::DefeatMenu:
      return "DefeatMenu";
    case RunState::VictoryMenu:
      return "VictoryMenu";
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return "Unknown";
}

const char* InteractionBlockReasonName(InteractionBlockReason reason) {
  switch (reason) {
    case InteractionBlockReason::NotBlocked:
      return "NotBlocked";
    case InteractionBlockReason::GenericButtonPress:
      return "GenericButtonPress";
  }
  return "Unknown";
}
