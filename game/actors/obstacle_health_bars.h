// Bars over damaged obstacles, in the world: a pool of bar models that follow their obstacle's
// bar point and shrink with its health. Stands behind the health-bar seam until the in-run HUD's
// own manager replaces it.
#pragma once

#include "game/actors/consumable.h"
#include "template/template_pool.h"

class ObstacleHealthBar : public GameBehaviour, public IHealthBar {
public:
  platform::Ref<platform::Transform> fill;  // the coloured part, scaled along x from its left end
  float width = 1.6f;                       // world units of a full bar
  platform::Ref<platform::Transform> target;

  void OnInitialize() override {}
  void HandleUpdate() override;
  void SetFill(float fraction) override;
  platform::GameObject& BarObject() override { return gameObject(); }
  float Fill() const { return fill_; }

private:
  float fill_ = 1.0f;
};

class ObstacleHealthBars : public TemplatePool<ObstacleHealthBar>, public IHealthBarPool, public IRunUpdatable {
public:
  IHealthBar* Spawn(BaseObstacle& obstacle) override;
  IHealthBar* Spawn(platform::Transform& location, float sizeIncrease) override;
  void Release(IHealthBar* bar) override;
  void HandleUpdate() override;

private:
  std::vector<platform::Ref<ObstacleHealthBar>> scratch_;
};
