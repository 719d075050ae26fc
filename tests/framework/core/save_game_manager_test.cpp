/*
 * Drives the save manager through whole runs of a core (make, initialize, save, quit, make again)
 * and checks what reaches the handlers and what reaches the preferences. A handler that counts its
 * calls shows whether its data was created, loaded, reloaded or read for a save. Runs within one
 * test share the preferences, which is how a later start finds what an earlier one stored, or an
 * older JSON layout planted under _SaveKey_. The upgrade step has to be added between making the
 * core and initializing it. One test leaves the core out and checks the JSON readers and writers
 * of the older layout directly.
 */
#include "framework/core/save_game_manager.h"

#include <gtest/gtest.h>

#include "framework/core/core_save_upgrade.h"
#include "framework/core/json_storage.h"
#include "tests/framework/core/core_fixture.h"

using Korvel::Core;
using Korvel::SaveDataWrapper;
using namespace core_testing;

namespace {

// A handler whose data is a plain text, so the tests can see what was stored.
class TextHandler : public Korvel::ISaveDataHandler {
public:
  explicit TextHandler(std::string key, int version = 1) : key_(std::move(key)), version_(version) {}
  std::string SaveDataKey() const override { return key_; }
  int SaveDataVersion() const override { return version_; }
  bool IsDirtySaveData() const override { return dirty; }
  void SetIsDirtySaveData(bool value) override { dirty = value; }
  // Leaves dirty alone, so a test has to set the flag itself before fresh data counts as something
  // to save.
  void CreateNewSaveData() override {
    text = "fresh";
    ++created;
  }
  // The count tells whether a save asked this handler for its data at all, which the stored result
  // alone would not show.
  std::optional<std::string> GetSaveData() override {
    ++reads;
    return text;
  }
  void LoadSaveDataWrapper(const SaveDataWrapper* loaded) override {
    text = loaded->data.value_or("");
    ++loads;
  }
  // Unlike the load above, a reload may come with a null wrapper when nothing is stored under the
  // key; "none" makes that case differ from a stored wrapper without data, which gives an empty
  // text.
  void ReloadSaveDataWrapper(const SaveDataWrapper* loaded) override {
    text = loaded != nullptr ? loaded->data.value_or("") : "none";
    ++reloads;
    // Runs while the manager is still in the middle of its reload, so a test can call back into it
    // from there.
    if (onReload) onReload();
  }
  std::string text;
  bool dirty = false;
  int created = 0, loads = 0, reloads = 0, reads = 0;
  std::function<void()> onReload;

private:
  std::string key_;
  int version_;
};

class SaveGameManagerTest : public CoreTest {
protected:
  // Initialize is left to the caller, so that a test can register handlers or plant preferences
  // before the upgrade step runs.
  Korvel::SaveGameManager& StartWithUpgrade() {
    MakeCore();
    core->onInitialize.push_back(std::make_unique<Korvel::CoreSaveUpgrade_4_0_0>());
    return core->save;
  }
};

TEST_F(SaveGameManagerTest, LateRegistrationLoadsAtOnceFromTheLoadedStorage) {
  auto& save = StartWithUpgrade().secure;
  (void)save;
  core->Initialize();
  // Registered after Initialize with nothing stored under its key, so its data is created on the
  // spot. The save below then stores "kept", which the second handler loads as soon as it
  // registers.
  TextHandler early("Early");
  early.dirty = true;
  core->save.RegisterSaveGameHandler(early);
  EXPECT_EQ(early.created, 1);
  early.text = "kept";
  ASSERT_TRUE(core->save.SaveGame());

  TextHandler late("Early");
  core->save.RegisterSaveGameHandler(late);  // the same key replaces the first handler
  EXPECT_EQ(late.loads, 1);
  EXPECT_EQ(late.text, "kept");
  ASSERT_EQ(core->save.DataHandlers().size(), 1u);
  EXPECT_EQ(core->save.DataHandlers()[0].second, &late);
}

// A save does not clear the dirty flag: two saves read the dirty handler twice. The clean one has
// created data as well, but it is never read and gets no entry.
TEST_F(SaveGameManagerTest, OnceDirtyHandlerIsWrittenAtEveryLaterSave) {
  StartWithUpgrade();
  TextHandler clean("Clean"), dirty("Dirty");
  core->save.RegisterSaveGameHandler(clean);
  core->save.RegisterSaveGameHandler(dirty);
  core->Initialize();
  EXPECT_EQ(clean.reads, 0);
  dirty.dirty = true;
  ASSERT_TRUE(core->save.SaveGame());
  ASSERT_TRUE(core->save.SaveGame());
  EXPECT_EQ(dirty.reads, 2);
  EXPECT_TRUE(dirty.dirty);
  EXPECT_EQ(clean.reads, 0);
  EXPECT_FALSE(core->save.secure.HasKey("Clean"));
  EXPECT_EQ(core->save.ReadWrapper("Dirty"), (SaveDataWrapper{"fresh", 1}));
}

TEST_F(SaveGameManagerTest, SaveWhileDisabledIsRefusedAndWritesNothing) {
  MakeCore();
  // Before Initialize a save is refused just as it is when switched off.
  EXPECT_FALSE(core->save.SaveGame());
  core->Initialize();
  core->save.SetEnableSaveGame(false);
  EXPECT_FALSE(core->save.SaveGame());
  EXPECT_FALSE(SaveWritten());
  core->save.SetEnableSaveGame(true);
  EXPECT_TRUE(core->save.SaveGame()) << "CoreVersion alone makes a write";
  EXPECT_TRUE(SaveWritten());
}

TEST_F(SaveGameManagerTest, AutoSaveFollowsRealTimeAndIntervalOneSwitchesItOff) {
  for (float interval : {120.0f, 1.0f}) {
    SCOPED_TRACE(interval);
    MakeCore();
    core->save.autoSaveInterval = interval;
    core->Initialize();
    // The slot number serves as the sign of a write: it changes with a save, and -1 stands for no
    // slot stored yet.
    const int before = Prefs().GetInt("_secured__LastSlot", -1);
    // Half a second past the interval: at 120 the clock moves 120.5 seconds and a save is due,
    // while at 1 it moves 1.5 seconds and still nothing is written, not even after the 1000
    // seconds below.
    engine().Frame(interval + 0.5f);
    core->OnUpdate();
    const int after = Prefs().GetInt("_secured__LastSlot", -1);
    if (interval > 1.0f) {
      EXPECT_NE(before, after);
      EXPECT_GT(core->save.NextAutoSaveTime(), platform::Time::RealtimeSinceStartup());
    } else {
      EXPECT_EQ(before, after);
      engine().Frame(1000.0f);
      core->OnUpdate();
      EXPECT_EQ(Prefs().GetInt("_secured__LastSlot", -1), before);
    }
    core->save.SetEnableSaveGame(false);  // keep the quit from writing
    core->OnQuit();
    // Both passes share one store, so it is emptied to let the next interval start without a save.
    platform::PreferencesStore::Default().DeleteAll();
    platform::PreferencesStore::Default().Save();
  }
}

TEST_F(SaveGameManagerTest, ExportThenImportOnAnotherDeviceGivesTheSameData) {
  MakeCore();
  core->save.secure.encrypted = true;
  core->save.secure.key1 = "";
  ASSERT_TRUE(core->save.secure.LoadKeysFromSettings(Korvel::SecureStorage::CoreSettingsPath()));
  auto& progress = AddCreated<ProgressService>();
  core->Initialize();
  progress.SetLevel(42);
  const std::string blob = core->save.ExportSaveData();
  ASSERT_FALSE(blob.empty());
  const auto key1 = core->save.secure.key1;
  core->OnQuit();

  // An empty data folder plays the other device, which is why the level starts at 0 there before
  // the import.
  const auto other = folder_ / "other-device";
  std::filesystem::create_directories(other);
  UseDataFolder(other.string());
  MakeCore();
  core->save.secure.encrypted = true;
  // The exported text is encrypted, so the importing side is given the key1 of the exporting one.
  core->save.secure.key1 = key1;
  auto& there = AddCreated<ProgressService>();
  core->Initialize();
  EXPECT_EQ(there.Live()->level, 0);
  EXPECT_TRUE(core->save.ImportSaveData(blob));
  ASSERT_NE(there.Live(), nullptr);
  EXPECT_EQ(there.Live()->level, 42);

  // What this storage cannot read never replaces the save.
  const std::string truncated = blob.substr(0, blob.size() / 2);
  // Each refused import must leave both sides as they were: the stored text is still the imported
  // blob, and the live level is still 42.
  for (const std::string& bad : {std::string("not a save"), truncated, std::string()}) {
    EXPECT_FALSE(core->save.ImportSaveData(bad)) << bad;
    EXPECT_EQ(Prefs().GetString(core->save.PreferenceKey()), blob);
    EXPECT_EQ(there.Live()->level, 42);
  }
}

TEST_F(SaveGameManagerTest, FirstStartStampsCoreVersionAndNeverLooksForTheOlderLayoutAgain) {
  StartWithUpgrade();
  core->Initialize();
  EXPECT_EQ(core->save.GetCoreVersion(), 1);
  EXPECT_TRUE(SaveWritten()) << "the stamp is written at once";
  core->OnQuit();

  // Planted after the first run has stamped the version, so the upgrade must pass it by: the
  // handler below gets fresh data instead of "late".
  Prefs().SetString("_SaveKey_", R"({"Game":"{\"data\":\"late\",\"version\":1}"})");
  Prefs().Save();
  StartWithUpgrade();
  TextHandler game("Game");
  core->save.RegisterSaveGameHandler(game);
  core->Initialize();
  EXPECT_EQ(game.created, 1);
  EXPECT_TRUE(Prefs().HasKey("_SaveKey_")) << "left alone once a layout version is stored";
}

TEST_F(SaveGameManagerTest, OlderLayoutIsConvertedOnceAndWinsOverFreshData) {
  // Each value is itself JSON held in a string, so entries are parsed one by one: "Broken" is
  // logged and skipped while the other two are converted. "Other" keeps its version 4 although no
  // handler is registered for it.
  Prefs().SetString(
      "_SaveKey_",
      R"({"Game":"{\"data\":\"old game\",\"version\":1}","Broken":"{not json","Other":"{\"data\":\"o\",\"version\":4}"})");
  Prefs().Save();
  StartWithUpgrade();
  TextHandler game("Game");
  game.dirty = true;  // fresh data is dirty and would otherwise be written over the converted entry
  core->save.RegisterSaveGameHandler(game);
  core->Initialize();

  EXPECT_TRUE(Logged("[SaveGame]: JSON reader exception:"));
  EXPECT_FALSE(Prefs().HasKey("_SaveKey_"));
  EXPECT_EQ(core->save.GetCoreVersion(), 1);
  EXPECT_EQ(game.text, "old game");
  EXPECT_EQ(core->save.ReadWrapper("Other"), (SaveDataWrapper{"o", 4}));
  EXPECT_FALSE(core->save.secure.HasKey("Broken"));
  core->OnQuit();

  // The next start reads the converted save and converts nothing.
  StartWithUpgrade();
  TextHandler again("Game");
  core->save.RegisterSaveGameHandler(again);
  core->Initialize();
  EXPECT_EQ(again.text, "old game");
  EXPECT_EQ(again.loads, 1);
}

TEST_F(SaveGameManagerTest, UnreadableOlderLayoutStillStampsTheVersion) {
  // The array is never closed, so here the whole text fails to parse and not just one entry. The
  // version is stamped all the same, and a stored version keeps later starts from trying again.
  Prefs().SetString("_SaveKey_", "[1,2");
  Prefs().Save();
  StartWithUpgrade();
  core->Initialize();
  EXPECT_TRUE(Logged("[SaveGame]: JSON reader exception:"));
  EXPECT_EQ(core->save.GetCoreVersion(), 1);
}

TEST_F(SaveGameManagerTest, RegistrationDuringReloadIsRefused) {
  MakeCore();
  core->Initialize();
  TextHandler host("Host"), intruder("Intruder");
  // The host registers the intruder from inside its own reload. The call is refused with a log
  // line, the host's reload still completes, and the reloading state is cleared afterwards.
  host.onReload = [&] { core->save.RegisterSaveGameHandler(intruder); };
  core->save.RegisterSaveGameHandler(host);
  core->save.Reload();
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.text, "none");
  EXPECT_TRUE(Logged("[Intruder]: RegisterSaveGameHandler not allowed to be called during Reload / ReloadSaveData"));
  EXPECT_EQ(core->save.FindHandler("Intruder"), nullptr);
  EXPECT_FALSE(core->save.IsReloading());
}

TEST(JSONStorageTest, OlderLayoutWritersAndReaders) {
  TextHandler a("A"), b("B");
  a.text = "x\"y";
  a.dirty = true;
  const std::string strings = Korvel::JSONStorage::SerializeStringDictionary({&a, &b});
  // The wrapper is written as JSON and then stored as a string, so the quote in x"y is escaped
  // twice; the wrapper form below nests the object and escapes it once. B is not dirty and is left
  // out of both.
  EXPECT_EQ(strings, R"({"A":"{\"data\":\"x\\\"y\",\"version\":1}"})");
  const std::string wrappers = Korvel::JSONStorage::SerializeWrapperDictionary({&a, &b});
  EXPECT_EQ(wrappers, R"({"A":{"data":"x\"y","version":1}})");
  const auto read = Korvel::JSONStorage::DeserializeWrapperDictionary(wrappers);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->at(0).second, (SaveDataWrapper{"x\"y", 1}));
  const auto back = Korvel::JSONStorage::DeserializeStringDictionary(strings);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(Korvel::JSONStorage::ConvertToWrapperDictionary(*back).at(0).second, (SaveDataWrapper{"x\"y", 1}));
  // A value that is not a string makes the whole read fail, with no partial dictionary returned.
  EXPECT_FALSE(Korvel::JSONStorage::DeserializeStringDictionary(R"({"A": 3})").has_value());
}

}  // namespace

namespace {

TEST_F(SaveGameManagerTest, HandlersCanLeaveAndOneDestroyedFirstIsNoLongerCalled) {
  MakeCore();
  core->Initialize();
  TextHandler kept("Kept");
  kept.dirty = true;
  core->save.RegisterSaveGameHandler(kept);
  {
    // The inner scope destroys this handler while the core lives on. The manager holds registered
    // handlers by address, so without the removal on destruction the next save would read a dead
    // object.
    TextHandler gone("Gone");
    gone.dirty = true;
    core->save.RegisterSaveGameHandler(gone);
    ASSERT_EQ(core->save.DataHandlers().size(), 2u);
  }
  ASSERT_EQ(core->save.DataHandlers().size(), 1u) << "the destroyed handler took itself out";
  EXPECT_EQ(core->save.FindHandler("Gone"), nullptr);
  EXPECT_TRUE(core->save.SaveGame()) << "saving after it reads nothing freed (ASan would say so)";
  core->save.UnregisterSaveGameHandler(kept);
  EXPECT_TRUE(core->save.DataHandlers().empty());
  EXPECT_EQ(kept.reads, 1) << "left before the second save";
  EXPECT_TRUE(core->save.SaveGame());
  EXPECT_EQ(kept.reads, 1);
  EXPECT_EQ(core->save.ReadWrapper("Kept"), (SaveDataWrapper{"fresh", 1})) << "its stored entry stays";
}

}  // namespace
