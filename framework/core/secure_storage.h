// The save: a dictionary of texts kept in memory and written as one blob (XML, gzip, AES,
// Base64) into the preferences store, rotating through a ring of backupSlots + 1 entries
// ("_secured_", "_secured_" + "_1", ...) with the index of the entry written last under
// "_secured_" + "_LastSlot".
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/aes_encryption.h"
#include "framework/core/base_save_controller.h"
#include "framework/core/save_encoder.h"
#include "framework/core/serializable_dictionary.h"

namespace platform {
class PreferencesStore;
}

namespace Korvel {

// Start-up failure of the storage (key material missing or unusable while encryption is on).
class SecureStorageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class SecureStorage : public BaseSaveController {
public:
  static constexpr const char* LOG_CATEGORY = "Save";
  static constexpr const char* SLOT_KEY = "_LastSlot";
  // Set by ClearSave until the next write: the missing current entry was removed on purpose.
  static constexpr const char* CLEARED_KEY = "_Cleared";
  static constexpr const char* KEYS_REQUIRED_MESSAGE =
      "Game Specific encryption key required, for each project open the Core asset and hit the AppKey button, "
      "save the generated key, then never touch it again!";

  static constexpr const char* BAD_KEYS_MESSAGE =
      "Could not load data: key1 with key2 gives no AES key and IV; restore the project's key1 (a new one makes "
      "every existing save unreadable)";

  // Settings (edited in the Core asset).
  std::string key1;                 // key material, Base64 (see AESEncryption)
  std::string key2 = "QuillBoxes";  // key mask
  bool compressed = true;
  bool encrypted = true;
  bool saveOnQuit = true;
  int backupSlots = 1;  // entries besides the first; the ring has backupSlots + 1
  std::string preferenceKey = "_secured_";

  // Runtime state.
  std::unique_ptr<AESEncryption> keystore;
  bool hasChanged = false;
  std::optional<StringDictionary> data;

  bool IsInitialized() const { return data.has_value(); }
  bool AreKeysSet() const;
  // The preferences key of the current slot.
  std::string PreferenceKey() const { return GetCurrentSlotKey(preferenceKey); }

  // Throws SecureStorageError when encryption is on and the keys are not set or make no cipher.
  void Initialize() override;
  // Reads and decodes the current slot. When it is absent, not text or does not decode, the
  // older slots are tried, newest first, and the first that decodes becomes current (logged).
  // Every entry of the ring that holds something undecodable is first copied aside inside the
  // store (UnreadableKey), once, and logged, so no later save can overwrite the last copy of
  // it. When no entry decodes the storage starts empty.
  void Load();

  // What the ring holds, read without writing anything (tools that only look use this).
  struct RingState {
    std::optional<StringDictionary> data;  // the newest entry that decodes
    int index = -1;                        // its slot; -1 when none decodes (the current one when it was cleared)
    std::vector<int> unreadable;           // slots holding something that does not decode
  };
  RingState ReadRing(const platform::PreferencesStore& prefs) const;
  // Where an undecodable entry is kept: preferenceKey + "_unreadable_" + n (n from 1).
  static constexpr const char* UNREADABLE_KEY = "_unreadable_";
  std::string UnreadableKey(int n) const;
  // The kept entries in the store, in key order.
  std::vector<std::string> UnreadableKeys(const platform::PreferencesStore& prefs) const;
  int CurrentSlotIn(const platform::PreferencesStore& prefs) const;
  // The dictionary inside a blob; none for an empty text or when reading fails (logged as
  // "DeserializeData error: ...").
  static std::optional<StringDictionary> DeserializeData(std::string_view text, bool compressed, const AesCbc* cipher);
  // The blob of a dictionary; empty when serialization failed (logged).
  static std::string SerializeData(const StringDictionary& dictionary, bool compressed, const AesCbc* cipher);

  // With useBackup, writes the next entry of the ring and then the index; without, writes the
  // first entry and records index 0. False when nothing changed, the blob could not be made
  // or the preferences store could not be written.
  bool Save(bool useBackup = true) override;
  // Deletes the current entry and empties the dictionary; other entries and the index stay, and
  // the next Load reads the ring as empty instead of falling back to them.
  void ClearSave();

  int GetInt(std::string_view key, int defaultValue = 0) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
  bool HasKey(std::string_view key) override;
  void SetInt(std::string_view key, int value) override;
  void SetString(std::string_view key, std::string_view value) override;
  // Removes an entry; true when it was there.
  bool DeleteKey(std::string_view key);

  int GetCurrentSlot(std::string_view key) const;
  void SetCurrentSlot(std::string_view key, int slot);
  int GetNextSlot(std::string_view key) const;
  std::string GetCurrentSlotKey(std::string_view key) const { return SlotKey(key, GetCurrentSlot(key)); }
  std::string GetNextSlotKey(std::string_view key) const { return SlotKey(key, GetNextSlot(key)); }
  static std::string SlotKey(std::string_view key, int index);
  void ResetToFirstSlot() { SetCurrentSlot(preferenceKey, 0); }
  // True for the preferences key of any entry of the ring.
  bool IsRingKey(std::string_view key) const;
  // Writes an encoded blob as the next entry of the ring and makes it the current one, in one
  // commit, as Save does; the dictionary in memory is left alone until the next Load.
  bool WriteAsNewest(const std::string& blob);

  // Saves when loaded and saveOnQuit, then drops the dictionary.
  void OnShutdown();

  // The cipher in use; null when encryption is off or the key set-up failed.
  const AesCbc* Cipher() const;

  // Key material lives in the Core settings file (<assets>/core/core.json, members "key1" and
  // "key2"). The application names its assets folder at start-up; until then the source tree's.
  static void SetAssetsFolder(std::string folder);
  static const std::string& AssetsFolder();
  static std::string CoreSettingsPath();
  // Sets key1 and key2 from the Core settings file. False (logged) when the file is missing or
  // unreadable; key2 keeps its value when the file has none.
  bool LoadKeysFromSettings();
  bool LoadKeysFromSettings(const std::string& path);

private:
  // The ring's preference keys, made once for the preferenceKey and backupSlots in use.
  struct RingKeys {
    std::string of;  // the preferenceKey they were made for
    std::string index;
    std::string cleared;
    std::vector<std::string> slots;
    const std::string& Slot(int index) const;
  };
  const RingKeys& Keys();
  RingKeys keys_;
  SaveEncoder encoder_;
  // False when the copies could not be committed (a full disk): then no save may be written
  // until they are.
  bool KeepAside(platform::PreferencesStore& prefs, const std::vector<int>& slots) const;
  std::vector<int> notKeptAside_;  // unreadable slots whose copies are not on disk yet
};

}  // namespace Korvel
