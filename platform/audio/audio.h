// Sound: clips of PCM samples, a named clip library, the AudioSource component, one-shot
// voices and per-category volume. A window mixes through the sound device; headless runs use a
// silent device that still keeps time, so tests can ask what is playing and what was played.
// The game's sounds are synthesised from recipes (noise, tones, envelopes, sweeps) once and kept
// in the data folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace platform {

enum class AudioCategory { Master, Effects, Music };

// Immutable mono or interleaved stereo samples in -1..1.
class AudioClip {
public:
  // Throws std::invalid_argument for an empty name, channels other than 1 or 2, a frequency
  // outside 8000..192000 Hz, or a sample count that is not a whole number of frames.
  AudioClip(std::string name, std::vector<float> samples, int channels = 1, int frequency = 44100);

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  float length() const;  // seconds

private:
  std::string name_;
  std::vector<float> samples_;
  int channels_;
  int frequency_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// --- synthesis --------------------------------------------------------------------------

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

// One voice of a recipe: a waveform whose pitch sweeps exponentially from startHz to endHz,
// shaped by an attack ramp and an exponential decay, through an optional low-pass filter.
struct SynthLayer {
  Waveform wave = Waveform::Sine;
  float startHz = 440.0f;       // [Hz, > 0] pitch at the layer's start (ignored by Noise)
  float endHz = 440.0f;         // [Hz, > 0] pitch at the layer's end
  float offset = 0.0f;          // [s, >= 0] start within the clip
  float length = -1.0f;         // [s] < 0: to the end of the clip
  float attack = 0.005f;        // [s, >= 0] linear rise to full level
  float decay = 0.0f;           // [s, >= 0] level falls by 1/e every `decay` seconds; 0 holds
  float gain = 1.0f;            // [0..] linear level
  float lowPassStartHz = 0.0f;  // [Hz] one-pole low-pass cut-off at the start; 0: unfiltered
  float lowPassEndHz = 0.0f;    // [Hz] cut-off at the end; 0: same as the start
  float vibratoHz = 0.0f;       // [Hz, >= 0] pitch wobble rate
  float vibratoDepth = 0.0f;    // [0..1] pitch wobble as a fraction of the pitch
};

struct SoundRecipe {
  std::string name;
  float duration = 0.5f;      // [s, > 0]
  float peak = 0.9f;          // [0..1] the loudest sample after mixing
  std::uint32_t seed = 1;     // noise is repeatable: the same recipe gives the same samples
  bool seamlessLoop = false;  // no fade at the ends, for loops
  std::vector<SynthLayer> layers;
};

// Renders a recipe at 44100 Hz mono. Throws std::invalid_argument for a bad duration or name.
ClipPtr SynthesiseClip(const SoundRecipe& recipe);

// "bite", "crunch", "crunch_large", "explosion", "gunshot", "rocket", "roar", "click", "hurt",
// "dash", "flame", "rumble", "powerup", "ready", "grow", "rush", "rush_end", "smash", "unlock",
// "music" (a looping beat).
const std::vector<SoundRecipe>& BuiltInSoundRecipes();

// --- the mixer --------------------------------------------------------------------------

enum class AudioBackend { Automatic, Silent, Device };  // Automatic: Silent when headless

// What the mixer was asked to play, newest last (the last 256 requests).
struct PlayedSound {
  std::string clip;
  AudioCategory category = AudioCategory::Effects;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  std::int64_t frame = 0;
};

using VoiceId = std::uint64_t;  // 0 never names a voice

class Audio {
public:
  // Opens the sound device (or the silent one) and registers with the engine. The sound device
  // opens on a thread of its own, so start-up never waits for it: until the first frame after it
  // is ready, sounds play on the silent device (loops then move onto the real one). A device that
  // will not open is logged and the silent one stays, so the game still runs.
  static void Initialize(AudioBackend backend = AudioBackend::Automatic);
  // Waits for a device that is still opening; true when the sound device plays.
  static bool WaitForDevice();
  // Stops every voice, closes the device, forgets the history; the clip library stays.
  static void Shutdown();
  static bool initialized();
  static bool deviceOpen();  // false with the silent device, and while the sound device is opening

  // Volumes are clamped to 0..1; a voice plays at its own volume x its category x master.
  static void SetVolume(AudioCategory category, float volume);
  static float Volume(AudioCategory category);
  static void SetPaused(bool paused);  // also follows the application's pause notification
  static bool paused();

  static void AddClip(ClipPtr clip);              // replaces a clip of the same name
  static ClipPtr GetClip(std::string_view name);  // empty for an unknown name
  // Renders BuiltInSoundRecipes() into the library. With a persistent data folder the rendered
  // clips are kept in <folder>/cache/sounds.bin and read back while the recipes and the
  // synthesiser are unchanged; a missing, stale or damaged file is rendered and written anew.
  static void SynthesiseBuiltInClips();
  // The same in two halves, for a start-up that reads the kept sounds while it does other work.
  // ReadKeptBuiltInClips only reads <folder>/cache/sounds.bin (any thread; it touches neither the
  // library, the log nor any file): empty when nothing up to date is kept. AddBuiltInClips adds
  // what it read, or renders and keeps the sounds as SynthesiseBuiltInClips does when it read none.
  static std::vector<ClipPtr> ReadKeptBuiltInClips();
  static void AddBuiltInClips(std::vector<ClipPtr> kept);
  static void ClearClips();

  // Fire and forget: plays a library clip (0 and a warning for an unknown name).
  static VoiceId PlayOneShot(std::string_view clip, float volume = 1.0f, float pitch = 1.0f,
                             AudioCategory category = AudioCategory::Effects);
  static VoiceId Play(const ClipPtr& clip, float volume, float pitch, bool loop, AudioCategory category);
  static void Stop(VoiceId voice);
  static void SetVoiceVolume(VoiceId voice, float volume);
  static bool IsPlaying(VoiceId voice);
  static bool IsClipPlaying(std::string_view clip);
  static int ActiveVoiceCount();

  static const std::vector<PlayedSound>& History();
  static void ClearHistory();
};

// A sound emitter on a scene object. All sounds are two-dimensional: position does not pan or
// attenuate them. Pitch is read when a sound starts.
class AudioSource : public Component {
public:
  ClipPtr clip;
  AudioCategory category = AudioCategory::Effects;
  bool loop = false;
  bool playOnAwake = true;  // plays `clip` whenever the source is enabled
  bool mute = false;

  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1; applies to sounds already playing
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);  // clamped to 0.1..4
  // Sets `clip` from the library; false (and a warning) for an unknown name.
  bool SetClip(std::string_view name);

  // Restarts `clip`. A disabled source or one without a clip plays nothing.
  void Play();
  // Stops the Play sound and every one-shot of this source.
  void Stop();
  bool isPlaying() const;
  // Plays a clip over whatever plays, at the source's volume x volumeScale.
  void PlayOneShot(const ClipPtr& oneShot, float volumeScale = 1.0f);

  void OnEnable() override;
  void OnDisable() override;

private:
  float EffectiveVolume(float scale) const;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  VoiceId voice_ = 0;
  std::vector<VoiceId> oneShots_;
};

}  // namespace platform
