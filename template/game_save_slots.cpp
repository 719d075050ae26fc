/*
 * Wires slot loading to the controller; dropping the old handler first keeps repeated
 * initialization from reloading twice.
 */
#include "template/game_save_slots.h"

void GameSaveSlots::Initialize(GameController& controller) {
  slots_.Initialize();
  slots_.RefreshSlotsList();
  slots_.onLoaded.Remove(this);
  platform::Ref<GameController> owner(&controller);
  slots_.onLoaded.Add(
      [owner] {
        if (GameController* c = owner.Get()) c->ReloadSaveData();
      },
      this);
}
