/*
 * Pins down how the command line is read: one long argument list checked field by field, the
 * lookup of a dino by name or index, and a table of bad input with its exact messages.
 * ParseOptions hands back the options together with an error string that is empty on success, so
 * no test has to catch anything. The tests share no state and can run in any order.
 */
#include "apps/chompton/options.h"

#include <gtest/gtest.h>

using chompton::ParseOptions;

namespace {

TEST(OptionsTest, ParsesEveryFlag) {
  const auto r = ParseOptions({"--headless",
                               "--autoplay",
                               "--frames",
                               "120",
                               "--seconds",
                               "2.5",
                               "--seed",
                               "9",
                               "--data-dir",
                               "/tmp/d",
                               "--assets",
                               "/tmp/a",
                               "--screenshot",
                               "s.png",
                               "--profile-startup",
                               "--dino",
                               "Rumble",
                               "--consent",
                               "deny",
                               "--window",
                               "1280x720",
                               "--until-result",
                               "--verbose"});
  // Fatal on purpose: after a parse error the field checks below would say nothing useful.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_TRUE(r.options.autoplay);
  EXPECT_EQ(r.options.frames, 120);
  EXPECT_DOUBLE_EQ(r.options.seconds, 2.5);
  EXPECT_EQ(r.options.seed, 9u);
  EXPECT_EQ(r.options.dataDir, "/tmp/d");
  EXPECT_EQ(r.options.assetsDir, "/tmp/a");
  EXPECT_EQ(r.options.screenshot, "s.png");
  EXPECT_TRUE(r.options.profileStartup);
  EXPECT_EQ(r.options.dino, "Rumble");
  EXPECT_EQ(r.options.consent, "deny");
  // An empty argument list shows the default, so the value above is known to come from the flag.
  EXPECT_EQ(ParseOptions({}).options.consent, "");
  EXPECT_EQ(r.options.windowWidth, 1280);
  EXPECT_EQ(r.options.windowHeight, 720);
  EXPECT_TRUE(r.options.untilResult);
  EXPECT_FALSE(ParseOptions({}).options.untilResult);
  EXPECT_TRUE(r.options.verbose);
  EXPECT_FALSE(ParseOptions({}).options.verbose);
}

TEST(OptionsTest, DinoIsANameWhateverItsCaseOrAnIndexInsideTheRoster) {
  const std::vector<std::string> names = {"Rex", "Cinder", "Howler"};
  // With three names the valid indexes are 0 to 2, so "1" finds Cinder while "3" and "-1" give -1.
  // "howler" matches Howler at 2 despite its case; an unknown or empty name also gives -1.
  const std::pair<std::string, int> cases[] = {
      {"Rex", 0}, {"howler", 2}, {"CINDER", 1}, {"1", 1}, {"3", -1}, {"-1", -1}, {"Trex", -1}, {"", -1},
  };
  for (const auto& [wanted, index] : cases) EXPECT_EQ(chompton::ResolveDino(wanted, names), index) << wanted;
}

TEST(OptionsTest, RejectsUnknownAndMalformed) {
  // An empty folder is refused with the same words as a missing one. Numbers must be used up to
  // the last character, so "12x" fails as a whole. An infinite duration counts as over the limit,
  // while nan is not a number at all.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option: --bogus"},
      {{"--frames"}, "--frames needs a number"},
      {{"--frames", "-3"}, "--frames: not a whole number >= 0: -3"},
      {{"--frames", "12x"}, "--frames: not a whole number >= 0: 12x"},
      {{"--seconds", "soon"}, "--seconds: not a number >= 0: soon"},
      {{"--seed", "-1"}, "--seed: not a whole number >= 0: -1"},
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--dino"}, "--dino needs a name or an index"},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--window"}, "--window needs a size such as 1280x720"},
      {{"--window", "1280"}, "--window takes WIDTHxHEIGHT, each 64..8192: 1280"},
      {{"--window", "63x720"}, "--window takes WIDTHxHEIGHT, each 64..8192: 63x720"},
      {{"--window", "1280x9000"}, "--window takes WIDTHxHEIGHT, each 64..8192: 1280x9000"},
      {{"--window", "axb"}, "--window takes WIDTHxHEIGHT, each 64..8192: axb"},
      // Runs that would never end.
      {{"--seconds", "inf"}, "--seconds: more than a year (31536000): inf"},
      {{"--seconds", "1e308"}, "--seconds: more than a year (31536000): 1e308"},
      {{"--seconds", "nan"}, "--seconds: not a number >= 0: nan"},
      {{"--seconds", "31536000.5"}, "--seconds: more than a year (31536000): 31536000.5"},
  };
  for (const auto& [args, reason] : cases) EXPECT_EQ(ParseOptions(args).error, reason);
  // The limit itself is allowed: 365 days of 86400 seconds make 31536000, and half a second more
  // is refused in the table above.
  EXPECT_EQ(ParseOptions({"--seconds", "31536000"}).error, "");
}

}  // namespace
