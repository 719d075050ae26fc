/*
 * A held on-screen stick wins outright; otherwise the raw axes are read.
 */
#include "game/run/player_stick.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"

platform::Vector2 PlayerStick::Direction() const {
  if (auto* stick = dynamic_cast<platform::FloatingJoystick*>(touchStick.Get());
      stick != nullptr && stick->isPressed()) {
    return stick->Direction();
  }
  platform::Vector2 axes(platform::Input::GetAxisRaw("Horizontal"), platform::Input::GetAxisRaw("Vertical"));
  const float length = glm::length(axes);
  // The diagonal (1, 1) becomes about (0.71, 0.71); shorter input keeps its strength, and zero is
  // never divided.
  return length > 1.0f ? axes / length : axes;
}
