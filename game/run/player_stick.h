// The joystick the dinosaur reads in a window: the on-screen floating joystick while a finger or
// the mouse holds it, else the keyboard's and gamepad's "Horizontal" and "Vertical" axes.
#pragma once

#include "platform/core/core.h"
#include "template/game_controller.h"

class PlayerStick : public platform::Component, public IJoystick {
public:
  platform::Ref<platform::Component> touchStick;  // a platform::FloatingJoystick, optional

  platform::Vector2 Direction() const override;
};
