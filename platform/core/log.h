// The platform's log: kinds numbered as the runtime numbers them, a per-kind stack-trace
// level, lines to a rolling file in the data folder (every kind), to stderr (warnings, errors,
// asserts and exceptions; plain lines only when asked) and to listeners (tests, on-screen
// consoles) that see every line.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Object;

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
enum class StackTraceLogType : int { None = 0, ScriptOnly = 1, Full = 2 };

const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type;
  std::string text;        // "tag: message", or the bare message when untagged
  std::string stackTrace;  // empty unless the kind's stack-trace level asks for one
  const Object* context;
};

class Logger {
public:
  using Listener = std::function<void(const LogEntry&)>;

  // Prints "tag: message" (just the message when the tag is empty).
  static void Log(LogType type, std::string_view tag, std::string_view message, const Object* context = nullptr);
  // The exception channel: printed untagged with its stack trace, never filtered.
  static void LogException(const std::exception& exception, const Object* context = nullptr);

  static void SetStackTraceLogType(LogType type, StackTraceLogType level);
  static StackTraceLogType GetStackTraceLogType(LogType type);

  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // Lines also go to <folder>/logs/chompton.log, rolled over at maxBytes (keeps 3 old files).
  static bool OpenLogFile(const std::string& dataFolder, std::size_t maxBytes = 1 << 20);
  static void CloseLogFile();
  static void SetStderrEnabled(bool enabled);
  // Plain Log lines reach stderr only when this is on (off by default): a run's chatter stays in
  // the log file, and the terminal shows what went wrong.
  static void SetStderrShowsLog(bool shows);
  // Whether a line of that kind would reach anything (stderr, the file or a listener), so that a
  // caller in a frame can skip formatting a line nobody keeps.
  static bool Records(LogType type);

  // Empty for None. Every build type carries line tables, so frames name function, file and line.
  static std::string CaptureStackTrace(StackTraceLogType level, int skipFrames = 1);
};

// Untagged shortcuts for runtime and game code that logs straight to the platform.
namespace Debug {
void Log(std::string_view message, const Object* context = nullptr);
void LogWarning(std::string_view message, const Object* context = nullptr);
void LogError(std::string_view message, const Object* context = nullptr);
void LogException(const std::exception& exception, const Object* context = nullptr);
// Logs an Assert entry when condition is false.
void Assert(bool condition, std::string_view message = "Assertion failed", const Object* context = nullptr);
}  // namespace Debug

}  // namespace platform
