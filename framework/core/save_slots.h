// A developer facility that keeps snapshots of the save in files under the data folder's
// "SaveSlots/" and restores them (writing the entries back and restarting the core). Slot files
// add no compression or cipher of their own; the save entries in them are the secure storage's
// encrypted blobs, so the facility refuses to set itself up on a storage that does not encrypt.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/base_save_controller.h"
#include "framework/core/preferences_controller.h"
#include "framework/core/secure_storage.h"
#include "framework/core/serializable_dictionary.h"

namespace Korvel {

enum class SaveDevices { Invalid = -1, Preferences = 0, SaveGame = 1 };

struct SaveSlotInspector {
  int slotID = 0;
  std::string saveInfo;  // the note
  std::string filename;
};

struct SaveEntry {
  SaveDevices device = SaveDevices::Invalid;
  std::string key;
};

class SaveSlotEntries : public std::vector<SaveEntry> {
public:
  // The device of the first entry with that key; Invalid (-1) when none.
  SaveDevices FindDeviceID(const std::string& find) const;
};

class SaveSlots {
public:
  static constexpr const char* LOG_CATEGORY = "SaveSlots";
  static constexpr const char* saveSlotFormat = "{0}_{1}.dat";
  static constexpr const char* SAVE_LAST_VERSION = "LastAppVersion";
  static constexpr const char* SearchFormat = "*.dat";
  static constexpr bool UseCompression = false;
  // No cipher of the files' own (see the header comment).
  static constexpr std::nullptr_t Encryption = nullptr;

  // A slot: store key -> raw text, plus the note (written as <info> after the items).
  class SlotData : public StringDictionary {
  public:
    static std::string XmlTypeName() { return "SlotData"; }
    std::string filename;  // set from the file's name when read; not written
    std::string note;

  protected:
    void WriteMoreXML(XmlElement& root) const override;
    void ReadMoreXML(const XmlElement& root, std::size_t first) override;
  };

  std::vector<std::string> saveFileNames;
  std::vector<SaveSlotInspector> savegames;
  std::vector<BaseSaveController*> saveControllers;  // indexed by SaveDevices value
  std::string textToNote;
  // Raised after a slot's save was written back and the core restarted, so that what holds the
  // save's records in memory (the game's persisted behaviours) reads them again.
  platform::VoidEvent onLoaded;

  SaveSlots() { savegames.reserve(10); }

  // <persistent data folder>/SaveSlots/, made when absent.
  static std::string StorageLocation();
  static void OpenStorageLocation();

  // Sets up on the core's secure storage; see the overload.
  void Initialize(const std::vector<BaseSaveController*>* additionalSaveControllers = nullptr);
  // The stores become the preferences and `storage` (then any additional ones). A storage that
  // does not encrypt would put the save into the slot files in clear: refused, logged, and
  // nothing set up.
  void Initialize(SecureStorage& storage, const std::vector<BaseSaveController*>* additionalSaveControllers = nullptr);
  bool IsInitialized() const { return secure_ != nullptr; }
  void RefreshSlotsList();
  int SlotCount() const { return static_cast<int>(savegames.size()); }
  int NextOpenSlot() const;
  SaveSlotEntries GetSaveDevices() const;
  BaseSaveController* GetSaveController(SaveDevices device) const;

  bool SaveSlotData(int slot, bool overwrite);
  bool SaveSlot() { return SaveSlotData(NextOpenSlot(), true); }
  bool SaveSlot(int slot) { return SaveSlotData(slot, true); }
  bool LoadSlotData(int slot, bool reloadScene);
  bool LoadSlot(int slot) { return LoadSlotData(slot, true); }
  void LoadState(const std::string& bytes);
  void LoadFileFromAsset(const std::string& assetBytes) { LoadState(assetBytes); }
  bool HandleLoadedData(const SlotData* data, bool reloadScene);
  bool HandleSaveSlotData(const std::string& filename, const SlotData& data, bool overwrite);

  void ReplaceNoteInfo(int slot, const std::string& text);
  void DeleteSlot(int slot);
  bool ShareSlotData(int slot) const;
  void SetNote(const std::string& text) { textToNote = text; }
  void GenerateNoteInfo(SlotData& data) const;
  void SetInspectorSlot(int slot, const SlotData& data);
  void SortList();
  void AfterLoading();

  // The file name of a new slot: local time "yyMMddHHmmss" and the application's version.
  static std::string NewFileName();
  static std::optional<SlotData> ReadSlotFile(const std::string& path);
  static std::optional<SlotData> ReadSlotText(const std::string& text);
  static bool WriteSlotFile(const std::string& path, const SlotData& data);

private:
  std::string SlotPath(int slot) const;
  // Before a slot replaces the save, the save it replaces goes into a slot of its own.
  void KeepCurrentSave(const std::string& loading);

  SecureStorage* secure_ = nullptr;
  PreferencesController preferences_;
};

}  // namespace Korvel
