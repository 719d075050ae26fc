// Draws a screen of widgets in a real window and checks the pixels. Runs under Xvfb in CI;
// skipped where no GL 3.3 context can be had.
#include <cstdlib>
#include <string>

#include "platform/render/render.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;

// Renders one screen of bars, a dial, buttons, a toggle and text into a 540 x 960 window, then
// reads the frame back and compares single pixels with the colours that were set. The base fixture
// supplies the canvas and the scripted touch that holds one button down; this one adds the
// graphics, the window and the bridge between UI and renderer, in that order. Without a window the
// test is skipped.
class WidgetsGlTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    Graphics::Install();
    WindowSettings settings;
    settings.width = 540;
    settings.height = 960;
    settings.highDpi = false;
    if (!Window::Open(settings)) GTEST_SKIP() << "no GL context (run under xvfb-run -a)";
    opened_ = true;
    InstallUiRenderBridge();
  }
  void TearDown() override {
    UninstallUiRenderBridge();
    // TearDown also runs after a skipped SetUp. There opened_ is still false, so no attempt is
    // made to close a window that did not open.
    if (opened_) Window::Close();
    Graphics::Uninstall();
    UiTest::TearDown();
  }
  Color PixelAt(const std::vector<std::uint8_t>& rgba, int width, Vector2 p) const {
    // Four bytes per pixel, row after row, with fractions of p cut off. At width 540 the point
    // (70, 630) starts at byte (630 * 540 + 70) * 4 = 1361080. The index is not checked, so p must
    // lie inside the image.
    const std::size_t i =
        (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(p.x)) * 4;
    return Color(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.0f;
  }
  bool opened_ = false;
};

TEST_F(WidgetsGlTest, AScreenOfWidgetsRendersLegibly) {
  // The reference resolution equals the window size, so one layout unit comes out as one pixel.
  canvas->gameObject().AddComponent<CanvasScaler>().referenceResolution = {540.0f, 960.0f};
  Frames(1);
  GameObject& bg = Box("background", {0, 0}, {0, 0});
  bg.GetComponent<RectTransform>()->Stretch();
  bg.AddComponent<Image>().SetColor(Color(0.12f, 0.14f, 0.2f, 1.0f));

  Text& title = Box("title", {0, 380}, {500, 80}).AddComponent<Text>();
  title.fontSize = 44.0f;
  title.alignment = TextAnchor::MiddleCenter;
  title.SetText("Chompton <color=#FFC040>UI</color>");

  Text& body = Box("body", {0, 270}, {460, 110}).AddComponent<Text>();
  body.fontSize = 24.0f;
  body.SetText("The quick brown dinosaur jumps over the lazy town. Wrapped, left aligned, 24 px.");

  // Builds a grey back with a stretched child on top that is filled by amount. A bar is 420 wide
  // around x = 0, from -210 to 210, so 0.75 fills 315 units and ends at x = 105.
  auto bar = [&](const std::string& name, float y, float amount, Color c, Image::FillMethod method) {
    GameObject& back = Box(name, {0, y}, {420, 36});
    back.AddComponent<Image>().SetColor(Color(0.3f, 0.3f, 0.35f, 1.0f));
    GameObject& fillGo = Box(name + "Fill", {0, 0}, {0, 0}, &back.transform());
    fillGo.GetComponent<RectTransform>()->Stretch();
    Image& fill = fillGo.AddComponent<Image>();
    fill.SetColor(c);
    fill.type = Image::Type::Filled;
    fill.fillMethod = method;
    fill.SetFillAmount(amount);
    return &fill;
  };
  bar("health", 150, 0.75f, Color(0.2f, 0.8f, 0.3f, 1.0f), Image::FillMethod::Horizontal);
  bar("rush", 100, 0.3f, Color(0.9f, 0.4f, 0.1f, 1.0f), Image::FillMethod::Horizontal);
  GameObject& dial = Box("dial", {150, -50}, {120, 120});
  dial.AddComponent<Image>().SetColor(Color(0.3f, 0.3f, 0.35f, 1.0f));
  Image& radial = Box("dialFill", {0, 0}, {120, 120}, &dial.transform()).AddComponent<Image>();
  radial.type = Image::Type::Filled;
  radial.fillMethod = Image::FillMethod::Radial360;
  radial.fillOrigin = 2;
  radial.SetFillAmount(0.6f);
  radial.SetColor(Color(0.3f, 0.6f, 1.0f, 1.0f));

  auto button = [&](const std::string& name, Vector2 at, const std::string& label) -> Button& {
    GameObject& go = Box(name, at, {200, 70});
    go.AddComponent<Image>().SetColor(Colors::White);
    Button& b = go.AddComponent<Button>();
    b.colors.pressedColor = Color(0.45f, 0.45f, 0.45f, 1.0f);
    // No fade, so the pressed tint is at full strength in the frame that is read back.
    b.colors.fadeDuration = 0.0f;
    Text& t = Box(name + "Label", {0, 0}, {0, 0}, &go.transform()).AddComponent<Text>();
    t.GetComponent<RectTransform>()->Stretch();
    t.fontSize = 28.0f;
    t.alignment = TextAnchor::MiddleCenter;
    t.SetColor(Colors::Black);
    // The label covers the whole button; it is left out of raycasts so that the touch lands on the
    // button's own image.
    t.raycastTarget = false;
    t.SetText(label);
    return b;
  };
  button("play", {-120, -50}, "PLAY");
  button("pressed", {-120, -150}, "Pressed");

  Toggle& toggle = Box("toggle", {-200, -260}, {50, 50}).AddComponent<Toggle>();
  toggle.gameObject().AddComponent<Image>().SetColor(Colors::White);
  Image& check = Box("check", {0, 0}, {30, 30}, &toggle.transform()).AddComponent<Image>();
  check.SetColor(Color(0.1f, 0.5f, 0.1f, 1.0f));
  toggle.graphic = check;
  toggle.SetIsOn(true);
  Text& toggleLabel = Box("toggleLabel", {40, -260}, {380, 50}).AddComponent<Text>();
  toggleLabel.fontSize = 26.0f;
  toggleLabel.alignment = TextAnchor::MiddleLeft;
  toggleLabel.SetText("Sound on (toggle)");

  // Hold the second button down through the real event system.
  const Rect pressedRect = GameObject::Find("pressed")->GetComponent<RectTransform>()->ScreenRect();
  input->Touch(1, pressedRect.center(), UiTouch::Phase::Began);
  Step();
  // Step has ended the frame in which the touch began. Reporting it again as stationary keeps the
  // finger down while the frame to be drawn is prepared.
  input->Touch(1, pressedRect.center(), UiTouch::Phase::Stationary);
  Frames(1);

  Graphics::RenderFrame(false);
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(Graphics::ReadScreenPixels(rgba, w, h));
  ASSERT_EQ(w, 540);
  const char* out = std::getenv("CHOMPTON_UI_SCREENSHOT");
  const std::string path = out != nullptr ? out : "ui_widgets.png";
  // Saved ahead of the colour checks, so a failed check still leaves a picture to look at.
  EXPECT_TRUE(Graphics::SaveScreenshot(path)) << path;

  const float s = static_cast<float>(w) / 540.0f;  // screen pixels per layout unit
  // Layout positions count from the centre of the screen, pixels from a corner: (-200, 150)
  // becomes (70, 630) when s is 1.
  auto at = [&](float x, float y) { return Vector2((270.0f + x) * s, (480.0f + y) * s); };
  const Color healthFilled = PixelAt(rgba, w, at(-150, 150));
  // x = 190 lies beyond the fill's end at 105, so the grey back with green 0.3 shows; x = -150
  // lies inside the fill, with green 0.8.
  const Color healthEmpty = PixelAt(rgba, w, at(190, 150));
  EXPECT_GT(healthFilled.g, 0.7f);
  EXPECT_LT(healthEmpty.g, 0.4f);
  // Both samples sit 20 units in from the button's left edge and 15 above its middle, away from
  // the centred label, so they hit the plain image.
  const Color normalButton = PixelAt(rgba, w, at(-200, -35));
  const Color pressedButton = PixelAt(rgba, w, at(-200, -135));
  EXPECT_GT(normalButton.r, 0.9f);
  EXPECT_NEAR(pressedButton.r, 0.45f, 0.05f) << "the held button shows its pressed tint";
  // Text drew something bright on the dark background inside the title box.
  int bright = 0;
  // Walks 400 pixels along the middle line of the title. The background has red 0.12, and the
  // tag's FFC040 has full red, so its letters count as bright too.
  for (float x = -200; x < 200; x += 1.0f) {
    const Color c = PixelAt(rgba, w, at(x, 380));
    if (c.r > 0.8f) ++bright;
  }
  EXPECT_GT(bright, 20);
}

}  // namespace
