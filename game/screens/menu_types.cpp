#include "game/screens/menu_types.h"

#include "game/screens/kv_scroll_rect.h"
#include "game/screens/scroll_control.h"
#include "game/screens/ui_snapping_scroll_rect.h"

using platform::FieldRange;

namespace {

void RegisterScrollList(platform::AssetRegistry& r) {
  using platform::ScrollRect;
  if (r.Find(typeid(ScrollRect::MovementType)) == nullptr) {
    r.Enum<ScrollRect::MovementType>("ScrollRectMovementType",
                                     {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                      {"Elastic", ScrollRect::MovementType::Elastic},
                                      {"Clamped", ScrollRect::MovementType::Clamped}});
  }
  r.Component<KVScrollRect>("KVScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity, FieldRange{0.001, 100})
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate, FieldRange{0, 1})
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity, FieldRange{0, 1000})
      .Field("scrollFactor", &KVScrollRect::scrollFactor, FieldRange{0.001, 100})
      .Field("flexibleWidth", &KVScrollRect::flexibleWidth);
  r.Component<ScrollControl>("ScrollControl")
      .Field("scrollRect", &ScrollControl::scrollRect)
      .Field("animateToSectionDuration", &ScrollControl::animateToSectionDuration, FieldRange{0, 60})
      .Field("animateToSectionCurve", &ScrollControl::animateToSectionCurve)
      .Field("viewportAnchorPoint", &ScrollControl::viewportAnchorPoint, FieldRange{0, 1})
      .Field("snapDeadzone", &ScrollControl::snapDeadzone, FieldRange{0, 100000});
  r.Component<UI_SnappingScrollRect>("UI_SnappingScrollRect")
      .Field("scrollControl", &UI_SnappingScrollRect::scrollControl)
      .Field("content", &UI_SnappingScrollRect::content)
      .Field("rectTransform", &UI_SnappingScrollRect::rectTransform)
      .Field("scrollRect", &UI_SnappingScrollRect::scrollRect);
}

}  // namespace

void RegisterMenuTypes(platform::AssetRegistry& r) { RegisterScrollList(r); }
