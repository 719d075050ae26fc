#include "framework/core/save_encoder.h"

#include <charconv>

namespace Korvel {

namespace {

// Character data as the codec room's writer escapes it. False for a character it writes in a
// form of its own (control characters), which the caller leaves to that writer.
bool AppendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) return false;
        out += c;
    }
  }
  return true;
}

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

// <name>text</name> on a line of its own, or <name /> for no text.
bool AppendLeaf(std::string& out, int depth, std::string_view name, std::string_view text) {
  Indent(out, depth);
  out += '<';
  out += name;
  if (text.empty()) {
    out += " />\n";
    return true;
  }
  out += '>';
  if (!AppendText(out, text)) return false;
  out += "</";
  out += name;
  out += ">\n";
  return true;
}

void Open(std::string& out, int depth, std::string_view name) {
  Indent(out, depth);
  out += '<';
  out += name;
  out += ">\n";
}

void Close(std::string& out, int depth, std::string_view name) {
  Indent(out, depth);
  out += "</";
  out += name;
  out += ">\n";
}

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
  bool plain = true;
  if (dictionary.Empty()) {
    plain = AppendLeaf(out, 0, root, {});
  } else {
    Open(out, 0, root);
    for (const auto& [key, value] : dictionary) {
      Open(out, 1, "item");
      Open(out, 2, "key");
      plain = plain && AppendLeaf(out, 3, "string", key);
      Close(out, 2, "key");
      Open(out, 2, "value");
      plain = plain && AppendLeaf(out, 3, "string", value);
      Close(out, 2, "value");
      Close(out, 1, "item");
      if (!plain) break;
    }
    Close(out, 0, root);
  }
  if (!plain) {
    out = platform::Xml::Write(XmlUtility::ToElement(dictionary));
    return;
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
  Open(out, 0, root);
  bool plain = data == nullptr || AppendLeaf(out, 1, "data", *data);
  plain = plain && AppendLeaf(out, 1, "version", std::string_view(number, static_cast<std::size_t>(end - number)));
  Close(out, 0, root);
  if (!plain) {
    const SaveDataWrapper wrapper(data != nullptr ? std::optional<std::string>(std::string(*data)) : std::nullopt,
                                  version);
    out = platform::Xml::Write(XmlUtility::ToElement(wrapper));
    return;
  }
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
