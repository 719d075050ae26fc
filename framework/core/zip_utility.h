// gzip for the save: best compression with the MD5 of the plain bytes (Base64) as the header
// comment, and inflation in 4096-byte chunks. "Streams" are byte buffers, read from the start.
#pragma once

#include "platform/codec/codec.h"

namespace Korvel {

using platform::Bytes;
using platform::ByteView;

class ZipUtility {
public:
  static constexpr int kUnzipChunk = 4096;

  // Replaces the stream's content by its gzip form. Throws std::invalid_argument for a null stream.
  static void ZipStream(Bytes* stream, int bufferSize = 2048);
  static void HandleCompression(bool compress, Bytes& stream) {
    if (compress) ZipStream(&stream);
  }
  // Inflate gzip data into output (replacing its content). Throw platform::CodecError for
  // data that is not complete gzip.
  static void UnzipBytes(Bytes& output, ByteView bytes);
  static void UnzipStream(Bytes& output, const Bytes& input) { UnzipBytes(output, input); }
  // Inflates when compressed, otherwise copies.
  static void HandleDecompression(bool compressed, ByteView bytes, Bytes& output);
};

}  // namespace Korvel
