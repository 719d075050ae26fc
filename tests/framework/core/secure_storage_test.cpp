/*
 * Exercises a key-value storage that keeps its pairs in memory and writes them as one string into
 * the device preferences. A save turns the dictionary into XML, then gzip, AES and Base64, and
 * puts the result under the next key of a small ring, with an index naming the newest entry. A
 * load reverses this, falls back to an older entry when the newest cannot be read, and sets
 * unreadable ones aside. Keys and ring size are set before Initialize, and the fixture gives each
 * test its own preferences folder and a record of the log.
 */
#include "framework/core/secure_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "framework/core/preferences_controller.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"
#include "tests/support/file_size_limit.h"

using namespace Korvel;
using platform::PreferencesStore;
namespace fs = std::filesystem;

namespace {

// One XmlFields serves writing and reading, since Self can be const or mutable. The order of the
// visits is the order of the elements, so swapping them would break the expected text with data
// before version.
struct Wrapper {
  std::optional<std::string> data;
  int version = 0;
  static constexpr const char* XmlTypeName = "SaveDataWrapper";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("data", self.data);
    visit("version", self.version);
  }
};

// An input whose serialization fails, used to show that a failure gives empty bytes and a log line
// instead of an exception.
struct Nameless {
  int x = 0;
  static constexpr const char* XmlTypeName = "";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("x", self.x);
  }
};

// Counts up from zero, so Sequence(3) is 00 01 02. The cast to a byte would wrap past 256 values;
// the keys here need 32 at most.
Bytes Sequence(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<std::uint8_t>(i));
  return b;
}

// Key 00 01 .. 1f, IV 00 01 .. 0f, masked with "QuillBoxes".
const std::string kFixedKey1 = AESEncryption::MakeKeyMaterial(Sequence(32), Sequence(16), "QuillBoxes");

class SecureStorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process ID and the test name keep tests that run side by side out of each other's
    // preferences.
    folder = (fs::temp_directory_path() / ("chompton-secure-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string();
    fs::remove_all(folder);
    // An already open default store would keep using its old folder, so it is closed before the
    // data path changes and opens again on next use.
    PreferencesStore::CloseDefault();
    previous = platform::Application::PersistentDataPath();
    platform::Application::SetPersistentDataPath(folder);
    listener = platform::Logger::AddListener([this](const platform::LogEntry& e) { logs.push_back(e.text); });
    storage.key1 = kFixedKey1;
  }
  void TearDown() override {
    // The listener captures this, so it has to go before the fixture does. The store is closed
    // before its folder is deleted.
    platform::Logger::RemoveListener(listener);
    PreferencesStore::CloseDefault();
    platform::Application::SetPersistentDataPath(previous);
    fs::remove_all(folder);
  }
  PreferencesStore& prefs() { return PreferencesStore::Default(); }
  // Matches part of a line, so a test can look for a fixed prefix and ignore the details after it.
  bool Logged(const std::string& text) const {
    for (const auto& line : logs) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Reads a ring entry straight from the preferences, past the pairs the storage holds in memory,
  // so it shows what was really written. It borrows the storage's cipher, which means Initialize
  // has to come first.
  std::optional<StringDictionary> Decode(const std::string& key) {
    return SecureStorage::DeserializeData(prefs().GetString(key), storage.compressed, storage.Cipher());
  }

  std::string folder, previous;
  std::vector<std::string> logs;
  int listener = 0;
  // Left uninitialized by SetUp, so that a test can still change settings such as the ring size.
  SecureStorage storage;
};

// Each byte counts, including the tabs and the missing final newline: the MD5 and the Base64 text
// below are computed from this string.
const char* kExpectedXml =
    "<SerializableDictionaryOfStringString>\n"
    "\t<item>\n\t\t<key>\n\t\t\t<string>CoreVersion</string>\n\t\t</key>\n"
    "\t\t<value>\n\t\t\t<string>1</string>\n\t\t</value>\n\t</item>\n"
    "\t<item>\n\t\t<key>\n\t\t\t<string>Name</string>\n\t\t</key>\n"
    "\t\t<value>\n\t\t\t<string>Rex &amp; co</string>\n\t\t</value>\n\t</item>\n"
    "</SerializableDictionaryOfStringString>";

}  // namespace

TEST_F(SecureStorageTest, FixedDictionaryAndKeyGiveTheExpectedBlob) {
  storage.Initialize();
  ASSERT_NE(storage.Cipher(), nullptr);
  const StringDictionary dictionary{{"CoreVersion", "1"}, {"Name", "Rex & co"}};
  const std::string blob = SecureStorage::SerializeData(dictionary, true, storage.Cipher());
  // Peel the layers by hand: Base64, then AES, then gzip, then the XML text.
  const Bytes gz = storage.Cipher()->Decrypt(platform::Base64::Decode(blob));
  const std::string xml = platform::AsText(platform::Gzip::Inflate(gz));
  EXPECT_EQ(xml, kExpectedXml);
  // The gzip header's comment field carries the Base64 MD5 of the uncompressed XML, which ties the
  // text to its archive.
  EXPECT_EQ(platform::Gzip::ReadComment(gz), SerializationUtility::GetMD5asBase64(platform::AsBytes(kExpectedXml)));
  EXPECT_EQ(SecureStorage::DeserializeData(blob, true, storage.Cipher()), dictionary);
  // Without compression and encryption the blob is just the Base64 of the XML.
  EXPECT_EQ(SecureStorage::SerializeData(dictionary, false, nullptr),
            platform::Base64::Encode(platform::AsBytes(kExpectedXml)));
}

TEST_F(SecureStorageTest, ObjectsAreStoredAsBase64OfTheirXml) {
  storage.Initialize();
  storage.SetObject("UserConsent", Wrapper{"abc", 2});
  EXPECT_EQ(platform::AsText(platform::Base64::Decode(storage.GetString("UserConsent"))),
            "<SaveDataWrapper>\n\t<data>abc</data>\n\t<version>2</version>\n</SaveDataWrapper>");
  // An optional without a value is left out altogether; an empty data element would read back as
  // an empty string instead.
  storage.SetObject("Empty", Wrapper{std::nullopt, 1});
  EXPECT_EQ(platform::AsText(platform::Base64::Decode(storage.GetString("Empty"))),
            "<SaveDataWrapper>\n\t<version>1</version>\n</SaveDataWrapper>");
  const Wrapper back = storage.GetObject<Wrapper>("UserConsent");
  EXPECT_EQ(back.data, "abc");
  EXPECT_EQ(back.version, 2);
  // Lenient reads: absent, garbage, another type, a malformed field all give the default.
  storage.SetString("Garbage", "not base64!");
  // The version inside would parse, but the root element names another type, so the whole text is
  // turned down.
  storage.SetString("Other",
                    platform::Base64::Encode(platform::AsBytes("<Something><version>1</version></Something>")));
  storage.SetString("BadField", platform::Base64::Encode(
                                    platform::AsBytes("<SaveDataWrapper><version>x</version></SaveDataWrapper>")));
  // The default's version 9 differs from the 0 of a fresh Wrapper and the 1 stored under "Other",
  // so neither a partial read nor a lost default can pass.
  for (const char* key : {"Missing", "Garbage", "Other", "BadField"}) {
    EXPECT_EQ(storage.GetObject<Wrapper>(key, Wrapper{"default", 9}).version, 9) << key;
  }
  Wrapper out;
  storage.GetObject("UserConsent", &out);
  EXPECT_EQ(out.version, 2);
}

TEST_F(SecureStorageTest, SerializationFailureIsLoggedAndSkipsNothingSilently) {
  EXPECT_TRUE(SerializationUtility::SerializeToByteArray(Nameless{}).empty());
  EXPECT_TRUE(Logged("Error on Serialization: "));
  EXPECT_THROW(ZipUtility::ZipStream(nullptr), std::invalid_argument);
}

TEST_F(SecureStorageTest, RingAlternatesWithOneBackupSlot) {
  storage.Initialize();
  // Index 0 has the plain key and index 1 the numbered one. With nothing saved yet the first save
  // steps from 0 to 1, so for i = 0 the index is (0 + 1) % 2 = 1 and for i = 1 it is back at 0.
  const char* expectedKeys[] = {"_secured__1", "_secured_", "_secured__1", "_secured_"};
  for (int i = 0; i < 4; ++i) {
    storage.SetInt("RunCounter", i);
    ASSERT_TRUE(storage.Save(true));
    EXPECT_EQ(prefs().GetInt("_secured__LastSlot", -1), (i + 1) % 2);
    EXPECT_EQ(storage.PreferenceKey(), expectedKeys[i]);
    EXPECT_EQ(Decode(expectedKeys[i])->Find("RunCounter") != nullptr, true);
    EXPECT_EQ(*Decode(expectedKeys[i])->Find("RunCounter"), std::to_string(i));
  }
  // The entry written before stays as the backup, one save behind.
  EXPECT_EQ(*Decode("_secured__1")->Find("RunCounter"), "2");
  // A fresh storage loads the entry written last.
  SecureStorage reloaded;
  reloaded.key1 = kFixedKey1;
  reloaded.Initialize();
  EXPECT_EQ(reloaded.GetInt("RunCounter"), 3);
}

TEST_F(SecureStorageTest, RingOfOneAlwaysWritesTheBaseKey) {
  // A ring of one has no backup: the next index is (0 + 1) % 1 = 0 each time, so just the entry
  // and its index exist.
  storage.backupSlots = 0;
  storage.Initialize();
  for (int i = 0; i < 3; ++i) {
    storage.SetInt("n", i);
    ASSERT_TRUE(storage.Save(true));
    EXPECT_EQ(prefs().GetInt("_secured__LastSlot", -1), 0);
    EXPECT_EQ(prefs().Keys(), (std::vector<std::string>{"_secured_", "_secured__LastSlot"}));
  }
}

TEST_F(SecureStorageTest, SaveWithoutChangeWritesNothing) {
  storage.Initialize();
  EXPECT_FALSE(storage.Save(true));
  EXPECT_TRUE(prefs().Keys().empty());
  storage.SetString("a", "1");
  ASSERT_TRUE(storage.Save(true));
  const auto keys = prefs().Keys();
  const std::string blob = prefs().GetString("_secured__1");
  // The first save cleared the change mark. Writing again would move the ring on and replace the
  // older backup with a second copy of the same data.
  EXPECT_FALSE(storage.Save(true));
  EXPECT_EQ(prefs().Keys(), keys);
  EXPECT_EQ(prefs().GetString("_secured__1"), blob);
  EXPECT_EQ(prefs().GetInt("_secured__LastSlot"), 1);
}

// A record saved again and again grows a few digits at a time (a best score, a run count): once
// made, or once read from the disk at its exact length, its text is rewritten in the memory it has.
TEST_F(SecureStorageTest, ARecordRewrittenAFewDigitsLongerKeepsItsMemory) {
  // The digits go in twice, so growing from one digit to ten adds 18 characters to the text.
  const auto record = [](const std::string& digits) {
    return "<ProgressionState><maxScore>" + digits + "</maxScore><lastScore>" + digits +
           "</lastScore></ProgressionState>";
  };
  // The first pass tests a string made by SetString, the second one read back by Load, which has
  // to leave the same spare room.
  for (const bool loaded : {false, true}) {
    storage.Initialize();
    storage.SetString("Progress", record("0"));
    if (loaded) {
      ASSERT_TRUE(storage.Save(false));
      storage.Load();
    }
    const std::string* held = storage.data->Find("Progress");
    ASSERT_NE(held, nullptr);
    // The address of the characters reveals a reallocation, which comparing the text would miss.
    // The closing "1" checks that shrinking keeps the memory as well.
    const char* memory = held->data();
    for (const char* digits : {"130", "1510", "45700", "2147483647", "1"}) {
      storage.SetString("Progress", record(digits));
      EXPECT_EQ(*storage.data->Find("Progress"), record(digits));
      EXPECT_EQ(storage.data->Find("Progress")->data(), memory) << "loaded " << loaded << ", " << digits;
    }
    // A new key takes the same room.
    storage.SetString("Other", record("0"));
    const char* other = storage.data->Find("Other")->data();
    storage.SetString("Other", record("2147483647"));
    EXPECT_EQ(storage.data->Find("Other")->data(), other) << "loaded " << loaded;
    storage.ClearSave();
  }
}

TEST_F(SecureStorageTest, SaveWithoutBackupWritesTheFirstSlotAndIndexZero) {
  storage.Initialize();
  storage.SetString("a", "ring");
  ASSERT_TRUE(storage.Save(true));  // slot 1
  storage.SetString("a", "restored");
  ASSERT_TRUE(storage.Save(false));
  EXPECT_EQ(prefs().GetInt("_secured__LastSlot", -1), 0);
  // Load replaces the pairs in memory with the stored ones, so the check that follows proves what
  // reached the preferences.
  storage.Load();
  EXPECT_EQ(storage.GetString("a"), "restored");
}

TEST_F(SecureStorageTest, ClearSaveEmptiesTheCurrentSlotAndKeepsTheBackup) {
  storage.Initialize();
  storage.SetString("level", "older");
  ASSERT_TRUE(storage.Save(true));
  storage.SetString("level", "newer");
  ASSERT_TRUE(storage.Save(true));
  storage.ClearSave();
  EXPECT_FALSE(storage.hasChanged);
  EXPECT_EQ(storage.data->Count(), 0u);
  // A cleared save stays cleared: Load must not bring back "older" from the backup, although a
  // current entry that was merely deleted from the preferences does fall back to it in a later
  // test.
  storage.Load();
  EXPECT_EQ(storage.data->Count(), 0u);
  EXPECT_FALSE(prefs().HasKey("_secured_"));
  EXPECT_EQ(*Decode("_secured__1")->Find("level"), "older");
  EXPECT_EQ(prefs().GetInt("_secured__LastSlot"), 0);
}

TEST_F(SecureStorageTest, ValuesParseLikeTheirTypes) {
  storage.Initialize();
  storage.SetString("text", "twelve");
  storage.SetString("spaced", " 12 ");
  // This is beyond the 32-bit range, so GetInt gives the caller's default instead of a wrapped or
  // clamped number. Spaces around a number, in contrast, are accepted.
  storage.SetString("huge", "99999999999");
  storage.SetInt("neg", -5);
  EXPECT_EQ(storage.GetInt("text", 4), 4);
  EXPECT_EQ(storage.GetInt("spaced"), 12);
  EXPECT_EQ(storage.GetInt("huge", 4), 4);
  EXPECT_EQ(storage.GetInt("neg"), -5);
  EXPECT_EQ(storage.GetString("missing", "dflt"), "dflt");
  // The second argument counts only while the key is absent: the first call gives 10 + 1 = 11, the
  // next goes on from the stored 11.
  EXPECT_EQ(storage.IncrementCounter("runs", 10), 11);
  EXPECT_EQ(storage.IncrementCounter("runs"), 12);
  EXPECT_TRUE(storage.HasKey("runs"));
  EXPECT_TRUE(storage.hasChanged);
}

TEST_F(SecureStorageTest, DictionaryKeepsPairsAndOrderThroughXml) {
  StringDictionary dictionary;
  for (const char* key : {"zeta", "alpha", "mid", "", "<&>"}) dictionary.Set(key, std::string("v-") + key);
  // Setting an existing key keeps its position, so "alpha" must still be the second pair after the
  // round trip.
  dictionary.Set("alpha", "replaced in place");
  dictionary.Remove("mid");
  // XML parsers turn a raw \r\n into \n and may drop outer white space, so this value survives
  // only if the writer escapes it and the reader does not trim.
  dictionary.Set("tail", "  spaced \r\n");
  Bytes xml;
  XmlUtility::ObjectToXMLStream(dictionary, xml);
  StringDictionary back;
  ASSERT_TRUE(XmlUtility::DeserializeXML(back, xml));
  EXPECT_EQ(back, dictionary);
  EXPECT_EQ(back.Pairs()[1], (StringDictionary::Pair{"alpha", "replaced in place"}));

  StringDictionary empty;
  ASSERT_TRUE(XmlUtility::DeserializeXML(empty, platform::AsBytes("<SerializableDictionaryOfStringString />")));
  EXPECT_TRUE(empty.Empty());
}

TEST_F(SecureStorageTest, MalformedItemsKeepThePairsReadSoFar) {
  const std::string item = "<item><key><string>a</string></key><value><string>1</string></value></item>";
  const std::string cases[] = {
      item + item,                                                                     // duplicate key
      item + "<item><key><string>b</string></key></item>",                             // no value
      item + "<item><key><int>2</int></key><value><string>x</string></value></item>",  // wrong key type
  };
  for (const auto& body : cases) {
    logs.clear();
    StringDictionary dictionary;
    ASSERT_TRUE(
        XmlUtility::DeserializeXML(dictionary, platform::AsBytes("<SerializableDictionaryOfStringString>" + body +
                                                                 "</SerializableDictionaryOfStringString>")));
    // Reading stops at the bad item, keeps the pairs before it and still reports success, so the
    // log line is the one sign that something was lost.
    EXPECT_EQ(dictionary, (StringDictionary{{"a", "1"}})) << body;
    EXPECT_TRUE(Logged("[SDIC] Read Exception ")) << body;
  }
}

TEST_F(SecureStorageTest, BadBlobsGiveAnEmptyStorageAndLeaveTheOtherSlotAlone) {
  storage.Initialize();
  storage.SetString("score", "100");
  ASSERT_TRUE(storage.Save(true));  // writes slot 1, the current one
  const std::string good = prefs().GetString("_secured__1");
  SecureStorage foreign;
  // Made without fixed bytes, so the key differs from the fixture's although the mask is the same.
  // Its blob is well formed but belongs to another key.
  foreign.key1 = AESEncryption::MakeKeyMaterial("QuillBoxes");
  foreign.Initialize();
  foreign.SetString("score", "1");
  const std::string foreignBlob = SecureStorage::SerializeData(*foreign.data, true, foreign.Cipher());
  std::string damaged = good;
  // Swapping in a different letter keeps the Base64 valid, so the damage has to be noticed by a
  // later layer.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  // Cutting four characters drops one whole Base64 group: the text still decodes, but the data is
  // up to three bytes short.
  const std::string cases[] = {damaged,
                               good.substr(0, good.size() / 2),
                               good.substr(0, good.size() - 4),
                               foreignBlob,
                               "%%%not base64%%%",
                               platform::Base64::Encode(platform::AsBytes("plain text"))};
  // This is no valid entry either, so the fallback finds nothing to load and the storage ends up
  // empty. Loading must still not change or remove it.
  prefs().SetString("_secured_", "left alone");
  prefs().Save();
  for (const auto& blob : cases) {
    logs.clear();
    prefs().SetString("_secured__1", blob);
    prefs().Save();
    storage.Load();
    ASSERT_TRUE(storage.IsInitialized());
    EXPECT_EQ(storage.data->Count(), 0u);
    EXPECT_TRUE(Logged("DeserializeData error: ")) << blob;
    EXPECT_EQ(prefs().GetString("_secured_"), "left alone");
    EXPECT_EQ(prefs().GetInt("_secured__LastSlot"), 1);
  }
}

TEST_F(SecureStorageTest, UnreadableCurrentSlotFallsBackToTheBackup) {
  storage.Initialize();
  storage.SetString("score", "older");
  ASSERT_TRUE(storage.Save(true));  // slot 1
  storage.SetString("score", "newer");
  ASSERT_TRUE(storage.Save(true));  // slot 0
  prefs().SetString("_secured_", "damaged");
  prefs().Save();
  storage.Load();
  EXPECT_EQ(storage.GetString("score"), "older");
  EXPECT_TRUE(Logged("DeserializeData error: "));
  EXPECT_TRUE(Logged("Loaded the backup _secured__1"));
  // The next save goes past the good copy, so it survives as the backup.
  storage.SetString("score", "next");
  // The backup in slot 1 became the current entry when it was loaded, so this save goes to (1 + 1)
  // % 2 = 0, over the damaged one.
  ASSERT_TRUE(storage.Save(true));
  EXPECT_EQ(*Decode("_secured__1")->Find("score"), "older");
  EXPECT_EQ(*Decode("_secured_")->Find("score"), "next");
}

// Whatever happened to the newest entry, the backup is loaded, and what could not be read is
// kept aside (once) before any save can overwrite it.
TEST_F(SecureStorageTest, DamagedCurrentEntryFallsBackAndIsKeptAside) {
  // Here kept is the number of entries set aside, loaded the score that must come back, and in the
  // key that held it, which must survive the next save.
  struct Case {
    const char* damage;
    void (*apply)(PreferencesStore&);
    int kept;
    const char* loaded;  // the entry that decodes, newest first
    const char* in;
  };
  // A missing entry leaves nothing to set aside, so it counts 0, while a number where a string
  // belongs is kept like garbage. With the index at 7 both entries are intact, so the first one
  // loads and "newer" wins.
  const Case cases[] = {
      {"missing", [](PreferencesStore& p) { p.DeleteKey("_secured_"); }, 0, "older", "_secured__1"},
      {"a number", [](PreferencesStore& p) { p.SetInt("_secured_", 42); }, 1, "older", "_secured__1"},
      {"garbage", [](PreferencesStore& p) { p.SetString("_secured_", "garbage"); }, 1, "older", "_secured__1"},
      // Slot 7 is outside the ring; the ring is read from its first entry.
      {"index names nothing", [](PreferencesStore& p) { p.SetInt("_secured__LastSlot", 7); }, 0, "newer", "_secured_"},
  };
  for (const Case& c : cases) {
    // Copies set aside and the index from the case before would distort the counts, so each case
    // starts from empty preferences.
    prefs().DeleteAll();
    prefs().Save();
    storage.Initialize();
    storage.SetString("score", "older");
    ASSERT_TRUE(storage.Save(true));  // slot 1
    storage.SetString("score", "newer");
    ASSERT_TRUE(storage.Save(true));  // slot 0, current
    c.apply(prefs());
    prefs().Save();
    // The second load meets the same damage again and must recognize its copy; otherwise each
    // start would add another.
    for (int load = 0; load < 2; ++load) {
      storage.Load();
      EXPECT_EQ(storage.GetString("score"), c.loaded) << c.damage;
      EXPECT_EQ(storage.UnreadableKeys(prefs()).size(), static_cast<std::size_t>(c.kept)) << c.damage;
    }
    if (c.kept == 1) {
      // Compares the stored values themselves, so the case with a number needs a copy that is a
      // number too.
      EXPECT_TRUE(prefs().SameValue("_secured__unreadable_1", "_secured_")) << c.damage;
    }
    // The next save goes past the good copy, so it survives as the backup.
    storage.SetString("score", "next");
    ASSERT_TRUE(storage.Save(true));
    EXPECT_EQ(*Decode(c.in)->Find("score"), c.loaded) << c.damage;
  }
}

TEST_F(SecureStorageTest, EveryEntryUnreadableStartsEmptyButKeepsThemAll) {
  storage.Initialize();
  prefs().SetString("_secured_", "rot one");
  prefs().SetString("_secured__1", "rot two");
  prefs().Save();
  storage.Load();
  EXPECT_EQ(storage.data->Count(), 0u);
  EXPECT_TRUE(Logged("it was kept as _secured__unreadable_"));
  storage.SetString("score", "fresh");
  ASSERT_TRUE(storage.Save(true));
  storage.SetString("score", "fresher");
  ASSERT_TRUE(storage.Save(true));
  storage.Load();
  const auto kept = storage.UnreadableKeys(prefs());
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> texts;
  for (const auto& k : kept) texts.push_back(prefs().GetString(k));
  // Which entry gets which number is left open, so the copies are compared in sorted order.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"rot one", "rot two"}));
}

// The copies of unreadable entries cannot reach a full disk at load: no save is written over
// those entries until the copies are on disk.
TEST_F(SecureStorageTest, NoSaveOverwritesAnUnreadableEntryBeforeItsCopyIsOnDisk) {
  storage.Initialize();
  // Each entry is far larger than the 4096 bytes of room left below, so its copy cannot fit.
  const std::string rotOne(64 * 1024, '1'), rotTwo(64 * 1024, '2');
  prefs().SetString("_secured_", rotOne);
  prefs().SetString("_secured__1", rotTwo);
  ASSERT_TRUE(prefs().Save());
  {
    // SQLite appends commits to the write-ahead log, so capping files just above its present size
    // makes the copies fail as on a full disk. The limit ends with the block.
    const testing_support::FileSizeLimit full(fs::file_size(folder + "/prefs.sqlite3-wal") + 4096);
    storage.Load();
    EXPECT_TRUE(storage.UnreadableKeys(prefs()).empty());
    storage.SetString("score", "fresh");
    // The refused save must keep its change pending: the save after the block succeeds without any
    // value being set again.
    EXPECT_FALSE(storage.Save(true));
    EXPECT_TRUE(Logged("Save skipped: the unreadable entries could not be kept aside yet"));
  }
  // The message promises a copy, so it must not appear before that copy is on disk.
  EXPECT_FALSE(Logged("it was kept as"));
  EXPECT_EQ(prefs().GetString("_secured_"), rotOne);
  EXPECT_EQ(prefs().GetString("_secured__1"), rotTwo);
  // With room again both are kept first, then the save is written, and so is the next one.
  ASSERT_TRUE(storage.Save(true));
  storage.SetString("score", "fresher");
  ASSERT_TRUE(storage.Save(true));
  std::vector<std::string> texts;
  for (const auto& k : storage.UnreadableKeys(prefs())) texts.push_back(prefs().GetString(k));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{rotOne, rotTwo}));
  storage.Load();
  EXPECT_EQ(storage.GetString("score"), "fresher");
}

TEST_F(SecureStorageTest, KeySetUp) {
  SecureStorage missing;
  // Caught by hand because the message matters here as well as the type.
  try {
    missing.Initialize();
    FAIL() << "no error for missing keys";
  } catch (const SecureStorageError& e) {
    EXPECT_STREQ(e.what(), SecureStorage::KEYS_REQUIRED_MESSAGE);
  }
  // Blanks count as a missing key.
  missing.key1 = "   ";
  EXPECT_THROW(missing.Initialize(), SecureStorageError);
  missing.encrypted = false;
  EXPECT_NO_THROW(missing.Initialize());  // no keys needed without encryption

  AESEncryption aes;
  EXPECT_TRUE(aes.LoadData(kFixedKey1, "QuillBoxes"));
  EXPECT_EQ(aes.encryption->Key(), Sequence(32));
  EXPECT_EQ(aes.encryption->Iv(), Sequence(16));
  // The failures come from different stages: text that is not Base64, a mask that does not fit, no
  // bar between the two parts, and parts too short for an AES key.
  for (const auto& [key, mask] : std::vector<std::pair<std::string, std::string>>{
           {"", "QuillBoxes"},
           {"!!!", "QuillBoxes"},
           {kFixedKey1, "WrongMask"},
           {platform::Base64::Encode(platform::AsBytes("no bar here")), ""},
           {platform::Base64::Encode(platform::AsBytes("AAAA|AAAA")), ""}}) {
    EXPECT_FALSE(aes.LoadData(key, mask)) << key << " / " << mask;
    // A failed load also drops the cipher from the successful one above, so an old key cannot stay
    // in use unnoticed.
    EXPECT_FALSE(aes.encryption.has_value());
  }
  // Zero bytes turn into the mask itself, which shows how it repeats: the fifth byte is 'a' again.
  EXPECT_EQ(AESEncryption::XorKeyBytes(Bytes{0, 0, 0, 0, 0}, "ab"), (Bytes{'a', 'b', 'a', 'b', 'a'}));
  // With no cipher the bytes pass through unchanged, which is how unencrypted storages use the
  // same path.
  EXPECT_EQ(AESEncryption::Decrypt(platform::AsBytes("as is"), nullptr), Bytes({'a', 's', ' ', 'i', 's'}));

  // Key material that makes no cipher stops the start-up: going on would write the save in clear.
  SecureStorage bad;
  bad.key1 = "QUJD";
  EXPECT_THROW(bad.Initialize(), SecureStorageError);
  EXPECT_FALSE(bad.IsInitialized());
  EXPECT_FALSE(PreferencesStore::Default().HasKey(bad.PreferenceKey()));
}

TEST_F(SecureStorageTest, ProjectKeysLoadFromTheCoreSettings) {
  SecureStorage fromFile;
  ASSERT_TRUE(fromFile.LoadKeysFromSettings());
  EXPECT_EQ(fromFile.key2, "QuillBoxes");
  AESEncryption aes;
  EXPECT_TRUE(aes.LoadData(fromFile.key1, fromFile.key2));
  EXPECT_EQ(aes.encryption->Key().size(), 32u);

  SecureStorage missing;
  EXPECT_FALSE(missing.LoadKeysFromSettings(folder + "/none.json"));
  EXPECT_TRUE(Logged("Could not read the key settings"));
}

TEST_F(SecureStorageTest, ShutdownSavesWhenAskedAndUnloads) {
  storage.Initialize();
  storage.SetString("quit", "saved");
  // Nothing was saved by hand, so the entry checked below can come only from the shutdown.
  storage.OnShutdown();
  EXPECT_FALSE(storage.IsInitialized());
  EXPECT_EQ(*Decode(storage.PreferenceKey())->Find("quit"), "saved");

  SecureStorage noQuitSave;
  noQuitSave.key1 = kFixedKey1;
  noQuitSave.saveOnQuit = false;
  noQuitSave.Initialize();
  noQuitSave.SetString("quit", "lost");
  noQuitSave.OnShutdown();
  // Both storages share the same preferences, so a save by the second would have changed the ring.
  // Its value was dropped with its memory.
  EXPECT_EQ(*Decode(storage.PreferenceKey())->Find("quit"), "saved");
}

TEST_F(SecureStorageTest, PreferencesControllerWritesTheDevicePreferences) {
  PreferencesController preferences;
  preferences.Initialize();
  preferences.SetInt("volume", 7);
  preferences.SetString("lang", "en");
  EXPECT_EQ(preferences.IncrementCounter("volume"), 8);
  // The value is a string, so reading it as a number gives the default.
  EXPECT_EQ(preferences.GetInt("lang", -1), -1);
  EXPECT_TRUE(preferences.HasKey("lang"));
  EXPECT_TRUE(preferences.Save());
  // Closing the store makes the next read open it again, so the 8 has to come from disk.
  PreferencesStore::CloseDefault();
  EXPECT_EQ(PreferencesController().GetInt("volume"), 8);
}
