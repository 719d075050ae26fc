// chompton-tool assets check: reads every asset file and reports every problem at once.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/tools/tool_command.h"
#include "game/game_rules.h"
#include "game/game_types.h"
#include "platform/assets/assets.h"

namespace {

// Returns 2 for a bad command line, 1 when errors were found and 0 when there were none, so a
// build script can tell the cases apart.
int Check(const std::vector<std::string>& args) {
  std::string folder = "assets";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--assets") {
      if (i + 1 == args.size()) {
        std::fprintf(stderr, "chompton-tool assets check: --assets needs a folder\n");
        return 2;
      }
      // Steps over the folder name, so the loop does not read it as an option. When --assets is
      // repeated, the last folder counts.
      folder = args[++i];
    } else {
      std::fprintf(stderr, "chompton-tool assets check: unknown option: %s\n", args[i].c_str());
      return 2;
    }
  }
  platform::AssetRegistry registry;
  RegisterGameTypes(registry);
  platform::AssetDatabase database(registry, folder);
  std::vector<platform::AssetError> errors = database.CheckAll();
  // The game rules run only when CheckAll found nothing, so a run that lists file errors says
  // nothing yet about the rules.
  if (errors.empty()) errors = CheckGameRules(database);
  for (const auto& error : errors) std::fprintf(stderr, "%s\n", error.ToString().c_str());
  if (!errors.empty()) {
    std::fprintf(stderr, "chompton-tool assets check: %zu error%s in %s\n", errors.size(),
                 errors.size() == 1 ? "" : "s", folder.c_str());
    return 1;
  }
  std::printf("assets check: %s is clean\n", folder.c_str());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "check") {
    std::fprintf(stderr, "Usage: chompton-tool assets check [--assets DIR]\n");
    return 2;
  }
  return Check(std::vector<std::string>(args.begin() + 1, args.end()));
}

// The constructor adds the command before main searches the list. Nothing refers to this object by
// name, so a linker taking this code from a static library could leave it out.
const chompton_tool::ToolCommandRegistration registration({
    "assets",
    "validate the asset files",
    "                 assets check [--assets DIR]  report every broken asset file (default DIR: assets)\n",
    Run,
});

}  // namespace
