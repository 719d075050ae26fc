// A canvas on a 1000 x 2000 screen with an event system driven by scripted input.
#pragma once

#include <memory>

#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace ui_testing {

using namespace platform;

// Gives each test a fresh canvas and event system on top of the engine fixture, with touches
// coming from a shared scripted input. SetUp resets the engine first, fixes the screen size and
// density before the canvas exists, and creates the input before the virtual hook hands it to a
// module. A test places boxes, scripts a touch and calls Step, then reads the counters of a
// Recorder to see which callbacks arrived.
class UiTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    UiScreen::SetSize(1000, 2000);
    UiScreen::SetDpi(160.0f);
    Tweens::KillAll();
    GameObject& root = GameObject::Create("Canvas");
    canvas = &root.AddComponent<Canvas>();
    root.AddComponent<GraphicRaycaster>();
    GameObject& es = GameObject::Create("EventSystem");
    eventSystem = &es.AddComponent<EventSystem>();
    input = std::make_shared<ScriptedUiInput>();
    InstallModule(es);
  }
  void TearDown() override {
    Tweens::KillAll();
    EngineTest::TearDown();
    UiScreen::Reset();
  }
  // Virtual so that a derived fixture can put another module on the event system object. SetUp
  // calls it after input is created, so an override can pass it on.
  virtual void InstallModule(GameObject& es) { es.AddComponent<TestModule>().SetInput(input); }

  struct TestModule : PointerInputModule {};

  GameObject& Box(const std::string& name, Vector2 position, Vector2 size, Transform* parent = nullptr) {
    GameObject& go = CreateUiObject(name, parent != nullptr ? parent : &canvas->transform(), size);
    go.GetComponent<RectTransform>()->SetAnchoredPosition(position);
    return go;
  }
  // One frame with the scripted state, then the one-frame flags are cleared.
  void Step() {
    // The frame has to run before EndFrame; the other way round, a one-frame flag would be gone
    // before the module had read it.
    Frames(1);
    input->EndFrame();
  }

  Canvas* canvas = nullptr;
  EventSystem* eventSystem = nullptr;
  std::shared_ptr<ScriptedUiInput> input;
};

// Counts every pointer callback it gets.
struct Recorder : public Image,
                  public IPointerDownHandler,
                  public IPointerUpHandler,
                  public IPointerClickHandler,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler,
                  public IPointerEnterHandler,
                  public IPointerExitHandler {
  int down = 0, up = 0, clicks = 0, beginDrag = 0, drags = 0, endDrag = 0, enter = 0, exit = 0;
  int lastClickCount = 0;
  void OnPointerDown(PointerEventData&) override { ++down; }
  void OnPointerUp(PointerEventData&) override { ++up; }
  void OnPointerClick(PointerEventData& d) override {
    ++clicks;
    // Overwritten by each click, while clicks adds up.
    lastClickCount = d.clickCount;
  }
  void OnBeginDrag(PointerEventData&) override { ++beginDrag; }
  void OnDrag(PointerEventData&) override { ++drags; }
  void OnEndDrag(PointerEventData&) override { ++endDrag; }
  void OnPointerEnter(PointerEventData&) override { ++enter; }
  void OnPointerExit(PointerEventData&) override { ++exit; }
};

}  // namespace ui_testing
