/*
 * Describes the in-run screens to the asset registry: which names in a scene or template fill
 * which members, and within what range. The shared animation and feedback types go in first, each
 * group behind a lookup so that an earlier registration stands, and the screens that refer to them
 * follow. Custom readers serve values that must go through a method rather than straight into a
 * member. Run-time state such as subscriptions, timers and flags is left out, because the screens
 * set it themselves.
 */
#include "game/screens/hud_types.h"

#include "game/screens/border_effect_ui.h"
#include "game/screens/end_screen.h"
#include "game/screens/hud.h"
#include "game/screens/hunger_bar.h"
#include "game/screens/opening_prompt.h"
#include "game/screens/pause_screen.h"
#include "game/screens/size_indicator.h"
#include "game/screens/star_image.h"
#include "game/screens/threat_ui.h"
#include "game/screens/ui_ability.h"
#include "game/screens/ui_controls_tutorial.h"
#include "game/screens/ui_health_bars.h"
#include "game/screens/ui_options.h"
#include "game/screens/ui_progress_bar.h"
#include "game/screens/ui_score_multiplier.h"
#include "platform/feedback/feedback.h"
#include "platform/ui/ui.h"

using platform::FieldRange;
using platform::ValueReader;

namespace {

// The upper end lies just under the largest finite float, so in practice this sets a lower bound
// of zero and no real upper one.
constexpr FieldRange kNonNegative{0, 3.4e38};
// For values given as a fraction of a whole, such as volume and motor strength.
constexpr FieldRange kUnit{0, 1};

// True while the registry has no entry for the type. It guards types that another registrar may
// also add, whichever of the two runs first.
template <typename T>
bool Unbound(const platform::AssetRegistry& r) {
  return r.Find(typeid(T)) == nullptr;
}

// Interface animations and feedback lists, which the screens' layouts describe in their files.
void RegisterPresentation(platform::AssetRegistry& r) {
  using namespace platform;
  // One lookup stands for the whole animation group, from this enum to UiAnimator. A registrar
  // that adds the enum elsewhere must therefore add the rest too, or the group stays incomplete.
  if (Unbound<UiClip::Property>(r)) {
    // The strings are the spellings that layout files use, so renaming one breaks the files that
    // contain it. The group is built from the inside out: the property enum, the track that uses
    // it, the clip that holds tracks, and at last the animator.
    r.Enum<UiClip::Property>("UiClipProperty", {{"ScaleX", UiClip::Property::ScaleX},
                                                {"ScaleY", UiClip::Property::ScaleY},
                                                {"ScaleUniform", UiClip::Property::ScaleUniform},
                                                {"PositionX", UiClip::Property::PositionX},
                                                {"PositionY", UiClip::Property::PositionY},
                                                {"RotationZ", UiClip::Property::RotationZ},
                                                {"Alpha", UiClip::Property::Alpha},
                                                {"ColorR", UiClip::Property::ColorR},
                                                {"ColorG", UiClip::Property::ColorG},
                                                {"ColorB", UiClip::Property::ColorB}});
    r.Record<UiClip::Track>("UiClipTrack")
        .Field("property", &UiClip::Track::property)
        .Field("curve", &UiClip::Track::curve)
        .Field("path", &UiClip::Track::path);
    // Length may be zero as far as this range goes; a negative one is outside it.
    r.Record<UiClip>("UiClip")
        .Field("name", &UiClip::name)
        .Field("length", &UiClip::length, kNonNegative)
        .Field("loop", &UiClip::loop)
        .Field("tracks", &UiClip::tracks);
    r.Record<UiAnimator::State>("UiAnimatorState")
        .Field("name", &UiAnimator::State::name)
        .Field("clip", &UiAnimator::State::clip);
    r.Record<UiAnimator::Condition>("UiAnimatorCondition")
        .Field("parameter", &UiAnimator::Condition::parameter)
        .Field("value", &UiAnimator::Condition::value);
    // A transition names its two ends and lists its conditions, each a parameter with a value.
    // Those parameters are declared separately, through the triggers and bools of the animator
    // below.
    r.Record<UiAnimator::Transition>("UiAnimatorTransition")
        .Field("from", &UiAnimator::Transition::from)
        .Field("to", &UiAnimator::Transition::to)
        .Field("conditions", &UiAnimator::Transition::conditions)
        .Field("hasExitTime", &UiAnimator::Transition::hasExitTime);
    r.Component<UiAnimator>("UiAnimator")
        .Field("states", &UiAnimator::states)
        .Field("transitions", &UiAnimator::transitions)
        .Field("speed", &UiAnimator::speed, kNonNegative)
        .Field("unscaledTime", &UiAnimator::unscaledTime)
        .Custom("triggers",
                [](const ValueReader& reader, UiAnimator& a) {
                  // The file gives a plain list of names, and each is declared through AddTrigger
                  // instead of being stored in a member. An empty list declares nothing.
                  std::vector<std::string> names;
                  ReadValue(reader, names);
                  for (const std::string& n : names) a.AddTrigger(n);
                })
        .Custom("bools", [](const ValueReader& reader, UiAnimator& a) {
          // Same path as the triggers, but through AddBool. The file gives names without values,
          // so a bool's starting value cannot be set here.
          std::vector<std::string> names;
          ReadValue(reader, names);
          for (const std::string& n : names) a.AddBool(n);
        });
  }
  // Here the lookup is for the component, the last type of its group, and it stands for the action
  // enum and the two records as well.
  if (Unbound<FeedbackPlayer>(r)) {
    r.Enum<FeedbackActionType>("FeedbackActionType", {{"Sound", FeedbackActionType::Sound},
                                                      {"Particles", FeedbackActionType::Particles},
                                                      {"CameraShake", FeedbackActionType::CameraShake},
                                                      {"ScalePunch", FeedbackActionType::ScalePunch},
                                                      {"MaterialFlash", FeedbackActionType::MaterialFlash},
                                                      {"Vibrate", FeedbackActionType::Vibrate}});
    // One record serves every type of action, so sound, punch and motor fields sit side by side
    // whichever type is chosen. Each range covers its own field: pitchMin and pitchMax must both
    // lie from 0.1 to 4, but nothing here compares one with the other.
    r.Record<FeedbackAction>("FeedbackAction")
        .Field("type", &FeedbackAction::type)
        .Field("label", &FeedbackAction::label)
        .Field("delay", &FeedbackAction::delay, kNonNegative)
        .Field("duration", &FeedbackAction::duration, kNonNegative)
        .Field("sound", &FeedbackAction::sound)
        .Field("volume", &FeedbackAction::volume, kUnit)
        .Field("pitchMin", &FeedbackAction::pitchMin, FieldRange{0.1, 4})
        .Field("pitchMax", &FeedbackAction::pitchMax, FieldRange{0.1, 4})
        .Field("target", &FeedbackAction::target)
        .Field("punch", &FeedbackAction::punch)
        .Field("lowFrequency", &FeedbackAction::lowFrequency, kUnit)
        .Field("highFrequency", &FeedbackAction::highFrequency, kUnit);
    // The time base is chosen for the list as a whole, not for a single action.
    r.Record<FeedbackList>("FeedbackList")
        .Field("actions", &FeedbackList::actions)
        .Field("unscaledTime", &FeedbackList::unscaledTime);
    r.Component<FeedbackPlayer>("FeedbackPlayer").Field("feedbacks", &FeedbackPlayer::feedbacks);
  }
  // Checked by itself, so it is added whether or not the two groups above were already there.
  if (Unbound<Korvel::SafeArea>(r))
    r.Component<Korvel::SafeArea>("SafeArea").Field("target", &Korvel::SafeArea::target);
}

}  // namespace

// Call it once per registry: the screens below are added without a lookup, unlike the shared
// types.
void RegisterHudTypes(platform::AssetRegistry& r) {
  // Comes first because the screens have fields of these types, such as growthRushFeedback in the
  // HUD.
  RegisterPresentation(r);
  // dinoTextTime is left out on purpose of loading: OnInitialize replaces it with a timer made
  // from the art settings, so a value from a file would be lost.
  r.Component<HUD>("HUD")
      .Field("healthBar", &HUD::healthBar)
      .Field("scoreBar", &HUD::scoreBar)
      .Field("ability", &HUD::ability)
      .Field("dinoTierObject", &HUD::dinoTierObject)
      .Field("dinoTierText", &HUD::dinoTierText)
      .Field("multiplier", &HUD::multiplier)
      .Field("sizeUpText", &HUD::sizeUpText)
      .Field("growthRushFeedback", &HUD::growthRushFeedback)
      .Field("threatUI", &HUD::threatUI)
      .Field("borderEffect", &HUD::borderEffect)
      .Field("controlsTutorial", &HUD::controlsTutorial)
      .Field("openingPrompt", &HUD::openingPrompt)
      .Field("pauseScreen", &HUD::pauseScreen);
  // isPlayingHealthLow has no entry, since the bar and the HUD change it during a run. A new
  // member that a layout should fill needs a line here as well as in the class.
  r.Component<HungerBar>("HungerBar")
      .Field("fillbar", &HungerBar::fillbar)
      .Field("nearDeathFillbar", &HungerBar::nearDeathFillbar)
      .Field("scoreFillbar", &HungerBar::scoreFillbar)
      .Field("sizeIndicator", &HungerBar::sizeIndicator)
      .Field("maxSize", &HungerBar::maxSize)
      .Field("dinoHead", &HungerBar::dinoHead)
      .Field("dinoHeadLabel", &HungerBar::dinoHeadLabel)
      .Field("healthRefilled", &HungerBar::healthRefilled)
      .Field("healthLow", &HungerBar::healthLow)
      .Field("healthSufficient", &HungerBar::healthSufficient)
      .Field("sizeBarFilled", &HungerBar::sizeBarFilled);
  r.Component<UI_Ability>("UI_Ability")
      .Field("specialMoveButton", &UI_Ability::specialMoveButton)
      .Field("specialMoveIcon", &UI_Ability::specialMoveIcon)
      .Field("specialMoveIconInactive", &UI_Ability::specialMoveIconInactive)
      .Field("cooldown", &UI_Ability::cooldown)
      .Field("skillName", &UI_Ability::skillName)
      .Field("particles", &UI_Ability::particles)
      .Field("anim", &UI_Ability::anim);
  r.Component<UI_ScoreMultiplier>("UI_ScoreMultiplier")
      .Field("scoreMultiplier", &UI_ScoreMultiplier::scoreMultiplier)
      .Field("anim", &UI_ScoreMultiplier::anim)
      .Field("hideLength", &UI_ScoreMultiplier::hideLength, kNonNegative);
  r.Component<SizeIndicator>("SizeIndicator").Field("show", &SizeIndicator::show).Field("text", &SizeIndicator::text);
  // The colour goes through the getter and setter, while raycastTarget is bound through the base
  // class platform::Graphic, where it is declared.
  r.Component<StarImage>("StarImage")
      .Custom("color",
              [](const ValueReader& reader, StarImage& g) {
                // Reading starts from the star's current colour, and SetColor hands the result
                // back to the graphic.
                platform::Color value = g.color();
                platform::ReadValue(reader, value);
                g.SetColor(value);
              })
      .Field("raycastTarget", &platform::Graphic::raycastTarget)
      .Field("innerRatio", &StarImage::innerRatio, FieldRange{0.05, 1});
  r.Component<ThreatUI>("ThreatUI")
      .Field("stars", &ThreatUI::stars)
      .Field("inactiveStarColor", &ThreatUI::inactiveStarColor)
      .Field("activeStarColor", &ThreatUI::activeStarColor);
  // The threshold is a fraction, as is the danger value the HUD passes to this effect, which is
  // one minus the remaining health.
  r.Component<BorderEffectUI>("BorderEffectUI")
      .Field("borderColorDangerZone", &BorderEffectUI::borderColorDangerZone)
      .Field("borders", &BorderEffectUI::borders)
      .Field("fadeInCurve", &BorderEffectUI::fadeInCurve)
      .Field("canvasGroup", &BorderEffectUI::canvasGroup)
      .Field("animator", &BorderEffectUI::animator)
      .Field("animatorThreshold", &BorderEffectUI::animatorThreshold, kUnit);
  r.Component<UI_ControlsTutorial>("UI_ControlsTutorial")
      .Field("continueText", &UI_ControlsTutorial::continueText)
      .Field("continueButton", &UI_ControlsTutorial::continueButton)
      .Field("closeDelay", &UI_ControlsTutorial::closeDelay, kNonNegative)
      .Field("anim", &UI_ControlsTutorial::anim);
  r.Component<OpeningPrompt>("OpeningPrompt")
      .Field("textTransform", &OpeningPrompt::textTransform)
      .Field("feedback", &OpeningPrompt::feedback)
      .Field("hideDelay", &OpeningPrompt::hideDelay, kNonNegative);
  r.Component<UI_ProgressBar>("UI_ProgressBar")
      .Field("fillBar", &UI_ProgressBar::fillBar)
      .Field("milestonesText", &UI_ProgressBar::milestonesText)
      .Field("scoreGainedText", &UI_ProgressBar::scoreGainedText)
      .Field("sizeUp", &UI_ProgressBar::sizeUp)
      .Field("newBest", &UI_ProgressBar::newBest);
  // The four references that a layout wires up. The remembered button and controller are private
  // and are filled by OnInitialize.
  r.Component<EndScreen>("EndScreen")
      .Field("closeButton", &EndScreen::closeButton)
      .Field("progressBar", &EndScreen::progressBar)
      .Field("score", &EndScreen::score)
      .Field("objectsDestroyed", &EndScreen::objectsDestroyed);
  r.Component<PauseScreen>("PauseScreen")
      .Field("pauseButton", &PauseScreen::pauseButton)
      .Field("resumeButton", &PauseScreen::resumeButton)
      .Field("leaveButton", &PauseScreen::leaveButton)
      .Field("optionsButton", &PauseScreen::optionsButton)
      .Field("options", &PauseScreen::options)
      .Field("panel", &PauseScreen::panel)
      .Field("menu", &PauseScreen::menu);
  r.Component<UI_HealthBar>("UI_HealthBar")
      .Field("fillAmount", &UI_HealthBar::fillAmount)
      .Field("startingSize", &UI_HealthBar::startingSize, kNonNegative);
  // The name in the file is "template", but the member needs the trailing underscore because
  // template is a C++ keyword. The range for preWarm allows 0 and stops at 1000.
  r.Component<UI_HealthBarsManager>("UI_HealthBarsManager")
      .Field("template", &UI_HealthBarsManager::template_)
      .Field("preWarm", &UI_HealthBarsManager::preWarm, FieldRange{0, 1000});
}
