// A persisted behaviour with its state record: loaded from the game save when initialized,
// written under PersistedFieldName when dirty and the controller saves.
#pragma once

#include <optional>

#include "framework/core/core.h"
#include "template/game_controller.h"

// TStateClass: default-constructible and writable in the save's XML form.
template <typename TStateClass>
class PersistedGameBehaviour : public BasePersistedGameBehaviour {
public:
  const TStateClass& State() const { return state; }
  void SetState(const TStateClass& value) {
    state = value;
    SetDirty();
  }

  bool LoadData() override {
    stateDirty = false;
    // An unreadable record counts as absent: a fresh one replaces it at the next save.
    if (std::optional<TStateClass> stored = ReadStored()) {
      state = std::move(*stored);
      Korvel::BaseSaveController::PrepareObject(state);
      return true;
    }
    InitializeData();
    Korvel::BaseSaveController::PrepareObject(state);
    return false;
  }

  void InitializeData() override {
    state = TStateClass();
    SetDirty();
  }

  void SaveData() override {
    DebugAppendSaveLog();
    if (!IsDirty()) return;
    Korvel::BaseSaveController* save = SaveGame();
    if (save == nullptr) return;
    save->SetObject(PersistedFieldName(), state);
    SetIsDirty(false);
  }

  void TestSaveLoad() override {}

protected:
  TStateClass state{};

private:
  std::optional<TStateClass> ReadStored() {
    Korvel::BaseSaveController* save = SaveGame();
    if (save == nullptr) return std::nullopt;
    const std::string text = save->GetString(PersistedFieldName());
    if (text.empty()) return std::nullopt;
    try {
      using Korvel::SerializationUtility;
      const std::string xml =
          SerializationUtility::DecodeToXml(SerializationUtility::FromStringBase64(text), false, nullptr);
      TStateClass result{};
      if (Korvel::XmlUtility::DeserializeXML(result, platform::Xml::ReadFragment(xml))) return result;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
};
