// The codec room: the byte-level building blocks of saves and wire formats. Base64, MD5,
// AES-CBC with PKCS7, gzip and inflate, a small element tree with its XML text form, and JSON.
// Every decoder treats its input as hostile: bad input is a CodecError, never a crash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string AsText(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Raised by every decoder here for input it cannot read; what() says what was wrong.
class CodecError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace Base64 {
// Standard alphabet with padding.
std::string Encode(ByteView bytes);
// The same into out (replacing its content), which keeps its capacity from call to call.
void EncodeInto(ByteView bytes, std::string& out);
// Strict: the standard alphabet, length a multiple of four, padding only at the end.
// Throws CodecError otherwise.
Bytes Decode(std::string_view text);
}  // namespace Base64

// The 16-byte MD5 digest.
Bytes Md5(ByteView bytes);
std::array<std::uint8_t, 16> Md5Digest(ByteView bytes);

// Cryptographically strong random bytes from the operating system's generator.
Bytes RandomBytes(std::size_t count);

// AES in CBC mode with PKCS7 padding. The key is 16, 24 or 32 bytes; the IV is 16 bytes.
class AesCbc {
public:
  // Throws CodecError for a key or IV of the wrong size.
  AesCbc(ByteView key, ByteView iv);
  Bytes Encrypt(ByteView plain) const;
  // The same into out (replacing its content; its capacity is kept), with a cipher context
  // kept by the calling thread.
  void EncryptInto(ByteView plain, Bytes& out) const;
  // Throws CodecError when the length is not a whole number of blocks or the padding is wrong
  // (which is what a wrong key usually gives).
  Bytes Decrypt(ByteView cipher) const;
  const Bytes& Key() const { return key_; }
  const Bytes& Iv() const { return iv_; }

private:
  Bytes key_;
  Bytes iv_;
};

namespace Gzip {
// RFC 1952 at the best compression level. A non-empty comment goes into the header's FCOMMENT
// field (it must not contain a NUL byte).
Bytes Compress(ByteView bytes, std::string_view comment = {});
// Compress's bytes, from one deflate state kept and reset between calls, into a buffer that
// keeps its capacity: repeated saves compress without setting zlib up each time.
class Compressor {
public:
  Compressor();
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  // Replaces out's content by the gzip form of bytes. Throws CodecError as Compress does.
  void Compress(ByteView bytes, std::string_view comment, Bytes& out);

private:
  struct State;
  std::unique_ptr<State> state_;
};
// Inflates one gzip member, reading and writing 4096 bytes at a time. Throws CodecError for
// anything that is not complete, valid gzip (bad header, bad checksum, truncated data) or
// that would inflate past maxOutput bytes.
Bytes Inflate(ByteView gzip, std::size_t maxOutput = std::size_t{256} << 20);
// The FCOMMENT field of a gzip header, empty when there is none. Throws CodecError for a bad header.
std::string ReadComment(ByteView gzip);
}  // namespace Gzip

// An XML element: a name, its text, and child elements. This is the tree the object serializer
// of the framework writes and reads; the XML text form is produced and parsed by a real parser.
struct XmlElement {
  std::string name;
  std::string text;  // character data directly inside the element; ignored when it has children
  std::vector<XmlElement> children;

  XmlElement() = default;
  explicit XmlElement(std::string elementName, std::string elementText = {})
      : name(std::move(elementName)), text(std::move(elementText)) {}
  XmlElement& Add(std::string childName, std::string childText = {}) {
    children.emplace_back(std::move(childName), std::move(childText));
    return children.back();
  }
  // First child with that name, or null.
  const XmlElement* Child(std::string_view childName) const;
};

namespace Xml {
// UTF-8, one tab per level, one element per line, no declaration, no namespace attributes.
// Throws CodecError for an element without a name.
std::string Write(const XmlElement& root);
// The same text into `out`, replacing what it held and keeping its room.
void WriteInto(const XmlElement& root, std::string& out);
// The pieces of that text, for writers that stream a shape they know without building a tree:
// character data escaped as Write escapes it (the markup characters and the control characters
// other than tab, line feed and carriage return as references; a NUL ends the text), a leaf
// element on a line of its own (<name /> without text), and the opening and closing lines of an
// element with children. Each line ends with a line break; Write drops the last one.
void AppendText(std::string& out, std::string_view text);
void AppendLeaf(std::string& out, int depth, std::string_view name, std::string_view text);
void AppendOpen(std::string& out, int depth, std::string_view name);
void AppendClose(std::string& out, int depth, std::string_view name);
// Parses a fragment: any number of top-level elements, any whitespace between them. Character
// data of an element is kept exactly (whitespace-only text of a leaf element included).
// Throws CodecError with the parser's description and offset.
std::vector<XmlElement> ReadFragment(std::string_view text);
}  // namespace Xml

// JSON through nlohmann, kept behind this header: a string-to-string object reader and writer
// plus pretty-printing, enough for the tools and the older save layout.
namespace Json {
// Compact object {"k":"v",...} in the given order.
std::string WriteStringObject(const std::vector<std::pair<std::string, std::string>>& entries, int indent = -1);
// Reads a JSON object whose members are all strings, in document order. Throws CodecError.
std::vector<std::pair<std::string, std::string>> ReadStringObject(std::string_view json);
// Reads a JSON object and returns the text member at the given key, searching nested objects
// depth-first when the top level lacks it. Empty optional when absent; CodecError when not JSON.
std::optional<std::string> FindString(std::string_view json, std::string_view key);
}  // namespace Json

}  // namespace platform
