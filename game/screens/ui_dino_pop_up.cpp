/*
 * Fills a pop-up from the size table's row for a dinosaur and hides it again after a close
 * animation. Open activates the object first, then shows either the apex note or up to three enemy
 * slots. Both buttons lead to Close, where routine keeps a second close from starting while the
 * first still waits.
 */
#include "game/screens/ui_dino_pop_up.h"

#include "template/settings.h"

void UIEnemyInfo::Setup(const platform::FileRef& /*image*/, const std::string& size) {
  // Pictures are not drawn from files yet: the slot shows the size name on its own tile.
  if (Korvel::SetTextCore* text = dinoSize.Get()) text->SetText(size);
}

void UIDinoPopUp::OnInitialize() {
  // The remembered button keeps a repeated initialisation from adding the handler twice, and tells
  // OnDestroy where to remove it.
  if (platform::Button* b = closeButton.Get(); b != nullptr && listenedClose_.Get() != b) {
    b->onClick.Add(this, &UIDinoPopUp::Close);
    listenedClose_.Reset(b);
  }
  if (platform::Button* b = backgroundButton.Get(); b != nullptr && listenedBackground_.Get() != b) {
    b->onClick.Add(this, &UIDinoPopUp::Close);
    listenedBackground_.Reset(b);
  }
}

void UIDinoPopUp::OnDestroy() {
  if (platform::Button* b = listenedClose_.Get()) b->onClick.Remove(this);
  if (platform::Button* b = listenedBackground_.Get()) b->onClick.Remove(this);
}

void UIDinoPopUp::Open(const DinoSettings* settings) { Open(settings, GetGameSettings().player.Get()); }

void UIDinoPopUp::Open(const DinoSettings* settings, const CharacterSettings* sizes) {
  gameObject().SetActive(true);
  if (settings == nullptr || sizes == nullptr) return;
  // A size outside the table (a broken asset) leaves the pop-up empty instead of reading past it.
  const SizeData* size = sizes->GetSizeData(settings->size - 1);
  if (size == nullptr) return;
  if (Korvel::SetTextCore* t = topInfoText.Get()) t->SetText(size->name);
  if (Korvel::SetTextCore* t = infoText.Get()) t->SetText(size->canEat);
  if (platform::GameObject* apex = apexInfo.Get()) apex->SetActive(size->isApexPredator);
  UIEnemyInfo* slots[3] = {dino1.Get(), dino2.Get(), dino3.Get()};
  // The slots are hidden explicitly, because the reused pop-up may still show the enemies of the
  // dinosaur opened before.
  if (size->isApexPredator) {
    for (UIEnemyInfo* slot : slots) {
      if (slot != nullptr) slot->gameObject().SetActive(false);
    }
    return;
  }
  const bool use[3] = {size->useDino1, size->useDino2, size->useDino3};
  const platform::FileRef* pictures[3] = {&size->dino1, &size->dino2, &size->dino3};
  const int enemySizes[3] = {size->dino1Size, size->dino2Size, size->dino3Size};
  for (int i = 0; i < 3; ++i) {
    if (slots[i] == nullptr) continue;
    slots[i]->gameObject().SetActive(use[i]);
    if (!use[i]) continue;
    // Sizes count from 1 and the table from 0, so size 3 reads row 2. Without a row the slot keeps
    // its place with an empty name.
    const SizeData* enemy = sizes->GetSizeData(enemySizes[i] - 1);
    slots[i]->Setup(*pictures[i], enemy != nullptr ? enemy->name : std::string());
  }
}

void UIDinoPopUp::Close() {
  if (routine) return;
  routine = StartCoroutine(_Close());
}

platform::Routine UIDinoPopUp::_Close() {
  Korvel::AnimatorExtension::SetTrigger(anim.Get(), closeParam);
  co_await platform::WaitForSeconds{closeDelay};
  routine = {};
  gameObject().SetActive(false);
}
