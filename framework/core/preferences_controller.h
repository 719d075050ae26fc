// The store interface straight on the device preferences: every call reads or writes the
// preferences store, and Save writes it to disk.
#pragma once

#include "framework/core/base_save_controller.h"

namespace Korvel {

class PreferencesController : public BaseSaveController {
public:
  void Initialize() override {}
  // Commits the preferences store; useBackup has no meaning here. False when the write failed.
  bool Save(bool useBackup = true) override;
  int GetInt(std::string_view key, int defaultValue = 0) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
  bool HasKey(std::string_view key) override;
  void SetInt(std::string_view key, int value) override;
  void SetString(std::string_view key, std::string_view value) override;
};

}  // namespace Korvel
