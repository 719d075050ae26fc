// chompton-tool save ...: look inside, export, import and stress the save of a data folder,
// with the same storage settings and project keys as the game.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "apps/tools/tool_command.h"
#include "apps/tools/tool_storage.h"
#include "framework/core/core.h"
#include "platform/codec/codec.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace {

using Korvel::SecureStorage;
using Korvel::StringDictionary;
using platform::PreferencesStore;

constexpr const char* kUsage =
    "                 save decode [--objects]     the save as JSON (the game's fall-back; reads only)\n"
    "                 save export                 current slot's raw blob\n"
    "                 save import FILE            write a raw blob into the current slot\n"
    "                 save slots                  the ring (index, key, size, decodes) and the slot files\n"
    "                 save slots save [NOTE]      keep the current save in a new slot file\n"
    "                 save slots load N           make slot N's save the newest (the one it\n"
    "                                             replaces goes into a slot of its own)\n"
    "                 save slots delete N         delete slot file N\n"
    "                 save unreadable             entries kept aside because they did not decode\n"
    "                 save restore KEY            put a kept entry back as the newest save\n"
    "                 save keygen [--key2 MASK]   new key material for the Core settings\n"
    "                 save torture --iterations N save N times, one entry changing\n"
    "                 options: --data-dir DIR (default: as the game), --assets DIR\n";

// The most saves one torture run makes: the counter it stores must stay a 32-bit number.
constexpr long kMaxIterations = 1'000'000'000;
// No save comes near this; a bigger file (or a device that never ends) is not one.
constexpr std::size_t kMaxBlobBytes = 8u << 20;

// Hands the code back so that a caller can print the reason and leave in one return statement.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "chompton-tool save: %s\n", message.c_str());
  return code;
}

struct Options {
  std::string command;
  std::vector<std::string> positional;
  std::string dataDir;
  std::string assets;
  // The mask that keygen passes to MakeKeyMaterial; the other commands here do not read it.
  std::string key2 = "QuillBoxes";
  bool objects = false;
  // Stands for "not given". Parse accepts only 0 and up, so torture can tell a missing option from
  // --iterations 0.
  long iterations = -1;
};

// The first word that is not an option becomes the command and later ones are its arguments.
// Options are not tied to a command: --objects is accepted with export too and has no effect
// there.
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, even one that starts with "--", and moves i
    // past it so the loop does not see it again.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    if (a == "--data-dir" || a == "--assets") {
      // An empty folder name would quietly mean the default folder, which is not what was asked.
      std::string& folder = a == "--data-dir" ? o.dataDir : o.assets;
      if (!value(folder)) return false;
      if (folder.empty()) {
        error = a + " needs a folder, not an empty name";
        return false;
      }
    } else if (a == "--key2") {
      if (!value(o.key2)) return false;
    } else if (a == "--objects") {
      o.objects = true;
    } else if (a == "--iterations") {
      std::string text;
      if (!value(text)) return false;
      long n = -1;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      // The whole text must be used up: "12x" stops at the x and is refused. A number too big for
      // long sets ec, and "-1" parses but fails the range test.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0 || n > kMaxIterations) {
        error =
            "--iterations needs a whole number in [0, " + std::to_string(kMaxIterations) + "], not \"" + text + "\"";
        return false;
      }
      o.iterations = n;
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.positional.push_back(a);
    }
  }
  if (o.command.empty()) {
    error = "missing sub-command";
    return false;
  }
  return true;
}

// The storage as the game configures it, on the chosen data folder, not yet loaded.
bool Prepare(const Options& o, SecureStorage& storage) {
  if (const std::string error = chompton_tool::PrepareStorage(o.dataDir, o.assets, storage); !error.empty()) {
    Fail(error);
    return false;
  }
  return true;
}

// Gives the XML inside a Base64 value, or an empty text when the value is not Base64 or
// ReadFragment finds nothing in it. Plain strings are normal in a save, so a codec error is no
// failure here; Decode then shows the value as stored.
std::string ObjectXml(const std::string& value) {
  try {
    const std::string xml = platform::AsText(platform::Base64::Decode(value));
    if (!platform::Xml::ReadFragment(xml).empty()) return xml;
  } catch (const platform::CodecError&) {
  }
  return {};
}

// Must pick the same folder as PrepareStorage, otherwise the commands that only read would look at
// another store than those that write.
std::string DataFolder(const Options& o) {
  return o.dataDir.empty() ? platform::Application::DefaultPersistentDataPath() : o.dataDir;
}

// Commands that only look read the store this way: a damaged store is reported, never moved
// aside, and nothing is created or written.
PreferencesStore ReadingStore(const Options& o) {
  return PreferencesStore(DataFolder(o), PreferencesStore::ReadingOnly{});
}

int Decode(const Options& o) {
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  const PreferencesStore prefs = ReadingStore(o);
  // The key the game would try first, worked out before the ring is read so that the two can be
  // compared below.
  const std::string key = SecureStorage::SlotKey(storage.preferenceKey, storage.CurrentSlotIn(prefs));
  SecureStorage::RingState ring = storage.ReadRing(prefs);
  if (!ring.data) {
    // Tells an empty ring from one that holds entries of which none decodes.
    if (ring.unreadable.empty()) return Fail("no save in " + key + " of " + prefs.Path());
    return Fail("no entry of the ring in " + prefs.Path() + " decodes");
  }
  // ReadRing may have settled on a backup. The note about it goes to stderr, so stdout still holds
  // nothing but the JSON.
  const std::string shownKey = SecureStorage::SlotKey(storage.preferenceKey, ring.index);
  if (shownKey != key) {
    std::fprintf(stderr, "chompton-tool save: %s %s; showing the backup %s, as the game would load it\n", key.c_str(),
                 prefs.HasKey(key) ? "does not decode" : "is missing", shownKey.c_str());
  }
  const StringDictionary& dictionary = *ring.data;
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [k, v] : dictionary) {
    std::string shown = v;
    if (o.objects) {
      if (std::string xml = ObjectXml(v); !xml.empty()) shown = xml;
    }
    entries.emplace_back(k, shown);
  }
  std::printf("%s\n", platform::Json::WriteStringObject(entries, 2).c_str());
  return 0;
}

// Prints the blob of the current slot without decoding it. Unlike decode it does not turn to a
// backup, so a blob that no longer decodes can still be taken out for study.
int Export(const Options& o) {
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  const PreferencesStore prefs = ReadingStore(o);
  const std::string key = SecureStorage::SlotKey(storage.preferenceKey, storage.CurrentSlotIn(prefs));
  const std::string blob = prefs.GetString(key);
  if (blob.empty()) return Fail("no save in " + key + " of " + prefs.Path());
  std::printf("%s\n", blob.c_str());
  return 0;
}

// The file is read, measured and decoded before anything is written, so a refusal at any of these
// steps leaves the current save as it was.
int Import(const Options& o) {
  if (o.positional.size() != 1) return Fail("import needs exactly one FILE", 2);
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  std::ifstream in(o.positional[0], std::ios::binary);
  if (!in) return Fail("cannot read " + o.positional[0]);
  // One byte more than the limit: if the read fills the buffer, the file is too big. With 8 MiB
  // that is 8,388,609 bytes, and an endless device stops there as well.
  std::string blob(kMaxBlobBytes + 1, '\0');
  in.read(blob.data(), static_cast<std::streamsize>(blob.size()));
  // A file shorter than the buffer sets the eof and fail bits, which is the usual case. Only bad()
  // means a real read error.
  if (in.bad()) return Fail("cannot read " + o.positional[0]);
  // Cuts the buffer to the bytes that were read; the rest is zero filling, which must not reach
  // the decoder.
  blob.resize(static_cast<std::size_t>(in.gcount()));
  if (blob.size() > kMaxBlobBytes) {
    return Fail(o.positional[0] + " is larger than " + std::to_string(kMaxBlobBytes >> 20) +
                    " MiB, which no save is; nothing was written",
                2);
  }
  while (!blob.empty() && (blob.back() == '\n' || blob.back() == '\r' || blob.back() == ' ')) blob.pop_back();
  // Refuse what the game could not read back: importing it would replace a good save with nothing.
  if (!SecureStorage::DeserializeData(blob, storage.compressed, storage.Cipher())) {
    return Fail(o.positional[0] + " is not a save these keys can read; nothing was written");
  }
  // The store opened for writing, on the folder set by Prepare; ReadingStore would not do here.
  PreferencesStore& prefs = PreferencesStore::Default();
  const std::string key = storage.PreferenceKey();
  prefs.SetString(key, blob);
  if (!prefs.Save()) return Fail("cannot write " + prefs.Path());
  std::fprintf(stderr, "imported %zu bytes into %s\n", blob.size(), key.c_str());
  return 0;
}

// Slot N of the listing, or -1 with the reason printed.
int SlotNumber(const Options& o, const Korvel::SaveSlots& slots) {
  // The comma operator drops the code from Fail and returns -1. Both callers' actions, load and
  // delete, stand in positional[0], so the number is the second word.
  if (o.positional.size() < 2) return Fail("slots " + o.positional[0] + " needs a slot number", 2), -1;
  int n = -1;
  const std::string& text = o.positional[1];
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Refuses trailing characters, overflow and numbers outside the list. With 3 slots, 0 to 2 are
  // valid.
  if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n >= slots.SlotCount()) {
    Fail("no slot \"" + text + "\": there are " + std::to_string(slots.SlotCount()) + " (see save slots)", 2);
    return -1;
  }
  return n;
}

// Lists the slot files when no action is given, otherwise saves, loads or deletes one. The storage
// must have been through Prepare, since the slots are set up from it.
int SlotFiles(const Options& o, SecureStorage& storage) {
  Korvel::SaveSlots slots;
  slots.Initialize(storage);
  if (!slots.IsInitialized()) return Fail("the storage does not encrypt, so slot files would hold the save in clear");
  slots.RefreshSlotsList();
  const std::string action = o.positional.empty() ? "" : o.positional[0];
  if (action.empty()) {
    std::printf("\n%-5s %-32s %s\n", "slot", "file", "note");
    for (const Korvel::SaveSlotInspector& entry : slots.savegames) {
      std::string note = entry.saveInfo;
      // A line break in a note would split the row, so it is shown as a space.
      for (char& c : note) c = c == '\n' ? ' ' : c;
      std::printf("%-5d %-32s %s\n", entry.slotID, entry.filename.c_str(), note.c_str());
    }
    return 0;
  }
  if (action == "save") {
    std::string note;
    // Joins the words after "save" with single spaces, so a note needs no quotes: slots save
    // before the boss gives "before the boss". The test i > 1 keeps a space off the front.
    for (std::size_t i = 1; i < o.positional.size(); ++i) note += (i > 1 ? " " : "") + o.positional[i];
    slots.SetNote(note);
    if (!slots.SaveSlot()) return Fail("could not write the slot file");
    std::printf("saved %s\n", slots.saveFileNames.back().c_str());
    return 0;
  }
  if (action == "load" || action == "delete") {
    const int n = SlotNumber(o, slots);
    // SlotNumber has already printed the reason.
    if (n < 0) return 2;
    if (action == "delete") {
      slots.DeleteSlot(n);
      return 0;
    }
    if (!slots.LoadSlot(n)) return Fail("slot " + std::to_string(n) + " was not loaded");
    std::printf("slot %d is the newest save\n", n);
    return 0;
  }
  return Fail("unknown slots action " + action + "\nusage:\n" + kUsage, 2);
}

// With an action the ring is skipped and SlotFiles does all the work; without one the ring table
// comes first and the slot files follow.
int Slots(const Options& o) {
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  if (!o.positional.empty()) return SlotFiles(o, storage);
  const PreferencesStore prefs = ReadingStore(o);
  const int current = storage.CurrentSlotIn(prefs);
  std::printf("%-6s %-24s %10s  %s\n", "index", "key", "bytes", "decodes");
  // The bound is inclusive because the ring has one entry more than its backups: backupSlots = 2
  // lists indexes 0, 1 and 2. A negative setting still lists index 0.
  for (int i = 0; i <= std::max(storage.backupSlots, 0); ++i) {
    const std::string key = SecureStorage::SlotKey(storage.preferenceKey, i);
    const std::string blob = prefs.GetString(key);
    const char* state = "absent";
    if (!blob.empty()) {
      // A full trial decode with the current keys, so "no" can mean a damaged blob as well as one
      // written with other keys.
      state = SecureStorage::DeserializeData(blob, storage.compressed, storage.Cipher()) ? "yes" : "no";
    }
    std::printf("%-6d %-24s %10zu  %s%s\n", i, key.c_str(), blob.size(), state, i == current ? "  (current)" : "");
  }
  // Without encryption SlotFiles would refuse and turn a good listing into an error, so the plain
  // listing ends here. A named slots action still gets the refusal.
  return storage.encrypted ? SlotFiles(o, storage) : 0;
}

int Unreadable(const Options& o) {
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  const PreferencesStore prefs = ReadingStore(o);
  std::printf("%-32s %-8s %10s  %s\n", "key", "type", "bytes", "decodes");
  for (const std::string& key : storage.UnreadableKeys(prefs)) {
    const std::string type = prefs.TypeOf(key);
    const std::string text = prefs.GetString(key);
    // The type is tested first, so an entry that is not text shows "no" without a decode attempt.
    const bool decodes =
        type == "text" && SecureStorage::DeserializeData(text, storage.compressed, storage.Cipher()).has_value();
    std::printf("%-32s %-8s %10zu  %s\n", key.c_str(), type.c_str(), text.size(), decodes ? "yes" : "no");
  }
  return 0;
}

int Restore(const Options& o) {
  if (o.positional.size() != 1) return Fail("restore needs exactly one KEY (see save unreadable)", 2);
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  const std::string& key = o.positional[0];
  PreferencesStore& prefs = PreferencesStore::Default();
  // KEY must be one of the entries kept aside, which stops any other preference from being copied
  // into the ring by name.
  const auto kept = storage.UnreadableKeys(prefs);
  if (std::find(kept.begin(), kept.end(), key) == kept.end()) {
    return Fail(key + " is not an entry kept aside (see save unreadable)", 2);
  }
  // Putting back what the game cannot read would only send it to the backup again.
  if (prefs.TypeOf(key) != "text" ||
      !SecureStorage::DeserializeData(prefs.GetString(key), storage.compressed, storage.Cipher())) {
    return Fail(key +
                " does not decode with these keys (restore the key1 it was written with first); nothing was "
                "written");
  }
  // The kept copy stays; the ring gets it as its newest entry, so the current one becomes the backup.
  const int next = storage.GetNextSlot(storage.preferenceKey);
  const std::string slot = SecureStorage::SlotKey(storage.preferenceKey, next);
  prefs.CopyValue(key, slot);
  // Makes the new entry the current one. Without this the copy would sit in the ring while the
  // index still named the earlier slot. One Save then writes the copy and the index.
  prefs.SetInt(storage.preferenceKey + SecureStorage::SLOT_KEY, next);
  if (!prefs.Save()) return Fail("cannot write " + prefs.Path());
  std::fprintf(stderr, "restored %s into %s\n", key.c_str(), slot.c_str());
  return 0;
}

// Needs no Prepare, as it reads neither the settings nor the save: it prints the material and
// stores nothing.
int Keygen(const Options& o) {
  if (o.key2.empty()) return Fail("--key2 must not be empty", 2);
  std::printf("%s\n", Korvel::AESEncryption::MakeKeyMaterial(o.key2).c_str());
  return 0;
}

// The filler entries and the counter are added to the save that the data folder already holds and
// stay there afterwards, so give it a scratch folder with --data-dir. The fillers come to 64 × 200
// = 12,800 characters.
int Torture(const Options& o) {
  if (o.iterations < 0) return Fail("torture needs --iterations N", 2);
  SecureStorage storage;
  if (!Prepare(o, storage)) return 1;
  // Must come before the first SetString and before the counter is read, or the run would not go
  // on from the stored save.
  storage.Initialize();
  // A payload of realistic size so every save rewrites several database pages.
  for (int i = 0; i < 64; ++i)
    storage.SetString("filler" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  // The counter goes on from the stored one, so a run after a kill shows whether any
  // committed save was lost.
  const long start = storage.GetInt("counter", -1) + 1L;
  int failures = 0;
  for (long n = 0; n < o.iterations; ++n) {
    // With no stored counter, start is -1 + 1 = 0, and three iterations store 0, 1 and 2. The next
    // run reads 2 and goes on with 3.
    storage.SetString("counter", std::to_string(start + n));
    // A failed save is counted and the run goes on, so the total shows how many failed.
    if (!storage.Save(true)) ++failures;
  }
  std::printf("%ld saves, %d failed\n", o.iterations, failures);
  return failures == 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  // After a successful Parse the command is not empty, but it may still be unknown; that case
  // falls through to the last line.
  if (!Parse(args, o, error)) return Fail(error + "\nusage:\n" + kUsage, 2);
  // Diagnostics of the storage go to stderr so stdout stays machine-readable.
  try {
    if (o.command == "decode") return Decode(o);
    if (o.command == "export") return Export(o);
    if (o.command == "import") return Import(o);
    if (o.command == "slots") return Slots(o);
    if (o.command == "unreadable") return Unreadable(o);
    if (o.command == "restore") return Restore(o);
    if (o.command == "keygen") return Keygen(o);
    if (o.command == "torture") return Torture(o);
  } catch (const std::exception& e) {
    // Whatever a command throws ends as one line on stderr and code 1, apart from the 2 used for
    // wrong usage.
    return Fail(e.what());
  }
  return Fail("unknown sub-command " + o.command + "\nusage:\n" + kUsage, 2);
}

const chompton_tool::ToolCommandRegistration registration({"save", "inspect and stress the save", kUsage, Run});

}  // namespace
