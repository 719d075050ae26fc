// Encode and decode of a 64 KiB save dictionary through the storage pipeline (XML, gzip, AES,
// Base64), against the bare library calls on the same XML text (zlib + EVP + Base64), so the
// ratio is the cost of our own layers.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "framework/core/core.h"

namespace {

using Korvel::SecureStorage;
using Korvel::StringDictionary;

// Shared input of the four benchmarks, built in dependency order. The encoders start from the
// dictionary or its XML text, and both decoders read the one blob the pipeline made.
struct Fixture {
  StringDictionary dictionary;
  Korvel::AESEncryption keys;
  std::string xml;
  std::string blob;
  Fixture() {
    // Base64 values like the stored wrappers, 256 of them: about 64 KiB of payload.
    for (int i = 0; i < 256; ++i) {
      std::string value;
      // Digits are added until there are at least 256. Base64 turns 256 bytes into 344 characters,
      // so the cut below gives each entry the same length.
      for (int j = 0; value.size() < 256; ++j) value += std::to_string((i * 7919 + j * 104729) % 1000003);
      dictionary.Set("entry" + std::to_string(i), platform::Base64::Encode(platform::AsBytes(value)).substr(0, 256));
    }
    keys.LoadData(Korvel::AESEncryption::MakeKeyMaterial("QuillBoxes"), "QuillBoxes");
    xml = platform::Xml::Write(Korvel::XmlUtility::ToElement(dictionary));
    // The keys have to be loaded by now, since the encryption object is dereferenced here.
    blob = SecureStorage::SerializeData(dictionary, true, &*keys.encryption);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

std::string BareEncode(const std::string& xml, const platform::AesCbc& aes) {
  z_stream z{};
  // 15 asks for the largest window, and the added 16 selects a gzip wrapper instead of zlib's own;
  // BareDecode passes the same sum.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The worst-case size lets a single deflate call with Z_FINISH complete; total_out then trims
  // the unused end.
  std::string gz(deflateBound(&z, xml.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
  z.avail_in = static_cast<uInt>(xml.size());
  z.next_out = reinterpret_cast<Bytef*>(gz.data());
  z.avail_out = static_cast<uInt>(gz.size());
  deflate(&z, Z_FINISH);
  gz.resize(z.total_out);
  deflateEnd(&z);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, aes.Key().data(), aes.Iv().data());
  // Padding adds 1 to 16 bytes: 100 bytes of gzip become 112, 96 from the update call and 16 from
  // the final one.
  std::string cipher(gz.size() + 16, '\0');
  int n = 0, m = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                    reinterpret_cast<const unsigned char*>(gz.data()), static_cast<int>(gz.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  // Each started group of 3 bytes gives 4 characters, and EVP_EncodeBlock also writes a NUL: 112
  // bytes need 4 * 38 + 1 = 153. It returns 152, so the resize drops the NUL.
  std::string out(4 * ((n + m + 2) / 3) + 1, '\0');
  out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                      reinterpret_cast<const unsigned char*>(cipher.data()), n + m)));
  return out;
}

std::string BareDecode(const std::string& blob, const platform::AesCbc& aes) {
  std::string cipher(blob.size() / 4 * 3, '\0');
  // EVP_DecodeBlock counts each '=' as a zero byte: 152 characters report 114 bytes, and two '='
  // bring that back to 112, the multiple of 16 the cipher needs. The blob must hold at least two
  // characters.
  const int padding = static_cast<int>(std::count(blob.end() - 2, blob.end(), '='));
  const int len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                                  reinterpret_cast<const unsigned char*>(blob.data()), static_cast<int>(blob.size())) -
                  padding;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, aes.Key().data(), aes.Iv().data());
  std::string gz(cipher.size() + 16, '\0');
  int n = 0, m = 0;
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(gz.data()), &n,
                    reinterpret_cast<const unsigned char*>(cipher.data()), len);
  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(gz.data()) + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  gz.resize(static_cast<std::size_t>(n + m));
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  // One inflate call can fill no more than this 1 MiB, so a larger fixture needs a larger buffer.
  std::string xml(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(gz.data());
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(xml.data());
  z.avail_out = static_cast<uInt>(xml.size());
  inflate(&z, Z_FINISH);
  xml.resize(z.total_out);
  inflateEnd(&z);
  return xml;
}

void PipelineEncode(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(SecureStorage::SerializeData(F().dictionary, true, &*F().keys.encryption));
  }
  // All four benchmarks count XML bytes, not blob bytes, so their rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(F().xml.size()));
}
void BareEncodeBench(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BareEncode(F().xml, *F().keys.encryption));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(F().xml.size()));
}
void PipelineDecode(benchmark::State& state) {
  for (auto _ : state) {
    auto dictionary = SecureStorage::DeserializeData(F().blob, true, &*F().keys.encryption);
    // A decode that loses entries is reported as an error instead of being timed as a fast one.
    if (!dictionary || dictionary->Count() != 256) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(dictionary);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(F().xml.size()));
}
void BareDecodeBench(benchmark::State& state) {
  for (auto _ : state) {
    const std::string xml = BareDecode(F().blob, *F().keys.encryption);
    // Comparing lengths is cheap and also shows that the pipeline's XML is as long as the
    // fixture's own.
    if (xml.size() != F().xml.size()) state.SkipWithError("bare decode failed");
    benchmark::DoNotOptimize(xml);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(F().xml.size()));
}

BENCHMARK(PipelineEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareEncodeBench)->Unit(benchmark::kMicrosecond);
BENCHMARK(PipelineDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareDecodeBench)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
