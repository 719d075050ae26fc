/*
 * Lends out health bars that float at a followed point and shrink with the fill they are given.
 * Spawn attaches and shows a bar, the pool's update moves the active ones, and Release lets go of
 * the target before handing the bar back.
 */
#include "game/actors/obstacle_health_bars.h"

#include <algorithm>

#include "game/actors/base_obstacle.h"

using platform::Vector3;

void ObstacleHealthBar::SetFill(float fraction) {
  fill_ = std::clamp(fraction, 0.0f, 1.0f);
  platform::Transform* f = fill.Get();
  if (f == nullptr) return;
  const Vector3 scale = f->localScale();
  // The tiny minimum keeps the model's scale from reaching zero, while fill_ keeps the exact
  // value.
  f->SetLocalScale(Vector3(std::max(fill_, 1e-3f), scale.y, scale.z));
  const Vector3 at = f->localPosition();
  // Moving the part left by half the missing width holds its left end still: at width 1.6 and fill
  // 0.25 the centre sits at -0.6.
  f->SetLocalPosition(Vector3(-width * 0.5f * (1.0f - fill_), at.y, at.z));
}

void ObstacleHealthBar::HandleUpdate() {
  if (platform::Transform* t = target.Get()) transform().SetPosition(t->position());
}

IHealthBar* ObstacleHealthBars::Spawn(platform::Transform& follow, float sizeIncrease) {
  ObstacleHealthBar* bar = Activate();
  if (bar == nullptr) return nullptr;
  bar->transform().SetParent(&transform(), false);
  bar->target.Reset(&follow);
  bar->transform().SetPosition(follow.position());
  bar->transform().SetLocalScale(Vector3(1.0f + sizeIncrease));
  bar->gameObject().SetActive(true);
  bar->Initialize(*this);
  bar->SetFill(1.0f);
  return bar;
}

IHealthBar* ObstacleHealthBars::Spawn(BaseObstacle& obstacle) {
  platform::Transform& follow = obstacle.healthBarLocation ? *obstacle.healthBarLocation.Get() : obstacle.transform();
  return Spawn(follow, obstacle.healthBarSizeIncrease);
}

void ObstacleHealthBars::Release(IHealthBar* bar) {
  auto* item = dynamic_cast<ObstacleHealthBar*>(bar);
  if (item == nullptr) return;
  item->target.Reset();
  Deactivate(item, true);
}

void ObstacleHealthBars::HandleUpdate() {
  // Iterates over a copy, so a change to the active list during an update cannot upset the loop.
  scratch_.assign(active.begin(), active.end());
  for (auto& ref : scratch_) {
    if (ObstacleHealthBar* bar = ref.Get()) bar->HandleUpdate();
  }
}
