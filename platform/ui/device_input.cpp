// The interface's view of the real devices, through the input room when it is built.
#include "platform/ui/event_system.h"

#ifdef CHOMPTON_UI_HAS_INPUT
#include "platform/input/input.h"
#endif

namespace platform {

#ifdef CHOMPTON_UI_HAS_INPUT
namespace {
// Holds no state and forwards to the static Input calls, so one instance can serve every module.
class DeviceUiInput final : public BaseInput {
public:
  bool mousePresent() const override { return Input::mousePresent(); }
  Vector2 mousePosition() const override { return Input::mousePosition(); }
  Vector2 mouseScrollDelta() const override { return Input::mouseScrollDelta(); }
  bool GetMouseButton(int b) const override { return Input::GetMouseButton(b); }
  bool GetMouseButtonDown(int b) const override { return Input::GetMouseButtonDown(b); }
  bool GetMouseButtonUp(int b) const override { return Input::GetMouseButtonUp(b); }
  bool touchSupported() const override { return Input::touchSupported(); }
  int touchCount() const override { return Input::touchCount(); }
  UiTouch GetTouch(int index) const override {
    const Touch& t = Input::GetTouch(index);
    UiTouch out;
    out.fingerId = t.fingerId;
    out.position = t.position;
    out.deltaPosition = t.deltaPosition;
    // Converted by number, so both phase enums must keep matching values; reordering one would
    // silently turn one phase into another.
    out.phase = static_cast<UiTouch::Phase>(static_cast<int>(t.phase));
    // Anything other than Indirect becomes Direct, because the pointer module tells apart just
    // these two and skips the indirect ones.
    out.type = t.type == TouchType::Indirect ? UiTouch::Type::Indirect : UiTouch::Type::Direct;
    return out;
  }
  float GetAxisRaw(const std::string& axis) const override { return Input::GetAxisRaw(axis); }
  bool GetButtonDown(const std::string& button) const override { return Input::GetButtonDown(button); }
};
}  // namespace
#endif

// Built on the first call and shared from then on; callers receive the same object each time.
std::shared_ptr<BaseInput> DeviceUiInputSource() {
#ifdef CHOMPTON_UI_HAS_INPUT
  static const std::shared_ptr<BaseInput> device = std::make_shared<DeviceUiInput>();
#else
  // Without the input room the plain base class stands in, so callers get a usable source and need
  // no null check.
  static const std::shared_ptr<BaseInput> device = std::make_shared<BaseInput>();
#endif
  return device;
}

}  // namespace platform
