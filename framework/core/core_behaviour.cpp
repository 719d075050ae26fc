#include "framework/core/core_behaviour.h"

#include "platform/core/core.h"

namespace Korvel {

void CoreBehaviour::Awake() {
  if (core == nullptr) {
    DevLog::LogError(Core::CATEGORY, "No Core scriptable object has been set!");
    return;
  }
  Core* current = Core::Instance();
  if (current != nullptr && current->IsInitialized()) {
    // The first scene was loaded again. The object goes at the end of the frame (freeing it
    // inside its own Awake would pull the engine's object out from under it); until then this
    // copy stays inert so nothing reaches the core twice.
    platform::Destroy(gameObject());
    return;
  }
  transform().SetParent(nullptr);
  platform::DontDestroyOnLoad(gameObject());
  active_ = true;
  core->Initialize();
}

void CoreBehaviour::Update() {
  if (active_) core->OnUpdate();
}

void CoreBehaviour::OnApplicationPause(bool paused) {
  if (active_) core->OnPause(paused);
}

void CoreBehaviour::OnApplicationQuit() {
  if (active_) core->OnQuit();
}

void DebugOnly::Awake() {
  platform::Logger::Log(platform::LogType::Log, "",
                        "[Debug Only] object '" + gameObject().name() + "' is present and enabled in this build.",
                        &gameObject());
}

}  // namespace Korvel
