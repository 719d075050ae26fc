// The component in the first scene that starts the core and hands it the frame update,
// application pause and application quit notifications.
#pragma once

#include "framework/core/core.h"
#include "platform/core/core.h"

namespace Korvel {

class CoreBehaviour : public platform::Component {
public:
  // The core asset; owned by whoever loaded it, which keeps it for the life of the process.
  Core* core = nullptr;

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

private:
  // False for a second copy of the component (the first scene loaded again) and when no core
  // was set: such a component passes nothing on.
  bool active_ = false;
};

// Announces in the log that a developer-only object made it into this build.
class DebugOnly : public platform::Component {
public:
  void Awake() override;
};

}  // namespace Korvel
