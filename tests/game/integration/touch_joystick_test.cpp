// The shipped scene's on-screen joystick: a finger on the lower screen steers the real dinosaur
// through the event system, the game's touch module, the floating joystick and the player stick.
#include <gtest/gtest.h>

#include <memory>

#include "game/input/tarput_module.h"
#include "game/run/player_stick.h"
#include "platform/ui/ui.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;
using platform::UiTouch;
using platform::Vector2;
using platform::Vector3;

// Feeds a scripted finger into the scene's event system and checks what comes out at each stage,
// from the joystick's tilt to the way the dinosaur faces. SetUp reaches each object through the
// references the scene itself holds, so a broken link fails there and not as a puzzling steering
// result. Press, DragTo and Lift each queue one phase of finger 1 and then play a frame, so a test
// calls them in that order. Tests begin in WaitForInput, the state that a tilted stick ends.
class TouchJoystickTest : public GameWorld {
protected:
  // Cleared in the constructor so that the flag already holds when GameWorld::SetUp runs.
  TouchJoystickTest() { holdsTestStick = false; }

  void SetUp() override {
    GameWorld::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would go on with a half-built world.
    if (HasFatalFailure()) return;
    // The scene's own wiring, as the window uses it.
    auto* input = dynamic_cast<InputController*>(controller->input.Get());
    ASSERT_NE(input, nullptr);
    playerStick = dynamic_cast<PlayerStick*>(input->joystick.Get());
    ASSERT_NE(playerStick, nullptr) << "the input controller reads the player stick";
    joystick = dynamic_cast<platform::FloatingJoystick*>(playerStick->touchStick.Get());
    ASSERT_NE(joystick, nullptr) << "the player stick reads the scene's floating joystick";
    ASSERT_TRUE(joystick->background);
    ring = &joystick->background->gameObject();
    module = dynamic_cast<TarputModule*>(controller->touchModule.Get());
    ASSERT_NE(module, nullptr) << "the game controller hands its blocker to the scene's touch module";
    ASSERT_EQ(module->eventSystem(), platform::EventSystem::current());
    touches = std::make_shared<platform::ScriptedUiInput>();
    touches->hasMouse = false;
    module->SetInput(touches);
    ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::WaitForInput; }, 600));
    // Ten more frames with no finger down show that the state holds; a stick that tilted by itself
    // would start the run.
    Step(10);
    ASSERT_EQ(controller->CurrentRunState(), RunState::WaitForInput) << "nothing moved the stick yet";
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      // The script moves on only after the frame has run, so the module gets to read the queued
      // phase first.
      touches->EndFrame();
    }
  }

  // The reference layout is 1080 x 1920 (the headless screen): y 500 is well inside the stick's
  // lower part, y 1700 above it.
  void Press(Vector2 at) {
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
  }
  void DragTo(Vector2 to) {
    touches->Touch(1, to, UiTouch::Phase::Moved);
    Step();
  }
  void Lift() {
    // The finger ends where it last was. With no touch in the list the position falls back to
    // zero, as touches[0] must not be read from an empty list.
    touches->Touch(1, touches->touches.empty() ? Vector2(0.0f) : touches->touches[0].position, UiTouch::Phase::Ended);
    Step();
  }

  PlayerStick* playerStick = nullptr;
  platform::FloatingJoystick* joystick = nullptr;
  platform::GameObject* ring = nullptr;
  TarputModule* module = nullptr;
  std::shared_ptr<platform::ScriptedUiInput> touches;
};

TEST_F(TouchJoystickTest, ADragOnTheLowerScreenTiltsTheStickStartsTheRunAndSteersTheDinosaur) {
  EXPECT_FALSE(ring->activeSelf()) << "the ring is hidden until a finger lands";
  Press({540, 500});
  EXPECT_TRUE(joystick->isPressed());
  EXPECT_TRUE(ring->activeSelf());
  const Vector2 ringCentre(joystick->background->ScreenRect().center());
  EXPECT_NEAR(ringCentre.x, 540.0f, 1.0f) << "the ring centres on the finger";
  EXPECT_NEAR(ringCentre.y, 500.0f, 1.0f);

  // The drag goes 200 to the right at the same height, so the tilt should be close to (1, 0).
  DragTo({740, 500});
  const Vector2 tilt = joystick->Direction();
  EXPECT_GT(tilt.x, 0.9f);
  EXPECT_NEAR(tilt.y, 0.0f, 0.05f);
  EXPECT_EQ(playerStick->Direction(), tilt);
  ASSERT_TRUE(FramesUntil([this] { return controller->CurrentRunState() == RunState::Gameplay; }, 5));

  ASSERT_TRUE(run->player);
  const Vector3 start = Dino().transform().position();
  Step(30);
  const Vector3 moved = Dino().transform().position() - start;
  EXPECT_GT(moved.x, 1.0f) << "dragged to the right, the dinosaur runs along +x";
  // Sideways drift may reach a quarter of the way covered: after 4 units along x, less than 1
  // along z.
  EXPECT_LT(std::abs(moved.z), 0.25f * moved.x);
  EXPECT_GT(Dino().transform().forward().x, 0.9f);

  // Straight down the screen turns it toward -z.
  DragTo({540, 300});
  Step(30);
  EXPECT_LT(Dino().transform().forward().z, -0.9f);

  Lift();
  EXPECT_FALSE(joystick->isPressed());
  EXPECT_EQ(joystick->Direction(), Vector2(0.0f));
  EXPECT_FALSE(ring->activeSelf()) << "the ring hides again on release";
}

TEST_F(TouchJoystickTest, TheUpperScreenAndABlockedPressLeaveTheStickAlone) {
  Press({540, 1700});
  DragTo({740, 1700});
  EXPECT_FALSE(joystick->isPressed()) << "the stick covers only the lower part of the screen";
  // Both presses use finger 1, so this one has to end before the next begins.
  Lift();

  // The block must outlast the 13 frames up to Unblock, or the checks between would test an open
  // screen.
  controller->interaction().Block(InteractionBlockReason::GenericButtonPress, 60.0f);
  ASSERT_TRUE(controller->interaction().Blocked());
  Press({540, 500});
  DragTo({740, 500});
  Step(10);
  EXPECT_FALSE(joystick->isPressed());
  EXPECT_EQ(joystick->Direction(), Vector2(0.0f));
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_EQ(controller->CurrentRunState(), RunState::WaitForInput);
  // The finger that landed during the block is lifted first, so that the next Press is a new
  // touch.
  Lift();

  controller->interaction().Unblock();
  Press({540, 500});
  DragTo({740, 500});
  EXPECT_TRUE(joystick->isPressed()) << "a fresh press after the block works";
  EXPECT_GT(joystick->Direction().x, 0.9f);
}

}  // namespace
