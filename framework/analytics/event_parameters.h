// The values analytics events and user properties carry: a text, a 32-bit signed or unsigned
// integer, a bool or a 32-bit float, and the parameter map of one event, which keeps its
// entries in the order they were added because platforms receive them in that order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Korvel::Analytics {

using ParameterValue = std::variant<std::string, std::int32_t, std::uint32_t, bool, float>;

// The value as text, culture-independent: "12", "true", "0.5", or the text itself.
std::string ParameterText(const ParameterValue& value);
// "string", "int", "uint", "bool" or "float".
const char* ParameterTypeName(const ParameterValue& value);

// A record can be reused for event after event: Clear empties it while every entry it ever had
// keeps its room, and Set writes a name and value into those entries, so a warm record builds
// its next event without allocating. Only the entries added since the last Clear are part of
// it (iteration, size, Find, copies and comparison see nothing else).
class EventParameters {
public:
  using Entry = std::pair<std::string, ParameterValue>;

  EventParameters() = default;
  EventParameters(std::initializer_list<Entry> entries);
  EventParameters(const EventParameters& other);
  EventParameters& operator=(const EventParameters& other);
  EventParameters(EventParameters&& other) noexcept;
  EventParameters& operator=(EventParameters&& other) noexcept;

  // A name already present keeps its place and takes the new value.
  EventParameters& Add(std::string name, ParameterValue value);
  // Text literals are texts, not bools.
  EventParameters& Add(std::string name, const char* text) { return Add(std::move(name), std::string(text)); }

  // Add for a reused record: the name and a text are copied into kept entries.
  EventParameters& Set(std::string_view name, std::string_view text);
  EventParameters& Set(std::string_view name, const char* text) { return Set(name, std::string_view(text)); }
  EventParameters& Set(std::string_view name, std::int32_t value) { return SetScalar(name, value); }
  EventParameters& Set(std::string_view name, std::uint32_t value) { return SetScalar(name, value); }
  EventParameters& Set(std::string_view name, bool value) { return SetScalar(name, value); }
  EventParameters& Set(std::string_view name, float value) { return SetScalar(name, value); }
  // Empties the record for its next event.
  void Clear() { size_ = 0; }
  // Makes room up front for a record of this many entries with names of up to nameRoom
  // characters, so even its first event allocates nothing.
  void Reserve(std::size_t entries, std::size_t nameRoom = 32);

  const ParameterValue* Find(std::string_view name) const;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.begin() + static_cast<std::ptrdiff_t>(size_); }
  // The entries in order, as one contiguous run.
  std::span<const Entry> Entries() const { return {entries_.data(), size_}; }
  bool operator==(const EventParameters& other) const;

private:
  // The entry for name: the one that has it, or the next kept (or new) entry, named.
  Entry& Slot(std::string_view name);
  template <typename T>
  EventParameters& SetScalar(std::string_view name, T value) {
    Slot(name).second = value;
    return *this;
  }

  std::vector<Entry> entries_;  // the first size_ are the record's; the rest wait for reuse
  std::size_t size_ = 0;
};

}  // namespace Korvel::Analytics
