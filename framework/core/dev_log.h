// The framework's single entry point for diagnostics. Every line is tagged
// "[APP][Category]" and only errors, failed assertions and exceptions reach the platform
// log; plain and warning lines are formatted and then dropped.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/core/core.h"

namespace platform {
class Object;
}

namespace Korvel {

using platform::LogType;

class DevLog {
public:
  static void Log(LogType kind, std::string_view category, std::string_view message);
  static void Log(const platform::Object* context, LogType kind, std::string_view category, std::string_view message);
  template <typename A0, typename... A>
  static void Log(LogType kind, std::string_view category, const char* format, const A0& arg0, const A&... args) {
    Emit(nullptr, kind, category, FormatSafely(format, arg0, args...));
  }
  template <typename A0, typename... A>
  static void Log(const platform::Object* context, LogType kind, std::string_view category, const char* format,
                  const A0& arg0, const A&... args) {
    Emit(context, kind, category, FormatSafely(format, arg0, args...));
  }

  static void Log(std::string_view category, std::string_view message);
  static void Log(const platform::Object* context, std::string_view category, std::string_view message);
  template <typename A0, typename... A>
  static void Log(std::string_view category, const char* format, const A0& arg0, const A&... args) {
    Emit(nullptr, LogType::Log, category, FormatSafely(format, arg0, args...));
  }
  template <typename A0, typename... A>
  static void Log(const platform::Object* context, std::string_view category, const char* format, const A0& arg0,
                  const A&... args) {
    Emit(context, LogType::Log, category, FormatSafely(format, arg0, args...));
  }

  static void LogWarning(std::string_view category, std::string_view message);
  static void LogWarning(const platform::Object* context, std::string_view category, std::string_view message);

  static void LogError(std::string_view category, std::string_view message);
  static void LogError(const platform::Object* context, std::string_view category, std::string_view message);
  template <typename A0, typename... A>
  static void LogError(std::string_view category, const char* format, const A0& arg0, const A&... args) {
    Emit(nullptr, LogType::Error, category, FormatSafely(format, arg0, args...));
  }

  // A plain line a development build asked for by a setting of its own (the analytics event
  // log): tagged like the others and let through the filter, in development builds only.
  static void LogDevelopment(std::string_view category, std::string_view message);

  // Printed with its stack trace, untagged and unfiltered.
  static void LogException(std::string_view category, const std::exception& exception);

  // The application tag: the identifier's last dot-separated segment in upper case.
  static std::string MakeTag(std::string_view identifier);

  // Never throws for a bad format: the format string comes back with the error appended.
  template <typename... A>
  static std::string FormatSafely(const char* format, const A&... args) {
    try {
      return platform::Format(format, args...);
    } catch (const platform::FormatError& e) {
      return std::string(format) + " (FORMAT EXCEPTION: " + e.what() + ")";
    } catch (const platform::ArgumentNullError& e) {
      if (format == nullptr) return std::string("(ARGUMENT NULL EXCEPTION: ") + e.what() + ")";
      return std::string(format) + " (ARGUMENT NULL EXCEPTION: " + e.what() + ")";
    }
  }

private:
  static const std::string& Tag();
  static void Emit(const platform::Object* context, LogType kind, std::string_view category, std::string_view message);
};

}  // namespace Korvel
