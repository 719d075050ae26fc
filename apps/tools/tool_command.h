// A chompton-tool command. Each command file defines one and registers it with a static
// ToolCommandRegistration; main.cpp lists and dispatches them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace chompton_tool {

struct ToolCommand {
  std::string name;     // "save", "ntp", "assets"
  std::string summary;  // one line for the help text
  std::string usage;    // the sub-command lines
  // args excludes the command name. Returns the exit code; errors go to stderr.
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<ToolCommand>& ToolCommands();

struct ToolCommandRegistration {
  explicit ToolCommandRegistration(ToolCommand command) { ToolCommands().push_back(std::move(command)); }
};

}  // namespace chompton_tool
