/*
 * Lights the HUD's stars from the threat level, starting from all dark at setup and then following
 * the run's threat controller through its change event.
 */
#include "game/screens/threat_ui.h"

#include "framework/core/core.h"
#include "game/run/gameplay_controller.h"
#include "game/run/threat_controller.h"

void ThreatUI::OnInitialize() {
  OnThreatChanged(0);
  auto* run = dynamic_cast<GameplayController*>(Gameplay());
  ThreatController* threat = run != nullptr ? run->threat.Get() : nullptr;
  if (threat == nullptr) {
    Korvel::DevLog::LogError(this, "HUD", "The run has no threat controller: the threat stars stay dark.");
    return;
  }
  // Setup may run again: the same controller is not subscribed to twice, and a replaced one is let
  // go first.
  if (subscribed_.Get() == threat) return;
  if (ThreatController* old = subscribed_.Get()) old->OnThreatChanged.Remove(this);
  threat->OnThreatChanged.Add(this, &ThreatUI::OnThreatChanged);
  subscribed_.Reset(threat);
}

void ThreatUI::OnDestroy() {
  if (ThreatController* threat = subscribed_.Get()) threat->OnThreatChanged.Remove(this);
}

void ThreatUI::OnThreatChanged(int threat) {
  shown_ = threat;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    if (platform::Graphic* star = stars[i].Get()) {
      // A threat of 2 lights indices 0 and 1; a level above the star count lights them all.
      star->SetColor(static_cast<int>(i) < threat ? activeStarColor : inactiveStarColor);
    }
  }
}
