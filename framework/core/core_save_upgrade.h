// Start-up listener that converts a save of the framework's older JSON layout ("_SaveKey_")
// into the current storage once, and stamps the storage's layout version.
#pragma once

#include "framework/core/core.h"

namespace Korvel {

class CoreSaveUpgrade_4_0_0 : public CoreInitialized::CoreInitializedEventListener {
public:
  static constexpr const char* OLD_SAVE_KEY = "_SaveKey_";

  void OnInitialize(Core& core) override;

  SaveGameManager* saveGameManager = nullptr;
};

}  // namespace Korvel
