/*
 * Runs the core through its whole life on a headless engine: creating and injecting services,
 * starting them, pause, save, restart, quit and a new start on the same data. MakeCore and
 * AddCreated set the core up, Initialize drives it, and the journal kept by the small recording
 * services shows the order in which things happened. Several tests start two or three cores in
 * turn, which works only because OnQuit gives up the single instance. The last tests build a core
 * from JSON text and check the error messages.
 */
#include "framework/core/core.h"

#include <gtest/gtest.h>

#include "framework/core/core_asset.h"
#include "framework/core/core_behaviour.h"
#include "framework/core/core_save_upgrade.h"
#include "tests/framework/core/core_fixture.h"

using Korvel::Core;
using Korvel::InitializationState;
using namespace core_testing;

namespace {

TEST_F(CoreTest, StartUpMakesInjectsInitializesTellsListenersThenLoads) {
  MakeCore();
  auto& first = AddCreated<RecordingService>("first");
  AddCreated<UpdatingService>();
  RecordingService injected("injected");
  // Injection runs inside Initialize, before any service is started. The injected service is still
  // started after the created ones, as the journal below shows.
  core->InjectServices().Add([&] {
    Journal().push_back("inject");
    core->AddService(injected);
  });
  struct Listener : Korvel::CoreInitialized::CoreInitializedEventListener {
    void OnInitialize(Core& c) override {
      Journal().push_back(std::string("listener ") + Korvel::InitializationStateName(c.State()));
    }
  };
  core->onInitialize.push_back(std::make_unique<Listener>());
  const auto id = Core::AddOnInitialized([] { Journal().push_back("one-shot"); });
  // A non-zero id means the callback is being kept for later. Once the core is up, 0 comes back
  // instead, because there is nothing left to remove.
  EXPECT_NE(id, 0u);

  core->Initialize();

  // The listener still sees the state Initializing, so Initialized is set only after the
  // listeners. One-shot callbacks come after the permanent ones.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"inject", "init first", "init updating", "init injected",
                                                 "listener Initializing", "one-shot"}));
  EXPECT_EQ(core->State(), InitializationState::Initialized);
  EXPECT_EQ(Core::Instance(), core.get());
  EXPECT_EQ(Core::PendingOnInitializedCount(), 0u);
  EXPECT_TRUE(first.IsInitialized());
  EXPECT_TRUE(core->save.EnableSaveGame());
  EXPECT_TRUE(core->save.secure.IsInitialized());
  EXPECT_EQ(Core::GetService<UpdatingService>()->ServiceKey(), "updating");
  ASSERT_NE(KV::Time::UnbiasedTime::ExistingInstance(), nullptr);

  // A listener added once the core is up runs at once, exactly once, and is not kept.
  int late = 0;
  EXPECT_EQ(Core::AddOnInitialized([&late] { ++late; }), 0u);
  EXPECT_EQ(late, 1);
  // A frame passes to show that the late callback was not queued as well as run.
  core->OnUpdate();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(Core::PendingOnInitializedCount(), 0u);

  // Initializing again is refused.
  core->Initialize();
  EXPECT_TRUE(Logged("[Core]: Core already exists!"));
}

TEST_F(CoreTest, RemovedOneShotListenerNeverRuns) {
  MakeCore();
  int runs = 0;
  const auto id = Core::AddOnInitialized([&runs] { ++runs; });
  // Works by the id from adding, and has to happen before Initialize, which runs the waiting
  // callbacks.
  Core::RemoveOnInitialized(id);
  core->Initialize();
  EXPECT_EQ(runs, 0);
}

TEST_F(CoreTest, LookupsBeforeStartMissingAndAmbiguous) {
  // Without a core the lookup gives null and a log line. It does not throw, unlike the ambiguous
  // lookups at the end.
  EXPECT_EQ(Core::GetService<RecordingService>(), nullptr);
  EXPECT_TRUE(Logged("[Core]: Core instance could not be found!"));

  MakeCore();
  AddCreated<RecordingService>("a");
  AddCreated<UpdatingService>();
  core->Initialize();
  EXPECT_EQ(Core::GetService<FailingService>(), nullptr);
  EXPECT_TRUE(Logged("[Core]: Service of type FailingService could not be found!"));
  // Lookup goes by any type a service can be cast to, interfaces included. Only one service here
  // is updatable, so the answer is clear.
  EXPECT_NE(Core::GetService<Korvel::IUpdatable>(), nullptr);
  // UpdatingService is also a RecordingService: two matches.
  EXPECT_THROW(Core::GetService<RecordingService>(), std::logic_error);
  EXPECT_THROW(Core::GetService<Korvel::ITarpService>(), std::logic_error);
}

TEST_F(CoreTest, AFailingServiceStopsStartUpNamingItsClass) {
  MakeCore();
  AddCreated<RecordingService>("before");
  AddCreated<FailingService>();
  AddCreated<RecordingService>("after");
  try {
    core->Initialize();
    FAIL() << "start-up went on";
  } catch (const Korvel::ServiceInitializationException& e) {
    // The message names the C++ class, not the service key, which would be "failing".
    EXPECT_STREQ(e.what(), "Core Service failed to initialize: FailingService");
    EXPECT_NE(Korvel::DescribeWithCauses(e).find("caused by: no network adapter"), std::string::npos);
  }
  // The core does not roll back: it stays in Initializing and "before" stays started, while
  // "after" is never reached.
  EXPECT_EQ(core->State(), InitializationState::Initializing);
  EXPECT_EQ(Journal(), std::vector<std::string>{"init before"});
  // Saving stays off after a failed start, so half-started services cannot replace the stored
  // data.
  EXPECT_FALSE(core->save.EnableSaveGame());
}

TEST_F(CoreTest, FirstSceneLoadedAgainDestroysTheSecondCoreComponent) {
  MakeCore();
  // The comma expression adds the service first and then takes the creator just added. The creator
  // is needed here because it counts how often the core asks for a service.
  auto& creator = *static_cast<OwningCreator<UpdatingService>*>(
      (AddCreated<UpdatingService>(), core->serviceCreators.back().get()));
  auto& parent = platform::GameObject::Create("Scene root");
  auto& holder = platform::GameObject::Create("Core", &parent.transform());
  // Outside a construction scope the component wakes during AddComponent, before a core could be
  // assigned, and so it logs the error.
  holder.AddComponent<Korvel::CoreBehaviour>();  // no core set yet
  EXPECT_TRUE(Logged("[Core]: No Core scriptable object has been set!"));
  platform::GameObject* realHolderPtr = nullptr;
  {
    // Inside a construction scope the component wakes once the scope ends, after its core is set.
    platform::ConstructionScope scope;
    realHolderPtr = &platform::GameObject::Create("Core", &parent.transform());
    realHolderPtr->AddComponent<Korvel::CoreBehaviour>().core = core.get();
  }
  auto& realHolder = *realHolderPtr;
  // The object was made under "Scene root". Waking detaches it and marks it to survive scene
  // changes, so that the core does not go down with the scene.
  EXPECT_EQ(realHolder.transform().parent(), nullptr);
  EXPECT_TRUE(realHolder.dontDestroyOnLoad());
  EXPECT_TRUE(core->IsInitialized());

  // This reference turns false once its object is destroyed, so it can be tested after the frame.
  platform::Ref<platform::GameObject> second;
  {
    platform::ConstructionScope scope;
    auto& again = platform::GameObject::Create("Core");
    again.AddComponent<Korvel::CoreBehaviour>().core = core.get();
    second = &again;
  }
  // One frame lets the second object's destruction take effect, and it is also the single update
  // counted below.
  Frames(1);
  EXPECT_FALSE(second);
  // A count of 1 shows that the second component did not start the core again.
  EXPECT_EQ(creator.made, 1);
  EXPECT_EQ(creator.service().updates, 1) << "only one component passes the frame on";
}

TEST_F(CoreTest, PauseSavesResumeDoesNotQuitSavesThenDisables) {
  MakeCore();
  auto& progress = AddCreated<ProgressService>();
  AddCreated<RecordingService>("plain");
  core->Initialize();
  EXPECT_FALSE(SaveWritten());
  core->OnPause(false);
  EXPECT_FALSE(SaveWritten()) << "resuming saves nothing";
  core->OnPause(true);
  EXPECT_TRUE(SaveWritten());
  // Saves alternate between two entries. The slot is noted so that the quit can be seen to have
  // written the other one.
  const int slot = Prefs().GetInt("_secured__LastSlot", 0);

  progress.SetLevel(7);
  Journal().clear();
  core->OnQuit();
  EXPECT_NE(Prefs().GetInt("_secured__LastSlot", 0), slot);
  // Only the plain service writes to the journal. That the progress service was stopped too is
  // checked on the next line.
  EXPECT_EQ(Journal(), std::vector<std::string>{"disable plain"});
  EXPECT_FALSE(progress.IsInitialized());
  EXPECT_EQ(core->State(), InitializationState::ShutDown);
  EXPECT_EQ(Core::Instance(), nullptr);
  EXPECT_FALSE(core->save.secure.IsInitialized());

  // The next start reads what the quit wrote.
  auto again = std::make_unique<Korvel::Core>();
  again->save.secure.encrypted = false;
  ProgressService reloaded;
  again->serviceCreators.push_back(
      std::make_unique<OwningCreator<ProgressService>>(std::make_unique<ProgressService>()));
  auto& fresh = static_cast<OwningCreator<ProgressService>*>(again->serviceCreators.back().get())->service();
  again->Initialize();
  ASSERT_NE(fresh.Live(), nullptr);
  EXPECT_EQ(fresh.Live()->level, 7);
  // Loading must not count as a change, or each start would cause a needless write.
  EXPECT_FALSE(fresh.IsDirtySaveData());
  // A loaded state is tied to its service just like a new one.
  EXPECT_EQ(fresh.Live()->owner, &fresh);
}

// Three runs on the same data folder with service versions 1, 2 and 3. Each run leaves its record
// for the next, so the blocks depend on their order.
TEST_F(CoreTest, OlderServiceDataGoesThroughHandleUpgrade) {
  {
    MakeCore();
    auto& progress = AddCreated<ProgressService>();
    core->Initialize();
    progress.SetLevel(5);
    ASSERT_TRUE(core->save.SaveGame());
    core->OnQuit();
  }
  {
    MakeCore();
    auto& upgraded = AddCreated<UpgradingProgressService>();
    core->Initialize();
    ASSERT_NE(upgraded.Live(), nullptr);
    // The stored 5 plus the 100 that HandleUpgrade adds.
    EXPECT_EQ(upgraded.Live()->level, 105);
    // Marked dirty so that the upgraded form gets written. Otherwise the old record would remain
    // and be upgraded again at the next start.
    EXPECT_TRUE(upgraded.IsDirtySaveData());
    core->OnQuit();
  }
  {
    // The default HandleUpgrade gives nothing: that is logged and the service starts afresh.
    MakeCore();
    auto& v3 = AddCreated<ProgressService>(3);
    core->Initialize();
    ASSERT_NE(v3.Live(), nullptr);
    // Level 0 is the default of a new state. The 105 is not used, as there is no upgrade path to
    // version 3.
    EXPECT_EQ(v3.Live()->level, 0);
    EXPECT_TRUE(v3.IsDirtySaveData());
    EXPECT_TRUE(v3.IsInitialized());
    EXPECT_TRUE(Logged("[Progress]: Unable to deserialize save data!"));
  }
}

TEST_F(CoreTest, AServiceRecordThatCannotBeReadIsReplacedAtTheNextSave) {
  struct Case {
    const char* name;
    int storedVersion;  // the service reads version 1; a newer one it cannot upgrade from
    const char* data;
  };
  // The stored version picks the route. 1 equals the service's own, so the text goes straight to
  // the reader. 0 differs, so it goes through HandleUpgrade. Both must end in a fresh state.
  for (const Case& c : {Case{"garbage", 1, "not a record"}, Case{"failed upgrade", 0, "not a record"}}) {
    SCOPED_TRACE(c.name);
    MakeCore();
    core->Initialize();
    // Planted directly in the storage. This core has no progress service, so nothing replaces the
    // bad text before it is saved.
    core->save.secure.SetObject("Progress", Korvel::SaveDataWrapper{c.data, c.storedVersion});
    ASSERT_TRUE(core->save.SaveGame());
    core->OnQuit();

    MakeCore();
    auto& progress = AddCreated<ProgressService>();
    core->Initialize();
    ASSERT_NE(progress.Live(), nullptr) << "a fresh state instead of none until the game quits";
    progress.SetLevel(3);
    ASSERT_TRUE(core->save.SaveGame());
    core->OnQuit();

    MakeCore();
    auto& reread = AddCreated<ProgressService>();
    core->Initialize();
    ASSERT_NE(reread.Live(), nullptr);
    EXPECT_EQ(reread.Live()->level, 3);
    // A clean state shows that the record was read as it stands. A fresh or upgraded one would be
    // dirty.
    EXPECT_FALSE(reread.IsDirtySaveData()) << "the stored record reads";
    core->OnQuit();
  }
}

TEST_F(CoreTest, RestartReloadsRestartsAndRefusesSavesMeanwhile) {
  MakeCore();
  auto& updating = AddCreated<UpdatingService>();
  auto& progress = AddCreated<ProgressService>();
  core->Initialize();
  progress.SetLevel(3);
  ASSERT_TRUE(core->save.SaveGame());
  // Lives only in memory. Because 3 and 9 differ, the check below can tell a reload from a state
  // that was just left in place.
  progress.SetLevel(9);  // not saved: the restart brings back 3

  Core::Restart();
  EXPECT_FALSE(updating.savedDuringRestart);
  EXPECT_EQ(progress.Live()->level, 3);
  EXPECT_EQ(core->State(), InitializationState::Initialized);
  // The restart has to switch saving back on, or later progress would be lost without notice.
  EXPECT_TRUE(core->save.EnableSaveGame());
}

TEST_F(CoreTest, ClockValuesComeFromTheUnbiasedClock) {
  MakeCore();
  // A fixed device time makes the result exact. The hook is static and outlives this core, so it
  // is put back at the end of the test.
  KV::Time::UnbiasedTime::SetDeviceClock([] { return KV::Time::DateTime::NtpEpochTicks + 42; });
  core->Initialize();
  auto* clock = KV::Time::UnbiasedTime::ExistingInstance();
  ASSERT_NE(clock, nullptr);
  // Waits until the time query to the closed port has failed. After that the clock rests on the
  // device time, with low confidence.
  ASSERT_TRUE(clock->WaitForRefresh(std::chrono::seconds(10)));
  EXPECT_FALSE(core->TimeConfidenceHigh());
  EXPECT_EQ(core->CurrentTimeUtc().ticks, KV::Time::DateTime::NtpEpochTicks + 42);
  EXPECT_EQ(core->CurrentTimeUtc().kind, KV::Time::DateTimeKind::Utc);
  // Compared after converting back to UTC, so the result does not depend on the time zone of the
  // machine.
  EXPECT_EQ(core->CurrentTimeLocal().ToUniversalTime().ticks, core->CurrentTimeUtc().ticks);
  KV::Time::UnbiasedTime::SetDeviceClock(nullptr);
}

TEST_F(CoreTest, StackTraceVerbosityOfThisPlatformIsApplied) {
  MakeCore();
  // The editor settings are the ones applied here. The Android value for warnings is set to the
  // opposite, so using the wrong group would show.
  core->editorStackTraceVerbosity.warning = platform::StackTraceLogType::Full;
  core->editorStackTraceVerbosity.log = platform::StackTraceLogType::None;
  core->androidStackTraceVerbosity.warning = platform::StackTraceLogType::None;
  core->Initialize();
  EXPECT_EQ(platform::Logger::GetStackTraceLogType(platform::LogType::Warning), platform::StackTraceLogType::Full);
  EXPECT_EQ(platform::Logger::GetStackTraceLogType(platform::LogType::Log), platform::StackTraceLogType::None);
  // Was not set by the test, so it keeps the default.
  EXPECT_EQ(platform::Logger::GetStackTraceLogType(platform::LogType::Error), platform::StackTraceLogType::ScriptOnly);
  // The logger's settings are global and would carry over into later tests.
  platform::Logger::SetStackTraceLogType(platform::LogType::Warning, platform::StackTraceLogType::ScriptOnly);
  platform::Logger::SetStackTraceLogType(platform::LogType::Log, platform::StackTraceLogType::ScriptOnly);
}

TEST_F(CoreTest, CoreAssetErrorsNameTheFileAndKey) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A message is made of the file name, the path to the key and the reason. The rows before the
  // key rows have no key1 either, yet they report their own error, so the key check comes after
  // the others.
  const Case cases[] = {
      {R"({"serviceCreators": [{"type": "NoSuchService"}]})",
       "core.json: /serviceCreators/0/type: unknown service creator \"NoSuchService\""},
      {R"({"serviceCreators": [{}]})", "core.json: /serviceCreators/0/type: missing: the service creator type to make"},
      {R"({"onInitialize": [{"type": "Nope"}]})",
       "core.json: /onInitialize/0/type: unknown start-up listener \"Nope\""},
      {R"({"autoSaveIntervall": 3})", "core.json: /autoSaveIntervall: unknown key"},
      {R"({"autoSaveInterval": "soon"})", "core.json: /autoSaveInterval: expected a number, found a text"},
      {R"({"networkTime": {"ntpPort": 70000}})",
       "core.json: /networkTime/ntpPort: expected an integer in [1, 65535], found 70000"},
      {R"({"editorStackTraceVerbosity": {"log": "Loud"}})",
       "core.json: /editorStackTraceVerbosity/log: expected \"None\", \"ScriptOnly\" or \"Full\", found \"Loud\""},
      {R"([1, 2])", "core.json: expected an object, found an array"},
      {R"({"autoSaveInterval": 1e999})",
       "core.json: not JSON: [json.exception.out_of_range.406] number overflow "
       "parsing '1e999'"},
      // Keys that would leave the save unencrypted or unreadable stop the start-up.
      {R"({})",
       "core.json: Game Specific encryption key required, for each project open the Core asset and hit "
       "the AppKey button, save the generated key, then never touch it again!"},
      {R"({"key1": "  "})",
       "core.json: /key1: Game Specific encryption key required, for each project open the "
       "Core asset and hit the AppKey button, save the generated key, then never touch it again!"},
      {R"({"key1": "QUJD"})",
       "core.json: /key1: not key material: with key2 it gives no AES key and IV (make one "
       "with chompton-tool save keygen)"},
      {R"({"key1": "not base64!"})",
       "core.json: /key1: not key material: with key2 it gives no AES key and IV "
       "(make one with chompton-tool save keygen)"},
  };
  for (const Case& c : cases) {
    try {
      Korvel::ParseCoreAsset(c.json, "core.json");
      // Records the failure and goes on, so one accepted row does not hide the rows after it.
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const Korvel::AssetError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A file that cannot be opened gives the same exception type, so callers need only one handler.
  EXPECT_THROW(Korvel::LoadCoreAsset("/nonexistent/core.json"), Korvel::AssetError);
}

TEST_F(CoreTest, CoreAssetMakesRegisteredCreatorsInOrder) {
  Korvel::ServiceCreatorRegistry::Register("Recording", [](const Korvel::AssetEntry& entry) {
    // A creator reads its own fields from the entry.
    const auto at = entry.json.find("\"name\":\"");
    const std::string name = entry.json.substr(at + 8, entry.json.find('"', at + 8) - at - 8);
    return std::make_unique<OwningCreator<RecordingService>>(std::make_unique<RecordingService>(name));
  });
  auto loaded = Korvel::ParseCoreAsset(R"({
    "serviceCreators": [{"type": "Recording", "name": "one"}, {"type": "Recording", "name": "two"}],
    "onInitialize": [{"type": "CoreSaveUpgrade_4_0_0"}],
    "autoSaveInterval": 30, "encrypted": false, "backupSlots": 2,
    "networkTime": {"ntpServer": "127.0.0.1", "ntpPort": 9, "timeout": 0.01}
  })",
                                       "core.json");
  // The registry is global, so the entry must not stay behind. It can go now, as the creators were
  // already made during parsing.
  Korvel::ServiceCreatorRegistry::Unregister("Recording");
  EXPECT_EQ(loaded->save.autoSaveInterval, 30.0f);
  EXPECT_EQ(loaded->save.secure.backupSlots, 2);
  EXPECT_EQ(loaded->networkTime.ntpPort, 9);
  ASSERT_EQ(loaded->onInitialize.size(), 1u);
  EXPECT_NE(dynamic_cast<Korvel::CoreSaveUpgrade_4_0_0*>(loaded->onInitialize[0].get()), nullptr);
  loaded->Initialize();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"init one", "init two"}));
  // The start-up listener CoreSaveUpgrade_4_0_0 was loaded with the asset, and after the start the
  // save reports core version 1.
  EXPECT_EQ(loaded->save.GetCoreVersion(), 1);
  // This core belongs to the test and not to the fixture, so TearDown does not end it. Quitting
  // here gives up the single instance while the object still exists.
  loaded->OnQuit();
}

}  // namespace
