/*
 * Runs the dinosaur selection of the main menu, from building the row of entries to starting a run
 * with the chosen one. OnInitialize wires the controls and lays out the row. OnRunStateChanged
 * fills the entries on the first showing and on later ones compares the progress with
 * previousProgress and previousMaxUnlockedDino to decide whether to animate. Moves and animations
 * are coroutines that share the handle routine; while it is set, the arrows and the start button
 * do nothing. UpdateInfo redraws what depends on currentSelection.
 */
#include "game/screens/ui_main_menu.h"

#include <algorithm>

#include "game/progression/progression_controller.h"
#include "game/screens/menu_dino_preview.h"
#include "platform/assets/assets.h"
#include "template/settings.h"

using platform::Vector2;

namespace {

void Show(platform::Component* c, bool visible) {
  if (c != nullptr) c->gameObject().SetActive(visible);
}

}  // namespace

// Gives null without a controller or with another kind of progression. The getters below then
// answer 0, which leaves only the first dinosaur unlocked.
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

bool UIMainMenu::CanStart(int index) const {
  // The count of completed milestones doubles as the highest unlocked index. With 3 milestones and
  // 3 dinosaurs actually available, index 3 passes the first limit but not the second.
  return index >= 0 && index <= MaxUnlockedDino() && index < GetGameSettings().ActualDinosAvailable();
}

platform::Component* UIMainMenu::ArrowButton(int direction) const {
  platform::Button* arrow = direction < 0 ? leftButton.Get() : rightButton.Get();
  return arrow != nullptr && arrow->gameObject().activeInHierarchy() ? arrow : nullptr;
}

UIDinoEntry* UIMainMenu::Entry(int index) const {
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return entries[static_cast<std::size_t>(index)].Get();
}

void UIMainMenu::OnInitialize() {
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) {
    list->Initialize(*this);
    if (listenedList_.Get() != list) {
      list->onCurrentTargetChanged.Add(this, &UIMainMenu::OnScrollTargetChanged);
      listenedList_.Reset(list);
    }
  }
  // Filled once, so a repeated initialisation adds no second handler; if no button was found, a
  // later call tries again.
  if (listened_.empty()) {
    const std::pair<platform::Button*, void (UIMainMenu::*)()> buttons[] = {
        {startButton.Get(), &UIMainMenu::StartLevel},
        {leftButton.Get(), &UIMainMenu::MoveLeft},
        {rightButton.Get(), &UIMainMenu::MoveRight},
        {sizeButton.Get(), &UIMainMenu::ShowPopUp}};
    for (const auto& [button, action] : buttons) {
      if (button == nullptr) continue;
      button->onClick.Add(this, action);
      listened_.emplace_back(platform::Ref<platform::Button>(button), action);
    }
  }
  if (gameController != nullptr && subscribed_.Get() != gameController) {
    gameController->OnRunStateChanged.Add(this, &UIMainMenu::OnRunStateChanged);
    subscribed_.Reset(gameController);
  }
  if (OptionsController* o = options.Get(); o != nullptr && listenedOptions_.Get() != o) {
    o->onProgressReset.Add(this, &UIMainMenu::OnProgressReset);
    listenedOptions_.Reset(o);
  }
  if (UIDinoPopUp* p = popUp.Get()) {
    p->Initialize(*this);
    p->gameObject().SetActive(false);
  }
  if (unlockFrames_.count() == 0) unlockFrames_ = platform::RoutineFrames(_AnimateUnlock());
  if (progressionFrames_.count() == 0) progressionFrames_ = platform::RoutineFrames(_AnimateProgression(false));
  if (moveFrames_.count() == 0) moveFrames_ = platform::RoutineFrames(_MoveToEntry(0));
  PopulateSelection();
}

void UIMainMenu::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
  for (auto& [button, action] : listened_) {
    if (platform::Button* b = button.Get()) b->onClick.Remove(this);
  }
  if (UI_SnappingScrollRect* list = listenedList_.Get()) list->onCurrentTargetChanged.Remove(this);
  if (OptionsController* o = listenedOptions_.Get()) o->onProgressReset.Remove(this);
}

void UIMainMenu::OnProgressReset() {
  // The animation is stopped first, or it would go on drawing and storing progress from before the
  // reset.
  if (routine) {
    StopCoroutine(routine);
    routine = {};
  }
  // A stopped routine never reaches its own last steps, so the flag and the scrolling it may have
  // held are released here.
  SetTutorialFlag(false);
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) list->EnableScrolling(true);
  currentSelection = 0;
  // With both values brought level to the reset progression, the redraw below finds no change and
  // plays no animation.
  previousProgress = CurrentProgress();
  previousMaxUnlockedDino = MaxUnlockedDino();
  // Before the first showing the entries are not loaded yet; OnRunStateChanged locks them when it
  // loads them.
  if (didInit) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      UIDinoEntry* entry = entries[i].Get();
      if (entry == nullptr) continue;
      if (static_cast<int>(i) > MaxUnlockedDino()) {
        entry->Lock();
      } else {
        entry->Unlock();
      }
    }
  }
  // Only a menu that is showing is redrawn, because OnRunStateChanged would open a hidden one.
  if (gameObject().activeSelf()) OnRunStateChanged(RunState::MainMenu);
}

void UIMainMenu::PopulateSelection() {
  const int wanted = GetGameSettings().DinosAvailable();
  while (static_cast<int>(entries.size()) > wanted) {
    if (UIDinoEntry* surplus = entries.back().Get()) platform::Destroy(surplus->gameObject());
    entries.pop_back();
  }
  platform::Transform* parent = content.Get();
  const platform::Template* made = entryTemplate.Get();
  while (static_cast<int>(entries.size()) < wanted && parent != nullptr && made != nullptr) {
    platform::GameObject& copy = platform::Instantiate(*made, parent);
    entries.emplace_back(copy.GetComponent<UIDinoEntry>());
    if (!entries.back()) break;
  }
  // Side by side under the content, the first and the last able to come to the centre.
  auto* box = parent != nullptr ? parent->gameObject().GetComponent<platform::RectTransform>() : nullptr;
  auto* view = uiSnappingScrollRect ? uiSnappingScrollRect->rectTransform.Get() : nullptr;
  if (box == nullptr || view == nullptr) return;
  float width = 0.0f;
  for (const auto& e : entries) {
    if (const UIDinoEntry* entry = e.Get()) width = std::max(width, entry->EntryRectTransform()->rect().width);
  }
  // The padding lets the end entries reach the middle. In a view 1000 wide with entries 300 wide
  // it is 350, which puts the centre of entry 0 at 350 + 150 = 500.
  const float pad = std::max(0.0f, (view->rect().width - width) * 0.5f);
  const float step = width + entrySpacing;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    UIDinoEntry* entry = entries[i].Get();
    if (entry == nullptr) continue;
    platform::RectTransform* rect = entry->EntryRectTransform();
    rect->SetAnchorMin({0.0f, 0.5f});
    rect->SetAnchorMax({0.0f, 0.5f});
    rect->SetAnchoredPosition({pad + width * 0.5f + step * static_cast<float>(i), 0.0f});
    // The entry also takes its stage's place in the world from this index, so it has to be set
    // before the entry is initialised.
    entry->transform().SetSiblingIndex(static_cast<int>(i));
  }
  const float count = static_cast<float>(entries.size());
  // Padding on both sides, the entries and the gaps between them: 3 entries of 300 with spacing 20
  // and padding 350 make 700 + 900 + 40 = 1640. An empty row counts no negative gap.
  box->SetSizeDelta({pad * 2.0f + width * count + entrySpacing * std::max(count - 1.0f, 0.0f), box->sizeDelta().y});
}

// The dinosaur last played, as long as it may still be started (a reset or a shorter list since).
int UIMainMenu::FirstSelection() const {
  const int last = CurrentDino();
  if (CanStart(last) && last < static_cast<int>(entries.size())) return last;
  return 0;
}

void UIMainMenu::OnRunStateChanged(RunState newState) {
  if (newState != RunState::MainMenu) {
    gameObject().SetActive(false);
    return;
  }
  if (!didInit) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      UIDinoEntry* entry = entries[i].Get();
      if (entry == nullptr) continue;
      // Initialize comes before Lock, which needs the playable flag that it loads.
      entry->Initialize(*this, GetGameSettings().GetDinoSettings(static_cast<int>(i)));
      if (static_cast<int>(i) > MaxUnlockedDino()) entry->Lock();
    }
    didInit = true;
    currentSelection = FirstSelection();
  }
  // Activated before the info is drawn, because UpdateInfo gives the start button the selection
  // only while the menu is active in the hierarchy.
  gameObject().SetActive(true);
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get(); list != nullptr && !entries.empty()) {
    // Filled in place: the menu comes back after every run.
    entryList_.clear();
    for (const auto& e : entries) {
      if (UIDinoEntry* entry = e.Get()) entryList_.push_back(entry);
    }
    list->SetChildren(&entryList_, Entry(std::clamp(currentSelection, 0, static_cast<int>(entries.size()) - 1)));
  } else {
    // Without a list or entries there is no scroll target to report, so the info is drawn
    // directly.
    UpdateInfo(GetGameSettings().GetDinoSettings(currentSelection));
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
    return;
  }
  if (CurrentProgress() == previousProgress && MaxUnlockedDino() == previousMaxUnlockedDino) return;
  // The animation cannot run without these parts. The change is recorded as seen, or it would be
  // found again at every showing.
  if (entries.empty() || !uiSnappingScrollRect || !scrollControl) {
    previousProgress = CurrentProgress();
    previousMaxUnlockedDino = MaxUnlockedDino();
    return;
  }
  SetTutorialFlag(true);
  // Progress alone plays the bar animation and returns to the entry selected now. A changed unlock
  // count plays the unlock as well and stays at the new entry.
  if (MaxUnlockedDino() == previousMaxUnlockedDino) {
    previouslySelected = currentSelection;
    routine = StartCoroutine(_AnimateProgression(true));
  } else {
    routine = StartCoroutine(_AnimateUnlock());
  }
}

void UIMainMenu::StartLevel() {
  // A locked dinosaur never starts, whatever made the button fire.
  // Enter or a gamepad reach the selected button even under the consent prompt.
  if (IsBusy() || !CanStart(currentSelection) || (Controller() != nullptr && !Controller()->RunsMayStart())) return;
  // Stored before the start, so the progression already holds the choice when the run begins, and
  // FirstSelection can find it later.
  SetCurrentDino(currentSelection);
  if (auto* run = dynamic_cast<IGameplayController*>(Gameplay())) run->StartNewLevel();
}

void UIMainMenu::ShowPopUp() {
  if (uiSnappingScrollRect) currentSelection = uiSnappingScrollRect->CurrentTargetIndex;
  if (UIDinoPopUp* p = popUp.Get()) p->Open(GetGameSettings().GetDinoSettings(currentSelection));
}

void UIMainMenu::MoveLeft() {
  if (IsBusy()) return;
  if (currentSelection - 1 >= 0 && Entry(currentSelection - 1) != nullptr) {
    // The last argument makes the routine clear its own handle; otherwise the menu would stay busy
    // after the move.
    routine = StartCoroutine(_MoveToEntry(currentSelection - 1, true));
  }
}

void UIMainMenu::MoveRight() {
  if (IsBusy()) return;
  // The limit is the full list, not the number actually available, so the arrows also reach
  // entries that CanStart refuses.
  if (currentSelection + 1 < GetGameSettings().DinosAvailable() && Entry(currentSelection + 1) != nullptr) {
    routine = StartCoroutine(_MoveToEntry(currentSelection + 1, true));
  }
}

void UIMainMenu::OnScrollTargetChanged() {
  // The selection is taken over even when UpdateInfo swallows the redraw, so a routine can read it
  // after its own move.
  if (uiSnappingScrollRect) currentSelection = uiSnappingScrollRect->CurrentTargetIndex;
  UpdateInfo(GetGameSettings().GetDinoSettings(currentSelection), false);
}

void UIMainMenu::SetTutorialFlag(bool value) {
  if (ScrollControl* control = scrollControl.Get()) control->SetTutorialIsControlling(value);
}

// Answers 0 without progression settings; callers treat a milestone of 0 as already reached.
float UIMainMenu::Milestone(int completed) const {
  const ProgressionControllerSettings* p = GetGameSettings().progression.Get();
  return p != nullptr ? static_cast<float>(p->CalculateMilestone(completed)) : 0.0f;
}

// A curve without keys would keep the bar still: the fill then runs straight.
float UIMainMenu::Ease(float progress) const {
  const float f = progressionMovement.length() > 0 ? progressionMovement.Evaluate(progress) : progress;
  // A curve may overshoot, and the clamp keeps the bar between its two end values.
  return std::clamp(f, 0.0f, 1.0f);
}

void UIMainMenu::UpdateInfo(const DinoSettings* data, bool forceProgression) {
  // Swallows a single redraw: _AnimateProgression sets the flag before it scrolls and then draws
  // the target itself in the forced state.
  if (ignoreNextUpdate) {
    ignoreNextUpdate = false;
    return;
  }
  if (MenuDinoPreview* stand = preview.Get()) stand->Show(data);
  if (data == nullptr) return;
  const GameSettings& settings = GetGameSettings();
  const int sel = currentSelection;
  const int max = MaxUnlockedDino();
  const int all = settings.DinosAvailable();
  const int actual = settings.ActualDinosAvailable();
  if (Korvel::SetTextCore* name = selectionName.Get()) name->SetText(data->name);
  const bool canStart = sel <= max && sel < actual;
  if (platform::Button* button = startButton.Get()) {
    button->SetInteractable(canStart);
    Korvel::AnimatorExtension::SetBool(startButtonAnim.Get(), startButtonPlayParam, button->interactable());
    // PLAY takes the selection, so Enter or a gamepad's A start the next run as a tap does.
    platform::EventSystem* events = platform::EventSystem::current();
    if (canStart && !forceProgression && events != nullptr && gameObject().activeInHierarchy()) {
      events->SetSelectedGameObject(&button->gameObject());
    }
  }
  if (platform::Transform* stats = statsParent.Get()) stats->gameObject().SetActive(canStart);
  // The bar belongs to the next dinosaur to unlock: with max 2, entries 0 to 2 are unlocked, entry
  // 3 shows the bar and entry 4 does not.
  Show(progressBar.Get(), sel == max + 1);
  // A size outside the table leaves the size class blank instead of reading past it.
  const SizeData* size = settings.player ? settings.player->GetSizeData(data->size - 1) : nullptr;
  if (Korvel::SetTextCore* label = sizeLabel.Get()) label->SetText(size != nullptr ? size->iconText : std::string());
  Show(leftButton.Get(), sel != 0);
  Show(rightButton.Get(), sel != all - 1);
  // Each stat is filled by its share of the maximum in the settings: 150 health against a maximum
  // of 200 fills 0.75.
  if (UI_DinoStat* s = statA.Get()) s->SetFill(static_cast<float>(data->baseHealth) / settings.healthMax);
  if (UI_DinoStat* s = statB.Get()) s->SetFill(data->attackDamage / settings.damageMax);
  if (UI_DinoStat* s = statC.Get()) s->SetFill(data->walkSpeed / settings.movementMax);
  // The forced state serves the bar animation: the bar shows whichever entry is selected, while
  // start, stats and skill stay off. It overrides what was set above, so it has to come after it.
  if (forceProgression) {
    if (platform::Button* button = startButton.Get()) button->SetInteractable(false);
    Korvel::AnimatorExtension::SetBool(startButtonAnim.Get(), startButtonPlayParam, false);
    if (platform::Transform* stats = statsParent.Get()) stats->gameObject().SetActive(false);
    Show(progressBar.Get(), true);
    Show(skill.Get(), false);
  } else {
    Show(skill.Get(), sel < actual && data->isUnlockable);
    if (data->isUnlockable) {
      if (UI_DinoSkill* badge = skill.Get()) badge->UpdateInfo(GetArtSettings().GetSettings(data->specialMove));
    }
  }
  // With everything available unlocked, no milestone leads to the entries beyond. With actual 5
  // and max 4, entry 5 equals max + 1 and would otherwise keep the bar shown above.
  if (max >= actual - 1 && sel > actual - 1) {
    Show(progressBar.Get(), false);
    return;
  }
  // While a routine runs, the bar is left to it. Otherwise 300 points of a 400 milestone give 75
  // percent.
  if (sel == max + 1 && !IsBusy()) {
    const float milestone = Milestone(max);
    const ProgressionController* p = Progression();
    const int progress = p != nullptr ? p->MilestoneProgress() : 0;
    // A milestone of no score is reached at once.
    const float percent = milestone > 0.0f ? static_cast<float>(progress) / milestone * 100.0f : 100.0f;
    if (UI_UnlockProgress* bar = progressBar.Get()) bar->SetPercentage(percent);
    // Progress drawn here counts as seen, so a later showing does not animate it again.
    previousProgress = progress;
  }
}

platform::Routine UIMainMenu::_MoveToEntry(int target, bool cleanUp) {
  SetTutorialFlag(true);
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) list->SetTarget(Entry(target), true);
  // The scroll gets a frame to begin; checked at once, IsScrolling could still be false and end
  // the wait too early.
  co_await platform::NextFrame{};
  co_await platform::WaitWhile{[this] { return scrollControl && scrollControl->IsScrolling(); }};
  SetTutorialFlag(false);
  // cleanUp also frees the handle. _AnimateProgression passes false for its first move, so the
  // menu stays busy while the bar fills.
  if (cleanUp) {
    // The move held the list still; hand it back to the finger, or it stays stuck after an arrow.
    if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) list->EnableScrolling(true);
    routine = {};
  }
}

// Scrolls to the entry that owns the bar and fills it from the last progress shown to the present
// one. With doReturn it goes back to previouslySelected and frees the handle; without it the
// handle stays set for _AnimateUnlock, which awaits this routine.
platform::Routine UIMainMenu::_AnimateProgression(bool doReturn) {
  SetTutorialFlag(true);
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) {
    list->EnableScrolling(false);
    list->SetTarget(Entry(currentSelection), false);
  }
  const float unlockProgress = Milestone(MaxUnlockedDino());
  const float start = unlockProgress > 0.0f ? static_cast<float>(previousProgress) / unlockProgress : 1.0f;
  if (UI_UnlockProgress* bar = progressBar.Get()) bar->SetPercentage(start * 100.0f);
  co_await platform::WaitForSeconds{animationPauseLength};

  // With max 2, a new unlock goes to entry 2, and plain progress goes to entry 3, the next one to
  // unlock.
  const int target = UnlockedNewDino() ? MaxUnlockedDino() : MaxUnlockedDino() + 1;
  ignoreNextUpdate = true;
  co_await _MoveToEntry(target, false);
  // The move may not have changed the target (already there): the flag must not swallow a later
  // redraw.
  ignoreNextUpdate = false;

  UpdateInfo(GetGameSettings().GetDinoSettings(target), true);
  const ProgressionController* p = Progression();
  const int lastScore = p != nullptr ? p->LastScore() : 0;
  if (UI_TargetedParticles* particles = experienceParticles.Get()) {
    const platform::Vector3 from = scoreText ? scoreText->transform().position() : transform().position();
    platform::Transform* to = progressBar ? &progressBar->transform() : nullptr;
    // One particle for every 25 points, within limits: a score of 1000 fires 40, 100 is raised
    // from 4 to 15, and 10000 is cut from 400 to 150.
    particles->Fire(std::clamp(lastScore / 25, 15, 150), from, to);
  }
  co_await platform::WaitForSeconds{animationPauseLength};

  float progress = 0.0f;
  // For plain progress from 100 to 300 of a 400 milestone, the bar runs from 0.25 to 0.75. A new
  // unlock fills it to the end.
  const float end =
      UnlockedNewDino() || unlockProgress <= 0.0f ? 1.0f : static_cast<float>(CurrentProgress()) / unlockProgress;
  while (progress < 1.0f) {
    // The speed is the share of the fill per second, so 0.5 takes two seconds. It has to be above
    // zero for the loop to end.
    progress += platform::Time::DeltaTime() * progressionAnimationSpeed;
    if (UI_UnlockProgress* bar = progressBar.Get()) bar->SetPercentage(glm::mix(start, end, Ease(progress)) * 100.0f);
    co_await platform::NextFrame{};
  }
  previousProgress = CurrentProgress();
  co_await platform::WaitForSeconds{animationPauseLength};

  if (doReturn) {
    co_await _MoveToEntry(previouslySelected, true);
    if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) list->EnableScrolling(true);
    SetTutorialFlag(false);
  } else {
    SetTutorialFlag(false);
  }
}

platform::Routine UIMainMenu::_AnimateUnlock() {
  co_await _AnimateProgression(false);
  SetTutorialFlag(true);
  // The awaited scroll has reported its new target by now, so currentSelection is read only after
  // it.
  UIDinoEntry* unlocked = Entry(currentSelection);
  if (unlocked != nullptr) unlocked->DoUnlockAnimation();
  co_await platform::NextFrame{};
  // The wait holds a Ref instead of the bare pointer, so it ends if the entry is missing or
  // destroyed meanwhile.
  platform::Ref<UIDinoEntry> watched(unlocked);
  co_await platform::WaitUntil{[watched] { return !watched || watched->IsBusy(); }};
  if (UI_SnappingScrollRect* list = uiSnappingScrollRect.Get()) list->EnableScrolling(true);
  co_await platform::NextFrame{};
  // Recorded once the unlock has been shown, so the next showing finds no difference and does not
  // repeat it.
  previousMaxUnlockedDino = MaxUnlockedDino();
  // An ordinary redraw lifts the forced state, and the start button and the stats follow the
  // selection again.
  UpdateInfo(GetGameSettings().GetDinoSettings(currentSelection), false);
  SetTutorialFlag(false);
  // Freed last, because the arrows and the start button work again from here.
  routine = {};
}
