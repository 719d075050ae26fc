#include "game/screens/ui_main_menu.h"

#include "game/progression/progression_controller.h"
#include "game/screens/menu_dino_preview.h"
#include "template/settings.h"

ProgressionController* UIMainMenu::Progression() const {
  return gameController != nullptr ? dynamic_cast<ProgressionController*>(gameController->progression.Get()) : nullptr;
}

int UIMainMenu::CurrentDino() const {
  const ProgressionController* p = Progression();
  return p != nullptr ? p->CurrentDinoSelected() : 0;
}

// Storing the selection marks the progression dirty, so the next save keeps it.
void UIMainMenu::SetCurrentDino(int value) {
  if (ProgressionController* p = Progression()) p->SetCurrentDinoSelected(value);
}

int UIMainMenu::MaxUnlockedDino() const {
  const ProgressionController* p = Progression();
  return p != nullptr ? p->MilestonesCompleted() : 0;
}

int UIMainMenu::CurrentProgress() const {
  const ProgressionController* p = Progression();
  return p != nullptr ? p->MilestoneProgress() : 0;
}

bool UIMainMenu::IsBusy() const { return static_cast<bool>(routine); }

void UIMainMenu::OnInitialize() {
  if (platform::Button* button = startButton.Get(); button != nullptr && listenedButton_.Get() != button) {
    button->onClick.Add(this, &UIMainMenu::StartLevel);
    listenedButton_.Reset(button);
  }
  if (gameController != nullptr && subscribed_.Get() != gameController) {
    gameController->OnRunStateChanged.Add(this, &UIMainMenu::OnRunStateChanged);
    subscribed_.Reset(gameController);
  }
}

void UIMainMenu::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
  if (platform::Button* b = listenedButton_.Get()) b->onClick.Remove(this);
}

void UIMainMenu::OnRunStateChanged(RunState newState) {
  if (newState != RunState::MainMenu) {
    gameObject().SetActive(false);
    return;
  }
  gameObject().SetActive(true);
  UpdateInfo(GetGameSettings().GetDinoSettings(currentSelection));
  // PLAY takes the selection, so Enter or a gamepad's A start the next run as a tap does.
  if (platform::Button* button = startButton.Get()) {
    if (platform::EventSystem* events = platform::EventSystem::current()) {
      events->SetSelectedGameObject(&button->gameObject());
    }
  }

  const ProgressionController* progression = Progression();
  const int maxScore = progression != nullptr ? progression->MaxScore() : 0;
  const int lastScore = progression != nullptr ? progression->LastScore() : 0;
  if (Korvel::SetTextCore* best = highscoreText.Get()) {
    best->gameObject().SetActive(maxScore > 0);
    if (maxScore > 0) best->SetText(maxScore);
  }
  if (Korvel::SetTextCore* last = scoreText.Get()) {
    last->gameObject().SetActive(lastScore > 0);
    if (lastScore > 0) last->SetText(lastScore);
  }

  // The first display after the game starts never animates; later ones compare with it.
  if (isFirstTime) {
    previousProgress = CurrentProgress();
    previousMaxUnlockedDino = MaxUnlockedDino();
    isFirstTime = false;
  }
}

void UIMainMenu::StartLevel() {
  if (IsBusy()) return;
  SetCurrentDino(currentSelection);
  if (auto* run = dynamic_cast<IGameplayController*>(Gameplay())) run->StartNewLevel();
}

void UIMainMenu::UpdateInfo(const DinoSettings* data, bool /*forceProgression*/) {
  if (ignoreNextUpdate) {
    ignoreNextUpdate = false;
    return;
  }
  if (MenuDinoPreview* stand = preview.Get()) stand->Show(data);
  if (data == nullptr) return;
  const GameSettings& settings = GetGameSettings();
  const int sel = currentSelection;
  if (Korvel::SetTextCore* name = selectionName.Get()) name->SetText(data->name);
  const bool canStart = sel <= MaxUnlockedDino() && sel < settings.ActualDinosAvailable();
  if (platform::Button* button = startButton.Get()) {
    button->SetInteractable(canStart);
    Korvel::AnimatorExtension::SetBool(startButtonAnim.Get(), startButtonPlayParam, button->interactable());
  }
}
