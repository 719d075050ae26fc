#include "framework/core/save_encoder.h"

#include <charconv>

namespace Korvel {

namespace {

using platform::Xml::AppendClose;
using platform::Xml::AppendLeaf;
using platform::Xml::AppendOpen;

const std::string& DictionaryName() {
  static const std::string name = StringDictionary::XmlTypeName();
  return name;
}

// The writer ends the document without its last line break.
void Finish(std::string& out) {
  while (!out.empty() && out.back() == '\n') out.pop_back();
}

}  // namespace

void SaveEncoder::WriteDictionaryXml(const StringDictionary& dictionary, std::string& out) {
  out.clear();
  const std::string& root = DictionaryName();
  if (dictionary.Empty()) {
    AppendLeaf(out, 0, root, {});
  } else {
    AppendOpen(out, 0, root);
    for (const auto& [key, value] : dictionary) {
      AppendOpen(out, 1, "item");
      AppendOpen(out, 2, "key");
      AppendLeaf(out, 3, "string", key);
      AppendClose(out, 2, "key");
      AppendOpen(out, 2, "value");
      AppendLeaf(out, 3, "string", value);
      AppendClose(out, 2, "value");
      AppendClose(out, 1, "item");
    }
    AppendClose(out, 0, root);
  }
  Finish(out);
}

void SaveEncoder::WriteWrapperXml(const SaveDataWrapper& wrapper, std::string& out) {
  std::string_view data;
  if (wrapper.data) data = *wrapper.data;
  WriteWrapperXml(wrapper.data ? &data : nullptr, wrapper.version, out);
}

void SaveEncoder::WriteWrapperXml(const std::string_view* data, int version, std::string& out) {
  out.clear();
  constexpr std::string_view root = SaveDataWrapper::XmlTypeName;
  char number[16];
  const auto end = std::to_chars(number, number + sizeof number, version).ptr;
  AppendOpen(out, 0, root);
  if (data != nullptr) AppendLeaf(out, 1, "data", *data);
  AppendLeaf(out, 1, "version", std::string_view(number, static_cast<std::size_t>(end - number)));
  AppendClose(out, 0, root);
  Finish(out);
}

const std::string& SaveEncoder::Encode(bool compressed, const AesCbc* cipher) {
  platform::ByteView bytes = platform::AsBytes(xml_);
  if (compressed) {
    // The header's comment is the Base64 MD5 of the plain bytes, as ZipUtility writes it.
    const auto digest = platform::Md5Digest(bytes);
    platform::Base64::EncodeInto(digest, comment_);
    compressor_.Compress(bytes, comment_, zipped_);
    bytes = zipped_;
  }
  if (cipher != nullptr) {
    cipher->EncryptInto(bytes, encrypted_);
    bytes = encrypted_;
  }
  platform::Base64::EncodeInto(bytes, blob_);
  return blob_;
}

const std::string& SaveEncoder::Dictionary(const StringDictionary& dictionary, bool compressed, const AesCbc* cipher) {
  WriteDictionaryXml(dictionary, xml_);
  return Encode(compressed, cipher);
}

const std::string& SaveEncoder::Wrapper(const SaveDataWrapper& wrapper) {
  WriteWrapperXml(wrapper, xml_);
  return Encode(false, nullptr);
}

const std::string& SaveEncoder::Wrapper(std::string_view data, int version) {
  WriteWrapperXml(&data, version, xml_);
  return Encode(false, nullptr);
}

}  // namespace Korvel
