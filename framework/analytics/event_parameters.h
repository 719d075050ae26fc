// The values analytics events and user properties carry: a text, a 32-bit signed or unsigned
// integer, a bool or a 32-bit float, and the parameter map of one event, which keeps its
// entries in the order they were added because platforms receive them in that order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Korvel::Analytics {

using ParameterValue = std::variant<std::string, std::int32_t, std::uint32_t, bool, float>;

// The value as text, culture-independent: "12", "true", "0.5", or the text itself.
std::string ParameterText(const ParameterValue& value);
// "string", "int", "uint", "bool" or "float".
const char* ParameterTypeName(const ParameterValue& value);

class EventParameters {
public:
  using Entry = std::pair<std::string, ParameterValue>;

  EventParameters() = default;
  EventParameters(std::initializer_list<Entry> entries);

  // A name already present keeps its place and takes the new value.
  EventParameters& Add(std::string name, ParameterValue value);
  // Text literals are texts, not bools.
  EventParameters& Add(std::string name, const char* text) { return Add(std::move(name), std::string(text)); }
  const ParameterValue* Find(const std::string& name) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  bool operator==(const EventParameters&) const = default;

private:
  std::vector<Entry> entries_;
};

}  // namespace Korvel::Analytics
