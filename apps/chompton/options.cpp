/*
 * Turns the command line into plain values without acting on them. ParseOptions walks the
 * arguments once, fills Options as it goes and stops at the first bad one, so a caller has to look
 * at the error before it uses the options. ResolveDino and ResolveAssetsDir finish the two values
 * that need more than the command line, the list of names and the path of the executable, and are
 * called later, once those are known. ParseNumber serves both stages.
 */
#include "apps/chompton/options.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#ifndef CHOMPTON_SOURCE_ASSETS
// A build may define this as the folder ResolveAssetsDir falls back on last; the guard lets the
// file compile without it.
#define CHOMPTON_SOURCE_ASSETS ""
#endif

namespace chompton {

namespace {

// Succeeds only when the number uses up the whole text: "12x" stops at the x and is refused, as
// are a leading space or plus sign. A refused text may still have changed out ("12x" leaves 12
// there), so callers go by the return value.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last;
}

// Longer runs are typing mistakes, and "inf" or 1e308 would never end.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;

}  // namespace

// Written by hand: a new option, or a changed limit such as 64..8192, has to be altered both here
// and in ParseOptions.
std::string Usage() {
  return "Usage: chompton [options]\n"
         "  --help              show this help and exit\n"
         "  --version           print the version and exit\n"
         "  --headless          no window, no sound; the manual clock steps every frame\n"
         "  --autoplay          a bot holds the joystick and starts runs\n"
         "  --frames N          quit after N frames\n"
         "  --seconds S         quit after S seconds of game time (at most a year)\n"
         "  --seed N            fix the random seed\n"
         "  --data-dir DIR      persistent data folder (default: $CHOMPTON_DATA_DIR, else the\n"
         "                      per-user preference folder)\n"
         "  --assets DIR        assets folder (default: beside the binary, else the source tree)\n"
         "  --screenshot FILE   write a PNG of the last frame (needs a window)\n"
         "  --profile-startup   print one JSON line of start-up phase times (ms) after the first frame\n"
         "  --verbose           print plain log lines on stderr too (the log file keeps them all)\n"
         "  --dino NAME|INDEX   every run uses this dinosaur, unlocked or not\n"
         "  --window WxH        window size in points, 64..8192 each (default 540x960)\n"
         "  --consent ANSWER    accept or deny: the bot's finger answers the consent prompt so\n"
         "                      (default with --autoplay: accept); an earlier answer is changed\n"
         "  --until-result      with --autoplay: quit on the first result screen instead of\n"
         "                      continuing (with --screenshot: a picture of the end screen)\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  auto fail = [&](std::string reason) {
    result.error = std::move(reason);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the value so that the loop steps past it; arg still refers to the option
    // itself. The next argument is taken whatever it looks like, so "--frames --headless" fails as
    // a bad number.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--profile-startup") {
      o.profileStartup = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--until-result") {
      o.untilResult = true;
    } else if (arg == "--frames") {
      if (!value(text)) return fail("--frames needs a number");
      if (!ParseNumber(text, o.frames) || o.frames < 0) return fail("--frames: not a whole number >= 0: " + text);
    } else if (arg == "--seconds") {
      if (!value(text)) return fail("--seconds needs a number");
      // The negated comparison also refuses "nan", which from_chars accepts and for which every
      // ordered comparison is false.
      if (!ParseNumber(text, o.seconds) || !(o.seconds >= 0.0)) return fail("--seconds: not a number >= 0: " + text);
      if (!(o.seconds <= kMaxSeconds)) return fail("--seconds: more than a year (31536000): " + text);
    } else if (arg == "--seed") {
      // Parsed into a local so that the optional is set only by a good number; 0 is a seed like
      // the others. The unsigned type makes a minus sign an error.
      std::uint64_t seed = 0;
      if (!value(text)) return fail("--seed needs a number");
      if (!ParseNumber(text, seed)) return fail("--seed: not a whole number >= 0: " + text);
      o.seed = seed;
    } else if (arg == "--data-dir") {
      // An empty folder is refused because the empty string in Options means that the flag was not
      // given.
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (arg == "--assets") {
      if (!value(o.assetsDir) || o.assetsDir.empty()) return fail("--assets needs a folder");
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file name");
    } else if (arg == "--window") {
      const std::string bad = "--window takes WIDTHxHEIGHT, each 64..8192: ";
      if (!value(text)) return fail("--window needs a size such as 1280x720");
      // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails on "720x2".
      const std::size_t x = text.find('x');
      if (x == std::string::npos || !ParseNumber(text.substr(0, x), o.windowWidth) ||
          !ParseNumber(text.substr(x + 1), o.windowHeight) || o.windowWidth < 64 || o.windowWidth > 8192 ||
          o.windowHeight < 64 || o.windowHeight > 8192) {
        return fail(bad + text);
      }
    } else if (arg == "--dino") {
      if (!value(o.dino) || o.dino.empty()) return fail("--dino needs a name or an index");
    } else if (arg == "--consent") {
      if (!value(o.consent)) return fail("--consent needs accept or deny");
      if (o.consent != "accept" && o.consent != "deny") return fail("--consent: not accept or deny: " + o.consent);
    } else {
      return fail("unknown option: " + arg);
    }
  }
  return result;
}

int ResolveDino(const std::string& wanted, const std::vector<std::string>& names) {
  int index = -1;
  // A whole number is never tried as a name: with five names, "4" is the last one and "5" gives
  // -1.
  if (ParseNumber(wanted, index)) return index >= 0 && index < static_cast<int>(names.size()) ? index : -1;
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first of two equal names wins.
    if (lower(names[i]) == lower(wanted)) return static_cast<int>(i);
  }
  return -1;
}

std::string ResolveAssetsDir(const std::string& flag, const std::string& executablePath) {
  namespace fs = std::filesystem;
  // The flag is returned unchecked, so a wrong folder is reported by whoever reads it and no other
  // folder quietly takes its place.
  if (!flag.empty()) return flag;
  std::error_code ec;
  const fs::path bin = fs::path(executablePath).parent_path();
  for (const fs::path& candidate : {bin / "../share/chompton/assets", bin / "assets", bin / "../assets"}) {
    // The first folder that exists wins: /usr/bin/chompton tries /usr/share/chompton/assets before
    // /usr/bin/assets. With ec, a candidate that cannot be examined is passed over instead of
    // throwing.
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
  }
  return CHOMPTON_SOURCE_ASSETS;
}

}  // namespace chompton
