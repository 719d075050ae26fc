/*
 * Plays a list of timed actions, such as sounds, particles, scale punches and flashes, for a game
 * object. PlayFeedbacks makes one Running record per action, and Tick compares the elapsed time
 * with each delay and length to begin, advance or end it. End puts back or stops what an action
 * left behind, whether it ran out or was cut. The effects interface and the comfort settings are
 * shared by all players, and the interface may be null.
 */
#include "platform/feedback/feedback.h"

#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/input/input.h"

namespace platform {

namespace {
IFeedbackEffects*& EffectsSlot() {
  static IFeedbackEffects* effects = nullptr;
  return effects;
}

bool Loops(const FeedbackAction& a) {
  return (a.type == FeedbackActionType::Sound && a.loop) ||
         (a.type == FeedbackActionType::Particles && a.burstCount <= 0);
}
}  // namespace

void Feedback::SetEffects(IFeedbackEffects* effects) { EffectsSlot() = effects; }

namespace {
struct Comfort {
  bool vibration = true;
  bool reducedMotion = false;
};
Comfort& ComfortSlot() {
  static Comfort comfort;
  return comfort;
}
}  // namespace

void Feedback::SetVibrationEnabled(bool enabled) {
  ComfortSlot().vibration = enabled;
  // The flag only holds back new vibrations, so one already under way is silenced here.
  if (!enabled) Input::Vibrate(0.0f, 0.0f, 0.0f);
}
bool Feedback::VibrationEnabled() { return ComfortSlot().vibration; }
void Feedback::SetReducedMotion(bool reduced) {
  ComfortSlot().reducedMotion = reduced;
  if (reduced) {
    if (IFeedbackEffects* effects = Effects()) effects->StopCameraShake();
  }
}
bool Feedback::ReducedMotion() { return ComfortSlot().reducedMotion; }
IFeedbackEffects* Feedback::Effects() { return EffectsSlot(); }

// Room for one record per action lets later plays reuse the storage as long as the list does not
// grow.
void FeedbackPlayer::Awake() { running_.reserve(feedbacks.actions.size()); }

// PlayFeedbacks calls this before the first play if it has not run yet, so a wrong sound name is
// reported then and not on each play.
void FeedbackPlayer::Initialization() {
  running_.reserve(feedbacks.actions.size());
  IFeedbackEffects* effects = Feedback::Effects();
  for (const FeedbackAction& a : feedbacks.actions) {
    if (a.type == FeedbackActionType::Particles && a.particles && effects != nullptr)
      effects->ReadyParticles(*a.particles);
    if (a.type == FeedbackActionType::Sound && !a.sound.empty() && !Audio::GetClip(a.sound)) {
      Debug::LogWarning("Feedback on " + gameObject().name() + ": no sound named \"" + a.sound + "\"", this);
    }
  }
  initialized_ = true;
}

// The start time and the elapsed time must come from the same clock, so unscaledTime should not
// change during a play.
double FeedbackPlayer::Now() const {
  return feedbacks.unscaledTime ? static_cast<double>(Time::UnscaledTime()) : Time::CurrentTimeDouble();
}

void FeedbackPlayer::PlayFeedbacks() { PlayFeedbacks(transform().position()); }

void FeedbackPlayer::PlayFeedbacks(Vector3 position) {
  if (!isActiveAndEnabled()) return;
  if (!initialized_) Initialization();
  // A restart ends the old run first. Otherwise Begin would record a half-punched scale as the
  // base and the object would keep it.
  if (playing_) StopFeedbacks();
  running_.assign(feedbacks.actions.size(), Running{});
  position_ = position;
  startedAt_ = Now();
  playing_ = true;
  Tick();  // actions without a delay start inside this call
}

void FeedbackPlayer::StopFeedbacks() {
  if (!playing_) return;
  // The action list may have changed size since the play began; only indexes present in both lists
  // are used.
  const std::size_t n = std::min(running_.size(), feedbacks.actions.size());
  for (std::size_t i = 0; i < n; ++i) {
    Running& run = running_[i];
    if (run.started && !run.finished) End(feedbacks.actions[i], run, true);
  }
  running_.clear();
  playing_ = false;
}

void FeedbackPlayer::Update() {
  if (playing_) Tick();
}

// A punch or flash cut short by disabling is put back here, since Update will no longer finish it.
void FeedbackPlayer::OnDisable() { StopFeedbacks(); }

void FeedbackPlayer::Tick() {
  const float elapsed = static_cast<float>(Now() - startedAt_);
  const std::size_t n = std::min(running_.size(), feedbacks.actions.size());
  bool allDone = true;
  for (std::size_t i = 0; i < n; ++i) {
    const FeedbackAction& action = feedbacks.actions[i];
    Running& run = running_[i];
    // The small tolerance absorbs float rounding, so a delay of 0.1 starts at 0.099995 instead of
    // a frame later. Negative delays count as zero.
    if (!run.started && elapsed + 1e-5f >= std::max(0.0f, action.delay)) {
      run.started = true;
      Begin(action, run);
    }
    if (run.started && !run.finished) {
      const float t = elapsed - std::max(0.0f, action.delay);
      // Tested right after Begin, so an action of length 0 begins and ends in the same call. A
      // negative length never runs out, and such a list plays until it is stopped.
      if (run.length >= 0.0f && t + 1e-5f >= run.length) {
        End(action, run, false);
      } else {
        Advance(action, run, t);
      }
    }
    allDone = allDone && run.finished;
  }
  // An empty list is done on its first Tick.
  if (allDone) {
    running_.clear();
    playing_ = false;
  }
}

void FeedbackPlayer::Begin(const FeedbackAction& a, Running& run) {
  // -1 marks an endless action. A looping sound with a duration of 2 gets length 2 instead and is
  // stopped then.
  run.length = Loops(a) && a.duration <= 0.0f ? -1.0f : std::max(0.0f, a.duration);
  IFeedbackEffects* effects = Feedback::Effects();
  switch (a.type) {
    case FeedbackActionType::Sound: {
      ClipPtr clip = Audio::GetClip(a.sound);
      if (!clip) {
        // Without a clip even a looping sound gets length 0, so it cannot keep the list playing
        // forever.
        run.length = 0.0f;
        break;
      }
      const float lo = std::min(a.pitchMin, a.pitchMax);
      const float hi = std::max(a.pitchMin, a.pitchMax);
      // The lower clamp also keeps the division below away from zero: a 2 second clip at pitch 0.5
      // sounds for 4 seconds.
      const float pitch = Mathf::Clamp(lo == hi ? lo : Random::Range(lo, hi), 0.1f, 4.0f);
      run.voice = Audio::Play(clip, a.volume, pitch, a.loop, AudioCategory::Effects);
      // A one-shot keeps the list playing for as long as it sounds.
      if (!a.loop) run.length = std::max(run.length, clip->length() / pitch);
      break;
    }
    case FeedbackActionType::Particles:
      if (effects == nullptr || !a.particles) break;
      if (a.burstCount > 0) {
        effects->EmitParticles(*a.particles, position_, a.burstCount);
      } else {
        effects->PlayParticles(*a.particles, position_);
      }
      break;
    case FeedbackActionType::CameraShake:
      if (effects != nullptr && run.length > 0.0f && !Feedback::ReducedMotion()) {
        effects->ShakeCamera(a.amplitude, a.frequency, run.length);
      }
      break;
    case FeedbackActionType::ScalePunch:
      // The base scale is taken when the action begins, not when the list starts, so a delayed
      // punch returns to the scale found at that moment.
      if (Transform* target = PunchTarget(a)) run.baseScale = target->localScale();
      break;
    case FeedbackActionType::MaterialFlash:
      if (effects != nullptr) {
        if (GameObject* target = FlashTarget(a)) effects->SetFlash(*target, a.color, 1.0f);
      }
      break;
    case FeedbackActionType::Vibrate:
      if (Feedback::VibrationEnabled()) Input::Vibrate(a.lowFrequency, a.highFrequency, run.length);
      break;
  }
}

void FeedbackPlayer::Advance(const FeedbackAction& a, Running& run, float t) {
  const float u = run.length > 0.0f ? Mathf::Clamp01(t / run.length) : 0.0f;
  switch (a.type) {
    case FeedbackActionType::ScalePunch:
      if (Transform* target = PunchTarget(a)) {
        // Half a sine wave added to the base, not to the current scale, so frames do not add up: a
        // punch of 0.2 on scale 1 peaks at 1.2 halfway.
        target->SetLocalScale(run.baseScale + a.punch * std::sin(Mathf::PI * u));
      }
      break;
    case FeedbackActionType::MaterialFlash:
      if (IFeedbackEffects* effects = Feedback::Effects()) {
        // Fades in a straight line: a quarter of the way through, the strength is 0.75.
        if (GameObject* target = FlashTarget(a)) effects->SetFlash(*target, a.color, 1.0f - u);
      }
      break;
    default:
      break;
  }
}

void FeedbackPlayer::End(const FeedbackAction& a, Running& run, bool cut) {
  run.finished = true;
  IFeedbackEffects* effects = Feedback::Effects();
  switch (a.type) {
    case FeedbackActionType::Sound:
      // One-shots that outlive a stop are cut too: stopping a list silences it.
      if (run.voice != 0) Audio::Stop(run.voice);
      break;
    case FeedbackActionType::Particles:
      // Only continuous emission needs stopping; a burst was emitted in one go.
      if (effects != nullptr && a.particles && a.burstCount <= 0) effects->StopParticles(*a.particles);
      break;
    case FeedbackActionType::CameraShake:
      // A shake that runs its course ends by itself; only a cut one is stopped.
      if (effects != nullptr && cut) effects->StopCameraShake();
      break;
    case FeedbackActionType::ScalePunch:
      // The last Advance seldom lands exactly on the end of the wave, so the recorded scale is
      // written back.
      if (Transform* target = PunchTarget(a)) target->SetLocalScale(run.baseScale);
      break;
    case FeedbackActionType::MaterialFlash:
      if (effects != nullptr) {
        if (GameObject* target = FlashTarget(a)) effects->SetFlash(*target, a.color, 0.0f);
      }
      break;
    case FeedbackActionType::Vibrate:
      // Begin passed the length along with the vibration, so only a cut has to silence it.
      if (cut) Input::Vibrate(0.0f, 0.0f, 0.0f);
      break;
  }
}

// A target that was set and has since died is skipped, not swapped for the player's own object.
Transform* FeedbackPlayer::PunchTarget(const FeedbackAction& a) {
  // Generation 0 marks a target that was never set; only then does the player's own transform
  // stand in.
  if (a.target.handle().generation != 0) return a.target.Get();
  return &transform();
}

GameObject* FeedbackPlayer::FlashTarget(const FeedbackAction& a) {
  if (a.flashTarget.handle().generation != 0) return a.flashTarget.Get();
  return &gameObject();
}

}  // namespace platform
