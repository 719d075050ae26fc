#include "platform/storage/storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "tests/support/file_size_limit.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class StorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() / ("chompton-storage-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string();
    fs::remove_all(folder);
    previousDataPath = Application::PersistentDataPath();
    Application::SetPersistentDataPath(folder);
    listener = Logger::AddListener([this](const LogEntry& e) {
      if (e.type == LogType::Error) errors.push_back(e.text);
    });
  }
  void TearDown() override {
    PreferencesStore::CloseDefault();
    Logger::RemoveListener(listener);
    Application::SetPersistentDataPath(previousDataPath);
    fs::remove_all(folder);
  }
  std::string folder;
  std::string previousDataPath;
  std::vector<std::string> errors;
  int listener = 0;
};

}  // namespace

TEST_F(StorageTest, KeepsTextsAndIntegersByKeyWithTheirKinds) {
  PreferencesStore store(folder);
  store.SetString("name", "Rex \xf0\x9f\xa6\x96");
  store.SetInt("runs", -42);
  store.SetString("withNul", std::string("a\0b", 3));
  EXPECT_EQ(store.GetString("name"), "Rex \xf0\x9f\xa6\x96");
  EXPECT_EQ(store.GetInt("runs"), -42);
  EXPECT_EQ(store.GetString("withNul"), std::string("a\0b", 3));
  // A key holds one kind; reading it as the other gives the default.
  EXPECT_EQ(store.GetInt("name", 7), 7);
  EXPECT_EQ(store.GetString("runs", "none"), "none");
  EXPECT_EQ(store.GetString("missing", "d"), "d");
  store.SetInt("name", 3);  // overwriting changes the kind
  EXPECT_EQ(store.GetInt("name"), 3);
  EXPECT_TRUE(store.HasKey("runs"));
  store.DeleteKey("runs");
  EXPECT_FALSE(store.HasKey("runs"));
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"name", "withNul"}));
  store.DeleteAll();
  EXPECT_TRUE(store.Keys().empty());
}

TEST_F(StorageTest, WritesReachDiskOnlyWhenSaved) {
  PreferencesStore writer(folder);
  writer.SetString("a", "old");
  ASSERT_TRUE(writer.Save());
  writer.SetString("a", "new");
  {
    PreferencesStore reader(folder);  // another process's view of the file
    EXPECT_EQ(reader.GetString("a"), "old");
  }
  ASSERT_TRUE(writer.Save());
  PreferencesStore reader(folder);
  EXPECT_EQ(reader.GetString("a"), "new");
  EXPECT_TRUE(fs::exists(folder + "/prefs.sqlite3"));
}

TEST_F(StorageTest, AReadingOnlyViewSeesWhatAWriterCommittedButHasNotFoldedIntoTheFile) {
  PreferencesStore writer(folder);  // still open: its commits sit in the write-ahead log
  writer.SetString("answer", "1");
  ASSERT_TRUE(writer.Save());
  const PreferencesStore view(folder, PreferencesStore::ReadingOnly{});
  EXPECT_EQ(view.GetString("answer"), "1");
  EXPECT_TRUE(view.ReadOnly());
}

TEST_F(StorageTest, DefaultStoreFollowsTheDataFolder) {
  PreferencesStore::Default().SetInt("x", 1);
  EXPECT_EQ(PreferencesStore::Default().Path(), folder + "/prefs.sqlite3");
  const std::string other = folder + "/other";
  Application::SetPersistentDataPath(other);
  EXPECT_FALSE(PreferencesStore::Default().HasKey("x"));
  Application::SetPersistentDataPath(folder);
  EXPECT_EQ(PreferencesStore::Default().GetInt("x"), 1);  // committed when the first one closed
}

TEST_F(StorageTest, CorruptDatabaseIsMovedAsideKeptAndReportedOnce) {
  fs::create_directories(folder);
  const std::string garbage(8192, 'x');
  for (int round = 1; round <= 2; ++round) {
    std::ofstream(folder + "/prefs.sqlite3", std::ios::binary) << garbage;
    errors.clear();
    PreferencesStore store(folder);
    const std::string aside = folder + "/prefs.sqlite3.corrupt-" + std::to_string(round);
    EXPECT_EQ(store.MovedAsidePath(), aside);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside), std::string::npos) << errors[0];
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    store.SetString("fresh", "yes");
    EXPECT_TRUE(store.Save());
  }
  PreferencesStore again(folder);
  EXPECT_EQ(again.GetString("fresh"), "yes");
  EXPECT_TRUE(again.MovedAsidePath().empty());
}

TEST_F(StorageTest, AStoreThatCannotBeOpenedIsLeftInPlace) {
  // Not damage but something in the way (here a folder; in the field a store another process
  // holds locked): moving it aside would lose a sound save, so opening fails instead.
  fs::create_directories(folder + "/prefs.sqlite3");
  EXPECT_THROW(PreferencesStore store(folder), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(folder + "/prefs.sqlite3"));
  EXPECT_FALSE(fs::exists(folder + "/prefs.sqlite3.corrupt-1"));
  EXPECT_TRUE(errors.empty());
}

// Another program's sound database in the store's place is not ours to change or move aside:
// opening it fails with what it holds, and its bytes stay as they were (no table, no journal added).
TEST_F(StorageTest, AnotherProgramsDatabaseIsRefusedUntouched) {
  struct Case {
    const char* name;
    const char* schema;
    const char* reason;
  };
  const Case cases[] = {
      {"tables of its own", "CREATE TABLE scores (who, points)", "not a preferences store: it holds the tables scores"},
      {"a prefs table with other columns", "CREATE TABLE prefs (a, b)",
       "not a preferences store: its table prefs has the columns a, b"},
      {"our table beside others", "CREATE TABLE prefs (key, value); CREATE TABLE extra (x)",
       "not a preferences store: it holds the tables extra"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = folder + "/prefs.sqlite3";
    const std::string script = std::string("import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); ") +
                               "db.executescript(sys.argv[2]); db.commit()";
    ASSERT_EQ(std::system(("python3 -c '" + script + "' '" + path + "' '" + c.schema + "'").c_str()), 0) << c.name;
    std::ifstream in(path, std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    try {
      PreferencesStore store(folder);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before) << c.name;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"prefs.sqlite3"}) << c.name;
  }
}

using testing_support::FileSizeLimit;

// A save that cannot reach the disk is dropped whole, never half committed: an index written
// beside an entry that was not would name the wrong save. The failure is told once and the next
// save that fits commits again.
TEST_F(StorageTest, ASaveThatCannotReachTheDiskIsDroppedWholeAndToldOnce) {
  PreferencesStore store(folder);
  std::vector<std::string> told;
  store.OnFirstSaveFailure([&told](const std::string& why) { told.push_back(why); });
  store.SetString("entry_1", "first save");
  store.SetInt("index", 1);
  ASSERT_TRUE(store.Save());
  {
    const FileSizeLimit full(fs::file_size(folder + "/prefs.sqlite3-wal") + 4096);
    for (int attempt = 0; attempt < 2; ++attempt) {
      store.SetString("entry_2", std::string(256 * 1024, 'x'));
      store.SetInt("index", 2);
      EXPECT_FALSE(store.Save()) << attempt;
      EXPECT_TRUE(store.LastSaveFailed());
      EXPECT_FALSE(store.LastSaveFailure().empty());
    }
  }
  EXPECT_EQ(told.size(), 1u);
  // Neither half of the failed save is there, in this session or on disk.
  EXPECT_EQ(store.GetInt("index"), 1);
  EXPECT_FALSE(store.HasKey("entry_2"));
  {
    const PreferencesStore disk(folder, PreferencesStore::ReadingOnly{});
    EXPECT_EQ(disk.GetInt("index"), 1);
    EXPECT_EQ(disk.GetString("entry_1"), "first save");
    EXPECT_FALSE(disk.HasKey("entry_2"));
  }
  // With room again the next save commits.
  store.SetString("entry_2", "second save");
  store.SetInt("index", 2);
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(store.LastSaveFailed());
  EXPECT_EQ(told.size(), 1u);
  const PreferencesStore disk(folder, PreferencesStore::ReadingOnly{});
  EXPECT_EQ(disk.GetString("entry_2"), "second save");
}

// The disk fills while an entry is written (too large for the page cache, it goes out at once)
// and has room again for the index after it: the save is still dropped whole.
TEST_F(StorageTest, AnEntryThatFailedIsNotCommittedWithTheIndexAfterIt) {
  PreferencesStore store(folder);
  store.SetString("entry_1", "first save");
  store.SetInt("index", 1);
  ASSERT_TRUE(store.Save());
  {
    const FileSizeLimit full(fs::file_size(folder + "/prefs.sqlite3-wal") + 4096);
    store.SetString("entry_2", std::string(8 * 1024 * 1024, 'x'));
  }
  store.SetInt("index", 2);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(store.LastSaveFailed());
  const PreferencesStore disk(folder, PreferencesStore::ReadingOnly{});
  EXPECT_EQ(disk.GetInt("index"), 1);
  EXPECT_FALSE(disk.HasKey("entry_2"));
  EXPECT_EQ(store.GetInt("index"), 1);
}

TEST_F(StorageTest, DamagedPagesInsideARealDatabaseAreCaught) {
  {
    PreferencesStore store(folder);
    for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
    store.Save();
  }
  PreferencesStore::CloseDefault();
  // Fold the WAL into the file by reopening once, then overwrite pages past the header.
  { PreferencesStore settle(folder); }
  {
    std::fstream file(folder + "/prefs.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 + 100);
    const std::string junk(20000, '\x5a');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  fs::remove(folder + "/prefs.sqlite3-wal");
  fs::remove(folder + "/prefs.sqlite3-shm");
  PreferencesStore store(folder);
  EXPECT_FALSE(store.MovedAsidePath().empty());
  EXPECT_TRUE(fs::exists(store.MovedAsidePath()));
  EXPECT_TRUE(store.Keys().empty());
}

TEST_F(StorageTest, FilesStayInsideTheDataFolder) {
  EXPECT_EQ(Files::DataPath("SaveSlots/a.dat"), folder + "/SaveSlots/a.dat");
  for (const char* bad : {"../escape", "a/../../b", "/etc/passwd"})
    EXPECT_THROW(Files::DataPath(bad), std::invalid_argument) << bad;
  const std::string slots = Files::DataPath("SaveSlots");
  ASSERT_TRUE(Files::EnsureFolder(slots));
  EXPECT_TRUE(Files::IsFolder(slots));
  ASSERT_TRUE(Files::WriteAtomically(slots + "/one.dat", "first"));
  ASSERT_TRUE(Files::WriteAtomically(slots + "/one.dat", "second"));
  ASSERT_TRUE(Files::WriteAtomically(slots + "/notes.txt", ""));
  EXPECT_EQ(Files::ReadAll(slots + "/one.dat"), "second");
  EXPECT_EQ(Files::ListFiles(slots, ".dat"), std::vector<std::string>{"one.dat"});
  EXPECT_EQ(Files::ListFiles(slots).size(), 2u);
  EXPECT_TRUE(Files::Delete(slots + "/one.dat"));
  EXPECT_FALSE(Files::Exists(slots + "/one.dat"));
  EXPECT_EQ(Files::ReadAll(slots + "/one.dat"), std::nullopt);
  EXPECT_FALSE(Files::WriteAtomically(folder + "/no/such/folder/x", "y"));
}
