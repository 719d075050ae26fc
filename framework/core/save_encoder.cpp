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

// Room for `need` bytes in a kept buffer, taken twice over when it has to grow: an autosave a few
// digits longer than the one before fits what that one left.
template <typename Buffer>
void Room(Buffer& buffer, std::size_t need) {
  if (buffer.capacity() < need) buffer.reserve(2 * need);
}

// Base64 of n bytes.
std::size_t Base64Size(std::size_t n) { return 4 * ((n + 2) / 3); }

// At least what the compressor asks its output to hold for n bytes behind a header with this
// comment: deflate's bound (even its loosest form adds under a quarter) and the gzip header and
// trailer.
std::size_t GzipRoom(std::size_t n, std::size_t comment) { return n + n / 4 + 2 * comment + 128; }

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
  // The XML grows as it is written: half as much again kept spare for the next, larger save.
  if (xml_.capacity() < xml_.size() + xml_.size() / 2) xml_.reserve(2 * xml_.size());
  platform::ByteView bytes = platform::AsBytes(xml_);
  if (compressed) {
    // The header's comment is the Base64 MD5 of the plain bytes, as ZipUtility writes it.
    const auto digest = platform::Md5Digest(bytes);
    platform::Base64::EncodeInto(digest, comment_);
    Room(zipped_, GzipRoom(bytes.size(), comment_.size()));
    compressor_.Compress(bytes, comment_, zipped_);
    bytes = zipped_;
  }
  if (cipher != nullptr) {
    Room(encrypted_, bytes.size() + 16);  // a padding block at most
    cipher->EncryptInto(bytes, encrypted_);
    bytes = encrypted_;
  }
  Room(blob_, Base64Size(bytes.size()));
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
