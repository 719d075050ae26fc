// A headless engine with a fresh data folder, and small services that record what the core
// does to them.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/core.h"
#include "framework/core/core_behaviour.h"
#include "framework/core/service_with_save.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"
#include "tests/support/engine_fixture.h"

namespace core_testing {

// One list for the whole program: the inline function shares its static between the source files
// that include it. SetUp empties it before each test.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Leaves a line in the journal at each start and stop and then lets the base class do the real
// work. The name serves as service key too, so give services in one core different names.
class RecordingService : public Korvel::BaseTarpService {
public:
  explicit RecordingService(std::string name) : name_(std::move(name)) {}
  std::string ServiceKey() const override { return name_; }
  void Initialize() override {
    Journal().push_back("init " + name_);
    BaseTarpService::Initialize();
  }
  void Disable() override {
    Journal().push_back("disable " + name_);
    BaseTarpService::Disable();
  }

private:
  std::string name_;
};

// Is a RecordingService as well, so with a plain one beside it a lookup of that type finds two.
class UpdatingService : public RecordingService, public Korvel::IUpdatable, public Korvel::IRestartable {
public:
  UpdatingService() : RecordingService("updating") {}
  void UpdateService() override { ++updates; }
  void Restart() override {
    Journal().push_back("restart");
    // Saving is switched off for the length of a restart.
    savedDuringRestart = Korvel::Core::Instance()->save.SaveGame();
  }
  int updates = 0;
  // Starts as true, so finding false proves both that Restart ran and that the save was refused.
  bool savedDuringRestart = true;
};

class FailingService : public RecordingService {
public:
  FailingService() : RecordingService("failing") {}
  // Throws before anything is written to the journal, so a failed start leaves no "init failing"
  // entry.
  void Initialize() override { throw std::runtime_error("no network adapter"); }
};

// Saved state with two stored fields. owner is left out of XmlFields, so it is not saved and has
// to be set again by Initialize each time a state is made.
struct Progress : Korvel::ITarpSaveData {
  int level = 0;
  std::string name;
  Korvel::ISaveDataHandler* owner = nullptr;
  void Initialize(Korvel::ISaveDataHandler& handler) override { owner = &handler; }
  static constexpr const char* XmlTypeName = "Progress";
  // Self is a template parameter so that one field list can serve a const object being written and
  // a mutable one being read.
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("level", self.level);
    visit("name", self.name);
  }
};

struct ProgressSettings {
  int unused = 0;
};

// The save version is passed in, so a test can have the same service, under the same key, meet a
// record of another version.
class ProgressService : public Korvel::BaseTarpServiceWithSave<ProgressSettings, Progress> {
public:
  explicit ProgressService(int version = 1) : version_(version) {}
  std::string ServiceKey() const override { return "Progress"; }
  int ServiceSaveVersion() const override { return version_; }
  std::optional<std::string> GetSaveData() override {
    ++reads;
    return BaseTarpServiceWithSave::GetSaveData();
  }
  // Needs a live state, so call it after the core has started. The dirty mark belongs to the
  // change: it tells the save that there is something new to write.
  void SetLevel(int level) {
    state->level = level;
    SetIsDirtySaveData(true);
  }
  // The service keeps ownership. Fetch the pointer again after a load or restart, which may put
  // another state in place.
  Progress* Live() { return state.get(); }
  int reads = 0;

private:
  int version_;
};

class UpgradingProgressService : public ProgressService {
public:
  UpgradingProgressService() : ProgressService(2) {}
  // Runs when the stored version is below 2. It reads the old text with the ordinary reader and
  // adds 100, so a stored level 5 becomes 105. Unreadable text gives null, which is passed on as a
  // failed upgrade.
  std::unique_ptr<Progress> HandleUpgrade(const Korvel::SaveDataWrapper& loaded) override {
    auto upgraded = ReadState(*loaded.data);
    if (upgraded) upgraded->level += 100;
    return upgraded;
  }
};

// A creator that owns what it makes, as creators of plain services do.
template <typename T>
class OwningCreator : public Korvel::ServiceCreator {
public:
  explicit OwningCreator(std::unique_ptr<T> service) : service_(std::move(service)) {}
  // Hands out the same object on each call and stays its owner, so the creator must live as long
  // as the core uses the service. made shows how often the core asked.
  Korvel::ITarpService* CreateService() override {
    ++made;
    return service_.get();
  }
  T& service() { return *service_; }
  int made = 0;

private:
  std::unique_ptr<T> service_;
};

class CoreTest : public testing_support::EngineTest {
protected:
  // Gives each test an empty data folder. The process id keeps test programs running side by side
  // apart, and the counter does the same for tests within one process.
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("chompton-core-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    UseDataFolder(folder_.string());
    // A closed loopback port: every clock attempt fails at once.
    clockSettings.ntpServer = "127.0.0.1";
    clockSettings.ntpPort = 9;
    clockSettings.timeout = 0.01f;
  }
  void TearDown() override {
    // The order matters: first the core, which still uses the store, then the store, which has
    // files in the folder, and last the folder itself.
    core.reset();
    EngineTest::TearDown();
    platform::PreferencesStore::CloseDefault();
    std::filesystem::remove_all(folder_);
  }

  static void UseDataFolder(const std::string& folder) {
    // The default store must be closed before the path changes, or it would go on using the old
    // folder.
    platform::PreferencesStore::CloseDefault();
    platform::Application::SetPersistentDataPath(folder);
  }

  // A core with an unencrypted storage (the tests read it back) and the given creators.
  Korvel::Core& MakeCore() {
    // The new core is built before the assignment destroys the one held so far. Tests that start
    // several cores in a row call OnQuit on the old one first.
    core = std::make_unique<Korvel::Core>();
    core->save.secure.encrypted = false;
    core->networkTime = clockSettings;
    return *core;
  }
  // Call it after MakeCore and before Initialize. The reference is taken before the creator moves
  // into the core and stays good, since the service itself does not move. It dies with the core.
  template <typename T, typename... Args>
  T& AddCreated(Args&&... args) {
    auto creator = std::make_unique<OwningCreator<T>>(std::make_unique<T>(std::forward<Args>(args)...));
    T& service = creator->service();
    core->serviceCreators.push_back(std::move(creator));
    return service;
  }

  static platform::PreferencesStore& Prefs() { return platform::PreferencesStore::Default(); }
  // Either entry of the two-entry ring.
  static bool SaveWritten() { return Prefs().HasKey("_secured_") || Prefs().HasKey("_secured__1"); }
  static std::string SourceDir() {
    if (const char* source = std::getenv("CHOMPTON_SOURCE_DIR")) return source;
    // Cuts at the last "/tests/", so a file under /work/tests/framework gives /work.
    const std::string here = __FILE__;  // <source>/tests/framework/core/core_fixture.h
    return here.substr(0, here.rfind("/tests/"));
  }

  std::unique_ptr<Korvel::Core> core;
  KV::Time::UnbiasedTimeSettings clockSettings;
  std::filesystem::path folder_;
};

}  // namespace core_testing
