#include "framework/core/save_encoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/core/secure_storage.h"
#include "framework/core/serialization_utility.h"

namespace Korvel {
namespace {

platform::AesCbc TestCipher() {
  const platform::Bytes key(32, 7);
  const platform::Bytes iv(16, 9);
  return platform::AesCbc(key, iv);
}

// The kept-buffer encoder must give the bytes of the object serializer, or saves written by one
// would read differently from saves written by the other.
TEST(SaveEncoder, WritesTheSerializersBytesForEveryKindOfText) {
  const std::vector<StringDictionary> table = {
      {},
      {{"CoreVersion", "1"}},
      {{"empty", ""}, {"", "no key"}},
      {{"markup", "a<b>&c \"quoted\" 'single'"}, {"lines", "one\ntwo\r\nthree\tfour"}},
      {{"utf8", "Grüße – ☃"}, {"control", std::string("bell\x07") + "x"}},
      {{"Game", std::string(3000, 'Q')}, {"AnalyticsProperties", "PFNhdmVEYXRhV3JhcHBlcj4="}},
  };
  const platform::AesCbc cipher = TestCipher();
  SaveEncoder encoder;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const StringDictionary& dictionary = table[i];
    std::string xml;
    SaveEncoder::WriteDictionaryXml(dictionary, xml);
    EXPECT_EQ(xml, platform::Xml::Write(XmlUtility::ToElement(dictionary))) << "case " << i;
    for (const bool compressed : {false, true}) {
      for (const platform::AesCbc* key : {static_cast<const platform::AesCbc*>(nullptr), &cipher}) {
        EXPECT_EQ(encoder.Dictionary(dictionary, compressed, key),
                  SecureStorage::SerializeData(dictionary, compressed, key))
            << "case " << i << " compressed " << compressed << " encrypted " << (key != nullptr);
      }
    }
    // And it reads back as the same dictionary.
    const auto read = SecureStorage::DeserializeData(encoder.Dictionary(dictionary, true, &cipher), true, &cipher);
    ASSERT_TRUE(read.has_value()) << "case " << i;
    EXPECT_EQ(*read, dictionary) << "case " << i;
  }
}

// A record whose shape changes between saves: an optional field that comes and goes, a list
// that grows and shrinks, a nested record.
struct Shape {
  int x = 0;
  static constexpr const char* XmlTypeName = "Shape";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("x", self.x);
  }
};
struct Changing {
  int count = 0;
  std::optional<std::string> label;
  std::vector<int> scores;
  std::vector<Shape> shapes;
  float ratio = 0.0f;
  static constexpr const char* XmlTypeName = "Changing";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("count", self.count);
    visit("label", self.label);
    visit("scores", self.scores);
    visit("shapes", self.shapes);
    visit("ratio", self.ratio);
  }
};

// Saving a record again over the buffers of the last save must give what a fresh save gives,
// whatever the last one held: nothing of an earlier shape may survive in the kept tree.
TEST(SaveEncoder, ARecordSerialisedAgainIntoKeptBuffersReadsAsAFreshOne) {
  const std::vector<Changing> saves = {
      {3, "first", {1, 2, 3, 4}, {{1}, {2}}, 0.5f},
      {4, std::nullopt, {7}, {}, 1.25f},
      {5, "a much longer label than the first one had", {}, {{9}, {8}, {7}}, -2.0f},
      {0, "", {1, 2}, {{0}}, 0.0f},
      {},
  };
  SerializationUtility::Scratch scratch;
  std::string kept;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    SerializationUtility::SerializeToBase64Into(saves[i], scratch, kept);
    EXPECT_EQ(kept, SerializationUtility::SerializeToBase64(saves[i])) << "save " << i;
    const Changing back = SerializationUtility::DeserializeFromBase64<Changing>(kept, Changing{-1});
    EXPECT_EQ(back.count, saves[i].count) << "save " << i;
    EXPECT_EQ(back.label, saves[i].label) << "save " << i;
    EXPECT_EQ(back.scores, saves[i].scores) << "save " << i;
    EXPECT_EQ(back.shapes.size(), saves[i].shapes.size()) << "save " << i;
  }
}

TEST(SaveEncoder, WrapsHandlerDataAsSetObjectDoes) {
  const std::vector<SaveDataWrapper> table = {
      {std::string("{\"GdprAccepted\":1}"), 1},
      {std::string(), 2},
      {std::nullopt, 3},
      {std::string("<ProgressionState>&amp;</ProgressionState>"), -4},
      {std::string("tab\tand\x01control"), 5},
  };
  SaveEncoder encoder;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string expected = SerializationUtility::SerializeToBase64(table[i]);
    EXPECT_EQ(encoder.Wrapper(table[i]), expected) << "case " << i;
    if (table[i].data) {
      EXPECT_EQ(encoder.Wrapper(*table[i].data, table[i].version), expected) << "case " << i;
    }
  }
}

}  // namespace
}  // namespace Korvel
