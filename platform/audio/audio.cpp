// The mixer: voices on SDL_mixer channels, or on a silent device that counts down each voice's
// length in unscaled frame time, so headless runs know what is playing without a sound card.
#include "platform/audio/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "platform/audio/clip_cache.h"
#include "platform/core/core.h"

namespace platform {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), frequency_(frequency) {
  if (name_.empty()) throw std::invalid_argument("AudioClip: a clip needs a name");
  if (channels_ != 1 && channels_ != 2) throw std::invalid_argument("AudioClip " + name_ + ": channels must be 1 or 2");
  if (frequency_ < 8000 || frequency_ > 192000) {
    throw std::invalid_argument("AudioClip " + name_ + ": frequency must be 8000..192000 Hz");
  }
  if (samples_.size() % static_cast<std::size_t>(channels_) != 0) {
    throw std::invalid_argument("AudioClip " + name_ + ": samples are not a whole number of frames");
  }
}

float AudioClip::length() const { return static_cast<float>(frames()) / static_cast<float>(frequency_); }

namespace {

// SDL is opened at run time (see RuntimeLibrary), on the thread that opens the sound device.
// clang-format off
#define SDL_CALLS(X) X(GetError) X(InitSubSystem) X(QuitSubSystem) X(TLSCleanup)
// clang-format on
PLATFORM_SDL_TABLE(SdlCalls, SDL_CALLS);
#undef SDL_CALLS
RuntimeFunctions<SdlCalls> sdl(CHOMPTON_SDL2_SONAME);

// SDL_mixer is loaded when a sound device is wanted, on the thread that opens it, and never in a
// headless run: linked in, it and the decoders it brings (some twenty libraries) would be mapped
// and relocated before main on every start. Only what the mixer below calls is looked up; the
// names keep SDL_mixer's own, with the library's functions behind them.
#ifndef CHOMPTON_SDL2_MIXER_SONAME
#define CHOMPTON_SDL2_MIXER_SONAME "libSDL2_mixer-2.0.so.0"
#endif

struct MixerLibrary {
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_Pause) Pause = nullptr;
  decltype(&::Mix_Resume) Resume = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;

  int PlayChannel(int channel, Mix_Chunk* chunk, int loops) const {
    return PlayChannelTimed(channel, chunk, loops, -1);
  }
};

// Loaded once for the process (a library handle is never closed: chunks may outlive a device).
// Null, with the reason in *why, when the library or one of its functions is missing.
const MixerLibrary* LoadMixerLibrary(std::string* why) {
  static std::mutex mutex;
  static MixerLibrary library;
  static bool loaded = false;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded && failure.empty()) {
    void* handle = dlopen(CHOMPTON_SDL2_MIXER_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure = std::string("no mixer library: ") + dlerror();
    } else {
      auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
        if (slot == nullptr && failure.empty()) failure = std::string("the mixer library has no ") + name;
      };
      find(library.OpenAudioDevice, "Mix_OpenAudioDevice");
      find(library.AllocateChannels, "Mix_AllocateChannels");
      find(library.CloseAudio, "Mix_CloseAudio");
      find(library.QuickLoad_RAW, "Mix_QuickLoad_RAW");
      find(library.FreeChunk, "Mix_FreeChunk");
      find(library.PlayChannelTimed, "Mix_PlayChannelTimed");
      find(library.Playing, "Mix_Playing");
      find(library.Pause, "Mix_Pause");
      find(library.Resume, "Mix_Resume");
      find(library.HaltChannel, "Mix_HaltChannel");
      find(library.Volume, "Mix_Volume");
      loaded = failure.empty();
    }
  }
  if (!loaded && why != nullptr) *why = failure;
  return loaded ? &library : nullptr;
}

// The library once a device was opened with it; every Mix call below runs only after that.
const MixerLibrary& Mix() {
  const MixerLibrary* library = LoadMixerLibrary(nullptr);
  if (library == nullptr) throw std::logic_error("the mixer library is used before it was loaded");
  return *library;
}

constexpr int kDeviceRate = 44100;
constexpr int kMixChannels = 32;
constexpr std::size_t kHistoryLimit = 256;

// A clip converted to the device format at one pitch. The PCM buffer must outlive the chunk's
// playback, so voices keep a share of it until their channel has stopped.
struct NativeChunk {
  std::vector<Sint16> pcm;
  Mix_Chunk* chunk = nullptr;
  ~NativeChunk() {
    if (chunk != nullptr) Mix().FreeChunk(chunk);
  }
};

struct Voice {
  VoiceId id = 0;
  ClipPtr clip;
  std::shared_ptr<NativeChunk> native;
  int channel = -1;
  AudioCategory category = AudioCategory::Effects;
  float volume = 1.0f;
  float pitch = 1.0f;
  double remaining = 0.0;  // silent device: seconds left (loops never run out)
  bool loop = false;
};

int Percent(float pitch) { return static_cast<int>(std::lround(pitch * 100.0f)); }

class Mixer final : public EngineSystem {
public:
  int Order() const override { return 900; }

  void OnFrameStart() override {
    if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      Adopt(opening_.get());
    }
    if (paused_) return;
    const double dt = Time::UnscaledDeltaTime();
    std::erase_if(voices_, [&](Voice& v) {
      if (v.channel >= 0) return Mix().Playing(v.channel) == 0;
      if (v.loop) return false;
      v.remaining -= dt;
      return v.remaining <= 1e-6;  // float frame steps must not leave a sliver
    });
  }

  void Initialize(AudioBackend backend) {
    if (initialized_) Shutdown();
    initialized_ = true;
    // Room for a device's worth of voices and the whole history, so playing allocates nothing.
    voices_.reserve(static_cast<std::size_t>(kMixChannels));
    history_.reserve(kHistoryLimit);
    Engine::Instance().AddSystem(*this);
    Engine::Instance().onApplicationPause().Add([this](bool p) { SetPaused(p); }, this);
    const bool wantDevice =
        backend == AudioBackend::Device || (backend == AudioBackend::Automatic && !Application::IsHeadless());
    if (!wantDevice) return;
    // Finding out that there is no sound card can take a tenth of a second: the device opens on
    // its own thread while the first frames run on the silent device, and the mixer moves to it
    // at the first frame after it is ready.
    opening_ = std::async(std::launch::async, OpenDevice);
  }

  // Settles an opening in flight; whether the sound device is what plays now.
  bool WaitForDevice() {
    if (opening_.valid()) Adopt(opening_.get());
    return device_;
  }

  void Shutdown() {
    if (!initialized_) return;
    WaitForDevice();
    StopAll();
    cache_.clear();
    if (device_) {
      Mix().CloseAudio();
      sdl.Opened().QuitSubSystem(SDL_INIT_AUDIO);
    }
    device_ = false;
    paused_ = false;
    history_.clear();
    Engine::Instance().RemoveSystem(*this);
    Engine::Instance().onApplicationPause().Remove(static_cast<const void*>(this));
    initialized_ = false;
  }

  void StopAll() {
    for (Voice& v : voices_) Halt(v);
    voices_.clear();
  }

  VoiceId Play(const ClipPtr& clip, float volume, float pitch, bool loop, AudioCategory category) {
    if (!clip || clip->frames() == 0) return 0;
    if (!initialized_) Initialize(AudioBackend::Automatic);
    pitch = Mathf::Clamp(pitch, 0.1f, 4.0f);
    volume = Mathf::Clamp01(volume);
    if (category == AudioCategory::Master) category = AudioCategory::Effects;
    Remember(clip->name(), category, volume, pitch, loop);

    Voice v;
    v.id = nextId_++;
    v.clip = clip;
    v.category = category;
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    v.remaining = static_cast<double>(clip->length()) / pitch;
    if (device_) {
      v.native = Native(clip, pitch);
      if (!v.native) return 0;
      v.channel = Mix().PlayChannel(-1, v.native->chunk, loop ? -1 : 0);
      if (v.channel < 0) {
        // Every channel busy: the oldest effect gives way, music never does.
        auto oldest = std::find_if(voices_.begin(), voices_.end(),
                                   [](const Voice& o) { return o.category != AudioCategory::Music; });
        if (oldest == voices_.end()) return 0;
        Halt(*oldest);
        voices_.erase(oldest);
        v.channel = Mix().PlayChannel(-1, v.native->chunk, loop ? -1 : 0);
        if (v.channel < 0) return 0;
      }
      // A channel freed this frame may still be listed under an older voice.
      std::erase_if(voices_, [&](const Voice& o) { return o.channel == v.channel; });
      ApplyVolume(v);
      if (paused_) Mix().Pause(v.channel);
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
  }

  // A full history hands its oldest entry (and the room of its text) to the newest request.
  void Remember(const std::string& clip, AudioCategory category, float volume, float pitch, bool loop) {
    if (history_.size() < kHistoryLimit) {
      if (history_.capacity() < kHistoryLimit) history_.reserve(kHistoryLimit);
      history_.emplace_back();
    } else {
      std::rotate(history_.begin(), history_.begin() + 1, history_.end());
    }
    PlayedSound& entry = history_.back();
    entry.clip.assign(clip);
    entry.category = category;
    entry.volume = volume;
    entry.pitch = pitch;
    entry.loop = loop;
    entry.frame = Time::FrameCount();
  }

  void Stop(VoiceId id) {
    auto it = Find(id);
    if (it == voices_.end()) return;
    Halt(*it);
    voices_.erase(it);
  }

  void SetVoiceVolume(VoiceId id, float volume) {
    auto it = Find(id);
    if (it == voices_.end()) return;
    it->volume = Mathf::Clamp01(volume);
    ApplyVolume(*it);
  }

  bool IsPlaying(VoiceId id) const {
    return id != 0 && std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  }

  void SetVolume(AudioCategory c, float volume) {
    volumes_[static_cast<int>(c)] = Mathf::Clamp01(volume);
    for (Voice& v : voices_) ApplyVolume(v);
  }
  float Volume(AudioCategory c) const { return volumes_[static_cast<int>(c)]; }

  void SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    if (!device_) return;
    if (paused) {
      Mix().Pause(-1);
    } else {
      Mix().Resume(-1);
    }
  }

  std::vector<Voice> voices_;
  std::vector<PlayedSound> history_;
  std::map<std::string, ClipPtr, std::less<>> clips_;
  bool initialized_ = false;
  bool device_ = false;
  bool paused_ = false;

private:
  struct Opening {
    bool open = false;
    std::string error;
  };

  // Runs on the opening thread: SDL keeps its error text per thread, so it is read there, and the
  // thread's SDL storage is freed before it ends (SDL frees it by itself only for its own threads).
  static Opening OpenDevice() {
    Opening result = TryOpenDevice();
    if (const SdlCalls* library = sdl.IfOpen()) library->TLSCleanup();
    return result;
  }

  static Opening TryOpenDevice() {
    std::string why;
    if (sdl.Load(&why) == nullptr) return {false, "could not load SDL, playing silently: " + why};
    const MixerLibrary* mix = LoadMixerLibrary(&why);
    if (mix == nullptr) return {false, "could not load the mixer, playing silently: " + why};
    if (sdl.Opened().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return {false, std::string("no sound device, playing silently: ") + sdl.Opened().GetError()};
    }
    if (mix->OpenAudioDevice(kDeviceRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
      Opening failed{false,
                     std::string("could not open the sound device, playing silently: ") + sdl.Opened().GetError()};
      sdl.Opened().QuitSubSystem(SDL_INIT_AUDIO);
      return failed;
    }
    mix->AllocateChannels(kMixChannels);
    return {true, {}};
  }

  // The device is open: loops move onto it; one-shots already playing finish silently.
  void Adopt(const Opening& opening) {
    if (!opening.open) {
      Debug::LogWarning("Audio: " + opening.error);
      return;
    }
    device_ = true;
    for (Voice& v : voices_) {
      if (!v.loop || v.channel >= 0) continue;
      v.native = Native(v.clip, v.pitch);
      if (!v.native) continue;
      v.channel = Mix().PlayChannel(-1, v.native->chunk, -1);
      if (v.channel < 0) continue;
      ApplyVolume(v);
      if (paused_) Mix().Pause(v.channel);
    }
  }

  std::future<Opening> opening_;

  std::vector<Voice>::iterator Find(VoiceId id) {
    return std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  }

  void Halt(Voice& v) {
    if (device_ && v.channel >= 0) Mix().HaltChannel(v.channel);
  }

  void ApplyVolume(const Voice& v) {
    if (!device_ || v.channel < 0) return;
    const float level = v.volume * Volume(v.category) * Volume(AudioCategory::Master);
    Mix().Volume(v.channel, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
  }

  // Resamples to the device rate (and the pitch) with linear interpolation, as stereo int16.
  std::shared_ptr<NativeChunk> Native(const ClipPtr& clip, float pitch) {
    const auto key = std::make_pair(clip.get(), Percent(pitch));
    if (auto it = cache_.find(key); it != cache_.end()) {
      if (auto owner = it->second.owner.lock(); owner == clip) return it->second.chunk;
      cache_.erase(it);
    }
    const double step = static_cast<double>(clip->frequency()) * Percent(pitch) / 100.0 / kDeviceRate;
    const std::size_t inFrames = clip->frames();
    const auto outFrames = static_cast<std::size_t>(static_cast<double>(inFrames) / step);
    if (outFrames == 0) return nullptr;
    auto native = std::make_shared<NativeChunk>();
    native->pcm.resize(outFrames * 2);
    const auto& in = clip->samples();
    const int ch = clip->channels();
    for (std::size_t i = 0; i < outFrames; ++i) {
      const double pos = static_cast<double>(i) * step;
      const std::size_t a = std::min(inFrames - 1, static_cast<std::size_t>(pos));
      const std::size_t b = std::min(inFrames - 1, a + 1);
      const float f = static_cast<float>(pos - static_cast<double>(a));
      for (int c = 0; c < 2; ++c) {
        const int src = std::min(c, ch - 1);
        const float s = in[a * ch + src] * (1.0f - f) + in[b * ch + src] * f;
        native->pcm[i * 2 + c] = static_cast<Sint16>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
      }
    }
    native->chunk = Mix().QuickLoad_RAW(reinterpret_cast<Uint8*>(native->pcm.data()),
                                        static_cast<Uint32>(native->pcm.size() * sizeof(Sint16)));
    if (native->chunk == nullptr) {
      Debug::LogWarning(std::string("Audio: could not prepare ") + clip->name() + ": " + sdl.Opened().GetError());
      return nullptr;
    }
    std::erase_if(cache_, [](const auto& entry) { return entry.second.owner.expired(); });
    cache_[key] = CacheEntry{clip, native};
    return native;
  }

  struct CacheEntry {
    std::weak_ptr<const AudioClip> owner;
    std::shared_ptr<NativeChunk> chunk;
  };
  std::map<std::pair<const AudioClip*, int>, CacheEntry> cache_;
  float volumes_[3] = {1.0f, 1.0f, 1.0f};
  VoiceId nextId_ = 1;
};

Mixer& TheMixer() {
  static Mixer mixer;
  return mixer;
}

}  // namespace

// --- Audio ------------------------------------------------------------------------------

void Audio::Initialize(AudioBackend backend) { TheMixer().Initialize(backend); }
void Audio::Shutdown() { TheMixer().Shutdown(); }
bool Audio::initialized() { return TheMixer().initialized_; }
bool Audio::deviceOpen() { return TheMixer().device_; }
bool Audio::WaitForDevice() { return TheMixer().WaitForDevice(); }
void Audio::SetVolume(AudioCategory category, float volume) { TheMixer().SetVolume(category, volume); }
float Audio::Volume(AudioCategory category) { return TheMixer().Volume(category); }
void Audio::SetPaused(bool paused) { TheMixer().SetPaused(paused); }
bool Audio::paused() { return TheMixer().paused_; }

void Audio::AddClip(ClipPtr clip) {
  if (!clip) throw std::invalid_argument("Audio::AddClip: no clip");
  TheMixer().clips_[clip->name()] = std::move(clip);
}
ClipPtr Audio::GetClip(std::string_view name) {
  const auto& clips = TheMixer().clips_;
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}
void Audio::SynthesiseBuiltInClips() { AddBuiltInClips(ReadKeptBuiltInClips()); }

std::vector<ClipPtr> Audio::ReadKeptBuiltInClips() {
  const std::vector<SoundRecipe>& recipes = BuiltInSoundRecipes();
  const std::string& folder = Application::PersistentDataPath();
  if (folder.empty()) return {};
  std::vector<ClipPtr> clips =
      audio_detail::ReadClipCache(folder + "/cache/sounds.bin", audio_detail::RecipesKey(recipes));
  if (clips.size() != recipes.size()) clips.clear();
  return clips;
}

void Audio::AddBuiltInClips(std::vector<ClipPtr> kept) {
  const std::vector<SoundRecipe>& recipes = BuiltInSoundRecipes();
  if (kept.size() != recipes.size()) {
    kept.clear();
    for (const SoundRecipe& recipe : recipes) kept.push_back(SynthesiseClip(recipe));
    if (const std::string& folder = Application::PersistentDataPath(); !folder.empty()) {
      const std::string path = folder + "/cache/sounds.bin";
      if (!audio_detail::WriteClipCache(path, audio_detail::RecipesKey(recipes), kept)) {
        Debug::LogWarning("Audio: could not keep the synthesised sounds in " + path);
      }
    }
  }
  for (ClipPtr& clip : kept) AddClip(std::move(clip));
}
void Audio::ClearClips() { TheMixer().clips_.clear(); }

VoiceId Audio::PlayOneShot(std::string_view clip, float volume, float pitch, AudioCategory category) {
  ClipPtr found = GetClip(clip);
  if (!found) {
    Debug::LogWarning("Audio: no clip named \"" + std::string(clip) + "\"");
    return 0;
  }
  return TheMixer().Play(found, volume, pitch, false, category);
}
VoiceId Audio::Play(const ClipPtr& clip, float volume, float pitch, bool loop, AudioCategory category) {
  return TheMixer().Play(clip, volume, pitch, loop, category);
}
void Audio::Stop(VoiceId voice) { TheMixer().Stop(voice); }
void Audio::SetVoiceVolume(VoiceId voice, float volume) { TheMixer().SetVoiceVolume(voice, volume); }
bool Audio::IsPlaying(VoiceId voice) { return TheMixer().IsPlaying(voice); }
bool Audio::IsClipPlaying(std::string_view clip) {
  const auto& voices = TheMixer().voices_;
  return std::any_of(voices.begin(), voices.end(), [&](const Voice& v) { return v.clip->name() == clip; });
}
int Audio::ActiveVoiceCount() { return static_cast<int>(TheMixer().voices_.size()); }
const std::vector<PlayedSound>& Audio::History() { return TheMixer().history_; }
void Audio::ClearHistory() { TheMixer().history_.clear(); }

// --- AudioSource ------------------------------------------------------------------------

void AudioSource::SetVolume(float volume) {
  volume_ = Mathf::Clamp01(volume);
  if (voice_ != 0) Audio::SetVoiceVolume(voice_, EffectiveVolume(1.0f));
}

void AudioSource::SetPitch(float pitch) { pitch_ = Mathf::Clamp(pitch, 0.1f, 4.0f); }

bool AudioSource::SetClip(std::string_view name) {
  clip = Audio::GetClip(name);
  if (!clip) Debug::LogWarning("AudioSource: no clip named \"" + std::string(name) + "\"", this);
  return static_cast<bool>(clip);
}

float AudioSource::EffectiveVolume(float scale) const { return mute ? 0.0f : volume_ * Mathf::Clamp01(scale); }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("AudioSource on " + gameObject().name() + ": disabled, so nothing plays", this);
    return;
  }
  if (voice_ != 0) Audio::Stop(voice_);
  voice_ = clip ? Audio::Play(clip, EffectiveVolume(1.0f), pitch_, loop, category) : 0;
}

void AudioSource::Stop() {
  if (voice_ != 0) Audio::Stop(voice_);
  voice_ = 0;
  for (VoiceId id : oneShots_) Audio::Stop(id);
  oneShots_.clear();
}

bool AudioSource::isPlaying() const { return Audio::IsPlaying(voice_); }

void AudioSource::PlayOneShot(const ClipPtr& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("AudioSource on " + gameObject().name() + ": disabled, so nothing plays", this);
    return;
  }
  std::erase_if(oneShots_, [](VoiceId id) { return !Audio::IsPlaying(id); });
  if (VoiceId id = Audio::Play(oneShot, EffectiveVolume(volumeScale), pitch_, false, category)) oneShots_.push_back(id);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace platform
