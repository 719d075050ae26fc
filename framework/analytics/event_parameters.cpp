/*
 * Converts analytics values to text and type names, and implements the ordered map holding an
 * event's parameters. The live entries are the first size_ of entries_; those behind them are
 * leftovers whose strings Slot hands out again to Set and copy assignment, while Add moves its
 * arguments in. Names are found by a linear scan before anything is appended, so a name occurs
 * once.
 */
#include "framework/analytics/event_parameters.h"

#include <algorithm>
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
      // With no precision given, to_chars writes the shortest text that reads back as the same
      // float, so 0.1f gives "0.1". It adds no terminator, hence the string ends at result.ptr.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
      return std::string(buffer, result.ptr);
    }
  };
  return std::visit(Visitor{}, value);
}

const char* ParameterTypeName(const ParameterValue& value) {
  // Indexed by the variant's alternative, so the names must keep the order of the types in
  // ParameterValue.
  static constexpr const char* kNames[] = {"string", "int", "uint", "bool", "float"};
  return kNames[value.index()];
}

EventParameters::EventParameters(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  for (const Entry& entry : entries) Add(entry.first, entry.second);
}

EventParameters::EventParameters(const EventParameters& other)
    : entries_(other.begin(), other.end()), size_(other.size_) {}

EventParameters& EventParameters::operator=(const EventParameters& other) {
  if (this == &other) return *this;
  Clear();
  for (const Entry& entry : other) {
    Entry& slot = Slot(entry.first);
    if (const auto* text = std::get_if<std::string>(&entry.second)) {
      if (auto* kept = std::get_if<std::string>(&slot.second)) {
        kept->assign(*text);
        continue;
      }
    }
    slot.second = entry.second;
  }
  return *this;
}

EventParameters::EventParameters(EventParameters&& other) noexcept
    : entries_(std::move(other.entries_)), size_(other.size_) {
  // Emptied together with its count, so the source's end() stays inside its vector and it can be
  // filled again.
  other.entries_.clear();
  other.size_ = 0;
}

EventParameters& EventParameters::operator=(EventParameters&& other) noexcept {
  if (this == &other) return *this;
  entries_ = std::move(other.entries_);
  size_ = other.size_;
  other.entries_.clear();
  other.size_ = 0;
  return *this;
}

void EventParameters::Reserve(std::size_t entries, std::size_t nameRoom) {
  // Capacity alone would not do: Slot reuses entries that exist, so they are constructed here,
  // while size_ stays as it was and keeps them out of sight.
  entries_.reserve(entries);
  while (entries_.size() < entries) entries_.emplace_back().first.reserve(nameRoom);
}

EventParameters::Entry& EventParameters::Slot(std::string_view name) {
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries_[i].first == name) return entries_[i];
  }
  if (size_ == entries_.size()) entries_.emplace_back();
  Entry& slot = entries_[size_++];
  // Just the name is written. The value may still be an earlier event's, so the caller must
  // overwrite it.
  slot.first.assign(name);
  return slot;
}

EventParameters& EventParameters::Add(std::string name, ParameterValue value) {
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries_[i].first == name) {
      entries_[i].second = std::move(value);
      return *this;
    }
  }
  if (size_ == entries_.size()) {
    entries_.emplace_back(std::move(name), std::move(value));
  } else {
    entries_[size_] = Entry(std::move(name), std::move(value));
  }
  ++size_;
  return *this;
}

EventParameters& EventParameters::Set(std::string_view name, std::string_view text) {
  Entry& slot = Slot(name);
  if (auto* kept = std::get_if<std::string>(&slot.second)) {
    kept->assign(text);
  } else {
    slot.second.emplace<std::string>(text);
  }
  return *this;
}

const ParameterValue* EventParameters::Find(std::string_view name) const {
  for (const Entry& entry : *this) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

bool EventParameters::operator==(const EventParameters& other) const {
  // Order counts, and so does the type held: a signed 1 and an unsigned 1 differ.
  return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

}  // namespace Korvel::Analytics
