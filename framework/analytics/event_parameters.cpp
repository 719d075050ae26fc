#include "framework/analytics/event_parameters.h"

#include <charconv>

namespace Korvel::Analytics {

std::string ParameterText(const ParameterValue& value) {
  struct Visitor {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int32_t n) const { return std::to_string(n); }
    std::string operator()(std::uint32_t n) const { return std::to_string(n); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(float f) const {
      char buffer[32];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
      return std::string(buffer, result.ptr);
    }
  };
  return std::visit(Visitor{}, value);
}

const char* ParameterTypeName(const ParameterValue& value) {
  static constexpr const char* kNames[] = {"string", "int", "uint", "bool", "float"};
  return kNames[value.index()];
}

EventParameters::EventParameters(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  for (const Entry& entry : entries) Add(entry.first, entry.second);
}

EventParameters& EventParameters::Add(std::string name, ParameterValue value) {
  for (Entry& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
  return *this;
}

const ParameterValue* EventParameters::Find(const std::string& name) const {
  for (const Entry& entry : entries_) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

}  // namespace Korvel::Analytics
