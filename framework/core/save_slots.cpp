/*
 * Copies the encoded save between the live stores and slot files, each an XML file of key and text
 * pairs with a note. Initialize comes first and accepts only an encrypted storage that already has
 * its cipher. A slot number is an index into saveFileNames, and savegames holds the matching
 * entries for display, sorted by that number. Saving runs from SaveSlotData through
 * HandleSaveSlotData to the file. Loading reads the file, keeps the current save in a slot of its
 * own, checks and writes the entries in HandleLoadedData, and ends with a restart of the core in
 * AfterLoading.
 */
#include "framework/core/save_slots.h"

#include <algorithm>
#include <ctime>

#include "framework/core/core.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace Korvel {

SaveDevices SaveSlotEntries::FindDeviceID(const std::string& find) const {
  for (const SaveEntry& entry : *this) {
    if (entry.key == find) return entry.device;
  }
  return SaveDevices::Invalid;
}

void SaveSlots::SlotData::WriteMoreXML(XmlElement& root) const { root.Add("info", note); }

// Takes the first "info" child at or after index first; when there is none, the note keeps the
// value it had.
void SaveSlots::SlotData::ReadMoreXML(const XmlElement& root, std::size_t first) {
  for (std::size_t i = first; i < root.children.size(); ++i) {
    if (root.children[i].name == "info") {
      note = root.children[i].text;
      return;
    }
  }
}

std::string SaveSlots::StorageLocation() {
  const std::string folder = platform::Application::PersistentDataPath() + "/SaveSlots/";
  platform::Files::EnsureFolder(folder);
  return folder;
}

void SaveSlots::OpenStorageLocation() { platform::Application::OpenURL("file://" + StorageLocation()); }

void SaveSlots::Initialize(const std::vector<BaseSaveController*>* additionalSaveControllers) {
  Core* core = Core::Instance();
  if (core == nullptr) {
    DevLog::LogError(LOG_CATEGORY, "For production you should enable encryption! refusing to work until you fix it");
    return;
  }
  Initialize(core->save.secure, additionalSaveControllers);
}

void SaveSlots::Initialize(SecureStorage& storage, const std::vector<BaseSaveController*>* additionalSaveControllers) {
  // Both are reset before the check, so a refused call does not leave the stores of an earlier one
  // in use.
  saveControllers.clear();
  secure_ = nullptr;
  if (!storage.encrypted || storage.Cipher() == nullptr) {
    DevLog::LogError(LOG_CATEGORY, "For production you should enable encryption! refusing to work until you fix it");
    return;
  }
  secure_ = &storage;
  // The order matters: GetSaveController uses the numeric value of a SaveDevices member as the
  // index into this list. Additional controllers follow these two.
  saveControllers = {&preferences_, &storage};
  if (additionalSaveControllers != nullptr) {
    saveControllers.insert(saveControllers.end(), additionalSaveControllers->begin(), additionalSaveControllers->end());
  }
}

// Gives none for text that does not parse as well as for XML without the slot's root element, so
// callers have a single failure to handle.
std::optional<SaveSlots::SlotData> SaveSlots::ReadSlotText(const std::string& text) {
  try {
    const auto elements = platform::Xml::ReadFragment(text);
    const XmlElement* root = xml_detail::FindFirst(elements, SlotData::XmlTypeName());
    if (root == nullptr) return std::nullopt;
    SlotData data;
    data.ReadXml(*root);
    return data;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SaveSlots::SlotData> SaveSlots::ReadSlotFile(const std::string& path) {
  const auto text = platform::Files::ReadAll(path);
  if (!text) return std::nullopt;
  return ReadSlotText(*text);
}

bool SaveSlots::WriteSlotFile(const std::string& path, const SlotData& data) {
  return platform::Files::WriteAtomically(path, platform::Xml::Write(XmlUtility::ToElement(data)));
}

// Rebuilds both lists from the folder. An unreadable file is left out of both and uses up no
// number, which keeps slotID equal to the index in saveFileNames: of three files with the second
// unreadable, the others become slots 0 and 1.
void SaveSlots::RefreshSlotsList() {
  savegames.clear();
  saveFileNames.clear();
  const std::string folder = StorageLocation();
  int next = 0;
  for (const std::string& name : platform::Files::ListFiles(folder, ".dat")) {
    auto data = ReadSlotFile(folder + name);
    if (!data) continue;
    data->filename = name;
    saveFileNames.push_back(name);
    savegames.push_back({next++, data->note, name});
  }
  SortList();
}

// Finds the first gap and relies on savegames being sorted by slotID: IDs 0, 1 and 3 give 2, while
// 0, 1 and 2 give 3.
int SaveSlots::NextOpenSlot() const {
  int slot = 0;
  while (slot < static_cast<int>(savegames.size()) && savegames[slot].slotID == slot) ++slot;
  return slot;
}

// The one entry pairs the preferences device with the secure storage's key, so a slot receives the
// encoded blob as it lies in the preferences, not the decoded values. The initialized storage
// takes precedence over the core's.
SaveSlotEntries SaveSlots::GetSaveDevices() const {
  SaveSlotEntries entries;
  std::string key = "_secured_";
  if (secure_ != nullptr) {
    key = secure_->PreferenceKey();
  } else if (Core* core = Core::Instance()) {
    key = core->save.PreferenceKey();
  }
  entries.push_back({SaveDevices::Preferences, key});
  return entries;
}

BaseSaveController* SaveSlots::GetSaveController(SaveDevices device) const {
  const int index = static_cast<int>(device);
  if (index < 0 || index >= static_cast<int>(saveControllers.size())) return nullptr;
  return saveControllers[index];
}

std::string SaveSlots::NewFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp is six fields of two digits, 12 characters, and fits with its terminator.
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
  return platform::Format(saveSlotFormat, std::string(stamp), platform::Application::Version());
}

// With version 1.2 and the text Boss, the note is the line v1.2 followed by the line Boss, each
// ended by a line break.
void SaveSlots::GenerateNoteInfo(SlotData& data) const {
  data.note = "v" + platform::Application::Version() + "\n" +
              (textToNote.empty() ? std::string("Update this using SetNote") : textToNote) + "\n";
  data.filename = NewFileName();
}

// An empty result means there is no such slot. Callers test for it before they touch the file.
std::string SaveSlots::SlotPath(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(saveFileNames.size())) return {};
  return StorageLocation() + saveFileNames[slot];
}

// A slot number outside saveFileNames, such as -1, makes a new file; one inside it reuses that
// slot's file, which HandleSaveSlotData replaces only when overwrite is true.
bool SaveSlots::SaveSlotData(int slot, bool overwrite) {
  DevLog::Log(LOG_CATEGORY, "Save into Slot {0} overwrite: {1}", slot, overwrite);
  // The newest entry is the one copied, whichever of the ring it is: moving the ring's index
  // first would copy an older save whenever the save below writes nothing new.
  if (Core* core = Core::Instance()) core->save.SaveGame();
  SlotData data;
  for (const SaveEntry& entry : GetSaveDevices()) {
    // With no store known for a device there is nothing to read from.
    BaseSaveController* store = GetSaveController(entry.device);
    if (store == nullptr) continue;
    data.Set(entry.key, store->GetString(entry.key));
  }
  GenerateNoteInfo(data);
  std::string name = slot >= 0 && slot < static_cast<int>(saveFileNames.size()) ? saveFileNames[slot] : "";
  if (name.empty()) {
    // Names go by the second: a second new slot within it must not overwrite the first.
    name = data.filename;
    // Cuts four characters, so saveSlotFormat has to end in ".dat", the extension RefreshSlotsList
    // looks for. If a.dat is taken, a-2.dat is tried, then a-3.dat. The count starts again from
    // the stem each time, so suffixes do not pile up.
    const std::string stem = name.substr(0, name.size() - 4);
    for (int n = 2; platform::Files::Exists(StorageLocation() + name); ++n)
      name = stem + "-" + std::to_string(n) + ".dat";
  }
  return HandleSaveSlotData(name, data, overwrite);
}

bool SaveSlots::HandleSaveSlotData(const std::string& filename, const SlotData& data, bool overwrite) {
  if (std::find(saveFileNames.begin(), saveFileNames.end(), filename) == saveFileNames.end()) {
    saveFileNames.push_back(filename);
  }
  const std::string path = StorageLocation() + filename;
  if (platform::Files::Exists(path) && !overwrite) return false;
  if (!WriteSlotFile(path, data)) {
    DevLog::LogError(LOG_CATEGORY, "Could not write SaveSlot file " + path);
    return false;
  }
  // The position of the name is the slot number, both for a name just appended and for one that
  // was already listed.
  const auto at = std::find(saveFileNames.begin(), saveFileNames.end(), filename) - saveFileNames.begin();
  SetInspectorSlot(static_cast<int>(at), data);
  SortList();
  return true;
}

// Updates the entry with this slot number or appends a new one. An appended entry may be out of
// order, so the caller sorts afterwards.
void SaveSlots::SetInspectorSlot(int slot, const SlotData& data) {
  const std::string name = slot >= 0 && slot < static_cast<int>(saveFileNames.size()) ? saveFileNames[slot] : "";
  for (auto& entry : savegames) {
    if (entry.slotID == slot) {
      entry.saveInfo = data.note;
      entry.filename = name;
      return;
    }
  }
  savegames.push_back({slot, data.note, name});
}

void SaveSlots::SortList() {
  std::stable_sort(savegames.begin(), savegames.end(),
                   [](const SaveSlotInspector& a, const SaveSlotInspector& b) { return a.slotID < b.slotID; });
}

bool SaveSlots::LoadSlotData(int slot, bool reloadScene) {
  const std::string path = SlotPath(slot);
  if (path.empty() || !platform::Files::Exists(path)) {
    DevLog::LogWarning(LOG_CATEGORY, "Could not read SaveSlot file");
    return false;
  }
  // The whole slot is in memory before KeepCurrentSave writes another file, so that write cannot
  // affect what is loaded.
  auto data = ReadSlotFile(path);
  if (!data) {
    DevLog::LogWarning(LOG_CATEGORY, "Could not load SaveSlot data from file, null after deserialization");
    return false;
  }
  for (BaseSaveController* store : saveControllers) {
    if (store != nullptr) store->ClearDirtyState();
  }
  KeepCurrentSave(saveFileNames[static_cast<std::size_t>(slot)]);
  return HandleLoadedData(&*data, reloadScene);
}

// Does nothing when the preferences hold no save yet. GenerateNoteInfo takes its text from
// textToNote, so the member is borrowed for this one slot and then put back. The parameter refers
// to an element of saveFileNames, and a new slot can reallocate that list: use it only before
// SaveSlot.
void SaveSlots::KeepCurrentSave(const std::string& loading) {
  if (secure_ == nullptr || platform::PreferencesStore::Default().GetString(secure_->PreferenceKey()).empty()) return;
  const std::string note = textToNote;
  textToNote = "The save before loading " + loading;
  SaveSlot();
  textToNote = note;
}

// Takes the slot's XML text itself, not a path, and unlike LoadSlotData puts no copy of the
// current save into a slot first.
void SaveSlots::LoadState(const std::string& bytes) {
  auto data = ReadSlotText(bytes);
  if (!data) return;
  for (BaseSaveController* store : saveControllers) {
    if (store != nullptr) store->ClearDirtyState();
  }
  HandleLoadedData(&*data, true);
}

bool SaveSlots::HandleLoadedData(const SlotData* data, bool reloadScene) {
  (void)reloadScene;
  if (data == nullptr) {
    DevLog::LogWarning(LOG_CATEGORY, "Could not load SaveSlot data, null");
    return false;
  }
  // A save entry this storage cannot read would become the newest save and be skipped at the
  // reload, so the whole slot is refused before anything is written.
  if (secure_ != nullptr) {
    for (const auto& [key, text] : *data) {
      // Only ring entries are encoded saves; values for other stores are plain text and would not
      // decode.
      if (!secure_->IsRingKey(key)) continue;
      if (!SecureStorage::DeserializeData(text, secure_->compressed, secure_->Cipher())) {
        DevLog::LogWarning(LOG_CATEGORY, "SaveSlot entry " + key + " is not a save this storage can read");
        return false;
      }
    }
  }
  Core* core = Core::Instance();
  // From here until the restart, an automatic save would write the state still in memory over the
  // entries being restored. SaveGame refuses while this is off, and the failure path below turns
  // it on again.
  if (core != nullptr) core->save.SetEnableSaveGame(false);
  const SaveSlotEntries devices = GetSaveDevices();
  // Stores that received a value, each listed once, so a store given five keys is saved once after
  // the loop and not five times.
  std::vector<BaseSaveController*> touched;
  for (const auto& [key, text] : *data) {
    // A save entry of the ring is written as its newest entry, whichever entry it was taken
    // from: the reload reads it, and the save it replaces stays in the ring behind it.
    if (secure_ != nullptr && secure_->IsRingKey(key)) {
      if (!secure_->WriteAsNewest(text)) {
        DevLog::LogError(LOG_CATEGORY, "Could not write the save entry of the slot");
        if (core != nullptr) core->save.SetEnableSaveGame(true);
        return false;
      }
      DevLog::Log(LOG_CATEGORY, "Restored the save entry {0} as the newest save", key);
      continue;
    }
    const SaveDevices device = devices.FindDeviceID(key);
    BaseSaveController* store = GetSaveController(device);
    if (store == nullptr) {
      DevLog::Log(platform::LogType::Warning, LOG_CATEGORY, "Could not find SaveDevice {0} for {1}",
                  static_cast<int>(device), key);
      continue;
    }
    store->SetString(key, text);
    DevLog::Log(LOG_CATEGORY, "On {0} Set {1}, to {2}", SimpleTypeName(typeid(*store)), key, text);
    if (std::find(touched.begin(), touched.end(), store) == touched.end()) touched.push_back(store);
  }
  for (BaseSaveController* store : touched) store->Save(false);
  AfterLoading();
  return true;
}

// Saving is off when the core restarts; CreateOrLoadSaveData enables it again once the handlers
// have their restored data. The onLoaded listeners run last, with or without a core.
void SaveSlots::AfterLoading() {
  if (Core* core = Core::Instance()) core->save.SetEnableSaveGame(false);
  platform::Debug::Log("Loading done");
  // Without a running core (the command-line tool) the next start reads the restored save.
  if (Core::Instance() != nullptr) Core::Restart();
  onLoaded.Invoke();
}

// Reads the slot, changes the note and writes the file back whole, so the saved entries are kept.
// An unchanged note causes no write. The text shown in savegames follows at the next
// RefreshSlotsList.
void SaveSlots::ReplaceNoteInfo(int slot, const std::string& text) {
  const std::string path = SlotPath(slot);
  if (path.empty() || !platform::Files::Exists(path)) return;
  auto data = ReadSlotFile(path);
  if (!data || data->note == text) return;
  data->note = text;
  WriteSlotFile(path, *data);
}

// Removes only the file. Both lists stay as they are, so the other slots keep their numbers until
// RefreshSlotsList counts them anew.
void SaveSlots::DeleteSlot(int slot) {
  const std::string path = SlotPath(slot);
  if (!path.empty() && platform::Files::Exists(path)) platform::Files::Delete(path);
}

bool SaveSlots::ShareSlotData(int slot) const {
  const std::string path = SlotPath(slot);
  return !path.empty() && platform::Files::Exists(path);
}

}  // namespace Korvel
