/*
 * Tags diagnostic lines and decides which of them reach the platform logger. The Log, LogWarning
 * and LogError overloads differ only in the context and kind they fill in; all of them end in
 * Emit, which holds the filter. LogDevelopment and LogException call the logger directly and so
 * pass around that filter. The application tag is worked out once and shared by all tagged lines.
 */
#include "framework/core/dev_log.h"

#include <cctype>

#include "platform/core/core.h"

namespace Korvel {

// "com.example.game" gives "GAME"; an identifier without a dot is used whole. The cast to unsigned
// char is needed because toupper is undefined for negative char values.
std::string DevLog::MakeTag(std::string_view identifier) {
  const auto dot = identifier.rfind('.');
  std::string tag(dot == std::string_view::npos ? identifier : identifier.substr(dot + 1));
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tag;
}

const std::string& DevLog::Tag() {
  // Built on the first call, under the language's thread-safe static initialisation; a later
  // change of identifier is not picked up.
  static const std::string tag = MakeTag(platform::Application::Identifier());
  return tag;
}

void DevLog::Emit(const platform::Object* context, LogType kind, std::string_view category, std::string_view message) {
  // Plain and warning lines are dropped before anything is made for them.
  const int number = static_cast<int>(kind);
  // The filter compares the numeric values of LogType, so renumbering that enum would change which
  // lines get through.
  if (number != 0 && number != 1 && number != 4) return;
  std::string tag;
  // The four extra characters are the brackets around the two names.
  tag.reserve(Tag().size() + category.size() + 4);
  tag.append("[").append(Tag()).append("][").append(category).append("]");
  platform::Logger::Log(kind, tag, message, context);
}

void DevLog::LogDevelopment(std::string_view category, std::string_view message) {
  if (!platform::Application::IsDevelopmentBuild()) return;
  platform::Logger::Log(LogType::Log, "[" + Tag() + "][" + std::string(category) + "]", message, nullptr);
}

void DevLog::Log(LogType kind, std::string_view category, std::string_view message) {
  Emit(nullptr, kind, category, message);
}
void DevLog::Log(const platform::Object* context, LogType kind, std::string_view category, std::string_view message) {
  Emit(context, kind, category, message);
}
void DevLog::Log(std::string_view category, std::string_view message) {
  Emit(nullptr, LogType::Log, category, message);
}
void DevLog::Log(const platform::Object* context, std::string_view category, std::string_view message) {
  Emit(context, LogType::Log, category, message);
}
void DevLog::LogWarning(std::string_view category, std::string_view message) {
  Emit(nullptr, LogType::Warning, category, message);
}
void DevLog::LogWarning(const platform::Object* context, std::string_view category, std::string_view message) {
  Emit(context, LogType::Warning, category, message);
}
void DevLog::LogError(std::string_view category, std::string_view message) {
  Emit(nullptr, LogType::Error, category, message);
}
void DevLog::LogError(const platform::Object* context, std::string_view category, std::string_view message) {
  Emit(context, LogType::Error, category, message);
}
void DevLog::LogException(std::string_view /*category*/, const std::exception& exception) {
  platform::Logger::LogException(exception);
}

}  // namespace Korvel
