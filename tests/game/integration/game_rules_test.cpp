// The cross-asset rules on a copy of the shipped assets with one setting broken at a time.
#include "game/game_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_types.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test works on its own copy of the asset folder, so edits never reach the shipped files.
class GameRulesTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
    shipped_ = fs::path(source ? source : ".") / "assets";
    // The process id keeps test processes that run at the same time out of each other's folder; a
    // folder left by an earlier process with the same id is removed before copying.
    copy_ = fs::temp_directory_path() / ("chompton-rules-" + std::to_string(::getpid()));
    fs::remove_all(copy_);
    fs::copy(shipped_, copy_, fs::copy_options::recursive);
    RegisterGameTypes(registry_);
  }
  void TearDown() override {
    fs::remove_all(copy_);
    EngineTest::TearDown();
  }
  // Replaces the first `from` in a copied file with `to`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::ifstream in(copy_ / file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const auto at = s.find(from);
    // A missing text fails the test but returns only from Edit, leaving the file unchanged and the
    // caller running.
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    s.replace(at, from.size(), to);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Check reads it.
    std::ofstream(copy_ / file) << s;
  }
  // Builds a new database on every call, so it reads the files as they are now. The assets must
  // first pass their own checks; the returned text holds only the cross-asset errors, one per
  // line, and is empty when every rule is kept.
  std::string Check() {
    platform::AssetDatabase database(registry_, copy_.string());
    EXPECT_TRUE(database.CheckAll().empty()) << database.errors().front().ToString();
    std::string all;
    for (const auto& error : CheckGameRules(database)) all += error.ToString() + "\n";
    return all;
  }

  fs::path shipped_;
  fs::path copy_;
  platform::AssetRegistry registry_;
};

TEST_F(GameRulesTest, ShippedAssetsKeepEveryRule) { EXPECT_EQ(Check(), ""); }

TEST_F(GameRulesTest, BrokenSettingsAreNamedWithTheirFileAndField) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* expected;
  };
  // The last case removes the field together with the comma before it, so the file stays valid
  // JSON and only the rule fails.
  const Case cases[] = {
      {"settings/character.json", "\"packSize\": 3", "\"packSize\": 0", "settings/character.json: /packSize"},
      {"settings/dinos/rumble.json", "\"size\": 4", "\"size\": 9", "settings/dinos/rumble.json: /size"},
      {"settings/dinos/rex.json", "\"size\": 1", "\"size\": 0", "settings/dinos/rex.json: /size"},
      {"settings/character.json", ",\n  \"packMember\": \"dinos/pack_raptor.json\"", "",
       "settings/character.json: /packMember"},
  };
  for (const Case& c : cases) {
    // A new copy for each case undoes the edit of the case before, so errors do not pile up.
    fs::remove_all(copy_);
    fs::copy(shipped_, copy_, fs::copy_options::recursive);
    Edit(c.file, c.from, c.to);
    EXPECT_NE(Check().find(c.expected), std::string::npos) << c.file << ": " << c.to;
  }
}

TEST_F(GameRulesTest, AnEmptyPowerUpListIsRejected) {
  std::ofstream(copy_ / "settings/power_ups.json") << R"({"$type": "PowerUpSettings", "powerUps": []})";
  EXPECT_NE(Check().find("settings/power_ups.json: /powerUps: is empty"), std::string::npos);
}

}  // namespace
