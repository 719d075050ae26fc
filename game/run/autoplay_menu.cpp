// The bot on the main menu: it plays the menu through the touch input, as a player's finger.
#include "game/progression/progression_controller.h"
#include "game/run/autoplay_bot.h"
#include "game/run/dino_menu.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

// Presses that changed nothing (a hidden arrow, a screen in the way) end in a direct start after
// this many, so a broken layout costs a moment, not the whole bot run.
constexpr int kMaxMenuPresses = 12;

}  // namespace

void AutoplayBot::Tap(platform::Component& button) {
  auto* box = button.GetComponent<platform::RectTransform>();
  if (box == nullptr) return;
  platform::ScriptedInput& fingers = platform::Input::Script();
  const int touch = fingers.BeginTouch(box->ScreenRect().center());
  fingers.EndTouch(touch, 2);
}

void AutoplayBot::PlayMenu(GameController& c, GameplayController& run, float dt) {
  menuTime_ += dt;
  if (menuTime_ < menuDelay) return;
  IDinoMenu* menu = c.uiController ? dynamic_cast<IDinoMenu*>(c.uiController->mainMenu.Get()) : nullptr;
  if (menu != nullptr && menu->IsBusy()) return;  // the menu is showing what the last run earned
  menuTime_ = 0.0f;
  if (menu == nullptr || ++menuPresses_ > kMaxMenuPresses) {
    run.StartNewLevel();
    return;
  }
  int target = run.dinoOverride;
  if (target < 0) {
    target = 0;
    for (int i = c.GetGameSettings().DinosAvailable() - 1; i > 0; --i) {
      if (menu->CanStart(i)) {
        target = i;
        break;
      }
    }
  }
  const int at = menu->CurrentSelection();
  if (at != target) {
    if (platform::Component* arrow = menu->ArrowButton(target > at ? 1 : -1)) Tap(*arrow);
    return;
  }
  if (menu->CanStart(target)) {
    if (platform::Component* play = menu->PlayButton()) Tap(*play);
    return;
  }
  // --dino named a dinosaur still locked: the run takes it whatever the menu allows.
  run.StartNewLevel();
}
