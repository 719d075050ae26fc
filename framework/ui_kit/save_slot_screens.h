// The developer screen that lists the save-slot files, with one row per file offering load,
// delete, share and note editing, and a button that saves a new slot.
#pragma once

#include <functional>
#include <vector>

#include "framework/core/core.h"
#include "platform/ui/ui.h"

namespace Korvel {

class UI_SaveSlots;

class UI_SaveSlot : public platform::Component {
public:
  platform::Ref<platform::Text> fileNameLabel;
  platform::Ref<platform::InputField> noteInput;
  platform::Ref<platform::Button> loadButton;
  platform::Ref<platform::Button> deleteButton;
  platform::Ref<platform::Button> shareButton;
  SaveSlotInspector entry;
  platform::Ref<UI_SaveSlots> screen;

  void Set(const SaveSlotInspector& slot, UI_SaveSlots& owner);
  void OnNoteEdited(const std::string& text);

  // A row with a file-name label, a note field and load, delete and share buttons.
  static UI_SaveSlot& BuildDefaultRow(platform::Transform* parent);
};

class UI_SaveSlots : public platform::Component {
public:
  // Makes one row under the list container; BuildDefaultRow unless replaced.
  std::function<UI_SaveSlot&(platform::Transform*)> rowTemplate = &UI_SaveSlot::BuildDefaultRow;
  SaveSlots* saveSlots = nullptr;
  platform::Ref<platform::RectTransform> listContainer;
  platform::Ref<platform::Button> saveNewButton;
  platform::Ref<platform::Button> closeButton;
  std::vector<platform::Ref<UI_SaveSlot>> rows;
  float rowHeight = 90.0f;

  void Refresh();
  void Show() { gameObject().SetActive(true); }
  void Hide() { gameObject().SetActive(false); }

  void LoadSlot(int slot);
  void DeleteSlot(int slot);
  void ShareSlot(int slot);
  void SaveNew();
  void SaveInto(int slot);
  void ReplaceNote(int slot, const std::string& text);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvel
