/*
 * Checks the slot facility, which copies the core's save into files of their own and can put such
 * a copy back. A level goes from the progress service through the core's save into a slot, and a
 * load brings it back by restarting the core, so the tests read both the live level and the stored
 * ring. The first fixture shows the refused set-up and the plain file handling; the second sets
 * the keys before the core starts and the slots up after it.
 */
#include "framework/core/save_slots.h"

#include <gtest/gtest.h>

#include "tests/framework/core/core_fixture.h"

using Korvel::SaveSlots;
using namespace core_testing;

namespace {

class SaveSlotsTest : public CoreTest {};

TEST_F(SaveSlotsTest, InitializationRefusesAndSaysWhy) {
  SaveSlots slots;
  slots.Initialize();
  EXPECT_TRUE(Logged("[SaveSlots]: For production you should enable encryption! refusing to work until you fix it"));
  EXPECT_TRUE(slots.saveControllers.empty());
  EXPECT_EQ(slots.GetSaveController(Korvel::SaveDevices::Preferences), nullptr);
}

TEST_F(SaveSlotsTest, NextOpenSlotIsTheFirstGap) {
  SaveSlots slots;
  EXPECT_EQ(slots.NextOpenSlot(), 0);
  // Neither the count nor the highest ID would do: with IDs 0, 1 and 3 the count gives 3, which is
  // taken, while the gap is 2.
  slots.savegames = {{0, "", "a"}, {1, "", "b"}, {3, "", "d"}};
  EXPECT_EQ(slots.NextOpenSlot(), 2);
  slots.savegames = {{1, "", "b"}};
  EXPECT_EQ(slots.NextOpenSlot(), 0);
}

TEST_F(SaveSlotsTest, SlotFilesRoundTripAndRefuseOverwriteAndKeepEqualNotes) {
  SaveSlots slots;
  SaveSlots::SlotData data;
  data.Set("_secured_", "blob<&>");
  data.note = "v0.1.0\nfirst\n";
  ASSERT_TRUE(slots.HandleSaveSlotData("one.dat", data, true));
  const std::string path = SaveSlots::StorageLocation() + "one.dat";
  EXPECT_EQ(SaveSlots::StorageLocation(), folder_.string() + "/SaveSlots/");
  const auto written = platform::Files::ReadAll(path);
  ASSERT_TRUE(written.has_value());
  EXPECT_NE(written->find("<info>"), std::string::npos);

  SaveSlots::SlotData other;
  other.note = "second";
  EXPECT_FALSE(slots.HandleSaveSlotData("one.dat", other, false));
  EXPECT_EQ(platform::Files::ReadAll(path), written);

  // A file in the slot folder that does not parse must be skipped, so the list holds one slot and
  // not two.
  platform::Files::WriteAtomically(SaveSlots::StorageLocation() + "junk.dat", "not xml <");
  slots.RefreshSlotsList();
  ASSERT_EQ(slots.SlotCount(), 1);
  EXPECT_EQ(slots.savegames[0].filename, "one.dat");
  EXPECT_EQ(slots.savegames[0].saveInfo, "v0.1.0\nfirst\n");
  auto read = SaveSlots::ReadSlotFile(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read->Find("_secured_"), "blob<&>");

  // An equal note leaves the file alone; a new one rewrites it.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // Read back instead of reusing the value just set, since a file system may round times. The
  // hour's step makes even a rewrite within one clock tick visible.
  const auto stamp = std::filesystem::last_write_time(path);
  slots.ReplaceNoteInfo(0, "v0.1.0\nfirst\n");
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
  slots.ReplaceNoteInfo(0, "changed");
  EXPECT_EQ(SaveSlots::ReadSlotFile(path)->note, "changed");

  slots.DeleteSlot(0);
  EXPECT_FALSE(slots.ShareSlotData(0));
}

TEST_F(SaveSlotsTest, LoadingASlotRestartsTheCoreAndMissingFilesAreRefused) {
  MakeCore();
  auto& updating = AddCreated<UpdatingService>();
  core->Initialize();
  SaveSlots slots;
  EXPECT_FALSE(slots.LoadSlotData(0, true));
  EXPECT_TRUE(slots.SaveSlot());
  ASSERT_EQ(slots.SlotCount(), 1);
  Journal().clear();
  EXPECT_TRUE(slots.LoadSlot(0));
  // No store is known (the facility refused to set up), so every entry is skipped, and the
  // core restarts all the same.
  EXPECT_EQ(Journal(), std::vector<std::string>{"restart"});
  EXPECT_FALSE(updating.savedDuringRestart);
  EXPECT_TRUE(core->save.EnableSaveGame());
  EXPECT_FALSE(slots.HandleLoadedData(nullptr, true));
}

// A core whose storage encrypts, so the facility sets itself up.
class EncryptedSlotsTest : public SaveSlotsTest {
protected:
  // The order matters: the keys have to be in place before the core initializes its storage, and
  // the slots look at that storage when they initialize. key1 is made with key2 as its mask
  // because the two are used together to get the cipher.
  ProgressService& StartEncrypted() {
    MakeCore();
    core->save.secure.encrypted = true;
    core->save.secure.key1 = Korvel::AESEncryption::MakeKeyMaterial(core->save.secure.key2);
    auto& progress = AddCreated<ProgressService>();
    core->Initialize();
    slots.Initialize();
    return progress;
  }
  // ASSERT_TRUE needs a void function and leaves just this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void SaveLevel(ProgressService& progress, int level) {
    progress.SetLevel(level);
    ASSERT_TRUE(core->save.SaveGame());
  }
  // The level inside the ring entry `index` entries behind the newest.
  int StoredLevel(int behind) {
    Korvel::SecureStorage& secure = core->save.secure;
    const int ring = secure.backupSlots + 1;
    // Adding the ring size keeps the index from going negative, as % keeps the sign in C++: in a
    // ring of two with slot 0 current, one behind is (-1 % 2 + 2) % 2 = 1.
    const int index = ((secure.GetCurrentSlot(secure.preferenceKey) - behind) % ring + ring) % ring;
    const auto dictionary = Korvel::SecureStorage::DeserializeData(
        Prefs().GetString(Korvel::SecureStorage::SlotKey(secure.preferenceKey, index)), secure.compressed,
        secure.Cipher());
    const std::string* entry = dictionary ? dictionary->Find("Progress") : nullptr;
    if (entry == nullptr) return -1;
    const auto wrapper = Korvel::SerializationUtility::DeserializeFromBase64<Korvel::SaveDataWrapper>(*entry, {});
    if (!wrapper.data) return -1;
    Progress unread;
    // A failed read gives -1, which no level saved here uses, so it cannot pass for a real one.
    unread.level = -1;
    return Korvel::SerializationUtility::DeserializeFromBase64<Progress>(*wrapper.data, unread).level;
  }
  SaveSlots slots;
};

TEST_F(EncryptedSlotsTest, AnEncryptingStorageSetsTheFacilityUpWithBothStores) {
  StartEncrypted();
  EXPECT_TRUE(slots.IsInitialized());
  EXPECT_NE(slots.GetSaveController(Korvel::SaveDevices::Preferences), nullptr);
  EXPECT_EQ(slots.GetSaveController(Korvel::SaveDevices::SaveGame), &core->save.secure);
  EXPECT_FALSE(Logged("[SaveSlots]: For production you should enable encryption! refusing to work until you fix it"));
}

TEST_F(EncryptedSlotsTest, LoadingASlotRestoresExactlyItsSaveAndKeepsTheNewestRecoverable) {
  ProgressService& progress = StartEncrypted();
  for (int level : {1, 2, 3}) ASSERT_NO_FATAL_FAILURE(SaveLevel(progress, level));
  ASSERT_TRUE(slots.SaveSlot());
  ASSERT_NO_FATAL_FAILURE(SaveLevel(progress, 4));
  ASSERT_TRUE(slots.LoadSlot(0));
  EXPECT_EQ(progress.Live()->level, 3) << "the slot's save, not an older entry of the ring";
  EXPECT_EQ(StoredLevel(0), 3);
  EXPECT_EQ(StoredLevel(1), 4) << "the save the slot replaced is the ring's backup";
  // Even after the backup is overwritten, the replaced save is in a slot of its own.
  ASSERT_NO_FATAL_FAILURE(SaveLevel(progress, 5));
  slots.RefreshSlotsList();
  // One slot is the test's own; LoadSlot made the other from the save at level 4 before replacing
  // it.
  ASSERT_EQ(slots.SlotCount(), 2);
  int kept = -1;
  for (const auto& entry : slots.savegames) {
    if (entry.saveInfo.find("The save before loading") != std::string::npos) kept = entry.slotID;
  }
  ASSERT_GE(kept, 0);
  ASSERT_TRUE(slots.LoadSlot(kept));
  EXPECT_EQ(progress.Live()->level, 4);
}

TEST_F(EncryptedSlotsTest, ASlotWhoseSaveDoesNotDecodeIsRefusedAndTheSaveStays) {
  ProgressService& progress = StartEncrypted();
  ASSERT_NO_FATAL_FAILURE(SaveLevel(progress, 7));
  SaveSlots::SlotData broken;
  broken.Set(core->save.PreferenceKey(), "not a save");
  // The entry sits under the right key but does not decode, so the load must stop before it
  // touches the ring or the running core.
  EXPECT_FALSE(slots.HandleLoadedData(&broken, true));
  EXPECT_EQ(progress.Live()->level, 7);
  EXPECT_EQ(StoredLevel(0), 7);
  EXPECT_TRUE(core->save.EnableSaveGame());
}

}  // namespace
