/*
 * Drives the save slot list against real files: the fixture points the persistent data path at a
 * private temporary folder and seeds it with two slot files, and the tests then work a screen
 * through its rows and compare what it shows with what is on disk. The order matters, because the
 * files must exist before a screen refreshes and the screen needs its slot store before that
 * refresh too.
 */
#include <unistd.h>

#include <filesystem>

#include "framework/ui_kit/ui_kit.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;
using namespace Korvel;
namespace fs = std::filesystem;

class SaveSlotScreensTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // The data path is shared by the whole process, so the old value is kept for TearDown to put
    // back.
    previous_ = Application::PersistentDataPath();
    // Each test runs in its own process, possibly at the same moment and at the same heap
    // address: the process id keeps their folders apart.
    dir_ = fs::temp_directory_path() / ("chompton-slots-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Application::SetPersistentDataPath(dir_.string());
    for (const char* name : {"a_0.1.0.dat", "b_0.1.0.dat"}) {
      SaveSlots::SlotData data;
      data.Set("_secured_", "blob");
      data.note = std::string("note of ") + name;
      // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
      // half-seeded folder.
      ASSERT_TRUE(SaveSlots::WriteSlotFile(SaveSlots::StorageLocation() + name, data));
    }
  }
  void TearDown() override {
    UiTest::TearDown();
    Application::SetPersistentDataPath(previous_);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string previous_;
};

TEST_F(SaveSlotScreensTest, ListsTheSlotFilesAndForwardsRowActions) {
  SaveSlots slots;
  GameObject& screenGo = Box("SaveSlots", {0, 0}, {1000, 1800});
  // Built while inactive, so that the refresh on showing already finds saveSlots set.
  screenGo.SetActive(false);
  UI_SaveSlots& screen = screenGo.AddComponent<UI_SaveSlots>();
  screen.saveSlots = &slots;
  screenGo.SetActive(true);  // shown: refreshes
  ASSERT_EQ(screen.rows.size(), 2u);
  std::vector<std::string> names;
  for (const auto& row : screen.rows) names.push_back(row->fileNameLabel->text());
  // Sorted because the test makes no claim about the order in which the files are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a_0.1.0.dat", "b_0.1.0.dat"}));

  // Editing a note writes it into that row's file.
  UI_SaveSlot& first = *screen.rows[0];
  InputField& note = *first.noteInput;
  EXPECT_EQ(note.text(), "note of " + first.entry.filename);
  note.ActivateInputField();
  note.SetText("before the boss");
  note.DeactivateInputField();
  // Read back from disk rather than from the row's entry, which proves that the end of the edit
  // wrote the file.
  const auto reread = SaveSlots::ReadSlotFile(SaveSlots::StorageLocation() + first.entry.filename);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->note, "before the boss");

  // Delete through a real tap on the row's delete button.
  Step();
  // A copy, because the row that first refers to is gone after the delete and the name is still
  // compared below.
  const std::string doomed = first.entry.filename;
  const Rect del = first.deleteButton->GetComponent<RectTransform>()->ScreenRect();
  input->Touch(1, del.center(), UiTouch::Phase::Began);
  Step();
  input->Touch(1, del.center(), UiTouch::Phase::Ended);
  Step();
  EXPECT_FALSE(fs::exists(SaveSlots::StorageLocation() + doomed));
  Frames(1);
  ASSERT_EQ(screen.rows.size(), 1u);
  EXPECT_NE(screen.rows[0]->fileNameLabel->text(), doomed);
}

// The screen hides only when its action went through.
TEST_F(SaveSlotScreensTest, LoadAndSaveHideTheScreenOnlyWhenTheyWorked) {
  SaveSlots slots;
  GameObject& screenGo = Box("SaveSlots", {0, 0}, {1000, 1800});
  UI_SaveSlots& screen = screenGo.AddComponent<UI_SaveSlots>();
  screen.saveSlots = &slots;
  // The screen was already active when saveSlots was assigned, so the rows have to be fetched by
  // hand.
  screen.Refresh();
  ASSERT_EQ(screen.rows.size(), 2u);

  const int vanished = screen.rows[0]->entry.slotID;
  // Removed behind the screen's back: the row is still listed, but there is no file left to load.
  fs::remove(SaveSlots::StorageLocation() + screen.rows[0]->entry.filename);
  screen.LoadSlot(vanished);
  EXPECT_TRUE(screenGo.activeSelf()) << "a failed load leaves the list up";

  screen.LoadSlot(screen.rows[1]->entry.slotID);
  EXPECT_FALSE(screenGo.activeSelf());

  screenGo.SetActive(true);  // shown again: the vanished file is gone from the list
  ASSERT_EQ(screen.rows.size(), 1u);
  screen.SaveNew();
  EXPECT_FALSE(screenGo.activeSelf());
  screenGo.SetActive(true);
  EXPECT_EQ(screen.rows.size(), 2u) << "saving as new adds a slot file";
}

}  // namespace
