/*
 * Turns log calls into entries and delivers each one to stderr, the log file and the listeners.
 * Log and LogException build the text, capture a stack trace if the kind's level asks for one, and
 * hand the entry to Emit. Settings, listeners and the open file sit in one process-wide state
 * behind a single mutex that is not recursive, so the trace level is fetched and the trace taken
 * before Emit locks it. The Debug functions are thin wrappers that log with an empty tag.
 */
#include "platform/core/log.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct LogState {
  std::mutex mutex;
  // Error, Assert, Warning, Log, Exception: traces only where something went wrong.
  std::array<StackTraceLogType, 5> traceLevels{StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly,
                                               StackTraceLogType::None, StackTraceLogType::None,
                                               StackTraceLogType::ScriptOnly};
  std::vector<std::pair<int, Logger::Listener>> listeners;
  int nextListener = 1;
  bool stderrEnabled = true;
  bool stderrShowsLog = false;
  std::ofstream file;
  std::filesystem::path filePath;
  std::size_t fileBytes = 0;
  std::size_t maxBytes = 1 << 20;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging works during static teardown
  return *state;
}

// Values outside the enum share slot 3, the one for plain Log, so the array is never read or
// written out of bounds.
int Index(LogType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < 5 ? i : 3;
}

// The caller holds the mutex. Files shift from the oldest down, so none is overwritten before it
// has moved: .2 becomes .3 (replacing the old .3), .1 becomes .2, and the current file becomes .1.
// A fresh, empty file then takes the base name.
void RollFile(LogState& s) {
  s.file.close();
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = s.filePath;
  for (int i = 3; i >= 1; --i) {
    fs::path from = i == 1 ? base : fs::path(base.string() + "." + std::to_string(i - 1));
    fs::path to = fs::path(base.string() + "." + std::to_string(i));
    if (fs::exists(from, ec)) fs::rename(from, to, ec);
  }
  s.file.open(base, std::ios::out | std::ios::trunc);
  s.fileBytes = 0;
}

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // UTC, written into a local struct; plain gmtime would share one static buffer between threads.
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

void Emit(const LogEntry& entry) {
  LogState& s = State();
  std::vector<Logger::Listener> listeners;
  {
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled && (entry.type != LogType::Log || s.stderrShowsLog)) {
      std::fprintf(stderr, "%s\n", entry.text.c_str());
      if (!entry.stackTrace.empty()) std::fprintf(stderr, "%s", entry.stackTrace.c_str());
    }
    if (s.file.is_open()) {
      const std::string line = Timestamp() + " " + LogTypeName(entry.type) + " " + entry.text + "\n";
      s.file << line << entry.stackTrace;
      // Flushed after each entry, so what was logged just before a crash has already left the
      // process.
      s.file.flush();
      s.fileBytes += line.size() + entry.stackTrace.size();
      // Checked after the write: an entry is never split between files, and the one that crosses
      // the limit stays in the older file.
      if (s.fileBytes > s.maxBytes) RollFile(s);
    }
    // Listeners are copied under the lock and called after it is released, so a listener may
    // itself log, or add and remove listeners, without deadlock. Several threads can be inside the
    // same listener at once.
    listeners.reserve(s.listeners.size());
    for (const auto& [id, listener] : s.listeners) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) listener(entry);
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Logger::Log(LogType type, std::string_view tag, std::string_view message, const Object* context) {
  LogEntry entry{type, {}, {}, context};
  if (tag.empty()) {
    entry.text.assign(message);
  } else {
    entry.text.reserve(tag.size() + 2 + message.size());
    entry.text.append(tag).append(": ").append(message);
  }
  // The skip of 2 leaves out CaptureStackTrace and this function, so the trace starts at whoever
  // called Log.
  entry.stackTrace = CaptureStackTrace(GetStackTraceLogType(type), 2);
  Emit(entry);
}

void Logger::LogException(const std::exception& exception, const Object* context) {
  LogEntry entry{LogType::Exception, {}, {}, context};
  int status = 0;
  // typeid on the reference gives the thrown object's own type, not std::exception. The demangled
  // name comes from malloc, hence free as the deleter; if demangling fails, the raw name is used.
  // A runtime_error with the message "disk full" is logged as "std::runtime_error: disk full".
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status),
                                              std::free);
  entry.text = std::string(status == 0 && name ? name.get() : typeid(exception).name()) + ": " + exception.what();
  entry.stackTrace = CaptureStackTrace(GetStackTraceLogType(LogType::Exception), 2);
  Emit(entry);
}

void Logger::SetStackTraceLogType(LogType type, StackTraceLogType level) {
  std::lock_guard lock(State().mutex);
  State().traceLevels[static_cast<std::size_t>(Index(type))] = level;
}

StackTraceLogType Logger::GetStackTraceLogType(LogType type) {
  std::lock_guard lock(State().mutex);
  return State().traceLevels[static_cast<std::size_t>(Index(type))];
}

// Ids count up from 1 and are not reused, so a stale id cannot remove someone else's listener.
int Logger::AddListener(Listener listener) {
  std::lock_guard lock(State().mutex);
  const int id = State().nextListener++;
  State().listeners.emplace_back(id, std::move(listener));
  return id;
}

// An unknown id does nothing. An Emit on another thread that has already copied the list may still
// call the listener after this returns.
void Logger::RemoveListener(int id) {
  std::lock_guard lock(State().mutex);
  std::erase_if(State().listeners, [id](const auto& pair) { return pair.first == id; });
}

bool Logger::OpenLogFile(const std::string& dataFolder, std::size_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(dataFolder) / "logs";
  fs::create_directories(folder, ec);
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.file.close();
  s.filePath = folder / "chompton.log";
  s.maxBytes = maxBytes;
  // The file is appended to across runs, so the count starts from its present size; one already
  // over the limit is rolled before anything is written.
  s.fileBytes = fs::exists(s.filePath, ec) ? static_cast<std::size_t>(fs::file_size(s.filePath, ec)) : 0;
  s.file.open(s.filePath, std::ios::out | std::ios::app);
  if (s.file.is_open() && s.fileBytes > s.maxBytes) RollFile(s);
  return s.file.is_open();
}

void Logger::CloseLogFile() {
  std::lock_guard lock(State().mutex);
  State().file.close();
}

void Logger::SetStderrEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().stderrEnabled = enabled;
}

void Logger::SetStderrShowsLog(bool shows) {
  std::lock_guard lock(State().mutex);
  State().stderrShowsLog = shows;
}

// The stderr condition must stay the same as the one in Emit, or callers would skip lines that
// would have been shown.
bool Logger::Records(LogType type) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open() || !s.listeners.empty()) return true;
  return s.stderrEnabled && (type != LogType::Log || s.stderrShowsLog);
}

namespace {

// The 1 asks libbacktrace for a state that several threads may use. Errors are ignored by the
// empty callback; a null state makes CaptureStackTrace return an empty string.
backtrace_state* TraceState() {
  // One shared state for the process; libbacktrace reads our own debug info lazily.
  static backtrace_state* state = backtrace_create_state(
      nullptr, 1, [](void*, const char*, int) {}, nullptr);
  return state;
}

// Lives on CaptureStackTrace's stack and reaches CollectFrame through libbacktrace's void pointer.
struct TraceCollector {
  StackTraceLogType level;
  std::string out;
  int frames = 0;
};

// Names that are not mangled C++ names, such as main, fail to demangle and are returned as they
// are.
std::string Demangle(const char* name) {
  if (name == nullptr) return "?";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : name;
}

int CollectFrame(void* data, uintptr_t pc, const char* filename, int lineno, const char* function) {
  auto& collector = *static_cast<TraceCollector*>(data);
  // Counted before the filter below, so the limit of 64 covers frames that are dropped too. A
  // nonzero return ends the walk; zero goes on to the next frame.
  if (++collector.frames > 64) return 1;
  // Script-only keeps the frames of our own sources; full keeps every frame. A compiler cache
  // that rewrites paths relative to the build folder leaves our files relative, while system
  // headers and libraries keep absolute paths.
  const bool ours = filename != nullptr && (std::string_view(filename).find(CHOMPTON_SOURCE_DIR) == 0 ||
                                            (filename[0] != '\0' && filename[0] != '/'));
  if (collector.level == StackTraceLogType::ScriptOnly && !ours) return 0;
  char address[32];
  std::snprintf(address, sizeof address, "0x%lx", static_cast<unsigned long>(pc));
  collector.out += "  at ";
  // Without a function name the frame shows its address instead, so it still leaves a line in the
  // trace.
  collector.out += function != nullptr ? Demangle(function) : std::string(address);
  if (filename != nullptr) collector.out += " (" + std::string(filename) + ":" + std::to_string(lineno) + ")";
  collector.out += "\n";
  return 0;
}

}  // namespace

std::string Logger::CaptureStackTrace(StackTraceLogType level, int skipFrames) {
  // Returning here spares kinds without traces the cost of creating the backtrace state.
  if (level == StackTraceLogType::None) return {};
  backtrace_state* state = TraceState();
  if (state == nullptr) return {};
  TraceCollector collector{level, {}, 0};
  backtrace_full(
      state, skipFrames, CollectFrame, [](void*, const char*, int) {}, &collector);
  return collector.out;
}

namespace Debug {
void Log(std::string_view message, const Object* context) { Logger::Log(LogType::Log, "", message, context); }
void LogWarning(std::string_view message, const Object* context) {
  Logger::Log(LogType::Warning, "", message, context);
}
void LogError(std::string_view message, const Object* context) { Logger::Log(LogType::Error, "", message, context); }
void LogException(const std::exception& exception, const Object* context) { Logger::LogException(exception, context); }
// A false condition is only logged; execution carries on after the call.
void Assert(bool condition, std::string_view message, const Object* context) {
  if (!condition) Logger::Log(LogType::Assert, "", message, context);
}
}  // namespace Debug

}  // namespace platform
