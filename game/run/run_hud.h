// What the run asks of the in-run HUD: the score and rush bar, the dinosaur's look, the opening
// prompt and the controls tutorial. The HUD screen implements it.
#pragma once

class DinoSettings;

class IRunHud {
public:
  virtual ~IRunHud() = default;
  virtual void UpdateScore(float barFraction) = 0;
  virtual void SetupVisuals(const DinoSettings& dinoSettings) = 0;
  virtual void ShowTutorialControlsIfNedded() = 0;
  virtual void ShowOpeningPrompt() = 0;
  virtual void HideOpeningPrompt() = 0;
  // The controls tutorial is open (active and enabled).
  virtual bool ControlsTutorialOpen() const = 0;
};
