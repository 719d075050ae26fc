// The settings aggregates' lookups, and settings files read through the registry.
#include "template/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "template/template_types.h"
#include "tests/support/engine_fixture.h"

namespace {

// Checks the settings records on their own, as plain objects without an engine: list lookups at
// and past their ends, distance boxes, and formulas on default values. The last test takes the
// longer way, writing small files to a temporary folder and loading them through a registry and an
// asset database, to show that values a file leaves out come from the same defaults.
TEST(GameSettingsTest, DinoLookupsStayInsideTheList) {
  DinoSettings rex, hidden;
  hidden.isUnlockable = false;
  GameSettings settings;
  EXPECT_EQ(settings.DinosAvailable(), 0);
  settings.dinos = {platform::AssetRef<DinoSettings>(&rex), platform::AssetRef<DinoSettings>(&hidden)};
  EXPECT_EQ(settings.GetDinoSettings(0), &rex);
  EXPECT_EQ(settings.GetDinoSettings(-1), nullptr);
  // The count is one past the last index, so it gives null like the negative index does.
  EXPECT_EQ(settings.GetDinoSettings(settings.DinosAvailable()), nullptr);
  EXPECT_EQ(settings.DinosAvailable(), 2);
  // The list has two entries, but the one with isUnlockable off is not counted here.
  EXPECT_EQ(settings.ActualDinosAvailable(), 1);
}

TEST(ArtSettingsTest, RenderAndComputeBoxesIncludeTheirEdgesAndIgnoreHeight) {
  ArtSettings art;
  const platform::Vector3 player(10, 0, 10);
  // 110 - 10 is exactly 100 and still counts as inside, while 110.01 falls outside. The height of
  // 500 plays no part.
  EXPECT_TRUE(art.CanRender({110, 500, 10}, player));
  EXPECT_FALSE(art.CanRender({110.01f, 0, 10}, player));
  EXPECT_TRUE(art.CanRender({10, -300, -90}, player));
  EXPECT_FALSE(art.CanRender({10, 0, 110.01f}, player));
  // Each axis is measured by itself: 200 along x and 200 along z pass, though the straight
  // distance is about 283.
  EXPECT_TRUE(art.CanCompute({210, 0, 210}, player));
  EXPECT_FALSE(art.CanCompute({210.5f, 0, 0}, player));
}

TEST(ArtSettingsTest, SkillLookupTakesTheFirstMatch) {
  ArtSettings art;
  EXPECT_EQ(art.GetSettings(SpecialMove::Dash), nullptr);
  art.skills.resize(3);
  art.skills[0].type = SpecialMove::Earthquake;
  art.skills[1].type = SpecialMove::Dash;
  art.skills[1].name = "first";
  art.skills[2].type = SpecialMove::Dash;
  EXPECT_EQ(art.GetSettings(SpecialMove::Dash)->name, "first");
  // A type that is not in the list gives null, so callers have to check before they use the
  // result.
  EXPECT_EQ(art.GetSettings(SpecialMove::INVALID), nullptr);
  EXPECT_EQ(art.GetSettings(SpecialMove::PackTactics), nullptr);
}

TEST(SubsystemSettingsTest, FormulasOfTheRecords) {
  GameplaySettings gameplay;
  EXPECT_EQ(gameplay.CalculateExp(0), 500);
  // 500 * 1.5 * 1.5 * 1.5 is 1687.5, and the fraction is cut off.
  EXPECT_EQ(gameplay.CalculateExp(3), 1687);
  ProgressionControllerSettings progression;
  std::vector<int> sizes;
  for (int n = 0; n <= 5; ++n) sizes.push_back(progression.CalculateMilestone(n));
  // The fraction is dropped at every step, not once at the end: 1687 * 1.5 = 2530.5 gives 2530,
  // whereas 500 * 1.5^4 = 2531.25 would give 2531.
  EXPECT_EQ(sizes, (std::vector<int>{500, 750, 1125, 1687, 2530, 3795}));
  ThreatSettings threat;
  // With no levels at all the answer is -1, which must not be used as an index.
  EXPECT_EQ(threat.GetThreatLevelForScore(5), -1);
  threat.threatLevel.resize(3);
  threat.threatLevel[0].threatScore = 10;
  threat.threatLevel[1].threatScore = 20;
  threat.threatLevel[2].threatScore = 30;
  // 9.9 is below the first score and gives 0, exactly 10 moves on to 1, and 1000, above all three
  // scores, stays at the last index.
  EXPECT_EQ(threat.GetThreatLevelForScore(9.9f), 0);
  EXPECT_EQ(threat.GetThreatLevelForScore(10), 1);
  EXPECT_EQ(threat.GetThreatLevelForScore(1000), 2);
  PopUpSettings popUp;
  popUp.scoresByColor = {{10, platform::Colors::Red}, {50, platform::Colors::Blue}};
  // 5 is below the lowest entry and still gets that entry's colour.
  EXPECT_EQ(popUp.GetColor(5), platform::Colors::Red);
  EXPECT_EQ(popUp.GetColor(50), platform::Colors::Blue);
  PowerUpStats stats;
  EXPECT_EQ(stats.GetDamage(5), 60);
  CharacterSettings character;
  EXPECT_EQ(character.GetSizeData(0), nullptr);
  EXPECT_FLOAT_EQ(character.GetVisualsSize(2, true), 4.0f);
}

// A settings file that names only its type holds exactly what a new asset holds.
TEST(SettingsFilesTest, AFileWithOnlyItsTypeHoldsTheDefaultsOfANewAsset) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("chompton-settings-" + std::to_string(::getpid()));
  fs::create_directories(root);
  const char* types[] = {"GameplaySettings",
                         "CharacterSettings",
                         "DinoSettings",
                         "PowerUpSettings",
                         "ProgressionControllerSettings",
                         "ThreatSettings",
                         "TutorialSettings",
                         "LevelControllerSettings",
                         "AssetGameSettings",
                         "AssetArtSettings"};
  // Each file is named after its type and holds nothing but that type. The stream is a temporary,
  // so the file is closed and complete before the database reads it.
  for (const char* type : types)
    std::ofstream(root / (std::string(type) + ".json")) << R"({"$type": ")" << type << "\"}";
  platform::AssetRegistry registry;
  // The types are registered before any load, so that the names in the files can be matched to
  // them.
  RegisterTemplateTypes(registry);
  platform::AssetDatabase db(registry, root.string());
  // An empty result means that the check found nothing to report in any of the files.
  EXPECT_TRUE(db.CheckAll().empty());
  const auto* dino = db.Load<DinoSettings>("DinoSettings.json");
  ASSERT_NE(dino, nullptr);
  EXPECT_EQ(dino->name, "Default Dino");
  EXPECT_EQ(dino->specialMove, SpecialMove::Dash);
  EXPECT_FLOAT_EQ(dino->slotsGainedPerLevel, 0.5f);
  const auto* art = db.Load<AssetArtSettings>("AssetArtSettings.json");
  EXPECT_EQ(art->Data().targetingArtSettings.untargetableFillColor, platform::Colors::Red);
  EXPECT_FLOAT_EQ(art->Data().biteInterval, 0.6f);
  EXPECT_EQ(db.Load<AssetGameSettings>("AssetGameSettings.json")->Data().dinoLockAfter, 3);
  EXPECT_EQ(db.Load<TutorialSettings>("TutorialSettings.json")->controlsShowCount, 3);
  fs::remove_all(root);
}

}  // namespace
