// Small health bars that float over damaged objects: screen-space bars on the HUD's canvas that
// follow a point of the object through the main camera. The manager is a pool of bars; the
// damaged object keeps its bar, sets its fill and hands it back when it dies.
#pragma once

#include <vector>

#include "game/actors/consumable.h"
#include "game/run/gameplay_controller.h"
#include "platform/ui/ui.h"
#include "template/template_pool.h"

class UI_HealthBar : public GameBehaviour, public IHealthBar {
public:
  platform::Ref<platform::Transform> target;  // the scene point it follows
  platform::Ref<platform::Image> fillAmount;
  float startingSize = 0.1f;  // how much larger than the template the bar is drawn [>= 0]

  void OnInitialize() override;
  void HandleUpdate() override;
  void SetFill(float fraction) override;
  platform::GameObject& BarObject() override { return gameObject(); }
  float Fill() const;
};

class UI_HealthBarsManager : public TemplatePool<UI_HealthBar>, public IHealthBarPool, public IRunUpdatable {
public:
  IHealthBar* Spawn(BaseObstacle& target) override;
  // The same for any object: the point to follow and how much larger the bar is drawn.
  UI_HealthBar* Spawn(platform::Transform& location, float sizeIncrease) override;
  void Release(IHealthBar* bar) override;
  void HandleUpdate() override;

private:
  std::vector<platform::Ref<UI_HealthBar>> scratch_;
};
