// A dictionary that keeps its pairs in insertion order and has an XML form: for each pair an
// <item> holding <key> and <value>, each holding the element of its value
// (<item><key><string>k</string></key><value><string>v</string></value></item>).
// Subclasses add content after the items through ReadMoreXML / WriteMoreXML.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/xml_utility.h"
#include "platform/core/core.h"

namespace Korvel {

template <typename TKey, typename TValue>
class SerializableDictionary {
public:
  using Pair = std::pair<TKey, TValue>;

  SerializableDictionary() = default;
  SerializableDictionary(std::initializer_list<Pair> pairs) {
    for (const auto& [k, v] : pairs) Set(k, v);
  }
  virtual ~SerializableDictionary() = default;
  SerializableDictionary(const SerializableDictionary&) = default;
  SerializableDictionary& operator=(const SerializableDictionary&) = default;
  SerializableDictionary(SerializableDictionary&&) noexcept = default;
  SerializableDictionary& operator=(SerializableDictionary&&) noexcept = default;

  static std::string XmlTypeName() {
    return "SerializableDictionaryOf" + XmlGenericArgumentName<TKey>() + XmlGenericArgumentName<TValue>();
  }

  std::size_t Count() const { return pairs_.size(); }
  bool Empty() const { return pairs_.empty(); }
  bool ContainsKey(const TKey& key) const { return index_.count(key) != 0; }
  // Null when absent.
  const TValue* Find(const TKey& key) const requires(!std::is_same_v<TKey, std::string>) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &pairs_[it->second].second;
  }
  // Text keys are also looked up, and text values written in place, without a key made for it:
  // a value that fits the one it replaces takes its memory, and one that does not takes room for
  // twice its length, so a record rewritten a few digits longer after it grows once keeps it.
  const TValue* Find(std::string_view key) const requires std::is_same_v<TKey, std::string> {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &pairs_[it->second].second;
  }
  void Assign(std::string_view key, std::string_view value) requires(
      std::is_same_v<TKey, std::string>&& std::is_same_v<TValue, std::string>) {
    if (const auto it = index_.find(key); it != index_.end()) {
      std::string& held = pairs_[it->second].second;
      if (held.capacity() < value.size()) held.reserve(2 * value.size());
      held.assign(value);
      return;
    }
    std::string made;
    made.reserve(2 * value.size());
    made.assign(value);
    Set(std::string(key), std::move(made));
  }
  // The same room in every text value as Assign leaves, for values read from a file at their
  // exact length.
  void KeepRoomInValues() requires std::is_same_v<TValue, std::string> {
    for (auto& [key, value] : pairs_) {
      if (value.capacity() < 2 * value.size()) value.reserve(2 * value.size());
    }
  }
  // Replaces the value in place (the pair keeps its position) or appends a new pair.
  void Set(const TKey& key, TValue value) {
    const auto it = index_.find(key);
    if (it != index_.end()) {
      pairs_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(key, pairs_.size());
    pairs_.emplace_back(key, std::move(value));
  }
  // Throws std::invalid_argument when the key is already present, as adding twice is a bug.
  void Add(const TKey& key, TValue value) {
    if (ContainsKey(key)) throw std::invalid_argument("An item with the same key has already been added");
    Set(key, std::move(value));
  }
  bool Remove(const TKey& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, position] : index_) {
      if (position > at) --position;
    }
    return true;
  }
  void Clear() {
    pairs_.clear();
    index_.clear();
  }
  const std::vector<Pair>& Pairs() const { return pairs_; }
  auto begin() const { return pairs_.begin(); }
  auto end() const { return pairs_.end(); }

  bool operator==(const SerializableDictionary& other) const { return pairs_ == other.pairs_; }

  void WriteXml(XmlElement& root) const {
    try {
      for (const auto& [key, value] : pairs_) {
        XmlElement& item = root.Add("item");
        xml_detail::WriteValue(item.Add("key").Add(XmlTypeNameOf<TKey>()), key);
        xml_detail::WriteValue(item.Add("value").Add(XmlTypeNameOf<TValue>()), value);
      }
      WriteMoreXML(root);
    } catch (const std::exception& e) {
      platform::Debug::LogError(std::string("[SDIC] Write Exception ") + e.what());
    }
  }

  // Reads the items in order; a malformed item stops the reading with the pairs so far kept.
  void ReadXml(const XmlElement& root) {
    std::size_t at = 0;
    try {
      const std::string keyName = XmlTypeNameOf<TKey>();
      const std::string valueName = XmlTypeNameOf<TValue>();
      for (; at < root.children.size() && root.children[at].name == "item"; ++at) {
        const XmlElement& item = root.children[at];
        const XmlElement* keyElement = Inner(item, "key", keyName);
        const XmlElement* valueElement = Inner(item, "value", valueName);
        TKey key{};
        TValue value{};
        xml_detail::ReadValue(*keyElement, key);
        xml_detail::ReadValue(*valueElement, value);
        if (ContainsKey(key)) throw XmlFormatError("An item with the same key has already been added");
        Set(key, std::move(value));
      }
      ReadMoreXML(root, at);
    } catch (const std::exception& e) {
      platform::Debug::LogError(std::string("[SDIC] Read Exception ") + e.what());
    }
  }

protected:
  // Extra content after the items: `first` is the index in root.children of the first child
  // that is not an item.
  virtual void ReadMoreXML(const XmlElement& root, std::size_t first) {
    (void)root;
    (void)first;
  }
  virtual void WriteMoreXML(XmlElement& root) const { (void)root; }

private:
  static const XmlElement* Inner(const XmlElement& item, const char* wrapper, const std::string& typeName) {
    const XmlElement* outer = item.Child(wrapper);
    if (outer == nullptr) throw XmlFormatError(std::string("item without <") + wrapper + ">");
    const XmlElement* inner = outer->Child(typeName);
    if (inner == nullptr) throw XmlFormatError(std::string("<") + wrapper + "> without <" + typeName + ">");
    return inner;
  }

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  using Index = std::conditional_t<std::is_same_v<TKey, std::string>,
                                   std::unordered_map<TKey, std::size_t, TextHash, std::equal_to<>>,
                                   std::unordered_map<TKey, std::size_t>>;

  std::vector<Pair> pairs_;
  Index index_;
};

using StringDictionary = SerializableDictionary<std::string, std::string>;

}  // namespace Korvel
