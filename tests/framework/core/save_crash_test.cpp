// Kills `chompton-tool save torture` at random moments and checks that the save survives
// every kill: the store opens, the current slot decodes, and no committed save went back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "framework/core/secure_storage.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace fs = std::filesystem;
using Korvel::SecureStorage;
using platform::PreferencesStore;

namespace {

std::string ToolPath() {
  // Test binaries and tools share the build's bin folder.
  return (fs::read_symlink("/proc/self/exe").parent_path() / "chompton-tool").string();
}

}  // namespace

TEST(SaveCrash, SurvivesSigkillAtAnyMoment) {
  const std::string tool = ToolPath();
  ASSERT_TRUE(fs::exists(tool)) << "build chompton-tool first: " << tool;
  const std::string folder = (fs::temp_directory_path() / ("chompton-crash-" + std::to_string(::getpid()))).string();
  fs::remove_all(folder);
  const std::string previous = platform::Application::PersistentDataPath();
  std::mt19937 random(12345);
  long lastCounter = -1;
  int killedWhileRunning = 0;
  useconds_t latest = 120000;
  for (int round = 0; round < 24; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl(tool.c_str(), tool.c_str(), "save", "torture", "--iterations", "100000000", "--data-dir", folder.c_str(),
              "--assets", SecureStorage::AssetsFolder().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The moment of the kill: from start-up to well into the saving loop. Until a save has been
    // seen the window widens, so a slow start (a loaded machine, a sanitizer build) still reaches it.
    if (lastCounter <= 0 && round > 0) latest = std::min<useconds_t>(latest * 2, 4000000);
    ::usleep(std::uniform_int_distribution<useconds_t>(5000, latest)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "torture failed with " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ++killedWhileRunning;

    platform::Application::SetPersistentDataPath(folder);
    PreferencesStore& prefs = PreferencesStore::Default();
    EXPECT_TRUE(prefs.MovedAsidePath().empty()) << "round " << round;
    SecureStorage storage;
    ASSERT_TRUE(storage.LoadKeysFromSettings());
    storage.keystore = std::make_unique<Korvel::AESEncryption>();
    ASSERT_TRUE(storage.keystore->LoadData(storage.key1, storage.key2));
    // Read the entry the index names before Initialize: loading falls back to the backup and
    // moves the index, which would hide a current entry that does not decode.
    const std::string blob = prefs.GetString(storage.PreferenceKey());
    if (!blob.empty()) {
      const auto dictionary = SecureStorage::DeserializeData(blob, storage.compressed, storage.Cipher());
      ASSERT_TRUE(dictionary.has_value()) << "round " << round << ": current slot does not decode";
      ASSERT_NE(dictionary->Find("counter"), nullptr) << "round " << round;
      const long counter = std::stol(*dictionary->Find("counter"));
      EXPECT_GE(counter, lastCounter) << "round " << round << ": a committed save was lost";
      lastCounter = counter;
    }
    storage.Initialize();
    EXPECT_TRUE(storage.IsInitialized()) << "round " << round;
    PreferencesStore::CloseDefault();
  }
  platform::Application::SetPersistentDataPath(previous);
  EXPECT_GE(killedWhileRunning, 20);
  EXPECT_GT(lastCounter, 0) << "no save ever completed";
  fs::remove_all(folder);
}
