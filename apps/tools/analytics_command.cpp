// chompton-tool analytics: a local collector for the game's outside-service clients, and a
// listing of what waits in a data folder's outboxes.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/tools/tool_command.h"
#include "platform/core/core.h"
#include "platform/services/services.h"
#include "platform/storage/storage.h"

namespace {

namespace services = platform::services;

// The handler may interrupt the program anywhere, so it only sets this flag, of the type the
// language allows it to write; Serve polls it and does the real shutdown.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// The collector's bodies are JSON objects already; the form-encoded ones were stored as JSON.
std::string EventLine(const services::CollectorEvent& e) {
  // The body goes in unquoted, as a nested object, so the line is valid JSON only as long as the
  // body is.
  return "{\"service\":" + Quote(e.service) + ",\"id\":" + Quote(e.id) + ",\"name\":" + Quote(e.name) +
         ",\"event\":" + e.body + "}";
}

// On success i rests on the value, and the caller's loop then steps past it. On failure the reason
// is already printed and i and out are unchanged, so callers just return 2.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out) {
  if (i + 1 >= args.size()) {
    std::fprintf(stderr, "chompton-tool analytics: %s needs a value\n", args[i].c_str());
    return false;
  }
  if (args[i + 1].empty()) {
    // An empty folder or file name would quietly fall back to the working directory.
    std::fprintf(stderr, "chompton-tool analytics: %s needs a value, not an empty text\n", args[i].c_str());
    return false;
  }
  out = args[++i];
  return true;
}

int Serve(const std::vector<std::string>& args) {
  int port = 8765;
  std::string db = "analytics-collector.sqlite3";
  const char* envSecret = std::getenv("CHOMPTON_GAMEANALYTICS_SECRET");
  // The environment gives the default and --secret replaces it.
  std::string secret = envSecret != nullptr ? envSecret : "";
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--port") {
      if (!TakeValue(args, i, value)) return 2;
      // At most five digits reach std::stoi, so it cannot throw: 99999 is converted and then fails
      // the range check, while "80a" becomes -1 and fails the same check.
      const bool digits =
          !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
      port = digits ? std::stoi(value) : -1;
      if (port < 0 || port > 65535) {
        std::fprintf(stderr, "chompton-tool analytics: --port takes a number in 0..65535, got \"%s\"\n", value.c_str());
        return 2;
      }
    } else if (args[i] == "--db") {
      if (!TakeValue(args, i, db)) return 2;
    } else if (args[i] == "--secret") {
      if (!TakeValue(args, i, secret)) return 2;
    } else {
      std::fprintf(stderr, "chompton-tool analytics: unknown option %s\n", args[i].c_str());
      return 2;
    }
  }
  // Checked after all the options are read, since either source may supply the key; a variable
  // that is set but empty counts as missing.
  if (secret.empty()) {
    std::fprintf(stderr,
                 "chompton-tool analytics: the design events' signatures need the secret key: pass --secret or set "
                 "CHOMPTON_GAMEANALYTICS_SECRET (the game reads the same variable)\n");
    return 2;
  }
  try {
    services::Collector collector(db, secret);
    std::mutex out;
    // Registered before Start, so the handler is in place when the first event arrives. The lock
    // keeps each line and its flush together if events come from several threads, and the flush
    // lets a program reading through a pipe see each event at once.
    collector.OnEvent([&](const services::CollectorEvent& e) {
      std::lock_guard lock(out);
      std::printf("%s\n", EventLine(e).c_str());
      std::fflush(stdout);
    });
    const int bound = collector.Start(port);
    if (bound < 0) {
      std::fprintf(stderr, "chompton-tool analytics: cannot listen on 127.0.0.1:%d\n", port);
      return 1;
    }
    // Messages go to stderr, which leaves stdout with nothing but event lines. The port shown is
    // the one Start returned, not the one asked for.
    std::fprintf(stderr, "chompton-tool analytics: collecting on http://127.0.0.1:%d into %s\n", bound, db.c_str());
    // Installed only once the collector is listening; from here Ctrl-C ends the loop below, within
    // about a tenth of a second, and the totals are still printed.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (stopRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Serving is stopped while the mutex that the handler holds by reference still exists.
    collector.StopServing();
    std::fprintf(stderr, "chompton-tool analytics: %lld events stored, %lld repeats ignored\n",
                 static_cast<long long>(collector.StoredCount()), static_cast<long long>(collector.RepeatCount()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chompton-tool analytics: %s\n", e.what());
    return 1;
  }
  return 0;
}

int ListOutbox(const std::vector<std::string>& args) {
  std::string dataDir = platform::Application::DefaultPersistentDataPath();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--data-dir") {
      if (!TakeValue(args, i, dataDir)) return 2;
    } else {
      std::fprintf(stderr, "chompton-tool analytics: unknown option %s\n", args[i].c_str());
      return 2;
    }
  }
  const std::string folder = platform::Files::Join(dataDir, "outbox");
  // A mistyped data folder ends here with exit code 1 instead of looking like an empty list.
  if (!platform::Files::IsFolder(folder)) {
    std::fprintf(stderr, "chompton-tool analytics: no outbox folder in %s\n", dataDir.c_str());
    return 1;
  }
  auto files = platform::Files::ListFiles(folder, ".sqlite3");
  // Sorted by name so that the output does not depend on the order of the listing.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    try {
      // The cast comes before the shift because shifting a plain int by 40 bits is undefined.
      services::Outbox box(platform::Files::Join(folder, file), static_cast<std::size_t>(1) << 40);
      const auto c = box.Counts();
      // Drops the 8 characters of ".sqlite3": "social.sqlite3" is listed as "social".
      const std::string client = file.substr(0, file.size() - 8);
      std::printf("{\"client\":%s,\"waiting\":%lld,\"held\":%lld,\"dropped\":%lld,\"rejected\":%lld,\"sent\":%lld}\n",
                  Quote(client).c_str(), static_cast<long long>(c.waiting), static_cast<long long>(c.held),
                  static_cast<long long>(c.dropped), static_cast<long long>(c.rejected),
                  static_cast<long long>(c.sent));
      // The counts line comes first, then one line per event. Unlike in EventLine the body is
      // quoted as a string, so the line stays valid JSON whatever the body holds.
      for (const auto& e : box.All()) {
        std::printf("{\"client\":%s,\"id\":%s,\"held\":%s,\"body\":%s}\n", Quote(client).c_str(), Quote(e.id).c_str(),
                    e.held ? "true" : "false", Quote(e.body).c_str());
      }
    } catch (const std::exception& e) {
      // The first outbox that fails ends the listing; lines already printed for earlier files
      // stand.
      std::fprintf(stderr, "chompton-tool analytics: %s: %s\n", file.c_str(), e.what());
      return 1;
    }
  }
  return 0;
}

// The whole argument list is passed on, which is why both subcommands start reading options at
// index 1. Exit code 2 means a usage error, 1 a failure while working.
int Run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "serve") return Serve(args);
  if (!args.empty() && args[0] == "outbox") return ListOutbox(args);
  std::fprintf(stderr,
               "chompton-tool analytics: usage: analytics serve [--port N] [--db FILE] [--secret KEY] | "
               "analytics outbox [--data-dir D]\n");
  return 2;
}

// Run is reached only through this object, which is built during static initialisation. The help
// text repeats the default port set in Serve and the options listed in Run, so the three change
// together.
const chompton_tool::ToolCommandRegistration registration({
    "analytics",
    "a local collector for the game's analytics, attribution and social clients",
    "                 analytics serve [--port N] [--db FILE] [--secret KEY]\n"
    "                       collect on 127.0.0.1:N (default 8765) into FILE, one JSON line per new event;\n"
    "                       KEY (or CHOMPTON_GAMEANALYTICS_SECRET) checks the design batches' signatures\n"
    "                 analytics outbox [--data-dir D]   what waits in each client's outbox\n",
    Run,
});

}  // namespace
