// The game controller's start-up, frame update, run states, saving and interaction blocking,
// on a real core with its save manager and storage in a temporary data folder.
#include "template/game_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "framework/core/core.h"
#include "framework/ui_kit/ui_kit.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "template/persisted_game_behaviour.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
namespace fs = std::filesystem;

// Runs a real GameController on a real core, with fakes for gameplay, progression and analytics
// that record the calls they get. Launch builds and wires the scene, then runs one frame;
// StartCore brings up the core alone, so a test can make the controller wait for it. Quit ends a
// launch but keeps the data folder, which is how saved values reach the next launch in the same
// test. The tests of version keys and of the older save layout skip the launch and give the
// controller stores held in memory.
struct CounterState {
  int value = 0;
  static constexpr const char* XmlTypeName = "CounterState";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("value", self.value);
  }
};

// A persisted behaviour with a key that can be changed, so that two of them can live in one scene
// under separate records.
class Counter : public PersistedGameBehaviour<CounterState> {
public:
  std::string_view PersistedFieldName() const override { return key; }
  void Bump() {
    state.value++;
    // Changing the state does not mark it by itself; without this call a save would pass the new
    // value over.
    SetDirty();
  }
  void SaveData() override {
    // Counted before the base class decides whether there is anything to write, so saves counts
    // requests, not records written.
    ++saves;
    PersistedGameBehaviour<CounterState>::SaveData();
  }
  std::string key = "Counter";
  int saves = 0;
  bool loaded = false;
};

class FakeGameplay : public GameBehaviour, public IGameplayController {
public:
  void OnInitialize() override { ++initialized; }
  void HandleUpdate() override { ++updates; }
  void StartNewLevel() override { ++levelsStarted; }
  int initialized = 0, updates = 0, levelsStarted = 0;
};

class FakeProgression : public GameBehaviour, public IProgressionController {
public:
  void OnInitialize() override {}
  int RunsStarted() const override { return runs; }
  int runs = 0;
};

class FakeAnalytics : public Korvel::ITarpService, public IGameAnalytics {
public:
  void Initialize() override { initialized = true; }
  void Disable() override { initialized = false; }
  bool IsInitialized() const override { return initialized; }
  void StartTracking() override { ++tracking; }
  void SendStartVersion(const std::string& version) override { startVersions.push_back(version); }
  void UpdatePlayTime(float dt) override { playTime += dt; }
  bool initialized = false;
  int tracking = 0;
  std::vector<std::string> startVersions;
  float playTime = 0;
};

class GameControllerTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    data_ = fs::temp_directory_path() / ("chompton-gc-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what an earlier run that ended early may have left under the same name, since a
    // leftover save would turn a first launch into a second.
    fs::remove_all(data_);
    fs::create_directories(data_);
    platform::Application::SetPersistentDataPath(data_.string());
  }
  void TearDown() override {
    engine().SendApplicationQuit();
    // A test may have quit its core already or may not have started one, so the core is told to
    // quit only while it is the current instance.
    if (core_ && Korvel::Core::Instance() == core_.get()) core_->OnQuit();
    EngineTest::TearDown();
    // Destroyed after the engine reset, so the core outlives the game objects that work with it.
    core_.reset();
    fs::remove_all(data_);
  }

  // One launch: the core starts, then the controller's scene object is made and started.
  void Launch(bool withCore = true) {
    // Pass false when the core is already running, or when the controller should find none and
    // wait.
    if (withCore) StartCore();
    GameObject& root = GameObject::Create("Game");
    gameplay = &GameObject::Create("Gameplay", &root.transform()).AddComponent<FakeGameplay>();
    progression = &GameObject::Create("Progression", &root.transform()).AddComponent<FakeProgression>();
    // Copied at launch, so a test has to set runsBefore before it calls Launch.
    progression->runs = runsBefore;
    listed = &GameObject::Create("Listed", &root.transform()).AddComponent<Counter>();
    unlisted = &GameObject::Create("Unlisted", &root.transform()).AddComponent<Counter>();
    unlisted->key = "Unlisted";
    controller = &root.AddComponent<GameController>();
    controller->gameplay = gameplay;
    controller->progression = progression;
    controller->additionalInitializers = {listed, unlisted};
    // Both counters are initialized, but just one is in the list to be saved. The tests of saving
    // compare the two.
    controller->callSaveData = {listed};
    // Added before the first frame, because the controller starts in that frame and the change to
    // the main menu would otherwise be missed.
    controller->OnRunStateChanged.Add([this](RunState s) { states.push_back(s); });
    Frames(1);
  }

  void StartCore() {
    // As the shipped asset: the save upgrade listener loads the save before one-shot listeners run.
    core_ = Korvel::ParseCoreAsset(
        R"({"encrypted": false, "autoSaveInterval": 0, "onInitialize": [{"type": "CoreSaveUpgrade_4_0_0"}]})",
        "core.json");
    analytics = std::make_unique<FakeAnalytics>();
    // The service has to be queued before Initialize runs. The core works with this very object,
    // whose counters the tests read, so analytics must live as long as the core does.
    core_->InjectServices().Add([this] { core_->AddService(*analytics); });
    core_->Initialize();
  }

  // Quits the launch the way the application does and forgets its objects.
  void Quit() {
    engine().SendApplicationQuit();
    if (core_) core_->OnQuit();
    // Destroys the scene, so controller, gameplay, listed and the other raw pointers are stale
    // until the next Launch sets them. The data folder stays.
    engine().Reset();
    core_.reset();
  }

  fs::path data_;
  std::unique_ptr<Korvel::Core> core_;
  std::unique_ptr<FakeAnalytics> analytics;
  GameController* controller = nullptr;
  FakeGameplay* gameplay = nullptr;
  FakeProgression* progression = nullptr;
  Counter* listed = nullptr;
  Counter* unlisted = nullptr;
  std::vector<RunState> states;
  int runsBefore = 0;  // runs the progression reports as started in earlier launches
};

TEST_F(GameControllerTest, FirstLaunchCountsStoresVersionsAndStartsTheFirstRun) {
  Launch();
  EXPECT_TRUE(controller->IsStarted());
  EXPECT_TRUE(controller->IsFirstRun);
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
  EXPECT_EQ(states, std::vector<RunState>{RunState::MainMenu});
  // The first launch already counts as 1, not 0.
  EXPECT_EQ(controller->saveGame->GetInt("RunCounter"), 1);
  EXPECT_EQ(controller->saveGame->GetString("FirstTimeAppVersion"), platform::Application::Version());
  EXPECT_EQ(analytics->startVersions, std::vector<std::string>{platform::Application::Version()});
  EXPECT_EQ(analytics->tracking, 1);
  EXPECT_EQ(gameplay->initialized, 1);
  EXPECT_EQ(gameplay->levelsStarted, 1);  // no run ever started: straight into the first
  EXPECT_TRUE(Korvel::Core::Instance()->save.EnableSaveGame());
}

TEST_F(GameControllerTest, SecondLaunchCountsAgainSendsNoStartVersionAndKeepsTheMenu) {
  Launch();
  Quit();
  // Started here rather than by Launch, which is then called with false so that it does not make a
  // second core.
  StartCore();
  // A run was started in the first launch.
  runsBefore = 1;
  Launch(false);
  EXPECT_EQ(gameplay->levelsStarted, 0) << "the main menu stays up";
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu);
  EXPECT_EQ(controller->saveGame->GetInt("RunCounter"), 2);
  EXPECT_FALSE(controller->IsFirstRun);
  // StartCore made a new fake for this launch, so an empty list means that nothing was sent this
  // time, whatever the first launch sent.
  EXPECT_TRUE(analytics->startVersions.empty());
  EXPECT_EQ(controller->saveGame->GetString("LastAppVersion"), platform::Application::Version());
}

// Records when each part of the game is initialized.
std::vector<std::string> g_order;

class Recorder : public GameBehaviour {
public:
  void OnInitialize() override { g_order.push_back(label); }
  std::string label;
};
class RecordingUI : public UIController {
public:
  void OnInitialize() override {
    // Noted ahead of the base call, so whatever that call initializes is listed after the UI.
    g_order.push_back("UI");
    UIController::OnInitialize();
  }
};
class RecordingGameplay : public Recorder, public IGameplayController {
public:
  void StartNewLevel() override { g_order.push_back("StartNewLevel"); }
};
class RecordingProgression : public Recorder, public IProgressionController {
public:
  int RunsStarted() const override { return 0; }
};

TEST_F(GameControllerTest, StartUpRunsInItsFixedOrder) {
  StartCore();
  // The list is global and would still hold the entries of an earlier pass when the tests are
  // repeated in one process.
  g_order.clear();
  GameObject& root = GameObject::Create("Game");
  // The label is set before the first frame, in which OnInitialize reads it.
  auto make = [&](const char* label) -> Recorder* {
    auto& r = GameObject::Create(label, &root.transform()).AddComponent<Recorder>();
    r.label = label;
    return &r;
  };
  auto& ui = GameObject::Create("UI", &root.transform()).AddComponent<RecordingUI>();
  ui.hud = make("HUD");
  ui.endScreen = make("EndScreen");
  ui.mainMenu = make("MainMenu");
  // Gameplay is created before Progression, and both before the plugins, though they are expected
  // in another order. A start-up that simply followed the order of creation would fail the test.
  auto& play = GameObject::Create("Gameplay", &root.transform()).AddComponent<RecordingGameplay>();
  play.label = "Gameplay";
  auto& progress = GameObject::Create("Progression", &root.transform()).AddComponent<RecordingProgression>();
  progress.label = "Progression";
  controller = &root.AddComponent<GameController>();
  controller->uiController = &ui;
  controller->additionalInitializers = {make("PluginA"), make("PluginB")};
  controller->input = make("Input");
  controller->progression = &progress;
  controller->gameplay = &play;
  controller->camera = make("Camera");
  controller->effects = make("Effects");
  controller->onGameInit.Add([] { g_order.push_back("onGameInit"); });
  controller->onGameInitEnd.Add([this] {
    // The text of the entry depends on the controller's state, so the comparison below also proves
    // that the game is started and the launch counted by the time this event is raised.
    g_order.push_back(controller->IsStarted() && controller->IsFirstRun ? "onGameInitEnd, started, counted"
                                                                        : "onGameInitEnd");
  });
  controller->OnRunStateChanged.Add(
      [](RunState s) { g_order.push_back("state " + std::to_string(static_cast<int>(s))); });
  Frames(1);
  // The first run state follows onGameInitEnd, and StartNewLevel comes last. It appears at all
  // because RecordingProgression reports 0 runs started.
  EXPECT_EQ(g_order, (std::vector<std::string>{"onGameInit", "UI", "HUD", "EndScreen", "MainMenu", "PluginA", "PluginB",
                                               "Input", "Progression", "Gameplay", "Camera", "Effects",
                                               "onGameInitEnd, started, counted", "state 0", "StartNewLevel"}));
}

// A plain store, so each version key can be set or taken away.
class MemoryStore : public Korvel::BaseSaveController {
public:
  void Initialize() override {}
  bool Save(bool) override {
    // Failed saves are counted as well, so a test can tell a save that failed from one that was
    // not tried.
    ++saves;
    return saveSucceeds;
  }
  int GetInt(std::string_view key, int defaultValue) override {
    // Numbers are held as text, so a value set with SetInt also reads back through GetString. The
    // key is looked up first because indexing the map would add it.
    return HasKey(key) ? std::stoi(values[std::string(key)]) : defaultValue;
  }
  std::string GetString(std::string_view key, std::string_view defaultValue) override {
    return HasKey(key) ? values[std::string(key)] : std::string(defaultValue);
  }
  bool HasKey(std::string_view key) override { return values.count(std::string(key)) > 0; }
  void SetInt(std::string_view key, int value) override { values[std::string(key)] = std::to_string(value); }
  void SetString(std::string_view key, std::string_view value) override { values[std::string(key)] = value; }
  std::map<std::string, std::string> values;
  int saves = 0;
  bool saveSucceeds = true;
};

TEST_F(GameControllerTest, VersionKeysOfTheSave) {
  MemoryStore store;
  auto& gc = GameObject::Create("Game").AddComponent<GameController>();
  gc.saveGame = &store;
  const std::string current = platform::Application::Version();
  // The calls build on each other and cannot be reordered. The first one stores the first version,
  // the second finds it without a last version and stores that, and the third finds both up to
  // date.
  EXPECT_TRUE(gc.HasLatestSaveGame()) << "no first version: a new save";
  EXPECT_EQ(store.values["FirstTimeAppVersion"], current);
  EXPECT_FALSE(store.HasKey("LastAppVersion"));
  EXPECT_FALSE(gc.HasLatestSaveGame()) << "a first version but no last one";
  EXPECT_EQ(store.values["LastAppVersion"], current);
  EXPECT_TRUE(gc.HasLatestSaveGame());
  // A last version that differs gives false but is left in place; SaveVersionInfo is what brings
  // it up to date.
  store.values["LastAppVersion"] = "0.0.1";
  EXPECT_FALSE(gc.HasLatestSaveGame());
  EXPECT_EQ(store.values["LastAppVersion"], "0.0.1") << "an older last version is only reported";
  gc.SaveVersionInfo();
  EXPECT_EQ(store.values["LastAppVersion"], current);
  store.values["FirstTimeAppVersion"] = "0.0.1";
  EXPECT_EQ(gc.FirstVersion(), "0.0.1");
  store.values.erase("FirstTimeAppVersion");
  EXPECT_EQ(gc.FirstVersion(), current);
  EXPECT_EQ(store.values["FirstTimeAppVersion"], current);
  // The store is a local that ends with the test body, before TearDown runs, so the controller
  // must not keep pointing at it.
  gc.saveGame = nullptr;
}

TEST_F(GameControllerTest, OlderSecretsEntryMovesIntoTheGameSaveOnce) {
  MemoryStore prefs;
  MemoryStore save;
  auto& gc = GameObject::Create("Game").AddComponent<GameController>();
  gc.preferences = &prefs;
  gc.saveGame = &save;
  // One entry the save lacks and one it holds too, to show that the first is added and the second
  // is not overwritten.
  const Korvel::StringDictionary secrets{{"Coins", "12"}, {"ProgressionController", "older"}};
  const std::string blob = Korvel::SerializationUtility::SerializeToBase64(secrets, true);
  ASSERT_FALSE(blob.empty());

  // The write fails: nothing is lost, the entry stays for the next start.
  prefs.values["Secrets"] = blob;
  save.values["ProgressionController"] = "newer";
  save.saveSucceeds = false;
  gc.HandleOldSaveGameConversions("");
  EXPECT_EQ(prefs.values["Secrets"], blob);

  save.saveSucceeds = true;
  // The failed attempt may have put the coins into the store already. They are taken out so that
  // their return shows the second attempt moving them.
  save.values.erase("Coins");
  // Drops the failed attempt from the count, so that 1 below means one save for the whole
  // conversion.
  save.saves = 0;
  gc.HandleOldSaveGameConversions("");
  EXPECT_EQ(save.values["Coins"], "12");
  EXPECT_EQ(save.values["ProgressionController"], "newer")
      << "an entry the save holds is newer than the older layout's";
  EXPECT_EQ(save.saves, 1);
  EXPECT_EQ(prefs.values["Secrets"], "") << "converted once";
  // A second conversion finds nothing to move, returns 0 and does not save, so the count stays at
  // 1.
  EXPECT_EQ(gc.ConvertCustomSaveData(), 0);
  EXPECT_EQ(save.saves, 1);

  // An entry that is not a compressed blob of texts is kept and the save is left alone.
  for (const std::string& bad :
       {std::string("not base64 at all"), Korvel::SerializationUtility::SerializeToBase64(secrets, false)}) {
    // The first value is not base64; the second is, and holds the same texts, but was not
    // compressed. Both have to come through the conversion unchanged.
    prefs.values["Secrets"] = bad;
    EXPECT_EQ(gc.ConvertCustomSaveData(), 0);
    EXPECT_EQ(prefs.values["Secrets"], bad);
  }
  EXPECT_EQ(save.saves, 1);
  gc.preferences = nullptr;
  gc.saveGame = nullptr;
}

TEST_F(GameControllerTest, StartingTheGameFadesTheSplashOut) {
  GameObject& splash = GameObject::Create("Splash");
  auto& fade = splash.AddComponent<Korvel::SplashScreenFade>();
  // Keeps the splash object alive after the fade, since fade and splash are read at the end.
  fade.destroyWhenDone = false;
  Launch(false);  // the core is not up yet: the game has not started
  // 60 frames of 0.02 s are 1.2 s, longer than the fade takes, so a fade that did not wait for the
  // game would be done by now.
  Frames(60);
  EXPECT_FALSE(fade.didFadeOut());
  StartCore();
  Frames(60);  // the fade takes a second
  EXPECT_TRUE(fade.didFadeOut());
  EXPECT_FALSE(splash.activeSelf());
}

TEST_F(GameControllerTest, InputControllerSeesTouchesOnTheScreen) {
  platform::Input::Install();
  auto& input = GameObject::Create("Input").AddComponent<InputController>();
  Frames(1);
  EXPECT_FALSE(input.IsTouching());
  const int finger = platform::Input::Script().BeginTouch({100.0f, 200.0f});
  Frames(1);
  EXPECT_TRUE(input.IsTouching());
  platform::Input::Script().EndTouch(finger);
  // The release is given two frames to show, where the touch had one.
  Frames(2);
  EXPECT_FALSE(input.IsTouching());
  platform::Input::Uninstall();
  platform::Input::Reset();
}

TEST_F(GameControllerTest, ChangingToTheCurrentRunStateRaisesNothing) {
  Launch();
  // Start-up has set MainMenu already, so this request changes nothing, and neither does the
  // second GameplayStart. Two entries remain from four requests.
  controller->ChangeRunState(RunState::MainMenu);
  controller->ChangeRunState(RunState::GameplayStart);
  controller->ChangeRunState(RunState::GameplayStart);
  EXPECT_EQ(states, (std::vector<RunState>{RunState::MainMenu, RunState::GameplayStart}));
}

TEST_F(GameControllerTest, GameTimeStandsStillBeforeStartAndWhilePaused) {
  Launch(false);  // no core: start-up waits and the game never starts
  Frames(10);
  EXPECT_FALSE(controller->IsStarted());
  EXPECT_EQ(controller->GameTime(), 0.0f);
  EXPECT_EQ(gameplay->updates, 0);
  StartCore();  // the waiting step runs once the core is up
  EXPECT_TRUE(controller->IsStarted());
  Frames(10);
  // 10 frames of 0.02 s. The 11 frames before the core came up add nothing.
  EXPECT_NEAR(controller->GameTime(), 0.2f, 1e-4);
  controller->PauseGame();
  Frames(10);
  EXPECT_NEAR(controller->GameTime(), 0.2f, 1e-4);
  EXPECT_FALSE(engine().autoSimulation());
  controller->UnpauseGame();
  Frames(5);
  EXPECT_NEAR(controller->GameTime(), 0.3f, 1e-4);
  EXPECT_EQ(gameplay->updates, 15);
  // Play time is the game clock between the first and the last running frame; the first only
  // takes a reading, and the clock kept going while the game was paused.
  EXPECT_NEAR(analytics->playTime, 24 * 0.02f, 1e-3);
}

TEST_F(GameControllerTest, APauseBeforeStartUpFinishedSavesNothingThroughTheController) {
  Launch(false);
  engine().SendApplicationPause(true);
  // The pause would reach the listed counter in a started game. Here saves stays 0, so SaveData
  // was not even called, which matters because the state has not been loaded yet.
  EXPECT_EQ(listed->saves, 0);
  EXPECT_TRUE(logs.empty() || !Logged("Saving on Pause"));
}

TEST_F(GameControllerTest, OnlyListedPersistedBehavioursAreWrittenAndOnlyWhenDirty) {
  Launch();
  listed->Bump();
  unlisted->Bump();
  // An application pause is what makes the controller save. The dirty flag of the listed counter
  // is cleared by it, that of the unlisted one is not.
  engine().SendApplicationPause(true);
  Korvel::BaseSaveController& save = *controller->saveGame;
  EXPECT_TRUE(save.HasKey("Counter"));
  EXPECT_FALSE(save.HasKey("Unlisted"));
  EXPECT_FALSE(listed->IsDirty());
  EXPECT_TRUE(unlisted->IsDirty());
  // The record comes back on the next launch; the unlisted one starts afresh.
  Quit();
  StartCore();
  Launch(false);
  // Launch has replaced both pointers, so these are new objects whose values can only come from
  // the save.
  EXPECT_EQ(listed->State().value, 1);
  EXPECT_FALSE(listed->IsDirty());
  EXPECT_EQ(unlisted->State().value, 0);
  // A behaviour that finds no record starts out dirty, one that was loaded does not.
  EXPECT_TRUE(unlisted->IsDirty());
}

TEST_F(GameControllerTest, InteractionBlockerTimesOutOnce) {
  Launch();
  InteractionBlocker& blocker = controller->interaction();
  int timeOuts = 0, unblocks = 0;
  blocker.onTimeOut.Add([&](InteractionBlockReason r) {
    EXPECT_EQ(r, InteractionBlockReason::GenericButtonPress);
    ++timeOuts;
  });
  blocker.onUnblock.Add([&](InteractionBlockReason) { ++unblocks; });
  blocker.Unblock();  // nothing blocked: nothing happens
  EXPECT_EQ(unblocks, 0);
  // An hour, so that the three frames below cannot reach the time-out.
  blocker.Block(InteractionBlockReason::GenericButtonPress, 3600.0f);
  EXPECT_TRUE(blocker.Blocked());
  Frames(3);
  EXPECT_EQ(timeOuts, 0);
  // Blocking again while blocked replaces the hour with a length of 0. Blocked is false without a
  // frame in between, and the frames that follow must raise the time-out once, not once each.
  blocker.Block(InteractionBlockReason::GenericButtonPress, 0.0f);  // the time-out is now
  EXPECT_FALSE(blocker.Blocked());
  Frames(3);
  EXPECT_EQ(timeOuts, 1);
  EXPECT_EQ(blocker.BlockReason(), InteractionBlockReason::NotBlocked);
  // Caught by hand because the text of the exception is checked too, not just its type.
  try {
    blocker.Block(InteractionBlockReason::NotBlocked, 1.0f);
    FAIL() << "blocking for no reason must fail";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "NotBlocked is not a valid reason for blocking.");
  }
}

TEST_F(GameControllerTest, ABlockLastsItsOwnLengthWhenTheClockJumps) {
  // The first network answer moves the date by whatever the device clock was off, either way.
  for (const std::int64_t jumpSeconds : {-3600LL, 3600LL}) {
    SCOPED_TRACE(jumpSeconds);
    std::atomic<std::int64_t> device{KV::Time::DateTime::DeviceUtcTicks()};
    // The clock refers to a local of this pass, so it is taken out again at the end of the pass,
    // before that local is gone.
    KV::Time::UnbiasedTime::SetDeviceClock([&device] { return device.load(); });
    Launch();
    InteractionBlocker& blocker = controller->interaction();
    blocker.Block(InteractionBlockReason::GenericButtonPress, 0.5f);
    // Moves the date after the block has begun. A deadline kept as a date would be an hour late
    // after the jump back and long past after the jump forward; both passes must end after the
    // same half second.
    device += jumpSeconds * KV::Time::DateTime::TicksPerSecond;
    // Read after Block, so the block is slightly older than the time measured here. The checks at
    // 0.4 s and 0.55 s leave room on both sides of 0.5 s.
    const double start = platform::Time::RealtimeDouble();
    while (platform::Time::RealtimeDouble() - start < 0.4) Frames(1);
    EXPECT_TRUE(blocker.Blocked()) << "0.4 s into a 0.5 s block";
    while (platform::Time::RealtimeDouble() - start < 0.55) Frames(1);
    EXPECT_FALSE(blocker.Blocked()) << "0.55 s into a 0.5 s block";
    EXPECT_EQ(blocker.BlockReason(), InteractionBlockReason::NotBlocked);
    KV::Time::UnbiasedTime::SetDeviceClock(nullptr);
    // The second pass needs a new engine, core and empty data folder. The closing SetUp also
    // leaves a fixture for the framework's own TearDown to take down.
    TearDown();
    SetUp();
  }
}

TEST_F(GameControllerTest, CameraShowsTheMenuViewExactlyInTheMainMenu) {
  GameObject& view = GameObject::Create("MenuView");
  auto& camera = GameObject::Create("Camera").AddComponent<CameraController>();
  camera.mainMenuView = &view;
  Launch();
  controller->camera = &camera;
  // Launch has finished start-up without a camera, so this one is initialized by hand to make it
  // follow the run states.
  camera.Initialize(*controller);
  controller->ChangeRunState(RunState::Gameplay);
  EXPECT_FALSE(view.activeSelf());
  controller->ChangeRunState(RunState::MainMenu);
  EXPECT_TRUE(view.activeSelf());
}

}  // namespace
