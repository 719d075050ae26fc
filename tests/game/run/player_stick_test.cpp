// The window's joystick: the keyboard and the gamepad axes steer when no finger holds the screen stick.
#include "game/run/player_stick.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

namespace {

// Checks that held arrow keys and a scripted axis both reach Direction(). The fixture installs the
// scripted input before it creates the stick; the test then changes that input, lets a frame pass
// and reads the result.
class PlayerStickTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Input::Install();
    stick = &platform::GameObject::Create("Stick").AddComponent<PlayerStick>();
  }
  PlayerStick* stick = nullptr;
};

TEST_F(PlayerStickTest, ArrowKeysAndAnalogueAxesSteerWithinTheUnitCircle) {
  EXPECT_EQ(stick->Direction(), platform::Vector2(0.0f));
  platform::Input::Script().PressKey(platform::KeyCode::RightArrow);
  platform::Input::Script().PressKey(platform::KeyCode::UpArrow);
  Frames(1);
  const platform::Vector2 both = stick->Direction();
  // Right and up unlimited would be (1, 1), length 1.41; at length 1 an even diagonal leaves about
  // 0.71 on each axis.
  EXPECT_NEAR(glm::length(both), 1.0f, 1e-4f);
  EXPECT_GT(both.x, 0.5f);
  EXPECT_GT(both.y, 0.5f);
  platform::Input::Script().ReleaseKey(platform::KeyCode::RightArrow);
  platform::Input::Script().ReleaseKey(platform::KeyCode::UpArrow);
  platform::Input::Script().SetAxis("Horizontal", -0.5f);
  Frames(1);
  EXPECT_NEAR(stick->Direction().x, -0.5f, 0.05f);
}

}  // namespace
