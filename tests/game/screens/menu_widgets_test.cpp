// The menu's small widgets on a bare engine: the unlock progress text and bar, and the size
// pop-up of an apex predator.
#include "game/screens/menu_widgets.h"

#include <gtest/gtest.h>

#include "game/screens/ui_dino_pop_up.h"
#include "platform/assets/assets.h"
#include "template/settings.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;

// Wires two widgets by hand and reads back what they show. MakeText builds a UI object whose
// SetTextUI already points at a platform Text, so a widget can write to it and the test can ask
// lastText() afterwards. Both tests connect the references first and only then call SetPercentage
// or Open, since those calls write through them.
Korvel::SetTextUI& MakeText(const char* name) {
  GameObject& object = platform::CreateUiObject(name, nullptr);
  auto& text = object.AddComponent<Korvel::SetTextUI>();
  text.textUI.Reset(&object.AddComponent<platform::Text>());
  return text;
}

class MenuWidgetsTest : public testing_support::EngineTest {};

TEST_F(MenuWidgetsTest, UnlockProgressShowsWholePercentsAndClampsTheBar) {
  auto& progress = platform::CreateUiObject("Progress", nullptr).AddComponent<UI_UnlockProgress>();
  auto& fill = platform::CreateUiObject("Fill", nullptr).AddComponent<platform::Image>();
  Korvel::SetTextUI& text = MakeText("Text");
  progress.fill.Reset(&fill);
  progress.fillPercentageText.Reset(&text);
  struct Case {
    float percent;
    const char* shown;
    float bar;
  };
  // The text drops the fraction but the bar keeps it: 37.4 shows "37" with a fill of 0.374. Only
  // the bar is limited, so 150 still reads "150" while the fill stops at 1. From a thousand on the
  // text has a separator.
  for (const Case c :
       {Case{150.0f, "150", 1.0f}, Case{37.4f, "37", 0.374f}, Case{0.0f, "0", 0.0f}, Case{1234.0f, "1,234", 1.0f}}) {
    progress.SetPercentage(c.percent);
    EXPECT_EQ(text.lastText(), c.shown) << c.percent;
    EXPECT_FLOAT_EQ(fill.fillAmount(), c.bar) << c.percent;
  }
}

TEST_F(MenuWidgetsTest, AnApexPredatorShowsItsNoteAndNoEnemySlots) {
  CharacterSettings sizes;
  SizeData small;
  small.name = "Small";
  SizeData apex;
  apex.name = "Huge";
  apex.canEat = "Everything";
  apex.isApexPredator = true;
  sizes.sizeText = {small, apex};
  DinoSettings dino;
  // Sizes count from 1: size 2 picks sizeText[1], the entry named "Huge".
  dino.size = 2;

  GameObject& root = platform::CreateUiObject("PopUp", nullptr);
  auto& popUp = root.AddComponent<UIDinoPopUp>();
  GameObject& note = GameObject::Create("Apex", &root.transform());
  popUp.apexInfo.Reset(&note);
  Korvel::SetTextUI& title = MakeText("Title");
  popUp.topInfoText.Reset(&title);
  UIEnemyInfo* slots[3];
  // The loop variable is a reference to the pointer, so the assignment fills the array itself.
  for (UIEnemyInfo*& slot : slots) slot = &GameObject::Create("Slot", &root.transform()).AddComponent<UIEnemyInfo>();
  popUp.dino1.Reset(slots[0]);
  popUp.dino2.Reset(slots[1]);
  popUp.dino3.Reset(slots[2]);

  popUp.Open(&dino, &sizes);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(title.lastText(), "Huge");
  EXPECT_TRUE(note.activeSelf());
  for (UIEnemyInfo* slot : slots) EXPECT_FALSE(slot->gameObject().activeSelf()) << "whatever the slot flags say";

  dino.size = 9;  // outside the table: the pop-up opens empty instead of reading past it
  popUp.Open(&dino, &sizes);
  EXPECT_TRUE(root.activeSelf());
}

}  // namespace
