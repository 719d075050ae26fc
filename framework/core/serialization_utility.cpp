/*
 * Does the non-template work behind the serializer's templates, turning XML text into bytes and
 * back and moving bytes to and from files. Encoding and decoding let exceptions through to their
 * callers, which turn them into an empty result or a default. The file helpers return false
 * instead.
 */
#include "framework/core/serialization_utility.h"

#include "platform/storage/storage.h"

namespace Korvel {

Bytes SerializationUtility::EncodeXml(std::string_view xml, bool compress, const AesCbc* encryption) {
  Bytes stream;
  EncodeXmlInto(xml, compress, encryption, stream);
  return stream;
}

void SerializationUtility::EncodeXmlInto(std::string_view xml, bool compress, const AesCbc* encryption, Bytes& out) {
  out.assign(xml.begin(), xml.end());
  // Compression must come before encryption, as ciphertext hardly shrinks; DecodeToXml undoes the
  // two in the opposite order.
  ZipUtility::HandleCompression(compress, out);
  AESEncryption::EncryptStream(out, encryption);
}

std::string SerializationUtility::DecodeToXml(ByteView bytes, bool compressed, const AesCbc* encryption) {
  const Bytes plain = AESEncryption::Decrypt(bytes, encryption);
  Bytes xml;
  ZipUtility::HandleDecompression(compressed, plain, xml);
  return platform::AsText(xml);
}

void SerializationUtility::ReportSerializationFailure(const std::exception& e) {
  DevLog::LogError(LOG_CATEGORY, std::string("Error on Serialization: ") + e.what());
  DevLog::LogException(LOG_CATEGORY, e);
}

bool SerializationUtility::WriteFile(const std::string& filename, ByteView bytes) {
  if (platform::Files::WriteAtomically(filename, platform::AsText(bytes))) return true;
  DevLog::LogError(LOG_CATEGORY, "Could not write " + filename);
  return false;
}

bool SerializationUtility::ReadFile(const std::string& filename, Bytes& bytes) {
  const auto content = platform::Files::ReadAll(filename);
  // Not logged here, unlike a failed write: bytes stays untouched and DeserializeFromFile returns
  // its default.
  if (!content) return false;
  bytes.assign(content->begin(), content->end());
  return true;
}

}  // namespace Korvel
