/*
 * Builds an AES-CBC cipher from masked key text and produces such text for a new key. LoadData
 * peels the layers from the outside: Base64, the XOR mask, then the two Base64 parts around the
 * bar. MakeKeyMaterial adds them in the opposite order, and both share XorKeyBytes because a
 * second XOR with the same mask restores the bytes.
 */
#include "framework/core/aes_encryption.h"

#include <exception>

namespace Korvel {

bool AESEncryption::LoadData(std::string_view key, std::string_view unique) {
  // Dropped first, so a failed load cannot leave the cipher of an earlier key in use.
  encryption.reset();
  if (key.empty()) return false;
  Bytes bytes;
  try {
    bytes = platform::Base64::Decode(key);
  } catch (const platform::CodecError&) {
    return false;
  }
  if (bytes.empty()) return false;
  encryption = GetRijndaelKey(XorKeyBytes(bytes, unique));
  return encryption.has_value();
}

Bytes AESEncryption::XorKeyBytes(ByteView bytes, std::string_view unique) {
  Bytes mixed(bytes.begin(), bytes.end());
  if (unique.empty()) return mixed;
  for (std::size_t j = 0; j < mixed.size(); ++j) mixed[j] ^= static_cast<std::uint8_t>(unique[j % unique.size()]);
  return mixed;
}

std::optional<AesCbc> AESEncryption::GetRijndaelKey(ByteView bytes) {
  const std::string text = platform::AsText(bytes);
  const std::size_t bar = text.find('|');
  if (bar == std::string::npos) return std::nullopt;
  // Base64 contains no bar, so the first one ends the key. For "AAAA|BBBB" bar is 4 and end is 9,
  // and the IV part is the 4 characters from 5; text after a second bar is ignored.
  std::size_t end = text.find('|', bar + 1);
  if (end == std::string::npos) end = text.size();
  try {
    const Bytes aesKey = platform::Base64::Decode(std::string_view(text).substr(0, bar));
    const Bytes iv = platform::Base64::Decode(std::string_view(text).substr(bar + 1, end - bar - 1));
    return AesCbc(aesKey, iv);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Bytes AESEncryption::Decrypt(ByteView bytes, const AesCbc* cipher) {
  if (cipher == nullptr) return Bytes(bytes.begin(), bytes.end());
  return cipher->Decrypt(bytes);
}

void AESEncryption::EncryptStream(Bytes& stream, const AesCbc* cipher) {
  if (cipher == nullptr) return;
  // The ciphertext is complete before it replaces the stream, so a throw from Encrypt leaves the
  // content as it was.
  stream = cipher->Encrypt(stream);
}

std::string AESEncryption::MakeKeyMaterial(std::string_view unique) {
  const Bytes aesKey = platform::RandomBytes(32);
  const Bytes iv = platform::RandomBytes(16);
  return MakeKeyMaterial(aesKey, iv, unique);
}

std::string AESEncryption::MakeKeyMaterial(ByteView aesKey, ByteView iv, std::string_view unique) {
  const std::string text = platform::Base64::Encode(aesKey) + "|" + platform::Base64::Encode(iv);
  return platform::Base64::Encode(XorKeyBytes(platform::AsBytes(text), unique));
}

}  // namespace Korvel
