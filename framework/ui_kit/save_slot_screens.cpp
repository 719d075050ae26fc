/*
 * Lists the save slots as rows and carries each click or note edit back to SaveSlots. Refresh
 * matches the rows to savegames and gives each its entry through Set; a row's buttons then call
 * the screen with the entry's slotID, and the screen calls saveSlots. Until saveSlots is assigned,
 * the slot actions do nothing.
 */
#include "framework/ui_kit/save_slot_screens.h"

namespace Korvel {

using namespace platform;

// Runs again on the same row at every Refresh, so old listeners are removed before new ones are
// added; otherwise one click would act several times.
void UI_SaveSlot::Set(const SaveSlotInspector& slot, UI_SaveSlots& owner) {
  entry = slot;
  screen = owner;
  if (Text* label = fileNameLabel.Get()) label->SetText(slot.filename);
  if (InputField* note = noteInput.Get()) {
    note->SetTextWithoutNotify(slot.saveInfo);
    note->onEndEdit.RemoveAllListeners();
    note->onEndEdit.Add([this](const std::string& text) { OnNoteEdited(text); });
  }
  auto wire = [this](const Ref<Button>& button, void (UI_SaveSlots::*action)(int)) {
    if (Button* b = button.Get()) {
      b->onClick.RemoveAllListeners();
      b->onClick.Add([this, action] {
        // Reads slotID at the click rather than capturing it, and does nothing when the screen is
        // gone.
        if (UI_SaveSlots* s = screen.Get()) (s->*action)(entry.slotID);
      });
    }
  };
  wire(loadButton, &UI_SaveSlots::LoadSlot);
  wire(deleteButton, &UI_SaveSlots::DeleteSlot);
  wire(shareButton, &UI_SaveSlots::ShareSlot);
}

// Updates the row's own copy too, because ReplaceNote does not refresh the list.
void UI_SaveSlot::OnNoteEdited(const std::string& text) {
  entry.saveInfo = text;
  if (UI_SaveSlots* s = screen.Get()) s->ReplaceNote(entry.slotID, text);
}

// Children sit side by side with gaps of 10: name from 10 to 340, note from 350 to 680, then
// buttons 95 wide at 690, 795 and 900, ending at 995 of the row's 1000.
UI_SaveSlot& UI_SaveSlot::BuildDefaultRow(Transform* parent) {
  GameObject& row = CreateUiObject("SaveSlot", parent, {1000.0f, 80.0f});
  row.AddComponent<Image>().SetColor(Color(0.2f, 0.2f, 0.25f, 1.0f));
  UI_SaveSlot& slot = row.AddComponent<UI_SaveSlot>();
  auto place = [&](const std::string& name, float x, float width) -> GameObject& {
    GameObject& go = CreateUiObject(name, &row.transform(), {width, 70.0f});
    RectTransform& rt = *go.GetComponent<RectTransform>();
    // Anchor and pivot at the left middle make x the distance from the row's left edge to the
    // child's.
    rt.SetAnchorMin({0.0f, 0.5f});
    rt.SetAnchorMax({0.0f, 0.5f});
    rt.SetPivot({0.0f, 0.5f});
    rt.SetAnchoredPosition({x, 0.0f});
    return go;
  };
  Text& name = place("FileName", 10.0f, 330.0f).AddComponent<Text>();
  name.fontSize = 22.0f;
  name.alignment = TextAnchor::MiddleLeft;
  name.raycastTarget = false;
  slot.fileNameLabel = name;

  GameObject& noteGo = place("Note", 350.0f, 330.0f);
  noteGo.AddComponent<Image>().SetColor(Color(0.9f, 0.9f, 0.9f, 1.0f));
  InputField& note = noteGo.AddComponent<InputField>();
  GameObject& noteTextGo = CreateUiObject("Text", &noteGo.transform(), {0.0f, 0.0f});
  noteTextGo.GetComponent<RectTransform>()->Stretch();
  Text& noteText = noteTextGo.AddComponent<Text>();
  noteText.fontSize = 20.0f;
  noteText.SetColor(Colors::Black);
  noteText.raycastTarget = false;
  note.textComponent = noteText;
  slot.noteInput = note;

  auto button = [&](const std::string& label, float x) -> Button& {
    GameObject& go = place(label, x, 95.0f);
    go.AddComponent<Image>();
    Button& b = go.AddComponent<Button>();
    GameObject& textGo = CreateUiObject("Label", &go.transform(), {0.0f, 0.0f});
    textGo.GetComponent<RectTransform>()->Stretch();
    Text& t = textGo.AddComponent<Text>();
    t.fontSize = 20.0f;
    t.alignment = TextAnchor::MiddleCenter;
    t.SetColor(Colors::Black);
    t.raycastTarget = false;
    t.SetText(label);
    return b;
  };
  slot.loadButton = button("Load", 690.0f);
  slot.deleteButton = button("Delete", 795.0f);
  slot.shareButton = button("Share", 900.0f);
  return slot;
}

// Paired with OnDisable: Show and Hide toggle the object, so a listener left behind would be
// joined by a second at the next Show.
void UI_SaveSlots::OnEnable() {
  if (Button* b = saveNewButton.Get()) b->onClick.Add(this, &UI_SaveSlots::SaveNew);
  if (Button* b = closeButton.Get()) b->onClick.Add(this, &UI_SaveSlots::Hide);
  Refresh();
}

void UI_SaveSlots::OnDisable() {
  if (Button* b = saveNewButton.Get()) b->onClick.Remove(this);
  if (Button* b = closeButton.Get()) b->onClick.Remove(this);
}

// Reuses rows by position. When three entries become two, the third row is destroyed and the first
// two are filled again, possibly with other slots.
void UI_SaveSlots::Refresh() {
  if (saveSlots == nullptr) return;
  saveSlots->RefreshSlotsList();
  const std::vector<SaveSlotInspector>& entries = saveSlots->savegames;
  Transform* parent = listContainer ? &listContainer->transform() : &transform();
  // Rows destroyed elsewhere go first, so the counts below are of live rows and each can be
  // dereferenced.
  std::erase_if(rows, [](const Ref<UI_SaveSlot>& r) { return !r; });
  while (rows.size() < entries.size()) rows.emplace_back(&rowTemplate(parent));
  while (rows.size() > entries.size()) {
    if (UI_SaveSlot* surplus = rows.back().Get()) Destroy(surplus->gameObject());
    rows.pop_back();
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    UI_SaveSlot& row = *rows[i];
    row.Set(entries[i], *this);
    if (RectTransform* rt = row.GetComponent<RectTransform>()) {
      // Hangs the row from the parent's top centre: at the default rowHeight of 90, row index 2
      // sits at -180.
      rt->SetAnchorMin({0.5f, 1.0f});
      rt->SetAnchorMax({0.5f, 1.0f});
      rt->SetPivot({0.5f, 1.0f});
      rt->SetAnchoredPosition({0.0f, -static_cast<float>(i) * rowHeight});
    }
  }
}

// Closes only when the load reports success; otherwise the list stays open.
void UI_SaveSlots::LoadSlot(int slot) {
  if (saveSlots != nullptr && saveSlots->LoadSlot(slot)) Hide();
}

void UI_SaveSlots::DeleteSlot(int slot) {
  if (saveSlots == nullptr) return;
  saveSlots->DeleteSlot(slot);
  Refresh();
}

void UI_SaveSlots::ShareSlot(int slot) {
  if (saveSlots != nullptr) saveSlots->ShareSlotData(slot);
}

void UI_SaveSlots::SaveNew() {
  if (saveSlots == nullptr) return;
  saveSlots->SaveSlot(saveSlots->NextOpenSlot());
  Hide();
}

void UI_SaveSlots::SaveInto(int slot) {
  if (saveSlots == nullptr) return;
  saveSlots->SaveSlot(slot);
  Hide();
}

void UI_SaveSlots::ReplaceNote(int slot, const std::string& text) {
  if (saveSlots != nullptr) saveSlots->ReplaceNoteInfo(slot, text);
}

}  // namespace Korvel
