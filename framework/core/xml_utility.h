// The framework's XML serializer: turns records into the element form stored in saves and slot
// files (an element named after the type, one child per public field in declaration order) and
// reads them back. A record opts in with a type name and one field list used both ways:
//
//   struct SaveDataWrapper {
//     std::optional<std::string> data;  // an absent text is left out
//     int version = 0;
//     static constexpr const char* XmlTypeName = "SaveDataWrapper";
//     template <typename Self, typename Visit>
//     static void XmlFields(Self& self, Visit& visit) {
//       visit("data", self.data);
//       visit("version", self.version);
//     }
//   };
//
// Field types: std::string, std::optional<T>, bool, integers, enums (as their number), float,
// double, std::vector<T>, and other records. A type with its own element form (the dictionary)
// provides WriteXml(XmlElement&) const and ReadXml(const XmlElement&) instead of XmlFields.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/codec/codec.h"

namespace Korvel {

using platform::Bytes;
using platform::XmlElement;

// Raised while reading an element that does not hold what the field's type needs.
class XmlFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace xml_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
concept FieldRecord = requires {
  T::XmlTypeName;
};
template <typename T>
concept CustomElement = requires(const T& c, T& m, XmlElement& out, const XmlElement& in) {
  c.WriteXml(out);
  m.ReadXml(in);
  T::XmlTypeName();
};

}  // namespace xml_detail

// The element name the serializer gives a type: "string", "int", "boolean", "float", "double",
// "long", a record's XmlTypeName, a dictionary's generated name.
template <typename T>
std::string XmlTypeNameOf() {
  if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (std::is_same_v<T, bool>)
    return "boolean";
  else if constexpr (std::is_same_v<T, float>)
    return "float";
  else if constexpr (std::is_same_v<T, double>)
    return "double";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "long";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "unsignedByte";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "unsignedInt";
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return "int";
  else if constexpr (xml_detail::CustomElement<T>)
    return T::XmlTypeName();
  else if constexpr (xml_detail::FieldRecord<T>)
    return T::XmlTypeName;
  else if constexpr (xml_detail::IsVector<T>::value)
    return "ArrayOf" + XmlTypeNameOf<typename T::value_type>();
  else
    static_assert(sizeof(T) == 0, "type has no XML form");
}

// The name a type takes inside a generated name ("SerializableDictionaryOfStringString").
template <typename T>
std::string XmlGenericArgumentName() {
  if constexpr (std::is_same_v<T, std::string>)
    return "String";
  else if constexpr (std::is_same_v<T, bool>)
    return "Boolean";
  else if constexpr (std::is_same_v<T, float>)
    return "Single";
  else if constexpr (std::is_same_v<T, double>)
    return "Double";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "Int64";
  else if constexpr (std::is_integral_v<T>)
    return "Int32";
  else
    return XmlTypeNameOf<T>();
}

namespace xml_detail {

template <typename T>
void WriteValue(XmlElement& element, const T& value);
template <typename T>
void ReadValue(const XmlElement& element, T& value);

template <typename Number>
Number ParseNumber(const XmlElement& element) {
  std::string_view text = element.text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    throw XmlFormatError("element <" + element.name + "> holds \"" + element.text + "\", not a number");
  }
  return value;
}

// The child element `index` of `parent` named `name`: the one already there when the parent is
// written again (its texts keep their room), a new one past the end.
inline XmlElement& ChildAt(XmlElement& parent, std::size_t index, std::string_view name) {
  if (index == parent.children.size()) return parent.Add(std::string(name));
  XmlElement& child = parent.children[index];
  if (child.name != name) child.name.assign(name);
  return child;
}

// Writes the fields in order over the parent's children; Finish drops children a previous write
// left beyond them (an optional field now absent).
struct FieldWriter {
  XmlElement& parent;
  std::size_t next = 0;
  template <typename T>
  void operator()(const char* name, const T& value) {
    if constexpr (IsOptional<T>::value) {
      if (!value.has_value()) return;
      (*this)(name, *value);
    } else {
      XmlElement& child = ChildAt(parent, next++, name);
      WriteValue(child, value);
    }
  }
  void Finish() { parent.children.resize(next); }
};

struct FieldReader {
  const XmlElement& parent;
  template <typename T>
  void operator()(const char* name, T& value) {
    const XmlElement* child = parent.Child(name);
    if (child == nullptr) return;  // a missing field keeps its default
    if constexpr (IsOptional<T>::value) {
      typename T::value_type inner{};
      ReadValue(*child, inner);
      value = std::move(inner);
    } else {
      ReadValue(*child, value);
    }
  }
};

// Writes the value into the element. An element written before is written over in place: its
// children are reused in order and the ones left over removed, so the result is the same as on a
// fresh element.
template <typename T>
void WriteValue(XmlElement& element, const T& value) {
  if constexpr (!FieldRecord<T> && !IsVector<T>::value && !CustomElement<T>) element.children.clear();
  if constexpr (std::is_same_v<T, std::string>) {
    element.text = value;
  } else if constexpr (std::is_same_v<T, bool>) {
    element.text = value ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    element.text = std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_arithmetic_v<T>) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    element.text.assign(buffer, result.ptr);
  } else if constexpr (CustomElement<T>) {
    element.text.clear();
    element.children.clear();
    value.WriteXml(element);
  } else if constexpr (FieldRecord<T>) {
    element.text.clear();
    FieldWriter writer{element};
    T::XmlFields(value, writer);
    writer.Finish();
  } else if constexpr (IsVector<T>::value) {
    element.text.clear();
    static const std::string itemName = XmlTypeNameOf<typename T::value_type>();
    std::size_t next = 0;
    for (const auto& item : value) WriteValue(ChildAt(element, next++, itemName), item);
    element.children.resize(next);
  } else {
    static_assert(sizeof(T) == 0, "type has no XML form");
  }
}

template <typename T>
void ReadValue(const XmlElement& element, T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    value = element.text;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (element.text == "true" || element.text == "1")
      value = true;
    else if (element.text == "false" || element.text == "0")
      value = false;
    else
      throw XmlFormatError("element <" + element.name + "> holds \"" + element.text + "\", not a boolean");
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(ParseNumber<std::underlying_type_t<T>>(element));
  } else if constexpr (std::is_arithmetic_v<T>) {
    value = ParseNumber<T>(element);
  } else if constexpr (CustomElement<T>) {
    value.ReadXml(element);
  } else if constexpr (FieldRecord<T>) {
    FieldReader reader{element};
    T::XmlFields(value, reader);
  } else if constexpr (IsVector<T>::value) {
    value.clear();
    const std::string itemName = XmlTypeNameOf<typename T::value_type>();
    for (const auto& child : element.children) {
      if (child.name != itemName) continue;
      typename T::value_type item{};
      ReadValue(child, item);
      value.push_back(std::move(item));
    }
  } else {
    static_assert(sizeof(T) == 0, "type has no XML form");
  }
}

const XmlElement* FindFirst(const std::vector<XmlElement>& elements, std::string_view name);

}  // namespace xml_detail

// How the writer lays text out; the codec room's writer applies exactly these.
struct XmlWriterSettings {
  const char* encoding = "utf-8";
  const char* indentChars = "\t";
  bool newLineOnAttributes = true;
  bool omitXmlDeclaration = true;
};

class XmlUtility {
public:
  static constexpr XmlWriterSettings XML_SETTINGS{};
  static constexpr const char* XML_EMPTY_QUALIFIER = "";
  // The only namespace declared is the empty one, so no namespace attributes are written.
  static constexpr const char* XML_NAMESPACES[] = {XML_EMPTY_QUALIFIER};

  // The element form of an object, root named after its type.
  template <typename T>
  static XmlElement ToElement(const T& obj) {
    XmlElement root;
    ToElementInto(obj, root);
    return root;
  }
  // The same into an element written before, reusing its parts (see WriteValue).
  template <typename T>
  static void ToElementInto(const T& obj, XmlElement& root) {
    static const std::string name = XmlTypeNameOf<T>();
    if (root.name != name) root.name = name;
    xml_detail::WriteValue(root, obj);
  }

  // Appends the object's XML text to the stream.
  template <typename T>
  static void ObjectToXMLStream(const T& obj, Bytes& stream) {
    const std::string text = platform::Xml::Write(ToElement(obj));
    stream.insert(stream.end(), text.begin(), text.end());
  }

  // Parses a fragment of elements; throws platform::CodecError for text that is not XML.
  static std::vector<XmlElement> CreateXmlReader(platform::ByteView stream) {
    return platform::Xml::ReadFragment(platform::AsText(stream));
  }

  // Reads the first element (depth first, in document order) named after T into result.
  // False when there is none. Throws XmlFormatError when that element is malformed.
  template <typename T>
  static bool DeserializeXML(T& result, const std::vector<XmlElement>& reader) {
    const XmlElement* found = xml_detail::FindFirst(reader, XmlTypeNameOf<T>());
    if (found == nullptr) return false;
    T value{};
    xml_detail::ReadValue(*found, value);
    result = std::move(value);
    return true;
  }
  template <typename T>
  static bool DeserializeXML(T& result, platform::ByteView stream) {
    return DeserializeXML(result, CreateXmlReader(stream));
  }
};

}  // namespace Korvel
