/*
 * Binds the menu's component types to the asset registry under string names and lists, key by key,
 * which of their fields data may set. A plain member is bound by its member pointer; a value
 * behind a setter or inside a particle module goes through a Custom reader that writes it to the
 * object. Four helpers each take one group of types, and RegisterMenuTypes runs them. The keys are
 * the contract with the data: a C++ member can be renamed by changing its pointer here, but
 * changing a string cuts off the data written with it.
 */
#include "game/screens/menu_types.h"

#include <functional>

#include "game/screens/frame_rate_counter.h"
#include "game/screens/kv_scroll_rect.h"
#include "game/screens/menu_dino_preview.h"
#include "game/screens/menu_widgets.h"
#include "game/screens/options_controller.h"
#include "game/screens/particle_attractor_move.h"
#include "game/screens/scale_to_fit.h"
#include "game/screens/scroll_control.h"
#include "game/screens/ui_dino_entry.h"
#include "game/screens/ui_dino_pop_up.h"
#include "game/screens/ui_main_menu.h"
#include "game/screens/ui_options.h"
#include "game/screens/ui_particle_graphic.h"
#include "game/screens/ui_snapping_scroll_rect.h"
#include "game/screens/ui_targeted_particles.h"

using platform::FieldRange;

namespace {

// True while the registry holds no entry for T. It guards platform types that other registration
// code may already have bound, so an earlier binding stays in force. T appears in no parameter and
// must be spelled out at the call.
template <typename T>
bool Unbound(const platform::AssetRegistry& r) {
  return r.Find(typeid(T)) == nullptr;
}

// A sub-field of a component's module, read as its own key.
template <typename T, typename V>
std::function<void(const platform::ValueReader&, T&)> Into(V& (*member)(T&), FieldRange range = {-1e9, 1e9}) {
  // Both captures are copies because the returned reader outlives this call. The callers write out
  // T and V, as in Into<PS, float>, since a lambda converts to the function pointer only when
  // nothing has to be deduced from it; for the same reason the accessor lambda may capture
  // nothing.
  return [member, range](const platform::ValueReader& reader, T& object) {
    // The accessor returns a reference, so the value lands directly in the module. An accessor
    // returning a copy would not match the signature. Without a range of its own a key gets the
    // wide default, which also admits negative numbers.
    platform::ReadValue(reader, member(object), &range);
  };
}

// The entries' cameras, their pictures, and the particles of the menu's effects.
void RegisterRenderPieces(platform::AssetRegistry& r) {
  using namespace platform;
  // Each of the three types is tested by itself, so a registry that already knows Camera still
  // receives RawImage and ParticleSystem.
  if (Unbound<Camera>(r)) {
    // The field of view stops short of 0 and 180 degrees, where a perspective projection breaks
    // down, and the near plane stays above 0 for the same reason. The near and far ranges overlap,
    // so they alone do not keep near below far.
    r.Component<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView, FieldRange{1, 179})
        .Field("nearClipPlane", &Camera::nearClipPlane, FieldRange{0.001, 1e6})
        .Field("farClipPlane", &Camera::farClipPlane, FieldRange{0.01, 1e7})
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
  }
  if (Unbound<RawImage>(r)) {
    // raycastTarget is inherited from Graphic, hence the base-class pointer. The colour is reached
    // through color() and SetColor, so no member pointer can serve it and a Custom reader does the
    // work.
    r.Component<RawImage>("RawImage")
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Custom("color", [](const ValueReader& reader, RawImage& g) {
          // Starting from the present colour means that whatever the read leaves untouched is
          // handed back unchanged.
          Color value = g.color();
          ReadValue(reader, value);
          g.SetColor(value);
        });
  }
  if (Unbound<ParticleSystem>(r)) {
    using PS = ParticleSystem;
    // These keys flatten the main, emission and shape modules into one level: rateOverTime lives
    // in emission, shapeRadius in shape and the others in main. Numbers go through Into to carry a
    // range, while flags and the colour need none and are read in place. startSpeed keeps the
    // default range, so it may be negative. The ceiling on maxParticles also bounds the buffer
    // ParticleAttractorMove allocates, as that is sized from the same value.
    r.Component<PS>("ParticleSystem")
        .Custom("duration", Into<PS, float>([](PS& p) -> float& { return p.main.duration; }, {0.001, 3600}))
        .Custom("loop", [](const ValueReader& reader, PS& p) { ReadValue(reader, p.main.loop); })
        .Custom("playOnAwake", [](const ValueReader& reader, PS& p) { ReadValue(reader, p.main.playOnAwake); })
        .Custom("startLifetime", Into<PS, float>([](PS& p) -> float& { return p.main.startLifetime; }, {0.001, 3600}))
        .Custom("startSpeed", Into<PS, float>([](PS& p) -> float& { return p.main.startSpeed; }))
        .Custom("startSize", Into<PS, float>([](PS& p) -> float& { return p.main.startSize; }, {0, 1e6}))
        .Custom("startColor", [](const ValueReader& reader, PS& p) { ReadValue(reader, p.main.startColor.color); })
        .Custom("maxParticles", Into<PS, int>([](PS& p) -> int& { return p.main.maxParticles; }, {0, 100000}))
        .Custom("worldSpace",
                [](const ValueReader& reader, PS& p) {
                  // Data sees a yes-or-no key where the system has an enum. The flag starts from
                  // the current space, so a read that leaves it alone keeps World as World.
                  bool world = p.main.simulationSpace == ParticleSystemSimulationSpace::World;
                  ReadValue(reader, world);
                  // A flag has two states, so a space other than World ends up as Local here. A
                  // system that needs another space cannot be described by this key.
                  p.main.simulationSpace =
                      world ? ParticleSystemSimulationSpace::World : ParticleSystemSimulationSpace::Local;
                })
        .Custom("rateOverTime", Into<PS, float>([](PS& p) -> float& { return p.emission.rateOverTime; }, {0, 1e6}))
        .Custom("shapeRadius", Into<PS, float>([](PS& p) -> float& { return p.shape.radius; }, {0, 1e6}));
  }
}

// Registers the enum, the scroll view and the two components that drive it, in that order, so the
// movement names are in the registry before the movementType field is bound.
void RegisterScrollList(platform::AssetRegistry& r) {
  using platform::ScrollRect;
  // The enum belongs to the platform's scroll view, so it gets the same test as the platform
  // components and is left alone when already known.
  if (r.Find(typeid(ScrollRect::MovementType)) == nullptr) {
    // The strings are the spellings used in data; a new movement type needs its own pair here
    // before data can name it.
    r.Enum<ScrollRect::MovementType>("ScrollRectMovementType",
                                     {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                      {"Elastic", ScrollRect::MovementType::Elastic},
                                      {"Clamped", ScrollRect::MovementType::Clamped}});
  }
  // The pointers through ScrollRect are inherited members; only the last two keys belong to
  // KVScrollRect. scrollFactor has a minimum above 0 because at 0 a drag would not move the
  // content. flexibleWidth goes without a range since -1 is a meaningful value there, not an
  // error.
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
  // A duration of 0 is within range, and so is a snapDeadzone of 0. viewportAnchorPoint is limited
  // to 0 through 1.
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

// Covers the selection panel, its pop-up, the list entries, the particle effects and finally the
// menu that refers to them.
void RegisterSelection(platform::AssetRegistry& r) {
  r.Component<UI_DinoStat>("UI_DinoStat").Field("fill", &UI_DinoStat::fill);
  r.Component<UI_DinoSkill>("UI_DinoSkill")
      .Field("icon", &UI_DinoSkill::icon)
      .Field("title", &UI_DinoSkill::title)
      .Field("background", &UI_DinoSkill::background);
  // Only the two references are bound. The cached strings and the flag behind SetPercentage are
  // runtime state and stay out of the data.
  r.Component<UI_UnlockProgress>("UI_UnlockProgress")
      .Field("fillPercentageText", &UI_UnlockProgress::fillPercentageText)
      .Field("fill", &UI_UnlockProgress::fill);
  r.Component<UIEnemyInfo>("UIEnemyInfo").Field("dino", &UIEnemyInfo::dino).Field("dinoSize", &UIEnemyInfo::dinoSize);
  // closeDelay is the one key here with a range; the others are bound without limits.
  r.Component<UIDinoPopUp>("UIDinoPopUp")
      .Field("topInfoText", &UIDinoPopUp::topInfoText)
      .Field("infoText", &UIDinoPopUp::infoText)
      .Field("sizeIcon", &UIDinoPopUp::sizeIcon)
      .Field("closeButton", &UIDinoPopUp::closeButton)
      .Field("backgroundButton", &UIDinoPopUp::backgroundButton)
      .Field("anim", &UIDinoPopUp::anim)
      .Field("dino1", &UIDinoPopUp::dino1)
      .Field("dino2", &UIDinoPopUp::dino2)
      .Field("dino3", &UIDinoPopUp::dino3)
      .Field("apexInfo", &UIDinoPopUp::apexInfo)
      .Field("closeDelay", &UIDinoPopUp::closeDelay, FieldRange{0, 60});
  // dinoScale, swayPeriod and renderTextureSize have minimums above 0, whereas the timers and
  // swayAngle accept 0. A swayAngle of 0 simply means no sway.
  r.Component<UIDinoEntry>("UIDinoEntry")
      .Field("rectTransform", &UIDinoEntry::rectTransform)
      .Field("socket", &UIDinoEntry::socket)
      .Field("lockedColor", &UIDinoEntry::lockedColor)
      .Field("unplayableColor", &UIDinoEntry::unplayableColor)
      .Field("cam", &UIDinoEntry::cam)
      .Field("renderTarget", &UIDinoEntry::renderTarget)
      .Field("lockedBadge", &UIDinoEntry::lockedBadge)
      .Field("renderTextureSize", &UIDinoEntry::renderTextureSize, FieldRange{1, 8192})
      .Field("unlockTimer", &UIDinoEntry::unlockTimer, FieldRange{0, 60})
      .Field("endTimer", &UIDinoEntry::endTimer, FieldRange{0, 60})
      .Field("dinoRotation", &UIDinoEntry::dinoRotation)
      .Field("dinoScale", &UIDinoEntry::dinoScale, FieldRange{0.001, 100000})
      .Field("swayAngle", &UIDinoEntry::swayAngle, FieldRange{0, 180})
      .Field("swayPeriod", &UIDinoEntry::swayPeriod, FieldRange{0.01, 3600});
  // Neither target nor amountScaler has a key here, so this binding cannot supply them. Until
  // target is set, Update leaves the particles where they are.
  r.Component<ParticleAttractorMove>("ParticleAttractorMove")
      .Field("particleSystem", &ParticleAttractorMove::particleSystem)
      .Field("speed", &ParticleAttractorMove::speed, FieldRange{0, 100000})
      .Field("lifetimeLossOnTarget", &ParticleAttractorMove::lifetimeLossOnTarget, FieldRange{0, 100000})
      .Field("targetDistance", &ParticleAttractorMove::targetDistance, FieldRange{0, 100000})
      .Field("useCurve", &ParticleAttractorMove::useCurve)
      .Field("movementCurve", &ParticleAttractorMove::movementCurve);
  r.Component<UIParticleGraphic>("UIParticleGraphic")
      .Field("particleSystem", &UIParticleGraphic::particleSystem)
      .Custom("color", [](const platform::ValueReader& reader, UIParticleGraphic& g) {
        // Read, change and hand back through SetColor, as for RawImage: the graphic keeps its
        // colour behind accessors.
        platform::Color value = g.color();
        platform::ReadValue(reader, value);
        g.SetColor(value);
      });
  r.Component<UI_TargetedParticles>("UI_TargetedParticles")
      .Field("particles", &UI_TargetedParticles::particles)
      .Field("seeker", &UI_TargetedParticles::seeker)
      .Field("fallbackSpeed", &UI_TargetedParticles::fallbackSpeed, FieldRange{0, 1e6});
  // The menu is registered after the widgets, entry, pop-up and particle types above. Only four
  // keys carry ranges. entrySpacing and animationPauseLength may be 0, but
  // progressionAnimationSpeed may not, as an animation at speed 0 would never advance.
  r.Component<UIMainMenu>("UIMainMenu")
      .Field("selectionName", &UIMainMenu::selectionName)
      .Field("startButton", &UIMainMenu::startButton)
      .Field("startButtonAnim", &UIMainMenu::startButtonAnim)
      .Field("statsParent", &UIMainMenu::statsParent)
      .Field("progressBar", &UIMainMenu::progressBar)
      .Field("content", &UIMainMenu::content)
      .Field("entryTemplate", &UIMainMenu::entryTemplate)
      .Field("entrySpacing", &UIMainMenu::entrySpacing, FieldRange{0, 10000})
      .Field("statA", &UIMainMenu::statA)
      .Field("statB", &UIMainMenu::statB)
      .Field("statC", &UIMainMenu::statC)
      .Field("skill", &UIMainMenu::skill)
      .Field("leftButton", &UIMainMenu::leftButton)
      .Field("rightButton", &UIMainMenu::rightButton)
      .Field("uiSnappingScrollRect", &UIMainMenu::uiSnappingScrollRect)
      .Field("scrollControl", &UIMainMenu::scrollControl)
      .Field("progressionAnimationSpeed", &UIMainMenu::progressionAnimationSpeed, FieldRange{0.001, 1000})
      .Field("progressionMovement", &UIMainMenu::progressionMovement, FieldRange{2, 1e6})
      .Field("animationPauseLength", &UIMainMenu::animationPauseLength, FieldRange{0, 60})
      .Field("highscoreText", &UIMainMenu::highscoreText)
      .Field("scoreText", &UIMainMenu::scoreText)
      .Field("sizeButton", &UIMainMenu::sizeButton)
      .Field("sizeIcon", &UIMainMenu::sizeIcon)
      .Field("sizeLabel", &UIMainMenu::sizeLabel)
      .Field("popUp", &UIMainMenu::popUp)
      .Field("entries", &UIMainMenu::entries)
      .Field("experienceParticles", &UIMainMenu::experienceParticles)
      .Field("options", &UIMainMenu::options)
      .Field("preview", &UIMainMenu::preview);
}

// Registers the options screen with the pieces around it: scaling, save slots and the frame-rate
// readout.
void RegisterOptions(platform::AssetRegistry& r) {
  r.Component<ScaleToFit>("ScaleToFit").Field("designSize", &ScaleToFit::designSize, FieldRange{1, 100000});
  // No keys on purpose: the option values are OptionsState, which comes from the game save under
  // "Options" and not from scene data.
  r.Component<OptionsController>("OptionsController");
  r.Component<Korvel::UI_SaveSlots>("UI_SaveSlots")
      .Field("listContainer", &Korvel::UI_SaveSlots::listContainer)
      .Field("saveNewButton", &Korvel::UI_SaveSlots::saveNewButton)
      .Field("closeButton", &Korvel::UI_SaveSlots::closeButton)
      .Field("rowHeight", &Korvel::UI_SaveSlots::rowHeight, FieldRange{1, 10000});
  // The minimum keeps the measuring window above 0.
  r.Component<FrameRateCounter>("FrameRateCounter")
      .Field("options", &FrameRateCounter::options)
      .Field("text", &FrameRateCounter::text)
      .Field("display", &FrameRateCounter::display)
      .Field("window", &FrameRateCounter::window, FieldRange{0.05, 60});
  // References to the screen's buttons, labels and panels, plus one number. Volumes run from 0 to
  // 1 in OptionsController, so a volumeStep of 0.01 is one percent of the scale and 1 is all of
  // it.
  r.Component<UIOptions>("UIOptions")
      .Field("options", &UIOptions::options)
      .Field("openButton", &UIOptions::openButton)
      .Field("closeButton", &UIOptions::closeButton)
      .Field("musicDown", &UIOptions::musicDown)
      .Field("musicUp", &UIOptions::musicUp)
      .Field("musicFill", &UIOptions::musicFill)
      .Field("effectsDown", &UIOptions::effectsDown)
      .Field("effectsUp", &UIOptions::effectsUp)
      .Field("effectsFill", &UIOptions::effectsFill)
      .Field("vibrationButton", &UIOptions::vibrationButton)
      .Field("vibrationLabel", &UIOptions::vibrationLabel)
      .Field("reducedMotionButton", &UIOptions::reducedMotionButton)
      .Field("reducedMotionLabel", &UIOptions::reducedMotionLabel)
      .Field("frameRateButton", &UIOptions::frameRateButton)
      .Field("frameRateLabel", &UIOptions::frameRateLabel)
      .Field("desktopRows", &UIOptions::desktopRows)
      .Field("fullScreenButton", &UIOptions::fullScreenButton)
      .Field("fullScreenLabel", &UIOptions::fullScreenLabel)
      .Field("vsyncButton", &UIOptions::vsyncButton)
      .Field("vsyncLabel", &UIOptions::vsyncLabel)
      .Field("privacyButton", &UIOptions::privacyButton)
      .Field("privacyLabel", &UIOptions::privacyLabel)
      .Field("ageButton", &UIOptions::ageButton)
      .Field("ageLabel", &UIOptions::ageLabel)
      .Field("resetButton", &UIOptions::resetButton)
      .Field("confirmPanel", &UIOptions::confirmPanel)
      .Field("confirmYes", &UIOptions::confirmYes)
      .Field("confirmNo", &UIOptions::confirmNo)
      .Field("saveSlotsButton", &UIOptions::saveSlotsButton)
      .Field("saveSlotsScreen", &UIOptions::saveSlotsScreen)
      .Field("saveSlots", &UIOptions::saveSlots)
      .Field("volumeStep", &UIOptions::volumeStep, FieldRange{0.01, 1});
}

}  // namespace

// No type is registered by two of these helpers, so a new component belongs in just one of them.
// Apart from the guarded platform types, registration is unconditional, so a second call on the
// same registry would register the game's components again.
void RegisterMenuTypes(platform::AssetRegistry& r) {
  RegisterOptions(r);
  RegisterRenderPieces(r);
  RegisterScrollList(r);
  RegisterSelection(r);
}
