// The scene's input module: touches, mouse buttons and navigation axes become interface
// events, except that presses and releases are ignored while the game's interaction blocker
// blocks, and everything is ignored on a desktop whose window has no focus.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "template/game_controller.h"

class TarputModule : public platform::PointerInputModule, public ITouchInputModule {
public:
  enum class InputMode { Mouse = 0, Buttons = 1 };

  std::string m_HorizontalAxis = "Horizontal";
  std::string m_VerticalAxis = "Vertical";
  std::string m_SubmitButton = "Submit";
  std::string m_CancelButton = "Cancel";
  float m_InputActionsPerSecond = 10.0f;
  float m_RepeatDelay = 0.5f;
  bool m_ForceModuleActive = false;

  InputMode inputMode() const { return InputMode::Mouse; }
  bool forceModuleActive() const { return m_ForceModuleActive; }
  void SetForceModuleActive(bool v) { m_ForceModuleActive = v; }
  bool allowActivationOnMobileDevice() const { return m_ForceModuleActive; }
  void SetAllowActivationOnMobileDevice(bool v) { m_ForceModuleActive = v; }
  float inputActionsPerSecond() const { return m_InputActionsPerSecond; }
  float repeatDelay() const { return m_RepeatDelay; }
  int consecutiveMoveCount() const { return m_ConsecutiveMoveCount; }

  void Initialize(BaseGameController* gameController);
  void SetGameController(GameController* controller) override;
  platform::GameObject* GetCurrentFocusedObject() const { return m_CurrentFocusedObject.Get(); }
  bool ForceAutoSelect() const { return false; }

  void UpdateModule() override;
  bool IsModuleSupported() const override;
  bool ShouldActivateModule() const override;
  void ActivateModule() override;
  void DeactivateModule() override;
  void Process() override;

protected:
  // Whether the game's interaction blocker blocks now.
  virtual bool IsInteractionBlocked() const;
  // Windows, macOS or Linux, where an unfocused window takes no input.
  virtual bool IsDesktop() const;
  MouseState& GetMousePointerEventData(int id) override;

private:
  bool IgnoresInput() const;
  bool SendUpdateEventToSelectedObject();
  bool SendMoveEventToSelectedObject();
  bool SendSubmitEventToSelectedObject();
  platform::Vector2 GetRawMoveVector() const;
  bool ProcessTouchEvents();
  // Lets go of fingers whose release fell in a block and that are no longer on the screen.
  void ReleaseFingersLiftedWhileBlocked(const std::vector<int>& fingersOnScreen);
  void ProcessMouseEvent(int id);

  platform::Ref<BaseGameController> gameController;
  float m_PrevActionTime = 0.0f;
  platform::Vector2 m_LastMoveVector{0.0f};
  int m_ConsecutiveMoveCount = 0;
  platform::Vector2 m_LastMousePosition{0.0f};
  platform::Vector2 m_MousePosition{0.0f};
  platform::Ref<platform::GameObject> m_CurrentFocusedObject;
  std::vector<int> liftedWhileBlocked_;  // finger ids
  std::vector<int> fingersOnScreen_;     // finger ids of this frame; kept so a touch frame allocates nothing
};
