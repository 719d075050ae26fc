// The feedback kit: a feedback list is a timed set of presentation actions (a sound, a particle
// burst at a position, a camera shake, a scale punch, a material flash, a rumble), each with its
// own delay, played together by a FeedbackPlayer on a scene object. Callers hold the player
// through a Ref and skip it when it is absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace platform {

class GameObject;
class Transform;

enum class FeedbackActionType { Sound, Particles, CameraShake, ScalePunch, MaterialFlash, Vibrate };

// One action of a list: plain data, so an asset loader can fill it. Fields that do not belong to
// the action's type are ignored.
struct FeedbackAction {
  FeedbackActionType type = FeedbackActionType::Sound;
  std::string label;   // for people reading the asset
  float delay = 0.0f;  // [s, >= 0] after PlayFeedbacks
  // [s, >= 0] how long it runs. Shake, punch, flash and rumble need it; a looping sound or
  // continuous particles run until stopped when it is 0.
  float duration = 0.0f;

  // Sound: a clip of the audio library, by name.
  std::string sound;
  float volume = 1.0f;    // [0..1]
  float pitchMin = 1.0f;  // [0.1..4] a pitch is drawn from [pitchMin, pitchMax] every play
  float pitchMax = 1.0f;
  bool loop = false;

  // Particles: the object that carries the particle system. burstCount > 0 emits that many at
  // the play position; 0 plays the system there until the action ends.
  Ref<GameObject> particles;
  int burstCount = 10;

  // Camera shake.
  float amplitude = 0.3f;   // [world units, >= 0]
  float frequency = 25.0f;  // [Hz, > 0]

  // Scale punch: the scale grows by `punch` and settles back over `duration`. No target: the
  // player's own object.
  Ref<Transform> target;
  Vector3 punch{0.2f};

  // Material flash: the target's renderers blend towards `color`, fading out over `duration`.
  // No target: the player's own object.
  Ref<GameObject> flashTarget;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};

  // Rumble through the gamepad or the device's haptics.
  float lowFrequency = 0.5f;   // [0..1]
  float highFrequency = 0.5f;  // [0..1]

  // A clip of the audio library, labelled with its name.
  static FeedbackAction Sound(const std::string& clip, float volume, float pitchMin, float pitchMax, bool loop) {
    FeedbackAction a;
    a.type = FeedbackActionType::Sound;
    a.label = clip;
    a.sound = clip;
    a.volume = volume;
    a.pitchMin = pitchMin;
    a.pitchMax = pitchMax;
    a.loop = loop;
    return a;
  }
  static FeedbackAction CameraShake(float amplitude, float seconds) {
    FeedbackAction a;
    a.type = FeedbackActionType::CameraShake;
    a.label = "shake";
    a.amplitude = amplitude;
    a.duration = seconds;
    return a;
  }
};

struct FeedbackList {
  std::vector<FeedbackAction> actions;
  bool unscaledTime = false;  // keep time while the game's time scale is 0 (menus)
};

// The effects that live in the rendering room. Until one is installed, particle, shake and flash
// actions are skipped; everything else plays.
class IFeedbackEffects {
public:
  virtual ~IFeedbackEffects() = default;
  virtual void EmitParticles(GameObject& system, Vector3 position, int count) = 0;
  virtual void PlayParticles(GameObject& system, Vector3 position) = 0;
  virtual void StopParticles(GameObject& system) = 0;
  // Readies a system a list will burst, so its first burst allocates nothing. Optional.
  virtual void ReadyParticles(GameObject& /*system*/) {}
  virtual void ShakeCamera(float amplitude, float frequency, float seconds) = 0;
  virtual void StopCameraShake() = 0;
  // amount 0..1: how far the target's colour is pulled towards `color`; 0 restores it.
  virtual void SetFlash(GameObject& target, Color color, float amount) = 0;
};

struct Feedback {
  // Not owned; the installer keeps it alive until it installs nullptr.
  static void SetEffects(IFeedbackEffects* effects);
  static IFeedbackEffects* Effects();
  // Plays particles, shakes and flashes through the render room (what the game installs).
  static void InstallRenderEffects();
  // The player's comfort options: no rumble at all; no camera shakes (reduced motion). Both
  // apply to what starts after the change.
  static void SetVibrationEnabled(bool enabled);
  static bool VibrationEnabled();
  static void SetReducedMotion(bool reduced);
  static bool ReducedMotion();
};

class FeedbackPlayer : public Component {
public:
  FeedbackList feedbacks;

  // Checks the list (unknown sounds are reported once, here) and readies it, room for its
  // running state included. PlayFeedbacks does this itself the first time.
  void Initialization();
  // Starts the list from the top; a list already playing is stopped first. Particles appear at
  // `position`, or at the player's object. An inactive or disabled player plays nothing.
  void PlayFeedbacks();
  void PlayFeedbacks(Vector3 position);
  // Cuts the list short: pending actions never start, loops and rumble stop, punched scales and
  // flashed colours return to normal.
  void StopFeedbacks();
  // From PlayFeedbacks until the last action has ended (or StopFeedbacks).
  bool IsPlaying() const { return playing_; }
  bool initialized() const { return initialized_; }

  // Makes room for the list's running state, so its first play allocates nothing.
  void Awake() override;
  void Update() override;
  void OnDisable() override;

private:
  struct Running {
    bool started = false;
    bool finished = false;
    VoiceId voice = 0;
    float length = 0.0f;  // seconds; < 0 until stopped
    Vector3 baseScale{1.0f};
  };
  double Now() const;
  void Tick();
  void Begin(const FeedbackAction& action, Running& run);
  void Advance(const FeedbackAction& action, Running& run, float t);
  void End(const FeedbackAction& action, Running& run, bool cut);
  Transform* PunchTarget(const FeedbackAction& action);
  GameObject* FlashTarget(const FeedbackAction& action);

  std::vector<Running> running_;
  Vector3 position_{0.0f};
  double startedAt_ = 0.0;
  bool playing_ = false;
  bool initialized_ = false;
};

}  // namespace platform
