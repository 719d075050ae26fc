#include "game/screens/ui_health_bars.h"

#include "game/actors/base_obstacle.h"
#include "platform/render/render.h"

using platform::Vector2;
using platform::Vector3;

// The template is drawn at its own size times 1 + startingSize, so the objects' size increases
// (0.2 for a fence, 1 for a soldier) keep their meaning on a screen-space bar.
void UI_HealthBar::OnInitialize() {
  transform().SetLocalScale(Vector3(1.0f + startingSize, 1.0f + startingSize, 1.0f));
}

void UI_HealthBar::SetFill(float fraction) {
  if (platform::Image* image = fillAmount.Get()) image->SetFillAmount(fraction);
}

float UI_HealthBar::Fill() const {
  const platform::Image* image = fillAmount.Get();
  return image != nullptr ? image->fillAmount() : 0.0f;
}

void UI_HealthBar::HandleUpdate() {
  platform::Transform* point = target.Get();
  if (point == nullptr) return;
  auto* box = GetComponent<platform::RectTransform>();
  platform::RectTransform* area = box != nullptr ? box->parentRect() : nullptr;
  platform::Camera* camera = platform::Camera::main();
  if (box == nullptr || area == nullptr || camera == nullptr) return;
  const Vector3 screen = camera->WorldToScreenPoint(point->position());
  // Behind the camera a projected point mirrors onto the screen; such a bar is parked far off.
  Vector2 local(-100000.0f);
  if (screen.z > 0.0f) {
    platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, Vector2(screen), local);
    local += area->rect().size() * (area->pivot() - Vector2(0.5f));
  }
  box->SetAnchoredPosition(local);
}

UI_HealthBar* UI_HealthBarsManager::Spawn(platform::Transform& location, float sizeIncrease) {
  UI_HealthBar* bar = Activate();
  if (bar == nullptr) return nullptr;
  bar->transform().SetParent(&transform(), false);
  bar->gameObject().SetLayer(gameObject().layer());
  bar->target.Reset(&location);
  bar->startingSize = sizeIncrease;
  bar->SetFill(1.0f);
  bar->gameObject().SetActive(true);
  bar->Initialize(*this);
  bar->HandleUpdate();
  return bar;
}

IHealthBar* UI_HealthBarsManager::Spawn(BaseObstacle& target) {
  platform::Transform& follow = target.healthBarLocation ? *target.healthBarLocation.Get() : target.transform();
  return Spawn(follow, target.healthBarSizeIncrease);
}

void UI_HealthBarsManager::Release(IHealthBar* bar) {
  auto* item = dynamic_cast<UI_HealthBar*>(bar);
  if (item == nullptr) return;
  item->target.Reset();
  Deactivate(item, true);
}

void UI_HealthBarsManager::HandleUpdate() {
  // As much room as the active list has: the copy grows only when the pool itself did.
  if (scratch_.capacity() < active.capacity()) scratch_.reserve(active.capacity());
  scratch_.assign(active.begin(), active.end());
  for (auto& ref : scratch_) {
    if (UI_HealthBar* bar = ref.Get()) bar->HandleUpdate();
  }
}
