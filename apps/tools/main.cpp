// chompton-tool: developer commands on a data folder and the assets.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/application.h"

namespace {
int Usage(FILE* out) {
  std::fprintf(out,
               "Usage: chompton-tool <command> [options]\n"
               "Commands:\n"
               "  version        print the version\n");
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
  std::fprintf(stderr, "chompton-tool: unknown command: %s\n", args[0].c_str());
  return Usage(stderr);
}
