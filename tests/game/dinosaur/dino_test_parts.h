// Stand-ins the dinosaur tests share: a joystick the test tilts and the frame chain that the
// gameplay controller would run.
#pragma once

#include "game/dinosaur/player.h"
#include "platform/core/core.h"
#include "template/game_controller.h"

namespace dino_test {

class FakeJoystick : public platform::Component, public IJoystick {
public:
  platform::Vector2 Direction() const override { return direction; }
  platform::Vector2 direction{0.0f};
};

// Stands in for the gameplay controller's frame chain.
class Driver : public platform::Component {
public:
  void Update() override {
    if (player) player->HandleUpdate();
  }
  platform::Ref<Player> player;
};

}  // namespace dino_test
