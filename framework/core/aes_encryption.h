// The save's cipher and its key set-up: key material is Base64 of the text "A|V" (Base64 of the
// AES key and of the IV) with a mask text XOR-ed over its bytes. MakeKeyMaterial is the inverse,
// for the key generator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/codec/codec.h"

namespace Korvel {

using platform::AesCbc;
using platform::Bytes;
using platform::ByteView;

class AESEncryption {
public:
  // The cipher (key, IV, CBC, PKCS7); none until LoadData succeeds.
  std::optional<AesCbc> encryption;

  // The key set-up. False, with no cipher, on any failure.
  bool LoadData(std::string_view key, std::string_view unique);
  // XOR of each byte with the mask's bytes, the mask repeated as often as needed. An empty
  // mask leaves the bytes as they are.
  static Bytes XorKeyBytes(ByteView bytes, std::string_view unique);
  // Reads the mixed bytes as "A|V" and makes the cipher; none on any failure.
  static std::optional<AesCbc> GetRijndaelKey(ByteView bytes);

  static Bytes Encrypt(ByteView bytes, const AesCbc& cipher) { return cipher.Encrypt(bytes); }
  // Returns the input unchanged when no cipher is given. Throws platform::CodecError for
  // ciphertext the cipher rejects.
  static Bytes Decrypt(ByteView bytes, const AesCbc* cipher);
  // Replaces the stream's content by its ciphertext; nothing when no cipher is given.
  static void EncryptStream(Bytes& stream, const AesCbc* cipher);

  // key1 for a fresh random AES-256 key and IV, masked with `unique`.
  static std::string MakeKeyMaterial(std::string_view unique);
  static std::string MakeKeyMaterial(ByteView aesKey, ByteView iv, std::string_view unique);
};

}  // namespace Korvel
