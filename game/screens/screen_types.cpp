/*
 * Tells the asset registry how to fill the screens' components from data, pairing each field name
 * with a member or a small reader function. RegisterScreenTypes is the single entry point: it
 * binds the shared widgets first, then hands the same registry to the HUD, menu and consent
 * registrars, and last binds the menu's dinosaur stand. The field names are what stored data is
 * matched against, so renaming one here means changing that data as well.
 */
#include "game/screens/screen_types.h"

#include "framework/ui_kit/ui_kit.h"
#include "game/screens/consent_screen_types.h"
#include "game/screens/hud_types.h"
#include "game/screens/menu_dino_preview.h"
#include "game/screens/menu_types.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

using platform::FieldRange;
using platform::ValueReader;

namespace {

// Generic widgets may already be registered by the interface room; a type is bound only once.
template <typename T>
bool Unbound(const platform::AssetRegistry& r) {
  // Looks the type up by its C++ identity, not by its registered name, so a type bound elsewhere
  // under another name is still found and left alone.
  return r.Find(typeid(T)) == nullptr;
}

// Each widget is tested separately, so a registry that already holds some of them gets just the
// missing ones.
void RegisterWidgets(platform::AssetRegistry& r) {
  using namespace platform;
  // Both enums are bound ahead of Text, whose alignment and horizontalOverflow fields use them.
  if (Unbound<TextAnchor>(r)) {
    r.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                      {"UpperCenter", TextAnchor::UpperCenter},
                                      {"UpperRight", TextAnchor::UpperRight},
                                      {"MiddleLeft", TextAnchor::MiddleLeft},
                                      {"MiddleCenter", TextAnchor::MiddleCenter},
                                      {"MiddleRight", TextAnchor::MiddleRight},
                                      {"LowerLeft", TextAnchor::LowerLeft},
                                      {"LowerCenter", TextAnchor::LowerCenter},
                                      {"LowerRight", TextAnchor::LowerRight}});
  }
  if (Unbound<HorizontalWrapMode>(r)) {
    r.Enum<HorizontalWrapMode>("HorizontalWrapMode",
                               {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
  }
  if (Unbound<Text>(r)) {
    // Colour and text go through Custom because they are reached by a getter and a setter, while
    // the plain public members can be bound by pointer. raycastTarget is a member of the Graphic
    // base.
    r.Component<Text>("Text")
        .Custom("color",
                [](const ValueReader& reader, Text& t) {
                  // The reader works on a copy that starts from the current colour, and the result
                  // is handed over through SetColor instead of being written into the component
                  // directly.
                  Color value = t.color();
                  ReadValue(reader, value);
                  t.SetColor(value);
                })
        .Custom("text",
                [](const ValueReader& reader, Text& t) {
                  std::string value = t.text();
                  ReadValue(reader, value);
                  t.SetText(std::move(value));
                })
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("fontSize", &Text::fontSize, FieldRange{1, 1000})
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("lineSpacing", &Text::lineSpacing, FieldRange{0.1, 10})
        .Field("supportRichText", &Text::supportRichText)
        .Field("shadowColor", &Text::shadowColor)
        .Field("shadowOffset", &Text::shadowOffset);
  }
  if (Unbound<Korvel::SetTextUI>(r)) {
    // showOnSet and stringFormat come from the SetTextCore base; only textUI belongs to SetTextUI
    // itself.
    r.Component<Korvel::SetTextUI>("SetTextUI")
        .Field("textUI", &Korvel::SetTextUI::textUI)
        .Field("showOnSet", &Korvel::SetTextCore::showOnSet)
        .Field("stringFormat", &Korvel::SetTextCore::stringFormat);
  }
  if (Unbound<Korvel::SmartButton>(r)) {
    // interactable has to pass through its setter, and delayInteraction sits inside the button's
    // `core` member, where a pointer to a member of SmartButton cannot reach it, so both use a
    // reader function.
    r.Component<Korvel::SmartButton>("SmartButton")
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Custom("interactable",
                [](const ValueReader& reader, Korvel::SmartButton& b) {
                  bool value = b.interactable();
                  ReadValue(reader, value);
                  b.SetInteractable(value);
                })
        .Custom("delayInteraction",
                [](const ValueReader& reader, Korvel::SmartButton& b) { ReadValue(reader, b.core.delayInteraction); });
  }
  if (Unbound<FollowCamera>(r)) {
    // The range stops short of 180 degrees, where a perspective view has no finite projection.
    r.Component<FollowCamera>("FollowCamera")
        .Field("priority", &FollowCamera::priority)
        .Field("lookAt", &FollowCamera::lookAt)
        .Field("aimAtTarget", &FollowCamera::aimAtTarget)
        .Field("fieldOfView", &FollowCamera::fieldOfView, FieldRange{1, 179});
  }
}

}  // namespace

void RegisterScreenTypes(platform::AssetRegistry& r) {
  RegisterWidgets(r);
  RegisterHudTypes(r);
  RegisterMenuTypes(r);
  RegisterConsentScreenTypes(r);
  // Bound without an Unbound test, unlike the widgets, so no other code may bind this type in the
  // same registry beforehand. The ranges for scale and period both leave out zero.
  r.Component<MenuDinoPreview>("MenuDinoPreview")
      .Field("socket", &MenuDinoPreview::socket)
      .Field("dinoRotation", &MenuDinoPreview::dinoRotation)
      .Field("dinoScale", &MenuDinoPreview::dinoScale, FieldRange{0.001, 1000})
      .Field("swayAngle", &MenuDinoPreview::swayAngle, FieldRange{0, 180})
      .Field("swayPeriod", &MenuDinoPreview::swayPeriod, FieldRange{0.01, 3600});
}
