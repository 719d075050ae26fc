// The stored consent answers and analytics properties on hostile text (they come back from the
// save, which a player can edit). The first byte picks the record. A record that reads must
// write and read back to the same record.
#include <cstdint>
#include <string>

#include "framework/analytics/analytics.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    using Korvel::UserConsent::UserConsentData;
    if (const auto record = UserConsentData::FromJson(text)) {
      const auto back = UserConsentData::FromJson(record->ToJson());
      if (!back || !(*back == *record)) __builtin_trap();
    }
  } else {
    using Korvel::Analytics::PropertiesSaveData;
    if (const auto record = PropertiesSaveData::FromJson(text)) {
      const std::string once = record->ToJson();
      const auto back = PropertiesSaveData::FromJson(once);
      if (!back || back->ToJson() != once) __builtin_trap();
    }
  }
  return 0;
}
