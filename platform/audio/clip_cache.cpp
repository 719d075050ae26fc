/*
 * Keeps rendered clips in one binary file and gives them back only while the key stored in it
 * equals the caller's. That key is a hash over the recipes and a freshly rendered probe, and the
 * same key has to be passed for writing and for reading. Numbers go to disk as raw memory in the
 * machine's own byte order, so the reader must expect the same fields, widths and order that the
 * writer puts out. A file that fails a check yields no clips, never a partial list.
 */
#include "platform/audio/clip_cache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace platform::audio_detail {

namespace {

// The key covers the recipes and the rendered samples but not the file layout, so a change to the
// layout needs a new magic.
constexpr char kMagic[8] = {'C', 'H', 'S', 'N', 'D', 'v', '1', '\n'};
constexpr std::uint32_t kMaxClips = 4096;
constexpr std::uint32_t kMaxName = 256;
constexpr std::uint64_t kMaxSamples = 192000ull * 600ull * 2ull;  // the clip limits: 600 s of stereo

struct Hash {
  std::uint64_t value = 1469598103934665603ull;  // FNV-1a
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  // Hashes the object's raw bytes, so it suits plain numbers and enums; padding inside a struct
  // would make the key unstable.
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// The fields are listed by hand: one added to SoundRecipe or SynthLayer must be added here too, or
// changing it may leave old files valid. Sizes go in before their contents so that neighbouring
// names and lists cannot run together.
void HashRecipe(Hash& h, const SoundRecipe& r) {
  h.Value(r.name.size());
  h.Bytes(r.name.data(), r.name.size());
  h.Value(r.duration);
  h.Value(r.peak);
  h.Value(r.seed);
  h.Value(r.seamlessLoop);
  h.Value(r.layers.size());
  for (const SynthLayer& l : r.layers) {
    h.Value(l.wave);
    for (float f : {l.startHz, l.endHz, l.offset, l.length, l.attack, l.decay, l.gain, l.lowPassStartHz, l.lowPassEndHz,
                    l.vibratoHz, l.vibratoDepth}) {
      h.Value(f);
    }
  }
}

SoundRecipe Probe() {
  SoundRecipe probe;
  probe.name = "probe";
  probe.duration = 0.02f;
  // One layer per waveform, each with a sweep, decay, filter and vibrato, so changes in those
  // paths show up in the probe's samples.
  for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Saw, Waveform::Triangle, Waveform::Noise}) {
    SynthLayer l;
    l.wave = w;
    l.startHz = 300.0f;
    l.endHz = 1800.0f;
    l.decay = 0.01f;
    l.gain = 0.3f;
    l.lowPassStartHz = 4000.0f;
    l.lowPassEndHz = 900.0f;
    l.vibratoHz = 40.0f;
    l.vibratoDepth = 0.1f;
    probe.layers.push_back(l);
  }
  return probe;
}

template <typename T>
bool Read(std::istream& in, T& v) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}
template <typename T>
void Write(std::ostream& out, const T& v) {
  out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

std::uint64_t RecipesKey(const std::vector<SoundRecipe>& recipes) {
  Hash h;
  h.Value(recipes.size());
  for (const SoundRecipe& r : recipes) HashRecipe(h, r);
  const ClipPtr probe = SynthesiseClip(Probe());
  h.Bytes(probe->samples().data(), probe->samples().size() * sizeof(float));
  return h.value;
}

std::vector<ClipPtr> ReadClipCache(const std::string& path, std::uint64_t key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  char magic[sizeof kMagic];
  std::uint64_t storedKey = 0;
  std::uint32_t count = 0;
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return {};
  if (!Read(in, storedKey) || storedKey != key || !Read(in, count) || count > kMaxClips) return {};
  std::vector<ClipPtr> clips;
  clips.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t nameSize = 0;
    std::int32_t channels = 0, frequency = 0;
    std::uint64_t samples = 0;
    if (!Read(in, nameSize) || nameSize == 0 || nameSize > kMaxName) return {};
    std::string name(nameSize, '\0');
    if (!in.read(name.data(), nameSize) || !Read(in, channels) || !Read(in, frequency) || !Read(in, samples)) return {};
    // Checked before the vector is sized, so a damaged count cannot ask for more than 230,400,000
    // floats.
    if (samples > kMaxSamples) return {};
    std::vector<float> data(samples);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(samples * sizeof(float))))
      return {};
    try {
      // The constructor checks the channels, the frequency and whole frames; its exception is
      // treated as a damaged file.
      clips.push_back(std::make_shared<AudioClip>(std::move(name), std::move(data), channels, frequency));
    } catch (const std::invalid_argument&) {
      return {};
    }
  }
  // Anything after the last clip means the file is not what this code wrote.
  if (in.peek() != std::char_traits<char>::eof()) return {};
  return clips;
}

bool WriteClipCache(const std::string& path, std::uint64_t key, const std::vector<ClipPtr>& clips) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(kMagic, sizeof kMagic);
    Write(out, key);
    Write(out, static_cast<std::uint32_t>(clips.size()));
    for (const ClipPtr& clip : clips) {
      Write(out, static_cast<std::uint32_t>(clip->name().size()));
      out.write(clip->name().data(), static_cast<std::streamsize>(clip->name().size()));
      Write(out, static_cast<std::int32_t>(clip->channels()));
      Write(out, static_cast<std::int32_t>(clip->frequency()));
      Write(out, static_cast<std::uint64_t>(clip->samples().size()));
      out.write(reinterpret_cast<const char*>(clip->samples().data()),
                static_cast<std::streamsize>(clip->samples().size() * sizeof(float)));
    }
    // Pushes the buffered bytes out now, so that an error such as a full disk is seen before the
    // rename.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

}  // namespace platform::audio_detail
