#include "template/game_save_slots.h"

void GameSaveSlots::Initialize(GameController& /*controller*/) {
  slots_.Initialize();
  slots_.RefreshSlotsList();
}
