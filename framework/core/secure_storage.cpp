/*
 * Keeps the save as a dictionary of texts in memory and moves it to and from a rotating set of
 * entries in the preferences store. Initialize makes the cipher and then calls Load, which picks
 * the entry to start from; before that, reads give their defaults and writes are refused. Setters
 * change only the dictionary and raise hasChanged, without which Save writes nothing. Reading,
 * saving and the slot helpers share one ring arithmetic and one key spelling, so a change to
 * either has to be made in all of them. OnShutdown makes a last save and drops the dictionary.
 */
#include "framework/core/secure_storage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "framework/core/dev_log.h"
#include "platform/storage/storage.h"

#ifndef CHOMPTON_DEFAULT_ASSETS_DIR
#define CHOMPTON_DEFAULT_ASSETS_DIR "assets"
#endif

namespace Korvel {

using platform::PreferencesStore;

namespace {

// True for an empty text as well, since all_of holds on an empty range. The cast matters: isspace
// is undefined for a negative char.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Decimal integer with optional surrounding white space and sign; none otherwise.
std::optional<int> ParseInt(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  // from_chars takes a leading '-' but not a '+', so the plus is dropped here: " +42 " gives 42.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed, so "12a" gives none, as does a number too large for int.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A local static is built on first use, so the folder can be asked for even while other statics
// are still being initialized.
std::string& AssetsFolderValue() {
  static std::string folder = CHOMPTON_DEFAULT_ASSETS_DIR;
  return folder;
}

}  // namespace

bool SecureStorage::AreKeysSet() const { return !IsBlank(key1) && !IsBlank(key2); }

// The pointer leads into keystore, so it must not be held across Initialize, which replaces the
// keystore.
const AesCbc* SecureStorage::Cipher() const {
  if (!encrypted || keystore == nullptr || !keystore->encryption.has_value()) return nullptr;
  return &*keystore->encryption;
}

void SecureStorage::Initialize() {
  // Dropped before anything can throw: after a failed start IsInitialized is false and no setter
  // can add to an old dictionary.
  data.reset();
  keystore.reset();
  if (encrypted) {
    keystore = std::make_unique<AESEncryption>();
    if (!AreKeysSet()) throw SecureStorageError(KEYS_REQUIRED_MESSAGE);
    // Going on without a cipher would write the save in clear and leave the encrypted entries
    // unreadable, so key material that makes no cipher stops the start-up like missing keys.
    if (!keystore->LoadData(key1, key2)) throw SecureStorageError(BAD_KEYS_MESSAGE);
  }
  Load();
}

void SecureStorage::Load() {
  data.reset();
  PreferencesStore& prefs = PreferencesStore::Default();
  RingState ring = ReadRing(prefs);
  // Before anything is written: a save would overwrite one of these entries.
  notKeptAside_.clear();
  if (!KeepAside(prefs, ring.unreadable)) notKeptAside_ = ring.unreadable;
  if (!ring.data) {
    // An empty dictionary still counts as initialized, so a first start and a cleared save both
    // accept writes from here on.
    data.emplace();
    return;
  }
  data = std::move(ring.data);
  // Read at their exact length: room now for the records that grow a few digits in play.
  data->KeepRoomInValues();
  const std::string currentKey = GetCurrentSlotKey(preferenceKey);
  const std::string key = SlotKey(preferenceKey, ring.index);
  if (key != currentKey) {
    DevLog::LogError(LOG_CATEGORY, "Loaded the backup " + key + " because " + currentKey +
                                       (prefs.HasKey(currentKey) ? " could not be read" : " is missing"));
    // Recording the slot that was read steers the next save away from it. With two entries,
    // current 1 unreadable and 0 good, the index becomes 0 and the next save goes to 1, leaving
    // the good entry as the backup.
    SetCurrentSlot(preferenceKey, ring.index);
  }
}

int SecureStorage::CurrentSlotIn(const PreferencesStore& prefs) const {
  return prefs.GetInt(preferenceKey + SLOT_KEY, 0);
}

SecureStorage::RingState SecureStorage::ReadRing(const PreferencesStore& prefs) const {
  RingState state;
  // A negative backupSlots counts as 0, so the ring has at least one entry and the modulo below
  // never divides by zero.
  const int ring = std::max(backupSlots, 0) + 1;
  const int current = CurrentSlotIn(prefs);
  // Newest first: the recorded slot (even one outside the ring), then the older ones.
  std::vector<int> order{current};
  for (int step = 1; step < ring; ++step) {
    // Adding ring before the second modulo keeps the result in range when current - step is
    // negative: ring 3, current 0, step 1 gives -1, then 2.
    const int index = ((current - step) % ring + ring) % ring;
    if (SlotKey(preferenceKey, index) != SlotKey(preferenceKey, current)) order.push_back(index);
  }
  // A recorded slot outside the ring is not reached by the steps above, and neither is its wrapped
  // position. With ring 2 and current 5 the order becomes 5, 0, 1. Keys are compared instead of
  // numbers because every index up to 0 names the same entry.
  if (SlotKey(preferenceKey, current) != SlotKey(preferenceKey, ((current % ring) + ring) % ring)) {
    order.push_back(((current % ring) + ring) % ring);
  }
  const bool cleared = prefs.HasKey(preferenceKey + CLEARED_KEY);
  // The loop goes on after a good entry is found, because every undecodable one has to be reported
  // for copying aside.
  for (const int index : order) {
    const std::string key = SlotKey(preferenceKey, index);
    const std::string type = prefs.TypeOf(key);
    if (type == "absent") {
      // Cleared on purpose: the ring reads as empty, though older entries stay (and are kept).
      if (index == current && cleared) state.index = current;
      continue;
    }
    std::optional<StringDictionary> decoded;
    // A value of another type is not decoded at all and lands in unreadable, as does an empty
    // text.
    if (type == "text") decoded = DeserializeData(prefs.GetString(key), compressed, Cipher());
    if (!decoded) {
      // Only the first entry that decodes is taken. The index test matters after a clear: the
      // current slot comes first and sets index, which keeps older entries from being used.
      state.unreadable.push_back(index);
    } else if (!state.data && state.index < 0) {
      state.data = std::move(decoded);
      state.index = index;
    }
  }
  return state;
}

std::string SecureStorage::UnreadableKey(int n) const { return preferenceKey + UNREADABLE_KEY + std::to_string(n); }

std::vector<std::string> SecureStorage::UnreadableKeys(const PreferencesStore& prefs) const {
  std::vector<std::string> kept;
  const std::string prefix = preferenceKey + UNREADABLE_KEY;
  for (const std::string& key : prefs.Keys()) {
    // rfind with position 0 tests only the start of the key, which makes it a prefix check.
    if (key.rfind(prefix, 0) == 0) kept.push_back(key);
  }
  return kept;
}

bool SecureStorage::KeepAside(PreferencesStore& prefs, const std::vector<int>& slots) const {
  if (slots.empty()) return true;
  const std::vector<std::string> kept = UnreadableKeys(prefs);
  // Not advanced after a copy; the HasKey loop steps past numbers in use, including a copy made
  // earlier in this call that is not committed yet.
  int next = 1;
  std::vector<std::string> notes;  // logged once the copies are on disk
  for (const int slot : slots) {
    const std::string key = SlotKey(preferenceKey, slot);
    // Compared by value, not by name, so loading again with the same bad entry still in the ring
    // adds no further copy.
    const bool already =
        std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return prefs.SameValue(k, key); });
    if (already) continue;
    while (prefs.HasKey(UnreadableKey(next))) ++next;
    const std::string aside = UnreadableKey(next);
    if (!prefs.CopyValue(key, aside)) {
      prefs.Save();  // drops the copies made so far with the one that failed
      return false;
    }
    notes.push_back("The save entry " + key + " could not be read; it was kept as " + aside + " in " + prefs.Path() +
                    " (chompton-tool save unreadable lists kept entries, save restore " + aside + " puts one back)");
  }
  // Everything was kept earlier, so there is nothing to commit.
  if (notes.empty()) return true;
  if (!prefs.Save()) return false;
  for (const std::string& note : notes) DevLog::LogError(LOG_CATEGORY, note);
  return true;
}

std::optional<StringDictionary> SecureStorage::DeserializeData(std::string_view text, bool compressed,
                                                               const AesCbc* cipher) {
  // Returns before the try, so an empty text is not logged as a decoding error.
  if (text.empty()) return std::nullopt;
  try {
    const Bytes bytes = SerializationUtility::FromStringBase64(text);
    const std::string xml = SerializationUtility::DecodeToXml(bytes, compressed, cipher);
    StringDictionary dictionary;
    if (!XmlUtility::DeserializeXML(dictionary, platform::Xml::ReadFragment(xml))) {
      // Thrown to share the handler below: a blob that decodes to some other XML is logged and
      // rejected like a damaged one.
      throw platform::CodecError("no <" + StringDictionary::XmlTypeName() + "> element in the data");
    }
    return dictionary;
  } catch (const std::exception& e) {
    DevLog::LogError(LOG_CATEGORY, std::string("DeserializeData error: ") + e.what());
    return std::nullopt;
  }
}

std::string SecureStorage::SerializeData(const StringDictionary& dictionary, bool compressed, const AesCbc* cipher) {
  return SerializationUtility::SerializeToBase64(dictionary, compressed, cipher);
}

bool SecureStorage::Save(bool useBackup) {
  if (!hasChanged || !data.has_value()) return false;
  // Lowered early; each failure path below raises it again, so the changes stay due for the next
  // call.
  hasChanged = false;
  // Encoded into buffers the storage keeps, so a save in play makes no new ones.
  const std::string* encoded = nullptr;
  try {
    encoded = &encoder_.Dictionary(*data, compressed, Cipher());
  } catch (const std::exception& e) {
    DevLog::LogError(SerializationUtility::LOG_CATEGORY, std::string("Error on Serialization: ") + e.what());
    DevLog::LogException(SerializationUtility::LOG_CATEGORY, e);
  }
  // Gives the reference below something lasting to bind to when encoding failed; the empty text
  // then takes the skip branch.
  static const std::string none;
  const std::string& blob = encoded != nullptr ? *encoded : none;
  if (IsBlank(blob)) {
    DevLog::LogError(LOG_CATEGORY, "Save skipped due to previous error");
    hasChanged = true;  // keep the changes for the next attempt
    return false;
  }
  try {
    PreferencesStore& prefs = PreferencesStore::Default();
    if (!notKeptAside_.empty()) {
      // The copies of unreadable entries go to disk first, or the save could overwrite the last one.
      if (!KeepAside(prefs, notKeptAside_)) {
        DevLog::LogError(LOG_CATEGORY, "Save skipped: the unreadable entries could not be kept aside yet");
        hasChanged = true;
        return false;
      }
      notKeptAside_.clear();
    }
    const RingKeys& keys = Keys();
    const int ring = std::max(backupSlots, 0) + 1;
    // With backupSlots 1 the slots alternate: index 0 gives 1, index 1 gives 0. The second modulo
    // brings a negative stored index back into range: -5 with ring 3 gives -4, then -1, then 2.
    const int slot = useBackup ? ((prefs.GetInt(keys.index, 0) + 1) % ring + ring) % ring : 0;
    // Blob and index go to disk in one commit: after a crash the index never names an entry
    // that was not written.
    prefs.SetString(keys.Slot(slot), blob);
    prefs.SetInt(keys.index, slot);
    // The current entry exists again. A mark left behind would make a later loss of that entry
    // look like a deliberate clear, and Load would not fall back to the backup.
    prefs.DeleteKey(keys.cleared);
    if (!prefs.Save()) {
      hasChanged = true;
      return false;
    }
  } catch (const std::exception& e) {
    DevLog::LogException(LOG_CATEGORY, e);
    hasChanged = true;
    return false;
  }
  return true;
}

void SecureStorage::ClearSave() {
  PreferencesStore& prefs = PreferencesStore::Default();
  prefs.DeleteKey(PreferenceKey());
  // A cleared entry is meant to be empty: Load must not bring the backup back in its place.
  prefs.SetInt(preferenceKey + CLEARED_KEY, 1);
  prefs.Save();
  if (data.has_value()) {
    data->Clear();
    // Without this, the save at shutdown would write the emptied dictionary as a new entry of the
    // ring.
    hasChanged = false;
  }
}

int SecureStorage::GetInt(std::string_view key, int defaultValue) {
  if (!data.has_value()) return defaultValue;
  const std::string* text = data->Find(key);
  if (text == nullptr) return defaultValue;
  // A value that is present but not a whole number gives the default too.
  return ParseInt(*text).value_or(defaultValue);
}

std::string SecureStorage::GetString(std::string_view key, std::string_view defaultValue) {
  if (!data.has_value()) return std::string(defaultValue);
  const std::string* text = data->Find(key);
  return text == nullptr ? std::string(defaultValue) : *text;
}

bool SecureStorage::HasKey(std::string_view key) { return data.has_value() && data->ContainsKey(std::string(key)); }

// Numbers are held as decimal text, and going through SetString gives them the same check for
// unchanged values.
void SecureStorage::SetInt(std::string_view key, int value) { SetString(key, std::to_string(value)); }

void SecureStorage::SetString(std::string_view key, std::string_view value) {
  if (!data.has_value()) {
    DevLog::LogError(LOG_CATEGORY, "Write of " + std::string(key) + " before the storage was initialized");
    return;
  }
  // Writing the value already held is no change: the save after it would put a copy of the
  // newest entry into the ring and push the older save out.
  if (const std::string* held = data->Find(key); held != nullptr && *held == value) return;
  data->Assign(key, value);
  hasChanged = true;
}

bool SecureStorage::DeleteKey(std::string_view key) {
  if (!data.has_value() || !data->Remove(std::string(key))) return false;
  hasChanged = true;
  return true;
}

int SecureStorage::GetCurrentSlot(std::string_view key) const {
  return PreferencesStore::Default().GetInt(std::string(key) + SLOT_KEY, 0);
}

// Moves only the index and commits at once; no entry is written or checked, so the slot named
// should hold a readable one.
void SecureStorage::SetCurrentSlot(std::string_view key, int slot) {
  PreferencesStore& prefs = PreferencesStore::Default();
  prefs.SetInt(std::string(key) + SLOT_KEY, slot);
  prefs.Save();
}

int SecureStorage::GetNextSlot(std::string_view key) const {
  const int ring = std::max(backupSlots, 0) + 1;
  return ((GetCurrentSlot(key) + 1) % ring + ring) % ring;
}

// Compares whole keys, since the index, the cleared mark and the kept copies share the prefix.
// With the default settings "_secured_" and "_secured__1" match, "_secured__LastSlot" does not.
bool SecureStorage::IsRingKey(std::string_view key) const {
  for (int i = 0; i <= std::max(backupSlots, 0); ++i) {
    if (SlotKey(preferenceKey, i) == key) return true;
  }
  return false;
}

// The blob is stored as given, without a trial decode. Load should follow before any Save: pending
// changes of the old dictionary would otherwise go into the next slot and become the newest entry.
bool SecureStorage::WriteAsNewest(const std::string& blob) {
  PreferencesStore& prefs = PreferencesStore::Default();
  const int slot = GetNextSlot(preferenceKey);
  prefs.SetString(SlotKey(preferenceKey, slot), blob);
  prefs.SetInt(std::string(preferenceKey) + SLOT_KEY, slot);
  return prefs.Save();
}

const SecureStorage::RingKeys& SecureStorage::Keys() {
  const int ring = std::max(backupSlots, 0) + 1;
  // Both settings are public and can change at run time, so the cached keys are rebuilt when the
  // name or the ring size differs.
  if (keys_.of != preferenceKey || static_cast<int>(keys_.slots.size()) != ring) {
    keys_.of = preferenceKey;
    keys_.index = preferenceKey + SLOT_KEY;
    keys_.cleared = preferenceKey + CLEARED_KEY;
    keys_.slots.clear();
    for (int i = 0; i < ring; ++i) keys_.slots.push_back(SlotKey(preferenceKey, i));
  }
  return keys_;
}

const std::string& SecureStorage::RingKeys::Slot(int index) const {
  // Needs at least one slot, which Keys provides; an index out of range gives the nearest end.
  return slots[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(slots.size()) - 1))];
}

std::string SecureStorage::SlotKey(std::string_view key, int index) {
  // The first entry has no suffix, and negative indexes map to it as well; index 1 of "_secured_"
  // is "_secured__1", with two underscores.
  if (index <= 0) return std::string(key);
  return std::string(key) + "_" + std::to_string(index);
}

void SecureStorage::OnShutdown() {
  // The save has to come before the reset, because Save does nothing without a dictionary.
  if (data.has_value() && saveOnQuit) Save(true);
  data.reset();
}

void SecureStorage::SetAssetsFolder(std::string folder) { AssetsFolderValue() = std::move(folder); }
const std::string& SecureStorage::AssetsFolder() { return AssetsFolderValue(); }
std::string SecureStorage::CoreSettingsPath() { return platform::Files::Join(AssetsFolder(), "core/core.json"); }

bool SecureStorage::LoadKeysFromSettings() { return LoadKeysFromSettings(CoreSettingsPath()); }

// Has to run before Initialize, which builds the cipher from key1 and key2. A missing file or a
// missing key1 leaves both as they were.
bool SecureStorage::LoadKeysFromSettings(const std::string& path) {
  const auto json = platform::Files::ReadAll(path);
  if (!json) {
    DevLog::LogError(LOG_CATEGORY, "Could not read the key settings " + path);
    return false;
  }
  try {
    const auto material = platform::Json::FindString(*json, "key1");
    if (!material) {
      DevLog::LogError(LOG_CATEGORY, "The key settings " + path + " have no key1");
      return false;
    }
    key1 = *material;
    if (const auto mask = platform::Json::FindString(*json, "key2")) key2 = *mask;
    return true;
  } catch (const platform::CodecError& e) {
    DevLog::LogError(LOG_CATEGORY, "The key settings " + path + " are not readable: " + e.what());
    return false;
  }
}

}  // namespace Korvel
