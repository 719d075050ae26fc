/*
 * Tells the asset registry how interface components are written in assets: their type names, field
 * names and accepted ranges. Plain members are bound directly with Field. Values kept behind
 * setters use Custom, with a function that takes the current value, lets the reader change it and
 * hands it to the setter. BoxVector and GraphicFields hold the two forms of this that several
 * fields or components share. Enums are registered ahead of the components whose fields use them.
 */
#include "game/input/interface_types.h"

#include "game/input/circle_image.h"
#include "game/input/tarput_module.h"
#include "platform/ui/ui.h"

using platform::FieldRange;
using platform::ValueReader;
using platform::Vector2;

namespace {

// For values that are shares of a whole, such as opacity and fill amounts.
constexpr FieldRange kUnit{0, 1};
// The upper end is close to the largest float, so in practice this only rules out negative values.
constexpr FieldRange kNonNegative{0, 3.4e38};

// Layout boxes keep their values behind setters, which also lay the box out again.
template <typename Get, typename Set>
auto BoxVector(Get get, Set set) {
  // The two member pointers are captured by value, because the returned function is used after
  // BoxVector has returned.
  return [get, set](const ValueReader& reader, platform::RectTransform& box) {
    // Starting from the box's present value means that whatever the reader leaves alone is written
    // back unchanged.
    Vector2 value = (box.*get)();
    platform::ReadValue(reader, value);
    // A file check reads into a detached box, which has no parent to lay out against.
    if (!reader.checking()) (box.*set)(value);
  };
}

// Works for a type that derives from Graphic and has color and SetColor. It adds to the caller's
// builder, which can then go on with fields of its own.
template <typename T>
void GraphicFields(platform::TypeBuilder<T>& b) {
  b.Custom("color", [](const ValueReader& reader, T& g) {
     platform::Color value = g.color();
     platform::ReadValue(reader, value);
     // Unlike the layout vectors above, the colour is also set during a file check.
     g.SetColor(value);
   }).Field("raycastTarget", &platform::Graphic::raycastTarget);
}

}  // namespace

void RegisterInterfaceTypes(platform::AssetRegistry& r) {
  using namespace platform;
  // The quoted names are what assets contain. Renaming an enumerator in the code leaves them
  // valid, while changing a string here breaks the assets that use it.
  r.Enum<Canvas::RenderMode>("CanvasRenderMode", {{"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
                                                  {"ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera},
                                                  {"WorldSpace", Canvas::RenderMode::WorldSpace}});
  // No range is given for sortingOrder, so this registration sets no limit on it.
  r.Component<Canvas>("Canvas").Field("renderMode", &Canvas::renderMode).Field("sortingOrder", &Canvas::sortingOrder);
  r.Enum<CanvasScaler::ScaleMode>("CanvasScaleMode",
                                  {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
                                   {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}});
  // The lower limits keep zero and negative values out of both the reference resolution and the
  // scale factor.
  r.Component<CanvasScaler>("CanvasScaler")
      .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("referenceResolution", &CanvasScaler::referenceResolution, FieldRange{1, 100000})
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, kUnit)
      .Field("scaleFactor", &CanvasScaler::scaleFactor, FieldRange{0.01, 100});
  r.Component<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha, kUnit)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  r.Component<GraphicRaycaster>("GraphicRaycaster")
      .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);

  // All five vectors go through their setters, so reading each one lays the box out again. None
  // has a range here, so anchors outside 0 to 1 are not refused by this registration.
  r.Component<RectTransform>("RectTransform")
      .Custom("anchorMin", BoxVector(&RectTransform::anchorMin, &RectTransform::SetAnchorMin))
      .Custom("anchorMax", BoxVector(&RectTransform::anchorMax, &RectTransform::SetAnchorMax))
      .Custom("pivot", BoxVector(&RectTransform::pivot, &RectTransform::SetPivot))
      .Custom("sizeDelta", BoxVector(&RectTransform::sizeDelta, &RectTransform::SetSizeDelta))
      .Custom("anchoredPosition", BoxVector(&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition));

  r.Enum<Image::Type>("ImageType", {{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}});
  r.Enum<Image::FillMethod>("ImageFillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                                {"Vertical", Image::FillMethod::Vertical},
                                                {"Radial360", Image::FillMethod::Radial360}});
  // The builder needs a name because GraphicFields takes it by reference; the fields that belong
  // to Image alone follow on the same builder.
  auto image = r.Component<Image>("Image");
  GraphicFields(image);
  // The one range for fillOrigin serves all the fill methods; it does not narrow with the method
  // chosen.
  image.Field("preserveAspect", &Image::preserveAspect)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin, FieldRange{0, 3})
      .Field("fillClockwise", &Image::fillClockwise)
      .Custom("fillAmount", [](const ValueReader& reader, Image& i) {
        // The fill amount has no public member to bind, so it is read into a local value and
        // passed to the setter.
        float value = i.fillAmount();
        ReadValue(reader, value, &kUnit);
        i.SetFillAmount(value);
      });
  // The shared helper covers only colour and raycastTarget. CircleImage keeps a fill amount of its
  // own, so that field is registered again for this type.
  auto circle = r.Component<CircleImage>("CircleImage");
  GraphicFields(circle);
  // A thickness of 0 is valid and means a filled disc. The range for segments matches the clamp in
  // PopulateMesh, which is still needed because code can write the public member directly.
  circle.Field("thickness", &CircleImage::thickness, kNonNegative)
      .Field("segments", &CircleImage::segments, FieldRange{8, 256})
      .Custom("fillAmount", [](const ValueReader& reader, CircleImage& c) {
        float value = c.fillAmount();
        // The range is applied to the value as written. The setter clamps as well, but on its own
        // it would quietly turn 1.5 into 1.
        platform::ReadValue(reader, value, &kUnit);
        c.SetFillAmount(value);
      });

  r.Component<EventSystem>("EventSystem")
      .Field("firstSelectedGameObject", &EventSystem::firstSelectedGameObject)
      .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
      .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold, FieldRange{0, 10000});
  // Assets use the names without the m_ prefix. The lower limit on inputActionsPerSecond keeps the
  // rate above zero, while repeatDelay may be exactly 0.
  r.Component<TarputModule>("TarputModule")
      .Field("horizontalAxis", &TarputModule::m_HorizontalAxis)
      .Field("verticalAxis", &TarputModule::m_VerticalAxis)
      .Field("submitButton", &TarputModule::m_SubmitButton)
      .Field("cancelButton", &TarputModule::m_CancelButton)
      .Field("inputActionsPerSecond", &TarputModule::m_InputActionsPerSecond, FieldRange{0.01, 1000})
      .Field("repeatDelay", &TarputModule::m_RepeatDelay, kNonNegative)
      .Field("forceModuleActive", &TarputModule::m_ForceModuleActive);

  r.Enum<FloatingJoystick::AxisOptions>("JoystickAxisOptions",
                                        {{"Both", FloatingJoystick::AxisOptions::Both},
                                         {"Horizontal", FloatingJoystick::AxisOptions::Horizontal},
                                         {"Vertical", FloatingJoystick::AxisOptions::Vertical}});
  // The limits keep handleRange above zero and deadZone below one. A dead zone of 0 is allowed.
  r.Component<FloatingJoystick>("FloatingJoystick")
      .Field("background", &FloatingJoystick::background)
      .Field("handle", &FloatingJoystick::handle)
      .Field("handleRange", &FloatingJoystick::handleRange, FieldRange{0.001, 100})
      .Field("deadZone", &FloatingJoystick::deadZone, FieldRange{0, 0.999})
      .Field("axisOptions", &FloatingJoystick::axisOptions)
      .Field("snapX", &FloatingJoystick::snapX)
      .Field("snapY", &FloatingJoystick::snapY)
      .Field("hideWhenReleased", &FloatingJoystick::hideWhenReleased);
}
