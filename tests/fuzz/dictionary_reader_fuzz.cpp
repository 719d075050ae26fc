// The dictionary's XML reader on hostile text. Whatever it reads must survive writing and
// reading again unchanged: a save that loads must save without loss.
#include <cstdint>
#include <cstdlib>

#include "framework/core/serializable_dictionary.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Korvel::StringDictionary dictionary;
  try {
    if (!Korvel::XmlUtility::DeserializeXML(dictionary, platform::ByteView(data, size))) return 0;
  } catch (const platform::CodecError&) {
    return 0;
  }
  Korvel::Bytes xml;
  Korvel::XmlUtility::ObjectToXMLStream(dictionary, xml);
  Korvel::StringDictionary back;
  if (!Korvel::XmlUtility::DeserializeXML(back, xml) || !(back == dictionary)) std::abort();
  return 0;
}
