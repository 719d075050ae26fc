/*
 * Converts data between raw bytes and the forms it is stored or sent in: Base64, MD5 digests,
 * AES-CBC, gzip, XML and JSON, using OpenSSL, zlib, pugixml and nlohmann::json. The sections do
 * not depend on one another, and the failures they detect are thrown as CodecError. Functions that
 * write into a caller's buffer reuse its capacity, and the ones returning a value mostly wrap
 * them. Two things outlive a call: a cipher context per thread, and the zlib stream inside a
 * Compressor. Both are set up again after a failure.
 */
#include "platform/codec/codec.h"

// The one-shot digest through the EVP interface makes and frees a context (and the provider's own
// state) every time, and a kept one still remakes the provider's state at every start: MD5 is
// computed with the library's plain functions, on the stack, which the 3.0 interface marks
// deprecated but keeps.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace platform {

// ---- Base64 -------------------------------------------------------------------------------

namespace Base64 {

std::string Encode(ByteView bytes) {
  std::string out;
  EncodeInto(bytes, out);
  return out;
}

void EncodeInto(ByteView bytes, std::string& out) {
  // Four characters for each started group of three bytes: 4 bytes need 8 characters.
  // EVP_EncodeBlock also writes a NUL after its output, which falls on the string's own terminator
  // after the last block and is overwritten by the next block otherwise.
  out.resize(4 * ((bytes.size() + 2) / 3));
  // EVP_EncodeBlock takes an int length; split huge inputs on a multiple of three.
  constexpr std::size_t kStep = std::size_t{3} << 26;
  std::size_t written = 0;
  // A full step is a multiple of three bytes, so padding can appear only at the very end of the
  // text.
  for (std::size_t at = 0; at < bytes.size(); at += kStep) {
    const std::size_t n = std::min(kStep, bytes.size() - at);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        bytes.data() + at, static_cast<int>(n)));
  }
  out.resize(written);
}

namespace {
bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

Bytes Decode(std::string_view text) {
  if (text.empty()) return {};
  // Past this check the text has at least four characters, so looking at the last two below stays
  // in range.
  if (text.size() % 4 != 0)
    throw CodecError("Base64 text length " + std::to_string(text.size()) + " is not a multiple of 4");
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // EVP_DecodeBlock skips surrounding whitespace and knows nothing of padding, so the text
  // is checked here first: alphabet only, '=' only as the last one or two characters.
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    // '=' is not in the alphabet, so one standing before the final padding is refused here.
    if (!IsAlphabet(text[i])) throw CodecError("invalid Base64 character at offset " + std::to_string(i));
  }
  // Room for three bytes per four characters, padding included. EVP_DecodeBlock turns '=' into
  // zero bits and counts those bytes, so they are cut off at the end: "QQ==" decodes to three
  // bytes, and removing two leaves the single byte 'A'.
  Bytes out(text.size() / 4 * 3);
  constexpr std::size_t kStep = std::size_t{4} << 26;
  std::size_t written = 0;
  // Steps are a multiple of four characters, so no group is split between two calls.
  for (std::size_t at = 0; at < text.size(); at += kStep) {
    const std::size_t n = std::min(kStep, text.size() - at);
    const int got = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + at),
                                    static_cast<int>(n));
    if (got < 0) throw CodecError("invalid Base64 text");
    written += static_cast<std::size_t>(got);
  }
  out.resize(written - padding);
  return out;
}

}  // namespace Base64

// ---- digests and randomness ---------------------------------------------------------------

Bytes Md5(ByteView bytes) {
  const std::array<std::uint8_t, 16> digest = Md5Digest(bytes);
  return Bytes(digest.begin(), digest.end());
}

std::array<std::uint8_t, 16> Md5Digest(ByteView bytes) {
  static_assert(MD5_DIGEST_LENGTH == 16);
  MD5_CTX context;
  std::array<std::uint8_t, 16> out{};
  // The three calls must run in this order and each returns 1 on success. The context lives on the
  // stack, so there is nothing to free when one fails.
  if (MD5_Init(&context) != 1 || MD5_Update(&context, bytes.data(), bytes.size()) != 1 ||
      MD5_Final(out.data(), &context) != 1) {
    throw CodecError("MD5 digest failed");
  }
  return out;
}

Bytes RandomBytes(std::size_t count) {
  Bytes out(count);
  // A count of 0 returns an empty buffer without asking the generator.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) throw CodecError("no random bytes available");
  return out;
}

// ---- AES-CBC ------------------------------------------------------------------------------

namespace {

// The key length alone picks the AES variant. The null result for other lengths is what the AesCbc
// constructor tests to refuse a key.
const EVP_CIPHER* CipherFor(std::size_t keySize) {
  switch (keySize) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

// One context per thread, kept: setting a context up for a cipher makes the provider's state
// for it, while a context already set up for that cipher only takes the new key, IV and
// direction. Any failure sets it up afresh the next time.
struct CipherContext {
  // May be null when the allocation fails; RunCipherWith checks it before use.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The cipher the context was last used with successfully; null forces a full set-up on the next
  // call.
  const EVP_CIPHER* setUpFor = nullptr;
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

CipherContext& ThreadCipher() {
  // Being thread-local, the context needs no lock, and it is freed when its thread ends.
  thread_local CipherContext context;
  return context;
}

// Runs the whole input through a context that already has its key, IV and direction. If it throws,
// out is left oversized and partly written.
void RunCipherOn(EVP_CIPHER_CTX* ctx, ByteView input, bool encrypt, Bytes& out) {
  // Padding adds 1 to 16 bytes when encrypting, so a 16-byte input gives 32 bytes of output. The
  // size is trimmed to what was really written at the end.
  out.resize(input.size() + 16);
  int total = 0;
  std::size_t at = 0;
  // EVP_CipherUpdate takes int lengths.
  while (at < input.size()) {
    const int n = static_cast<int>(std::min<std::size_t>(input.size() - at, 1 << 30));
    int got = 0;
    if (EVP_CipherUpdate(ctx, out.data() + total, &got, input.data() + at, n) != 1) {
      throw CodecError("cipher update failed");
    }
    total += got;
    at += static_cast<std::size_t>(n);
  }
  int last = 0;
  // Encrypting, this writes the padded last block; decrypting, it checks the padding and strips
  // it. A wrong key is therefore usually noticed only here, after the earlier blocks have already
  // been written to out.
  if (EVP_CipherFinal_ex(ctx, out.data() + total, &last) != 1) {
    throw CodecError(encrypt ? "encryption failed" : "bad padding (wrong key or damaged data)");
  }
  out.resize(static_cast<std::size_t>(total + last));
}

// Expects a key and IV whose sizes the AesCbc constructor has checked, because OpenSSL receives
// bare pointers without lengths.
void RunCipherWith(const Bytes& key, const Bytes& iv, ByteView input, bool encrypt, Bytes& out) {
  CipherContext& context = ThreadCipher();
  if (context.ctx == nullptr) throw CodecError("cipher context allocation failed");
  const EVP_CIPHER* cipher = CipherFor(key.size());
  const bool kept = context.setUpFor == cipher;
  // Cleared before the work and set again only after it succeeds, so an exception from either step
  // leaves the context marked for a full set-up.
  context.setUpFor = nullptr;
  // A null cipher tells OpenSSL to keep the one already in the context and take just the new key,
  // IV and direction.
  if (EVP_CipherInit_ex(context.ctx, kept ? nullptr : cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    throw CodecError("cipher set-up failed");
  }
  RunCipherOn(context.ctx, input, encrypt, out);
  context.setUpFor = cipher;
}

Bytes RunCipher(const Bytes& key, const Bytes& iv, ByteView input, bool encrypt) {
  Bytes out;
  RunCipherWith(key, iv, input, encrypt, out);
  return out;
}

}  // namespace

// Copies the key and the IV, so the caller's buffers need not outlive the object. The checks here
// are what the cipher functions above rely on.
AesCbc::AesCbc(ByteView key, ByteView iv) : key_(key.begin(), key.end()), iv_(iv.begin(), iv.end()) {
  if (CipherFor(key_.size()) == nullptr) {
    throw CodecError("AES key must be 16, 24 or 32 bytes, not " + std::to_string(key_.size()));
  }
  if (iv_.size() != 16) throw CodecError("AES IV must be 16 bytes, not " + std::to_string(iv_.size()));
}

Bytes AesCbc::Encrypt(ByteView plain) const { return RunCipher(key_, iv_, plain, true); }

// Overwrites out but keeps its capacity. The plain text must not lie inside out, because resizing
// may move or overwrite it before it is read.
void AesCbc::EncryptInto(ByteView plain, Bytes& out) const { RunCipherWith(key_, iv_, plain, true, out); }

Bytes AesCbc::Decrypt(ByteView cipher) const {
  // An empty plain text still encrypts to one full block of padding, so an empty ciphertext cannot
  // be valid.
  if (cipher.empty() || cipher.size() % 16 != 0) {
    throw CodecError("ciphertext length " + std::to_string(cipher.size()) + " is not a whole number of AES blocks");
  }
  return RunCipher(key_, iv_, cipher, false);
}

// ---- gzip ---------------------------------------------------------------------------------

namespace Gzip {

namespace {
constexpr int kGzipWindow = 15 + 16;  // 15-bit window, gzip wrapper
constexpr std::size_t kChunk = 4096;

// Prefers zlib's own message and falls back to a text for the code.
std::string ZlibMessage(const z_stream& z, int code) {
  if (z.msg != nullptr) return z.msg;
  switch (code) {
    case Z_DATA_ERROR:
      return "invalid compressed data";
    case Z_MEM_ERROR:
      return "out of memory";
    case Z_BUF_ERROR:
      return "truncated compressed data";
    default:
      return "zlib error " + std::to_string(code);
  }
}
}  // namespace

Bytes Compress(ByteView bytes, std::string_view comment) {
  // gzip ends the comment at a NUL, so a comment containing one would be cut short in the header.
  if (comment.find('\0') != std::string_view::npos) throw CodecError("gzip comment must not contain NUL");
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw CodecError("deflate set-up failed");
  }
  // A string_view need not end in NUL, so the text is copied. The copy and the header must both
  // live until deflate has written them, because zlib keeps pointers to them.
  std::string commentText(comment);
  gz_header header{};
  header.os = 255;  // unknown: the bytes must not depend on the machine that saved
  header.comment = commentText.empty() ? Z_NULL : reinterpret_cast<Bytef*>(commentText.data());
  deflateSetHeader(&z, &header);
  // Sized so that one deflate call normally finishes.
  Bytes out(deflateBound(&z, static_cast<uLong>(bytes.size())) + commentText.size() + 16);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  // Z_OK under Z_FINISH means that the output is full and more is to come. Growing may move the
  // buffer, so next_out is worked out again from the bytes used so far.
  while ((rc = deflate(&z, Z_FINISH)) == Z_OK) {
    const std::size_t used = out.size() - z.avail_out;
    out.resize(out.size() * 2);
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(out.size() - used);
  }
  const std::size_t used = out.size() - z.avail_out;
  // Runs before the result is tested, so the stream is freed on failure as well.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw CodecError("deflate failed");
  out.resize(used);
  return out;
}

struct Compressor::State {
  z_stream z{};
  // True while z owns zlib's memory; it decides between set-up and reset, and whether the
  // destructor has anything to release.
  bool ready = false;
  std::string comment;  // NUL-terminated for the header; keeps its capacity
  ~State() {
    if (ready) deflateEnd(&z);
  }
};

// Holding State on the heap keeps the z_stream at a fixed address, which zlib needs because its
// internal state points back to it.
Compressor::Compressor() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr has to see the whole type to delete
// it.
Compressor::~Compressor() = default;

// Gives the same format as the free Compress but keeps zlib's memory between calls, so repeated
// use avoids the set-up. The stream and the comment are changed by each call, so one Compressor
// must not be used by two threads at once.
void Compressor::Compress(ByteView bytes, std::string_view comment, Bytes& out) {
  if (comment.find('\0') != std::string_view::npos) throw CodecError("gzip comment must not contain NUL");
  State& s = *state_;
  if (!s.ready) {
    if (deflateInit2(&s.z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw CodecError("deflate set-up failed");
    }
    // Set right after the set-up, so the destructor releases the stream even if a later step
    // throws.
    s.ready = true;
  } else if (deflateReset(&s.z) != Z_OK) {
    throw CodecError("deflate reset failed");
  }
  s.comment.assign(comment);
  gz_header header{};
  header.os = 255;  // as Compress: the bytes must not depend on the machine that saved
  header.comment = s.comment.empty() ? Z_NULL : reinterpret_cast<Bytef*>(s.comment.data());
  // zlib keeps a pointer to this local header, which is gone once the call returns, so it must be
  // set again on each call before deflate runs.
  deflateSetHeader(&s.z, &header);
  out.resize(deflateBound(&s.z, static_cast<uLong>(bytes.size())) + s.comment.size() + 16);
  s.z.next_in = const_cast<Bytef*>(bytes.data());
  s.z.avail_in = static_cast<uInt>(bytes.size());
  s.z.next_out = out.data();
  s.z.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  // Grows the output as the free Compress does, again recomputing next_out because the buffer may
  // move.
  while ((rc = deflate(&s.z, Z_FINISH)) == Z_OK) {
    const std::size_t used = out.size() - s.z.avail_out;
    out.resize(out.size() * 2);
    s.z.next_out = out.data() + used;
    s.z.avail_out = static_cast<uInt>(out.size() - used);
  }
  const std::size_t used = out.size() - s.z.avail_out;
  if (rc != Z_STREAM_END) {
    // A state left mid-stream is set up afresh next time.
    deflateEnd(&s.z);
    s.z = z_stream{};
    // Also keeps the destructor from ending the same stream a second time.
    s.ready = false;
    throw CodecError("deflate failed");
  }
  out.resize(used);
}

// Unpacks through a fixed 4096-byte chunk, so memory grows with the data really produced and not
// with a size claimed by the input. It stops at the end of the first gzip stream and ignores bytes
// after it.
Bytes Inflate(ByteView gzip, std::size_t maxOutput) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) throw CodecError("inflate set-up failed");
  Bytes out;
  std::array<Bytef, kChunk> chunk{};
  std::size_t at = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // New input is handed over only when zlib has used up the last piece; until then the loop just
    // empties more output.
    if (z.avail_in == 0) {
      if (at >= gzip.size()) break;  // input ran out before the end of the stream
      const std::size_t n = std::min(kChunk, gzip.size() - at);
      z.next_in = const_cast<Bytef*>(gzip.data() + at);
      z.avail_in = static_cast<uInt>(n);
      at += n;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR means no progress was possible with the current buffers, so the loop goes round
    // for more input instead of failing.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      // The message is copied before inflateEnd releases the stream.
      const std::string message = ZlibMessage(z, rc);
      inflateEnd(&z);
      throw CodecError("gzip: " + message);
    }
    const std::size_t produced = chunk.size() - z.avail_out;
    // Tested before appending, so out never holds more than maxOutput bytes; exactly maxOutput is
    // accepted.
    if (out.size() + produced > maxOutput) {
      inflateEnd(&z);
      throw CodecError("gzip: inflated data exceeds " + std::to_string(maxOutput) + " bytes");
    }
    out.insert(out.end(), chunk.data(), chunk.data() + produced);
  }
  inflateEnd(&z);
  // Reached without Z_STREAM_END only when the input ran out first.
  if (rc != Z_STREAM_END) throw CodecError("gzip: truncated data");
  return out;
}

// Reads the comment from the gzip header without unpacking the data. A header without a comment
// gives an empty string, because the zeroed buffer stays as it is.
std::string ReadComment(ByteView gzip) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) throw CodecError("inflate set-up failed");
  std::array<Bytef, 1024> comment{};
  gz_header header{};
  header.comment = comment.data();
  // One byte less than the buffer: zlib adds no terminator when a comment fills the space, and the
  // spare zero byte ends it. Longer comments are cut to 1023 bytes.
  header.comm_max = static_cast<uInt>(comment.size() - 1);
  inflateGetHeader(&z, &header);
  std::array<Bytef, kChunk> sink{};
  z.next_in = const_cast<Bytef*>(gzip.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(gzip.size(), 1 << 30));
  int rc = Z_OK;
  // done turns to 1 once the header has been read. Z_BLOCK makes inflate stop at block boundaries,
  // so it returns soon after the header; truncated input ends the loop through rc. Output landing
  // in sink is discarded.
  while (header.done == 0 && rc == Z_OK) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    rc = inflate(&z, Z_BLOCK);
  }
  inflateEnd(&z);
  if (header.done != 1) throw CodecError("gzip: bad or truncated header");
  return std::string(reinterpret_cast<const char*>(comment.data()));
}

}  // namespace Gzip

// ---- XML ----------------------------------------------------------------------------------

const XmlElement* XmlElement::Child(std::string_view childName) const {
  // Looks at direct children only and returns the first match. The pointer is into the vector, so
  // changing children can invalidate it.
  for (const auto& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

namespace Xml {

namespace {

// Convert calls itself once per level, so this bounds the stack that nested input can use.
constexpr int kMaxDepth = 200;

// One element per line, one tab per level; a leaf's text on its line, an empty leaf as <name />.
void AppendElement(std::string& out, const XmlElement& element, int depth) {
  if (element.name.empty()) throw CodecError("XML element without a name");
  // Text is written for leaves only; an element with children writes just those.
  if (element.children.empty()) {
    Xml::AppendLeaf(out, depth, element.name, element.text);
    return;
  }
  Xml::AppendOpen(out, depth, element.name);
  for (const auto& child : element.children) AppendElement(out, child, depth + 1);
  Xml::AppendClose(out, depth, element.name);
}

// Copies the name, the child elements and the text; attributes are not carried over. Text split by
// child elements or CDATA sections is joined into one string in document order.
XmlElement Convert(const pugi::xml_node& node, int depth) {
  if (depth > kMaxDepth) throw CodecError("XML nested deeper than " + std::to_string(kMaxDepth) + " levels");
  XmlElement element(node.name());
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_element:
        element.children.push_back(Convert(child, depth + 1));
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        element.text += child.value();
        break;
      default:
        break;
    }
  }
  return element;
}

}  // namespace

// Appends text in escaped form and stops at the first NUL.
void AppendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\0':
        return;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default: {
        // Bytes of multi-byte UTF-8 characters are negative where char is signed and would pass
        // for control characters; as unsigned they are 128 or more and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && c != '\t' && c != '\n' && c != '\r') {
          // Two digits are enough below 32: byte 7 becomes "&#07;" and byte 31 becomes "&#31;".
          const char reference[5] = {'&', '#', static_cast<char>('0' + byte / 10), static_cast<char>('0' + byte % 10),
                                     ';'};
          out.append(reference, sizeof reference);
        } else {
          out += c;
        }
      }
    }
  }
}

void AppendLeaf(std::string& out, int depth, std::string_view name, std::string_view text) {
  // Cut here as well as in AppendText, so that a text starting with NUL takes the empty form.
  // Without a NUL, find returns npos and the whole text stays.
  text = text.substr(0, text.find('\0'));
  out.append(static_cast<std::size_t>(depth), '\t');
  out += '<';
  out += name;
  if (text.empty()) {
    out += " />\n";
    return;
  }
  out += '>';
  AppendText(out, text);
  out += "</";
  out += name;
  out += ">\n";
}

// Writes the name as it is, without escaping. Each call needs a matching AppendClose with the same
// depth and name after the children; nothing here checks that.
void AppendOpen(std::string& out, int depth, std::string_view name) {
  out.append(static_cast<std::size_t>(depth), '\t');
  out += '<';
  out += name;
  out += ">\n";
}

void AppendClose(std::string& out, int depth, std::string_view name) {
  out.append(static_cast<std::size_t>(depth), '\t');
  out += "</";
  out += name;
  out += ">\n";
}

std::string Write(const XmlElement& root) {
  std::string text;
  WriteInto(root, text);
  return text;
}

// Replaces the contents of out. An element without a name throws part-way and leaves the text
// written so far in it.
void WriteInto(const XmlElement& root, std::string& out) {
  out.clear();
  AppendElement(out, root, 0);
  // AppendElement ends every element with a line break, so there is always one to remove.
  out.pop_back();  // the last line's break
}

std::vector<XmlElement> ReadFragment(std::string_view text) {
  pugi::xml_document doc;
  // No end-of-line conversion, so a "\r" inside a value survives the round trip.
  const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  // The flags allow several top-level elements, or none. Whitespace between elements is dropped,
  // but kept when it is an element's sole content, so "<a> </a>" keeps its space while indentation
  // disappears.
  const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result) {
    throw CodecError(std::string("XML: ") + result.description() + " at offset " + std::to_string(result.offset));
  }
  std::vector<XmlElement> elements;
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
    // Text outside any element is passed over.
    if (node.type() == pugi::node_element) elements.push_back(Convert(node, 0));
  }
  return elements;
}

}  // namespace Xml

// ---- JSON ---------------------------------------------------------------------------------

namespace Json {

using nlohmann::ordered_json;

// Members keep the order of the entries. A repeated key keeps its first position and takes the
// last value. A negative indent writes everything on one line.
std::string WriteStringObject(const std::vector<std::pair<std::string, std::string>>& entries, int indent) {
  ordered_json object = ordered_json::object();
  for (const auto& [key, value] : entries) object[key] = value;
  // Replace bytes that are not UTF-8 rather than fail: a dump is for people to read.
  return object.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

std::vector<std::pair<std::string, std::string>> ReadStringObject(std::string_view json) {
  try {
    const ordered_json object = ordered_json::parse(json);
    // A CodecError thrown inside the try passes the handler below, which catches only the
    // library's own exceptions.
    if (!object.is_object()) throw CodecError("JSON: expected an object");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : object.items()) {
      // One member that is not a string fails the whole read, so no partial list is returned.
      if (!value.is_string()) throw CodecError("JSON: member \"" + key + "\" is not a string");
      entries.emplace_back(key, value.get<std::string>());
    }
    return entries;
  } catch (const nlohmann::json::exception& e) {
    throw CodecError(std::string("JSON: ") + e.what());
  }
}

namespace {
const ordered_json* Find(const ordered_json& node, std::string_view key, int depth) {
  // Arrays end the search as well, since only objects are entered; the depth limit bounds the
  // recursion.
  if (!node.is_object() || depth > 64) return nullptr;
  const auto it = node.find(key);
  // A node's own member wins over deeper ones: for "id" in {"a":{"id":"x"},"id":"y"} the result is
  // "y". A match that is not a string is passed over and the search goes on into the children in
  // order.
  if (it != node.end() && it->is_string()) return &*it;
  for (const auto& [name, child] : node.items()) {
    if (const ordered_json* hit = Find(child, key, depth + 1)) return hit;
  }
  return nullptr;
}
}  // namespace

std::optional<std::string> FindString(std::string_view json, std::string_view key) {
  try {
    const ordered_json document = ordered_json::parse(json);
    // The hit points into document, so the string is copied out before document is destroyed.
    if (const ordered_json* hit = Find(document, key, 0)) return hit->get<std::string>();
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    throw CodecError(std::string("JSON: ") + e.what());
  }
}

}  // namespace Json

}  // namespace platform
