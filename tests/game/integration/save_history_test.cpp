// The save ring as the real game writes it: every save is one write, so the entry before the
// newest is the previous save, never a copy of the newest.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;

class SaveHistoryTest : public GameWorld {
protected:
  struct Ring {
    int current = -1;
    std::string newest;
    std::string backup;
  };

  Ring ReadRing() {
    Korvel::SecureStorage& secure = core->save.secure;
    platform::PreferencesStore& prefs = platform::PreferencesStore::Default();
    Ring ring;
    ring.current = secure.GetCurrentSlot(secure.preferenceKey);
    ring.newest = prefs.GetString(Korvel::SecureStorage::SlotKey(secure.preferenceKey, ring.current));
    ring.backup = prefs.GetString(Korvel::SecureStorage::SlotKey(secure.preferenceKey, 1 - ring.current));
    return ring;
  }

  // The launch counter inside an entry of the ring.
  std::string LaunchesIn(const std::string& entry) {
    Korvel::SecureStorage& secure = core->save.secure;
    const auto dictionary = Korvel::SecureStorage::DeserializeData(entry, secure.compressed, secure.Cipher());
    if (!dictionary) return "(unreadable)";
    const std::string* value = dictionary->Find("RunCounter");
    return value != nullptr ? *value : "(none)";
  }
};

TEST_F(SaveHistoryTest, AfterTwoLaunchesTheBackupIsTheFirstLaunchsSave) {
  ASSERT_EQ(core->save.secure.backupSlots, 1) << "the test reads a ring of two entries";
  Quit();
  ASSERT_NO_FATAL_FAILURE(Launch());
  Quit();
  ASSERT_NO_FATAL_FAILURE(Launch());
  const Ring ring = ReadRing();
  EXPECT_TRUE(ring.newest != ring.backup) << "the two entries hold the same save";
  // This launch has counted itself in memory only; the ring holds what the two quits wrote.
  EXPECT_EQ(LaunchesIn(ring.newest), "2");
  EXPECT_EQ(LaunchesIn(ring.backup), "1");
}

TEST_F(SaveHistoryTest, APauseWritesOneEntryAndKeepsTheSaveBeforeItAsTheBackup) {
  engine().SendApplicationPause(true);
  engine().SendApplicationPause(false);
  const Ring first = ReadRing();
  ASSERT_FALSE(first.newest.empty());
  progression->StartRun();  // something new to save
  engine().SendApplicationPause(true);
  const Ring second = ReadRing();
  EXPECT_NE(second.current, first.current) << "the pause wrote";
  EXPECT_TRUE(second.backup == first.newest) << "the pause wrote only once, so the save before it is the backup";
  EXPECT_TRUE(second.newest != first.newest);
}

}  // namespace
