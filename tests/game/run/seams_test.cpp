// A run whose screens are missing says so once at start-up, naming each seam nothing implements.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/run/gameplay_controller.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;

// Starts a gameplay controller wired to little more than its game controller and counts warnings
// in the fixture's log, by name and then in total.
class SeamsTest : public testing_support::EngineTest {};

TEST_F(SeamsTest, ARunWithoutItsScreensNamesEveryUnwiredSeamOnce) {
  auto& controller = GameObject::Create("Game").AddComponent<GameController>();
  auto& run = GameObject::Create("Gameplay").AddComponent<GameplayController>();
  controller.gameplay.Reset(&run);
  run.Initialize(controller);
  for (const char* seam : {"IRunHud", "IPlayerHud", "IDinoTextHud", "IHealthBarPool"}) {
    const auto said = std::count_if(logs.begin(), logs.end(), [&](const platform::LogEntry& e) {
      // The space after the name keeps a longer name with the same beginning from matching.
      return e.type == platform::LogType::Warning &&
             e.text.find(std::string("Seam ") + seam + " ") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << seam;
  }
  // Four is the whole total, so a repeat or a warning about a fifth seam would fail.
  Frames(10);
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const platform::LogEntry& e) { return e.text.find("Seam ") != std::string::npos; }),
            4)
      << "said at start-up, not every frame";
}

}  // namespace
