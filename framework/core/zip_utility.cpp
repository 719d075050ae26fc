#include "framework/core/zip_utility.h"

#include <stdexcept>

#include "framework/core/serialization_utility.h"

namespace Korvel {

void ZipUtility::ZipStream(Bytes* stream, int /*bufferSize*/) {
  if (stream == nullptr) throw std::invalid_argument("stream");
  // The comment is informational: readers ignore it, people comparing saves use it.
  *stream = platform::Gzip::Compress(*stream, SerializationUtility::GetMD5asBase64(*stream));
}

void ZipUtility::UnzipBytes(Bytes& output, ByteView bytes) { output = platform::Gzip::Inflate(bytes); }

void ZipUtility::HandleDecompression(bool compressed, ByteView bytes, Bytes& output) {
  if (compressed)
    UnzipBytes(output, bytes);
  else
    output.assign(bytes.begin(), bytes.end());
}

}  // namespace Korvel
