// The service base for services that keep save data: the service registers itself with the
// core's save manager when it initializes and stores its state record as Base64 of the
// record's XML form (no compression, no encryption).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "framework/core/core.h"
#include "framework/core/save_data_handler.h"
#include "framework/core/serialization_utility.h"
#include "framework/core/service.h"

namespace Korvel {

// TSaveData: a record with an XML field list (see xml_utility.h) that implements ITarpSaveData.
template <typename TSettings, typename TSaveData>
class BaseTarpServiceWithSave : public BaseTarpServiceWithSettings<TSettings>, public ISaveDataHandler {
  static_assert(std::is_base_of_v<ITarpSaveData, TSaveData>, "save data must implement ITarpSaveData");
  static_assert(std::is_default_constructible_v<TSaveData>, "save data must be constructible without arguments");

public:
  std::string SaveDataKey() const override { return this->ServiceKey(); }
  int SaveDataVersion() const override { return ServiceSaveVersion(); }
  bool IsDirtySaveData() const override { return dirty_; }
  void SetIsDirtySaveData(bool value) override { dirty_ = value; }
  virtual int ServiceSaveVersion() const { return 1; }

  void CreateNewSaveData() override {
    state = std::make_unique<TSaveData>();
    state->Initialize(*this);
    dirty_ = true;
  }

  std::optional<std::string> GetSaveData() override {
    if (!dirty_ || !state) return std::nullopt;
    std::string text = SerializationUtility::SerializeToBase64(*state);
    // A failed serialization (already logged) must not overwrite the stored data with nothing.
    if (text.empty()) return std::nullopt;
    return text;
  }

  void LoadSaveDataWrapper(const SaveDataWrapper* loaded) override {
    if (loaded == nullptr || !loaded->data || IsBlank(*loaded->data)) {
      CreateNewSaveData();
      return;
    }
    if (loaded->version < SaveDataVersion()) {
      state = HandleUpgrade(*loaded);
      dirty_ = true;
    } else {
      state = ReadState(*loaded->data);
      dirty_ = false;
    }
    if (state) {
      state->Initialize(*this);
      return;
    }
    // Without a state the service would stay unusable until the game quits, and nothing would
    // ever replace the bad entry; a fresh state is written over it at the next save.
    DevLog::LogError(this->ServiceKey(), "Unable to deserialize save data!");
    CreateNewSaveData();
  }

  // Converts data of an older layout; none by default.
  virtual std::unique_ptr<TSaveData> HandleUpgrade(const SaveDataWrapper& loaded) {
    (void)loaded;
    return nullptr;
  }

  void ReloadSaveDataWrapper(const SaveDataWrapper* loaded) override { LoadSaveDataWrapper(loaded); }

  bool IsInitialized() const override { return this->isInitialized && state != nullptr; }

  void Initialize() override {
    if (Core* core = Core::Instance()) {
      core->save.RegisterSaveGameHandler(*this);
    } else {
      DevLog::LogError(Core::CATEGORY, "Core instance could not be found!");
    }
    this->isInitialized = true;
  }

  // Drops the live data, so the service reads as uninitialized.
  void Disable() override { state.reset(); }

  ISaveDataHandler& SaveDataHandler() { return *this; }
  const TSaveData* State() const { return state.get(); }

protected:
  static std::unique_ptr<TSaveData> ReadState(const std::string& base64) {
    try {
      const Bytes bytes = SerializationUtility::FromStringBase64(base64);
      const std::string xml = SerializationUtility::DecodeToXml(bytes, false, nullptr);
      auto result = std::make_unique<TSaveData>();
      if (XmlUtility::DeserializeXML(*result, platform::Xml::ReadFragment(xml))) return result;
    } catch (const std::exception&) {
    }
    return nullptr;
  }
  static bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

  std::unique_ptr<TSaveData> state;

private:
  bool dirty_ = false;
};

}  // namespace Korvel
