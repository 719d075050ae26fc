// Command-line options of the game executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chompton {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool autoplay = false;
  std::int64_t frames = -1;  // < 0: no limit
  double seconds = -1.0;     // < 0: no limit
  std::optional<std::uint64_t> seed;
  std::string dataDir;  // empty: CHOMPTON_DATA_DIR, else the per-user preference folder
  std::string assetsDir;
  std::string screenshot;
  bool profileStartup = false;  // print one JSON line of start-up phase times after the first frame
  std::string dino;             // empty: the progression's selection; else a dinosaur's name or index
  int windowWidth = 0;          // points; 0: the window's default size
  int windowHeight = 0;         // points
  // "accept" or "deny": a finger answers the consent prompt so; empty: accept with --autoplay
  std::string consent;
  // Quit on the first result screen, where the bot would tap continue (a --screenshot then
  // shows the end screen with its numbers filled in).
  bool untilResult = false;
  // Plain log lines on stderr as well as in the log file (warnings and errors always go there).
  bool verbose = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

// The index of the dinosaur that --dino names among `names` (menu order): a whole number is an
// index, anything else a name, matched without regard to case. -1 when nothing matches.
int ResolveDino(const std::string& wanted, const std::vector<std::string>& names);

// The assets folder: the flag, else "assets" beside the installed binary (../share/chompton/assets
// or ../assets), else the source tree's.
std::string ResolveAssetsDir(const std::string& flag, const std::string& executablePath);

}  // namespace chompton
