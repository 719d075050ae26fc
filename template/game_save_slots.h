// The game's save slots: the framework's slot facility set up on the core's storage when the
// game controller starts. The slot screen and chompton-tool's "save slots" work through it.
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
