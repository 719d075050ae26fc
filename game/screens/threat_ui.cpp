#include "game/screens/threat_ui.h"

void ThreatUI::OnThreatChanged(int threat) {
  shown_ = threat;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    if (platform::Graphic* star = stars[i].Get()) {
      star->SetColor(static_cast<int>(i) < threat ? activeStarColor : inactiveStarColor);
    }
  }
}
