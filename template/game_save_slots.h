// The game's save slots: the framework's slot facility set up on the core's storage when the
// game controller starts. The slot screen (from the options screen) and chompton-tool's
// "save slots" work through it; a slot loaded in the game makes the controller read the
// persisted behaviours' records again.
#pragma once

#include "framework/core/core.h"
#include "template/game_controller.h"

class GameSaveSlots : public platform::Component, public ISaveSlots {
public:
  void Initialize(GameController& controller) override;
  Korvel::SaveSlots& Slots() { return slots_; }

private:
  Korvel::SaveSlots slots_;
};
