/*
 * Follows the run state: it hides for a new run or the main menu, and on defeat or victory shows
 * itself, selects the continue button and fills in the result after a short wait. OnInitialize may
 * run more than once; listened_ and subscribed_ remember the button and controller in use, so a
 * handler is not added twice and OnDestroy detaches from the right objects.
 */
#include "game/screens/end_screen.h"

#include "game/progression/progression_controller.h"
#include "game/run/gameplay_controller.h"
#include "game/screens/ui_progress_bar.h"

void EndScreen::OnInitialize() {
  if (Korvel::SmartButton* button = closeButton.Get(); button != nullptr && listened_.Get() != button) {
    if (Korvel::SmartButton* old = listened_.Get()) old->onClick.Remove(this);
    button->onClick.Add(this, &EndScreen::CloseEndScreen);
    listened_.Reset(button);
  }
  if (gameController != nullptr && subscribed_.Get() != gameController) {
    if (GameController* old = subscribed_.Get()) old->OnRunStateChanged.Remove(this);
    gameController->OnRunStateChanged.Add(this, &EndScreen::OnRunStateChanged);
    subscribed_.Reset(gameController);
  }
  if (UI_ProgressBar* bar = progressBar.Get()) bar->Initialize(*this);
}

void EndScreen::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
  if (Korvel::SmartButton* button = listened_.Get()) button->onClick.Remove(this);
}

void EndScreen::OnRunStateChanged(RunState newState) {
  switch (newState) {
    case RunState::GameplayStart:
    case RunState::Gameplay:
    // Leaving the screen for the menu hides it too: left up, it would cover the main menu.
    case RunState::MainMenu:
      gameObject().SetActive(false);
      break;
    case RunState::DefeatMenu:
      gameObject().SetActive(true);
      SelectClose();
      StartCoroutine(_PrepareDefeatScreen());
      break;
    case RunState::VictoryMenu:
      gameObject().SetActive(true);
      SelectClose();
      StartCoroutine(_PrepareVictoryScreen());
      break;
    // Other states leave the screen as it is, shown or hidden.
    default:
      break;
  }
}

// Continue takes the selection, so Enter or a gamepad's A leave the screen as a tap does.
void EndScreen::SelectClose() {
  Korvel::SmartButton* button = closeButton.Get();
  platform::EventSystem* events = platform::EventSystem::current();
  if (button != nullptr && events != nullptr) events->SetSelectedGameObject(&button->gameObject());
}

void EndScreen::CloseEndScreen() {
  // The screen does not hide itself here. The change to MainMenu comes back through
  // OnRunStateChanged, which does it.
  if (gameController != nullptr) gameController->ChangeRunState(RunState::MainMenu);
}

platform::Routine EndScreen::_PrepareDefeatScreen() { co_await _Prepare(); }

platform::Routine EndScreen::_PrepareVictoryScreen() {
  gameObject().SetActive(true);
  co_await _Prepare();
}

platform::Routine EndScreen::_Prepare() {
  co_await platform::WaitForSeconds{0.5f};
  // Progression and run are read after the wait, so what they settle within that half second is
  // shown. A cast gives null for another kind of object; the new-best mark is then off and both
  // numbers read 0.
  const auto* progression =
      gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
  if (UI_ProgressBar* bar = progressBar.Get())
    bar->UpdateScoreBar(progression != nullptr && progression->lastRunIncreasedMaxScore);
  const auto* run = dynamic_cast<GameplayController*>(Gameplay());
  if (Korvel::SetTextCore* text = score.Get()) text->SetText(run != nullptr ? run->totalScoreGained : 0);
  if (Korvel::SetTextCore* text = objectsDestroyed.Get()) text->SetText(run != nullptr ? run->Destruction() : 0);
}
