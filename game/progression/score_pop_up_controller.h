// Floating numbers where something was destroyed: a pool of world-space pop-ups that rise, grow
// from one scale to another over their lifetime, and return to the pool.
#pragma once

#include "platform/core/core.h"
#include "template/template_pool.h"

class ScorePopUpController;

// The text a pop-up writes its number into (a world-space label).
class IPopUpText {
public:
  virtual ~IPopUpText() = default;
  virtual void SetText(int value) = 0;
  virtual void SetColor(platform::Color color) = 0;
};

class ScorePopUp : public GameBehaviour {
public:
  platform::Ref<platform::Component> text;  // an IPopUpText
  int pointAmount = 0;
  float initialTime = 1.5f;  // seconds left

  void Initialize(ScorePopUpController& parent);
  void OnInitialize() override;
  void HandleUpdate() override;

private:
  platform::Ref<ScorePopUpController> pool_;  // held across frames: the pool may go first
};

class ScorePopUpController : public TemplatePool<ScorePopUp> {
public:
  // At its peak the pool moves the oldest pop-up, nearly faded, to the new number.
  ScorePopUpController() {
    reuseOldestAtPeak = true;
    scratch_.reserve(kScratchReserved);
  }
  static constexpr std::size_t kScratchReserved = 32;  // above the pool's pre-warmed pop-ups

  // isHealth: the number is health given back; the pop-up looks the same.
  ScorePopUp* Spawn(platform::Vector3 position, int value, bool isHealth);
  void HandleUpdate() override;
  void Release(ScorePopUp& popUp) { Deactivate(&popUp, true); }

private:
  std::vector<platform::Ref<ScorePopUp>> scratch_;
};
