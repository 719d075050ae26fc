// What the dinosaur tells the in-run HUD. The HUD screen implements it; without one the calls
// are skipped.
#pragma once

class IPlayerHud {
public:
  virtual ~IPlayerHud() = default;
  virtual void SetSpecialMoveIndicator(float value) = 0;  // 0..1, 1 = ready
  virtual void ShowBorderEffect(float remainingHealth) = 0;
  virtual void ShowSizeUpText(bool show) = 0;
  virtual void PlayHealthRefill() = 0;
};
