// The chain from objects to bytes and back: XML form, then optionally gzip, then optionally
// AES, then optionally Base64. Writers log and return an empty result on failure; readers
// return the given default on any failure.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "framework/core/aes_encryption.h"
#include "framework/core/dev_log.h"
#include "framework/core/xml_utility.h"
#include "framework/core/zip_utility.h"

namespace Korvel {

class SerializationUtility {
public:
  static constexpr const char* LOG_CATEGORY = "Serialization";

  // Compresses and encrypts an XML text as steps 2 and 3 of the blob. Throws on failure.
  static Bytes EncodeXml(std::string_view xml, bool compress, const AesCbc* encryption);
  // Room to spare in a kept buffer, so that a record whose numbers grow a few digits between saves
  // does not grow the buffer each time.
  template <typename Buffer>
  static void KeepRoom(Buffer& buffer) {
    if (buffer.capacity() < buffer.size() + buffer.size() / 2) buffer.reserve(2 * buffer.size());
  }
  // The same into `out`, keeping its room.
  static void EncodeXmlInto(std::string_view xml, bool compress, const AesCbc* encryption, Bytes& out);
  // The inverse: the XML text inside the bytes. Throws platform::CodecError on failure.
  static std::string DecodeToXml(ByteView bytes, bool compressed, const AesCbc* encryption);

  template <typename T>
  static Bytes SerializeToByteArray(const T& obj, bool compress = false, const AesCbc* encryption = nullptr) {
    try {
      return EncodeXml(platform::Xml::Write(XmlUtility::ToElement(obj)), compress, encryption);
    } catch (const std::exception& e) {
      ReportSerializationFailure(e);
      return {};
    }
  }
  template <typename T>
  static std::string SerializeToBase64(const T& obj, bool compress = false, const AesCbc* encryption = nullptr) {
    return ToStringBase64(SerializeToByteArray(obj, compress, encryption));
  }
  // The buffers of an object serialised again and again (a record saved every run). Once they
  // have grown to the object's size, SerializeToBase64Into allocates nothing for a plain record.
  struct Scratch {
    XmlElement tree;
    std::string xml;
    Bytes bytes;
  };
  // SerializeToBase64's text into `out` (empty on failure, reported as there).
  template <typename T>
  static void SerializeToBase64Into(const T& obj, Scratch& scratch, std::string& out, bool compress = false,
                                    const AesCbc* encryption = nullptr) {
    try {
      XmlUtility::ToElementInto(obj, scratch.tree);
      platform::Xml::WriteInto(scratch.tree, scratch.xml);
      KeepRoom(scratch.xml);
      EncodeXmlInto(scratch.xml, compress, encryption, scratch.bytes);
      KeepRoom(scratch.bytes);
    } catch (const std::exception& e) {
      ReportSerializationFailure(e);
      scratch.bytes.clear();
    }
    platform::Base64::EncodeInto(scratch.bytes, out);
    KeepRoom(out);
  }
  // Writes the bytes to the file atomically. False (and logged) on failure.
  template <typename T>
  static bool SerializeToFile(const T& obj, const std::string& filename, bool compress = false,
                              const AesCbc* encryption = nullptr) {
    const Bytes bytes = SerializeToByteArray(obj, compress, encryption);
    return !bytes.empty() && WriteFile(filename, bytes);
  }

  template <typename T>
  static T DeserializeFromByteArray(ByteView bytes, T defaultValue, bool compressed = false,
                                    const AesCbc* encryption = nullptr) {
    try {
      const std::string xml = DecodeToXml(bytes, compressed, encryption);
      T result{};
      if (XmlUtility::DeserializeXML(result, platform::Xml::ReadFragment(xml))) return result;
    } catch (const std::exception&) {
    }
    return defaultValue;
  }
  template <typename T>
  static T DeserializeFromBase64(std::string_view text, T defaultValue, bool compressed = false,
                                 const AesCbc* encryption = nullptr) {
    if (text.empty()) return defaultValue;
    try {
      return DeserializeFromByteArray<T>(FromStringBase64(text), std::move(defaultValue), compressed, encryption);
    } catch (const std::exception&) {
      return defaultValue;
    }
  }
  template <typename T>
  static T DeserializeFromFile(const std::string& filename, T defaultValue, bool compressed = false,
                               const AesCbc* encryption = nullptr) {
    Bytes bytes;
    if (!ReadFile(filename, bytes)) return defaultValue;
    return DeserializeFromByteArray<T>(bytes, std::move(defaultValue), compressed, encryption);
  }

  static Bytes GetMD5(ByteView bytes) { return platform::Md5(bytes); }
  static std::string GetMD5asBase64(ByteView bytes) { return ToStringBase64(GetMD5(bytes)); }
  static std::string ToStringBase64(ByteView bytes) { return platform::Base64::Encode(bytes); }
  // Throws platform::CodecError for text that is not Base64.
  static Bytes FromStringBase64(std::string_view text) { return platform::Base64::Decode(text); }

private:
  static void ReportSerializationFailure(const std::exception& e);
  static bool WriteFile(const std::string& filename, ByteView bytes);
  static bool ReadFile(const std::string& filename, Bytes& bytes);
};

}  // namespace Korvel
