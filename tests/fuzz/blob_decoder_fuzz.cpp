// The save blob decoder on hostile input. The first byte picks the storage settings
// (0: compressed and encrypted, as shipped; 1: compressed; 2: plain); the rest is the blob text.
// A blob that decodes must encode and decode again to the same dictionary.
#include <cstdint>
#include <cstdlib>

#include "framework/core/secure_storage.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
Korvel::AESEncryption& Keys() {
  static Korvel::AESEncryption keys;
  return keys;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QuietLogs();
  Korvel::SecureStorage settings;
  if (!settings.LoadKeysFromSettings() || !Keys().LoadData(settings.key1, settings.key2)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  const bool compressed = mode != 2;
  const platform::AesCbc* cipher = mode == 0 ? &*Keys().encryption : nullptr;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto dictionary = Korvel::SecureStorage::DeserializeData(text, compressed, cipher);
  if (dictionary) {
    const std::string again = Korvel::SecureStorage::SerializeData(*dictionary, compressed, cipher);
    const auto back = Korvel::SecureStorage::DeserializeData(again, compressed, cipher);
    if (!back || !(*back == *dictionary)) std::abort();
  }
  return 0;
}
