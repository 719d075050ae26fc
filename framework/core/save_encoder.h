// Encodes the save's blobs into buffers kept from one save to the next: the dictionary's blob
// (XML, gzip, AES, Base64) and a handler's wrapper (XML, Base64). The bytes are those of
// SerializationUtility::SerializeToBase64 for the same object; once the buffers have grown to the
// save's size, an autosave encodes without asking the heap for memory.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/aes_encryption.h"
#include "framework/core/save_data_handler.h"
#include "framework/core/serializable_dictionary.h"
#include "platform/codec/codec.h"

namespace Korvel {

class SaveEncoder {
public:
  // The Base64 blob of the dictionary, valid until the next call. Throws as the codecs do.
  const std::string& Dictionary(const StringDictionary& dictionary, bool compressed, const AesCbc* cipher);
  // The Base64 text of the wrapper (neither compressed nor encrypted), valid until the next call.
  const std::string& Wrapper(const SaveDataWrapper& wrapper);
  // The same for a wrapper of this data and version, without making one.
  const std::string& Wrapper(std::string_view data, int version);

  // The XML text alone, as platform::Xml::Write gives it for the element form (tests compare them).
  static void WriteDictionaryXml(const StringDictionary& dictionary, std::string& out);
  static void WriteWrapperXml(const SaveDataWrapper& wrapper, std::string& out);
  static void WriteWrapperXml(const std::string_view* data, int version, std::string& out);

private:
  const std::string& Encode(bool compressed, const AesCbc* cipher);

  std::string xml_;
  platform::Bytes zipped_;
  platform::Bytes encrypted_;
  std::string comment_;
  std::string blob_;
  platform::Gzip::Compressor compressor_;
};

}  // namespace Korvel
