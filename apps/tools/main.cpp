// chompton-tool: developer commands on a data folder and the assets.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/tools/tool_command.h"
#include "platform/core/core.h"

namespace chompton_tool {
// The list is a local static, made at the first call. Registrations in other source files can
// therefore add to it during start-up, whatever order their constructors run in.
std::vector<ToolCommand>& ToolCommands() {
  static std::vector<ToolCommand> commands;
  return commands;
}
}  // namespace chompton_tool

namespace {
int Usage(FILE* out) {
  // This is a copy, so sorting the help text leaves the shared list in its own order.
  auto commands = chompton_tool::ToolCommands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "Usage: chompton-tool <command> [options]\nCommands:\n  version        print the version\n");
  for (const auto& command : commands) {
    std::fprintf(out, "  %-14s %s\n", command.name.c_str(), command.summary.c_str());
    if (!command.usage.empty()) std::fprintf(out, "%s", command.usage.c_str());
  }
  // Help that was asked for goes to stdout and counts as success; help shown after a mistake
  // returns 2.
  return out == stderr ? 2 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage(stderr);
  if (args[0] == "--help" || args[0] == "help") return Usage(stdout);
  if (args[0] == "version" || args[0] == "--version") {
    std::printf("chompton-tool %s\n", platform::Application::Version().c_str());
    return 0;
  }
  // The first entry with the name wins. The built-in words were tested above, so a command
  // registered as "version" or "help" would not be reached.
  for (const auto& command : chompton_tool::ToolCommands()) {
    if (command.name == args[0]) return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::fprintf(stderr, "chompton-tool: unknown command: %s\n", args[0].c_str());
  return Usage(stderr);
}
