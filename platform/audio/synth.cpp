// Sound synthesis: every sound the game plays is rendered here from a recipe, so the repository
// holds no recorded audio at all.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/audio/audio.h"

namespace platform {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// xorshift32: cheap, repeatable white noise.
struct Noise {
  // Must not be 0: xorshift maps 0 to itself, and the noise would be a constant -1.
  std::uint32_t state;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Scales the 32-bit state to -1..1; a state of 2147483648 gives 0.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// The phase counts cycles, not radians, and only its fraction matters. Noise ignores the phase and
// advances the generator by one step per call.
float Wave(Waveform wave, double phase, Noise& noise) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Waveform::Sine:
      return static_cast<float>(std::sin(kTau * p));
    case Waveform::Square:
      return p < 0.5 ? 1.0f : -1.0f;
    case Waveform::Saw:
      return static_cast<float>(2.0 * p - 1.0);
    case Waveform::Triangle:
      // Rises from -1 at p = 0 to 1 at p = 0.5 and falls back: p = 0.25 and p = 0.75 both give 0.
      return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Waveform::Noise:
      return noise.Next();
  }
  return 0.0f;
}

// Adds one layer into the shared buffer, so the layers of a recipe mix by summation. The sum may
// exceed 1 here; SynthesiseClip scales it afterwards.
void RenderLayer(const SynthLayer& layer, float duration, std::uint32_t seed, std::vector<float>& out) {
  const double start = std::max(0.0f, layer.offset);
  // A negative length runs to the end of the clip, and a longer one is cut there.
  double length = layer.length < 0.0f ? duration - start : std::min<double>(layer.length, duration - start);
  // Past ten decay times the layer is below -86 dB: stop rendering it.
  if (layer.decay > 0.0f) length = std::min<double>(length, layer.attack + layer.decay * 10.0);
  if (length <= 0.0) return;
  const std::size_t first = static_cast<std::size_t>(start * kRate);
  // The inner min keeps the unsigned subtraction from wrapping if the first sample lies past the
  // end of the buffer; the count is then 0.
  const std::size_t count =
      std::min(out.size() - std::min(out.size(), first), static_cast<std::size_t>(length * kRate));
  Noise noise{seed * 2654435761u + 0x9E3779B9u};
  // The mixed seed can come out as 0, which the generator cannot leave.
  if (noise.state == 0) noise.state = 1;
  // Exponential sweeps and decays are geometric series: one multiply per sample instead of a
  // pow or exp, which keeps start-up synthesis cheap.
  const double samplesTotal = length * kRate;
  // The per-sample factor that takes a value from one end to the other over the rendered length.
  // For 440 to 110 Hz over 0.7 s, 30870 samples, it is 0.25^(1/30870), about 0.999955. The length
  // is already cut by the decay limit, so a quickly fading layer finishes its sweep sooner. A
  // value of zero or less at either end holds the start value.
  const auto ratio = [&](double from, double to) {
    return from > 0.0 && to > 0.0 ? std::pow(to / from, 1.0 / samplesTotal) : 1.0;
  };
  double hz = layer.startHz;
  const double hzStep = ratio(layer.startHz, layer.endHz);
  const float cutStart = layer.lowPassStartHz;
  const float cutEnd = layer.lowPassEndHz > 0.0f ? layer.lowPassEndHz : cutStart;
  double cut = cutStart;
  const double cutStep = ratio(cutStart, cutEnd);
  const std::size_t attackSamples = static_cast<std::size_t>(std::max(0.0f, layer.attack) * kRate);
  // After `decay` seconds of these steps the level is 1/e, about 0.37; a decay of 0 gives a factor
  // of 1 and holds the level.
  const double decayStep = layer.decay > 0.0f ? std::exp(-1.0 / (static_cast<double>(layer.decay) * kRate)) : 1.0;
  const double vibratoStep = kTau * layer.vibratoHz / kRate;
  double decayLevel = 1.0;
  double phase = 0.0;
  float filtered = 0.0f;
  float coefficient = 1.0f;
  for (std::size_t i = 0; i < count; ++i) {
    double pitch = hz;
    // The wobble changes a copy of the pitch, not hz, so it does not build up in the sweep. A
    // depth of 0.06 at 150 Hz swings between 141 and 159 Hz.
    if (layer.vibratoHz > 0.0f) pitch *= 1.0 + layer.vibratoDepth * std::sin(vibratoStep * static_cast<double>(i));
    // Summing the phase step by step keeps the wave continuous while the pitch changes.
    phase += pitch / kRate;
    if (phase >= 1.0) phase -= std::floor(phase);
    hz *= hzStep;
    float s = Wave(layer.wave, phase, noise);
    if (cutStart > 0.0f) {
      // The exp is renewed once per 32 samples, about 0.7 ms, while the cut-off itself moves on
      // every sample. A cut-off of 900 Hz gives a coefficient of about 0.12.
      if (i % 32 == 0) coefficient = static_cast<float>(1.0 - std::exp(-kTau * cut / kRate));
      filtered += coefficient * (s - filtered);
      s = filtered;
      cut *= cutStep;
    }
    float env = 1.0f;
    // The decay starts counting when the attack ends, so the envelope reaches 1 first. With no
    // attack samples this branch is never taken, which also avoids a division by zero.
    if (i < attackSamples) {
      env = static_cast<float>(i) / static_cast<float>(attackSamples);
    } else {
      env = static_cast<float>(decayLevel);
      decayLevel *= decayStep;
    }
    out[first + i] += s * env * layer.gain;
  }
}

SynthLayer L(Waveform wave, float startHz, float endHz, float attack, float decay, float gain, float offset = 0.0f) {
  SynthLayer l;
  l.wave = wave;
  l.startHz = startHz;
  l.endHz = endHz;
  l.attack = attack;
  l.decay = decay;
  l.gain = gain;
  l.offset = offset;
  return l;
}

SynthLayer Filtered(SynthLayer l, float fromHz, float toHz) {
  l.lowPassStartHz = fromHz;
  l.lowPassEndHz = toHz;
  return l;
}

// The two 1 Hz pitches are placeholders that noise does not use; equal values make the sweep
// factor 1.
SynthLayer NoiseBurst(float attack, float decay, float gain, float fromHz, float toHz, float offset = 0.0f) {
  return Filtered(L(Waveform::Noise, 1.0f, 1.0f, attack, decay, gain, offset), fromHz, toHz);
}

std::vector<SoundRecipe> MakeRecipes() {
  using W = Waveform;
  std::vector<SoundRecipe> r;
  auto add = [&](std::string name, float duration, std::uint32_t seed, std::vector<SynthLayer> layers) {
    SoundRecipe recipe;
    recipe.name = std::move(name);
    recipe.duration = duration;
    recipe.seed = seed;
    recipe.layers = std::move(layers);
    r.push_back(std::move(recipe));
    // Points into r, so it is valid only until the next add, which may move the recipes.
    return &r.back();
  };
  // Interface tick: a short bright blip.
  add("click", 0.06f, 1, {L(W::Sine, 1800, 1100, 0.001f, 0.012f, 1.0f), NoiseBurst(0.0005f, 0.004f, 0.3f, 6000, 3000)});
  // Jaws closing: a snap of filtered noise over a falling growl.
  add("bite", 0.22f, 2,
      {NoiseBurst(0.002f, 0.04f, 1.0f, 3000, 500), Filtered(L(W::Square, 220, 80, 0.003f, 0.05f, 0.35f), 1200, 400)});
  // Chewing: three crackles.
  add("crunch", 0.35f, 3,
      {NoiseBurst(0.001f, 0.025f, 1.0f, 4000, 1500), NoiseBurst(0.001f, 0.02f, 0.8f, 3500, 1200, 0.08f),
       NoiseBurst(0.001f, 0.03f, 0.9f, 3000, 900, 0.17f)});
  add("crunch_large", 0.6f, 4,
      {NoiseBurst(0.002f, 0.05f, 1.0f, 2500, 600), NoiseBurst(0.002f, 0.045f, 0.9f, 2200, 500, 0.14f),
       NoiseBurst(0.002f, 0.06f, 1.0f, 2000, 400, 0.3f), L(W::Sine, 110, 60, 0.005f, 0.08f, 0.5f)});
  // Blast: a long rumble with a low thump.
  add("explosion", 1.4f, 5,
      {NoiseBurst(0.004f, 0.35f, 1.0f, 1800, 120), L(W::Sine, 90, 28, 0.003f, 0.3f, 0.9f),
       NoiseBurst(0.001f, 0.02f, 0.6f, 8000, 4000)});
  add("gunshot", 0.25f, 6,
      {NoiseBurst(0.0005f, 0.03f, 1.0f, 7000, 1200), Filtered(L(W::Square, 160, 55, 0.001f, 0.035f, 0.4f), 1500, 300)});
  // The noise filter opens from 500 to 3500 Hz, so the hiss brightens as it fades.
  add("rocket", 0.8f, 7, {NoiseBurst(0.08f, 0.35f, 1.0f, 500, 3500), L(W::Saw, 120, 260, 0.05f, 0.3f, 0.2f)});
  // The dinosaur's roar: two growling saws with a wobble, breathy noise on top.
  {
    SynthLayer low = Filtered(L(W::Saw, 150, 75, 0.08f, 0.6f, 1.0f), 1100, 500);
    low.vibratoHz = 9.0f;
    low.vibratoDepth = 0.06f;
    SynthLayer sub = Filtered(L(W::Saw, 75, 42, 0.1f, 0.6f, 0.7f), 600, 300);
    sub.vibratoHz = 6.0f;
    sub.vibratoDepth = 0.04f;
    add("roar", 1.3f, 8, {low, sub, NoiseBurst(0.1f, 0.5f, 0.35f, 1500, 400)});
  }
  add("hurt", 0.3f, 9, {Filtered(L(W::Square, 420, 140, 0.002f, 0.1f, 1.0f), 2500, 800)});
  add("dash", 0.45f, 10, {NoiseBurst(0.12f, 0.12f, 1.0f, 400, 5000)});
  {
    // No attack and no decay: the level stays constant, so the end of the loop meets its start at
    // the same loudness.
    SoundRecipe* flame = add("flame", 1.0f, 11, {NoiseBurst(0.0f, 0.0f, 1.0f, 900, 900)});
    flame->seamlessLoop = true;
    flame->peak = 0.6f;
  }
  {
    SynthLayer wobble = L(W::Sine, 42, 42, 0.05f, 0.0f, 0.8f);
    wobble.vibratoHz = 7.0f;
    wobble.vibratoDepth = 0.2f;
    add("rumble", 1.6f, 12, {NoiseBurst(0.05f, 0.6f, 1.0f, 140, 90), wobble});
    // add stored a copy of wobble, so the decay is set on that copy; index 1 depends on the order
    // of the layers in the call above.
    r.back().layers[1].decay = 0.6f;
  }
  add("powerup", 0.55f, 13,
      {L(W::Triangle, 400, 1200, 0.005f, 0.25f, 1.0f), L(W::Square, 800, 2400, 0.005f, 0.12f, 0.15f)});
  add("ready", 0.4f, 14,
      {L(W::Sine, 880, 880, 0.002f, 0.12f, 1.0f), L(W::Sine, 1320, 1320, 0.002f, 0.15f, 0.8f, 0.08f)});
  add("grow", 0.9f, 15, {Filtered(L(W::Saw, 180, 620, 0.05f, 0.5f, 1.0f), 2500, 2500)});
  add("rush", 1.0f, 16,
      {Filtered(L(W::Saw, 110, 440, 0.05f, 0.6f, 1.0f), 3000, 3000), NoiseBurst(0.2f, 0.4f, 0.4f, 800, 6000)});
  add("rush_end", 0.7f, 17, {Filtered(L(W::Saw, 440, 110, 0.02f, 0.35f, 1.0f), 2500, 600)});
  // Something wooden or concrete breaking.
  add("smash", 0.6f, 18,
      {NoiseBurst(0.001f, 0.12f, 1.0f, 4500, 700), Filtered(L(W::Square, 95, 60, 0.001f, 0.08f, 0.5f), 800, 300),
       NoiseBurst(0.001f, 0.03f, 0.5f, 3000, 2000, 0.12f)});
  add("unlock", 0.8f, 19,
      {L(W::Triangle, 660, 660, 0.003f, 0.15f, 1.0f), L(W::Triangle, 880, 880, 0.003f, 0.15f, 1.0f, 0.1f),
       L(W::Triangle, 1320, 1320, 0.003f, 0.25f, 1.0f, 0.2f)});
  // Music: eight seconds of a 120 bpm beat (kick, hat, bass line), looped by the player.
  {
    std::vector<SynthLayer> beat;
    const float bassLine[8] = {55.0f, 55.0f, 65.4f, 49.0f, 55.0f, 55.0f, 73.4f, 65.4f};
    for (int i = 0; i < 16; ++i) {
      // At 120 bpm a beat lasts 0.5 s, so 16 beats fill the 8 s. The kick falls on the beat and
      // the hat 0.25 s after it.
      const float t = 0.5f * static_cast<float>(i);
      beat.push_back(L(W::Sine, 130, 45, 0.002f, 0.09f, 1.0f, t));
      beat.push_back(NoiseBurst(0.001f, 0.02f, 0.25f, 9000, 7000, t + 0.25f));
      // i / 2 holds each bass note for two beats, so the eight notes span the sixteen beats.
      SynthLayer bass = Filtered(L(W::Triangle, bassLine[i / 2], bassLine[i / 2], 0.01f, 0.25f, 0.5f, t), 600, 600);
      // Slightly shorter than a beat, so a note stops before the next; the last one ends at 7.98
      // s, inside the loop.
      bass.length = 0.48f;
      beat.push_back(bass);
    }
    SoundRecipe* music = add("music", 8.0f, 20, std::move(beat));
    music->seamlessLoop = true;
    music->peak = 0.7f;
  }
  return r;
}

}  // namespace

// The order matters: layers are mixed, then faded, then scaled, so the loudest sample after the
// fades is the one that lands on recipe.peak.
ClipPtr SynthesiseClip(const SoundRecipe& recipe) {
  if (recipe.name.empty()) throw std::invalid_argument("SynthesiseClip: a recipe needs a name");
  // Written as a negated comparison so that NaN is refused too.
  if (!(recipe.duration > 0.0f) || recipe.duration > 600.0f) {
    throw std::invalid_argument("SynthesiseClip: " + recipe.name + ": duration must be in (0, 600] seconds");
  }
  std::vector<float> samples(static_cast<std::size_t>(recipe.duration * kRate), 0.0f);
  std::uint32_t seed = recipe.seed;
  // Each layer takes the next seed, so noise layers of one recipe differ: "crunch" with seed 3
  // uses 3, 4 and 5.
  for (const SynthLayer& layer : recipe.layers) RenderLayer(layer, recipe.duration, seed++, samples);
  // 3 ms fades keep one-shots from clicking where they start and stop.
  const std::size_t fade = recipe.seamlessLoop ? 0 : std::min<std::size_t>(samples.size() / 2, kRate * 3 / 1000);
  // The fade is 132 samples at each end, or half of a shorter clip, so the two ramps never
  // overlap. The outermost samples become 0.
  for (std::size_t i = 0; i < fade; ++i) {
    const float ramp = static_cast<float>(i) / static_cast<float>(fade);
    samples[i] *= ramp;
    samples[samples.size() - 1 - i] *= ramp;
  }
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  // A mix that peaks at 1.8 with a wanted peak of 0.9 is scaled by 0.5. A silent mix gets 0
  // instead of a division by zero.
  const float gain = peak > 0.0f ? std::clamp(recipe.peak, 0.0f, 1.0f) / peak : 0.0f;
  for (float& s : samples) s *= gain;
  return std::make_shared<AudioClip>(recipe.name, std::move(samples), 1, kRate);
}

// Built on the first call and kept for the life of the program, so the reference stays valid.
const std::vector<SoundRecipe>& BuiltInSoundRecipes() {
  static const std::vector<SoundRecipe> recipes = MakeRecipes();
  return recipes;
}

}  // namespace platform
