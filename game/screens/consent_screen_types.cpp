/*
 * Tells the asset registry how scene data fills the consent prompt. The general interface
 * components are looked up by type first, so one that another registrar has already added is left
 * as it is. The prompt's own two components are added without that check, so this should run once
 * per registry.
 */
#include "game/screens/consent_screen_types.h"

#include "framework/ui_kit/ui_kit.h"
#include "game/screens/check_for_gdpr.h"
#include "game/screens/ui_gdpr_screen.h"
#include "platform/assets/assets.h"
#include "platform/ui/ui.h"

using platform::ValueReader;

namespace {

template <typename T>
bool Unbound(const platform::AssetRegistry& r) {
  return r.Find(typeid(T)) == nullptr;
}

}  // namespace

void RegisterConsentScreenTypes(platform::AssetRegistry& r) {
  using namespace platform;
  if (Unbound<RichText>(r)) r.Component<RichText>("RichText").Inherits<Text>();
  if (Unbound<Toggle>(r)) {
    r.Component<Toggle>("Toggle")
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("graphic", &Toggle::graphic)
        .Custom("isOn", [](const ValueReader& reader, Toggle& t) {
          // Starts from the toggle's current state and writes the result back without notifying,
          // so loading a scene does not look like a tap to whoever listens to the toggle.
          bool value = t.isOn();
          ReadValue(reader, value);
          t.SetIsOnWithoutNotify(value);
        });
  }
  // Its own check, since a registry may already hold one of these general types without the
  // others.
  if (Unbound<Korvel::OpenHyperlinks>(r)) {
    r.Component<Korvel::OpenHyperlinks>("OpenHyperlinks")
        .Field("richText", &Korvel::OpenHyperlinks::richText)
        .Field("m_Camera", &Korvel::OpenHyperlinks::m_Camera);
  }
  r.Component<UI_GDPRScreen>("UI_GDPRScreen")
      .Field("camera", &UI_GDPRScreen::camera)
      .Field("toggle", &UI_GDPRScreen::toggle)
      .Field("accept", &UI_GDPRScreen::accept)
      .Field("decline", &UI_GDPRScreen::decline)
      .Field("hyperlink", &UI_GDPRScreen::hyperlink)
      .Field("consentText", &UI_GDPRScreen::consentText)
      .Field("toggleLabel", &UI_GDPRScreen::toggleLabel);
  r.Component<CheckForGDPR>("CheckForGDPR")
      .Field("checkRegionForGdpr", &CheckForGDPR::checkRegionForGdpr)
      .Field("screen", &CheckForGDPR::screen)
      .Field("consentButton", &CheckForGDPR::consentButton);
}
