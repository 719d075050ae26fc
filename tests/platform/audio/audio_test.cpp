/*
 * Plays short generated tones and checks voices, history, volumes, sound synthesis and the file
 * that keeps the built-in sounds. Most tests use the silent backend, where time moves with Frames,
 * so a sound's end can be worked out exactly. Two tests open a real device path through SDL's
 * dummy driver, which may open in the background and has to be waited for. Audio's state is static
 * and shared by the whole process, so both fixtures undo their changes when a test ends.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

#include "platform/core/core.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::Audio;
using platform::AudioCategory;
using platform::AudioClip;
using platform::AudioSource;
using platform::ClipPtr;

// 0.1 s of a tone: five frames of the fixture's 0.02 s.
ClipPtr Tone(const std::string& name, float seconds = 0.1f) {
  // At 44,100 samples a second, the default 0.1 s makes 4410 samples.
  std::vector<float> samples(static_cast<std::size_t>(seconds * 44100.0f));
  // A step of 0.06 radians per sample is a tone of about 421 Hz (0.06 × 44100 / 2π), at half of
  // full scale.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.06f * static_cast<float>(i));
  return std::make_shared<AudioClip>(name, std::move(samples));
}

class AudioTest : public testing_support::EngineTest {
protected:
  // Starts on the silent backend with a single known clip, so no test needs a sound card unless it
  // asks for the device itself.
  void SetUp() override {
    EngineTest::SetUp();
    Audio::Initialize(platform::AudioBackend::Silent);
    Audio::AddClip(Tone("tone"));
  }
  // Stops playback before the clips are dropped and the engine goes.
  void TearDown() override {
    Audio::Shutdown();
    Audio::ClearClips();
    // Volumes are static, so without this reset a test that turns Effects down to 0 would affect
    // whichever test runs next in the process.
    for (auto c : {AudioCategory::Master, AudioCategory::Effects, AudioCategory::Music}) Audio::SetVolume(c, 1.0f);
    EngineTest::TearDown();
  }
  // Makes a source that stays quiet until the test calls Play. The clip may be null, and the
  // returned reference is valid for as long as its GameObject lives.
  AudioSource& Source(ClipPtr clip) {
    auto& object = platform::GameObject::Create("speaker");
    auto& source = object.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.clip = std::move(clip);
    return source;
  }
};

TEST_F(AudioTest, SilentDeviceKeepsTimeForEachVoice) {
  struct Case {
    float pitch;
    int framesPlaying;
  };
  // The tone lasts 5 frames of 0.02 s, divided by the pitch. Pitch 1 plays after 4 frames and is
  // done after 5; pitch 2 needs 2.5 frames, so it plays after 2 and is done after 3; pitch 0.5
  // needs 10, so it plays after 9 and is done after 10.
  for (const Case c : {Case{1.0f, 4}, Case{2.0f, 2}, Case{0.5f, 9}}) {
    SCOPED_TRACE(c.pitch);
    AudioSource& source = Source(Audio::GetClip("tone"));
    source.SetPitch(c.pitch);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    Frames(c.framesPlaying);
    EXPECT_TRUE(source.isPlaying());
    Frames(1);
    EXPECT_FALSE(source.isPlaying());
    // Removes the speaker at once, so that the next pitch starts without it.
    platform::DestroyImmediate(source.gameObject());
  }
}

TEST_F(AudioTest, LoopsPlayUntilStoppedDisabledOrDestroyed) {
  AudioSource& a = Source(Audio::GetClip("tone"));
  a.loop = true;
  a.Play();
  // Fifty frames are one second, ten times the length of the tone, so only a loop can still be
  // playing.
  Frames(50);
  EXPECT_TRUE(a.isPlaying());
  a.Stop();
  EXPECT_FALSE(a.isPlaying());

  a.Play();
  // Deactivating the object ends the voice instead of holding it, which the count of 0 confirms.
  a.gameObject().SetActive(false);
  EXPECT_FALSE(a.isPlaying());
  EXPECT_EQ(Audio::ActiveVoiceCount(), 0);

  // A source that wakes with a clip and playOnAwake starts by itself; destroying it stops it.
  auto& object = platform::GameObject::Create("music box");
  // The component wakes while it still has no clip, so playOnAwake has nothing to start yet.
  auto& music = object.AddComponent<AudioSource>();
  EXPECT_FALSE(music.isPlaying());
  music.clip = Audio::GetClip("tone");
  music.loop = true;
  // Switching the object off and on enables the source again, now with a clip, and that starts it
  // without a call to Play.
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_TRUE(music.isPlaying());
  EXPECT_TRUE(Audio::IsClipPlaying("tone"));
  platform::DestroyImmediate(object);
  // The source no longer exists at this point, so the question is put to Audio by clip name.
  EXPECT_FALSE(Audio::IsClipPlaying("tone"));
}

TEST_F(AudioTest, StopAlsoSilencesOneShotsAndPlayRestarts) {
  AudioSource& source = Source(Audio::GetClip("tone"));
  // The same clip is started twice, and both count as voices of their own: one-shots overlap and
  // do not replace each other.
  source.PlayOneShot(Audio::GetClip("tone"), 0.5f);
  source.PlayOneShot(Audio::GetClip("tone"));
  EXPECT_EQ(Audio::ActiveVoiceCount(), 2);
  EXPECT_FALSE(source.isPlaying());  // one-shots are not the source's own sound
  source.Play();
  Frames(2);
  source.Play();  // restart: still one voice for the source, time starts over
  EXPECT_EQ(Audio::ActiveVoiceCount(), 3);
  // Six frames have passed since the first Play, more than the 5 the tone lasts, but just four
  // since the second. The source can be playing here only if the restart set its time back to
  // zero.
  Frames(4);
  EXPECT_TRUE(source.isPlaying());
  source.Stop();
  EXPECT_EQ(Audio::ActiveVoiceCount(), 0);
}

TEST_F(AudioTest, HistoryRecordsWhatWasAskedFor) {
  // The checks below count entries and use fixed indexes, so the list has to start empty.
  Audio::ClearHistory();
  AudioSource& source = Source(Audio::GetClip("tone"));
  source.category = AudioCategory::Music;
  // Above the highest volume on purpose: the history is expected to show the 1.0 that was used,
  // not the 3.0 that was asked for.
  source.SetVolume(3.0f);
  source.loop = true;
  source.Play();
  // Puts one frame between the two requests, which is the difference the last check looks for.
  Frames(1);
  Audio::PlayOneShot("tone", 0.25f, 1.5f);
  ASSERT_EQ(Audio::History().size(), 2u);
  const platform::PlayedSound& music = Audio::History()[0];
  EXPECT_EQ(music.clip, "tone");
  EXPECT_EQ(music.category, AudioCategory::Music);
  EXPECT_EQ(music.volume, 1.0f);  // clamped
  EXPECT_TRUE(music.loop);
  const platform::PlayedSound& shot = Audio::History()[1];
  // No category was passed to PlayOneShot, so this is its default.
  EXPECT_EQ(shot.category, AudioCategory::Effects);
  EXPECT_EQ(shot.volume, 0.25f);
  EXPECT_EQ(shot.pitch, 1.5f);
  EXPECT_EQ(shot.frame, music.frame + 1);
}

TEST_F(AudioTest, AFullHistoryKeepsTheLatestRequestsOldestFirst) {
  Audio::ClearHistory();
  // Each request gets a pitch of its own, which then serves as its number when the list is read
  // back.
  for (int i = 0; i < 300; ++i) Audio::PlayOneShot("tone", 1.0f, 0.5f + 0.01f * static_cast<float>(i));
  ASSERT_EQ(Audio::History().size(), 256u);
  // 300 requests into 256 places push out 44, so the oldest one left is number 44 with pitch 0.94,
  // and the newest is number 299 with pitch 3.49.
  EXPECT_FLOAT_EQ(Audio::History().front().pitch, 0.5f + 0.01f * 44.0f) << "the first 44 made room";
  EXPECT_FLOAT_EQ(Audio::History().back().pitch, 0.5f + 0.01f * 299.0f);
  EXPECT_EQ(Audio::History().back().clip, "tone");
}

// Three ways to have nothing to play: an unknown name, a source without a clip and a disabled
// source. None may throw or leave a voice behind.
TEST_F(AudioTest, UnknownClipsAndDisabledSourcesPlayNothingAndSaySo) {
  // 0 is the voice id that means nothing was started.
  EXPECT_EQ(Audio::PlayOneShot("trumpet"), 0u);
  EXPECT_TRUE(Logged("no clip named \"trumpet\""));
  AudioSource& source = Source(nullptr);
  EXPECT_FALSE(source.SetClip("trumpet"));
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  // With a good clip in place, being disabled is the only reason left for staying silent.
  source.clip = Audio::GetClip("tone");
  source.SetEnabled(false);
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(Logged("disabled, so nothing plays"));
  EXPECT_EQ(Audio::ActiveVoiceCount(), 0);
}

TEST_F(AudioTest, ApplicationPauseHoldsEveryVoice) {
  const platform::VoiceId voice = Audio::PlayOneShot("tone");
  engine().SendApplicationPause(true);
  EXPECT_TRUE(Audio::paused());
  // Twenty frames are four times the length of the tone, so it would be over if its time were not
  // held. After the pause ends, its full five frames are still to come.
  Frames(20);
  EXPECT_TRUE(Audio::IsPlaying(voice));
  engine().SendApplicationPause(false);
  Frames(5);
  EXPECT_FALSE(Audio::IsPlaying(voice));
}

// Volumes are kept between 0 and 1: 1.5 becomes 1, -1 becomes 0, and 0.3 passes through unchanged.
TEST_F(AudioTest, CategoryVolumesAreClamped) {
  Audio::SetVolume(AudioCategory::Music, 1.5f);
  Audio::SetVolume(AudioCategory::Effects, -1.0f);
  Audio::SetVolume(AudioCategory::Master, 0.3f);
  EXPECT_EQ(Audio::Volume(AudioCategory::Music), 1.0f);
  EXPECT_EQ(Audio::Volume(AudioCategory::Effects), 0.0f);
  EXPECT_EQ(Audio::Volume(AudioCategory::Master), 0.3f);
}

// The dummy SDL driver stands in for a sound card: the real mixer path must open, play and stop.
TEST_F(AudioTest, SoundDeviceMixesThroughTheMixer) {
  // Has to come before Initialize, because SDL looks at this variable when it opens its audio
  // driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card in tests
  Audio::Initialize(platform::AudioBackend::Device);
  // Blocks until the device has opened or failed. Without the wait the sounds below could still
  // run on the silent backend and would not test the mixer.
  ASSERT_TRUE(Audio::WaitForDevice()) << "SDL_AUDIODRIVER=dummy should always open";
  Audio::SetVolume(AudioCategory::Effects, 0.5f);
  AudioSource& source = Source(Tone("long", 5.0f));
  source.loop = true;
  source.SetPitch(1.3f);
  source.Play();
  Frames(1);
  EXPECT_TRUE(source.isPlaying());
  // With the loop this makes 41 requests, and the count may still not exceed 32.
  for (int i = 0; i < 40; ++i) Audio::PlayOneShot("tone");  // more voices than channels
  EXPECT_LE(Audio::ActiveVoiceCount(), 32);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  // TearDown shuts down again after this, so a second Shutdown has to do nothing.
  Audio::Shutdown();
  EXPECT_FALSE(Audio::deviceOpen());
}

TEST_F(AudioTest, SoundsPlayWhileTheDeviceOpensAndLoopsMoveOntoIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio::Initialize(platform::AudioBackend::Device);
  // Whatever starts before the device is ready plays on the silent one, so nothing is lost.
  AudioSource& music = Source(Tone("music", 5.0f));
  music.loop = true;
  music.Play();
  // The loop and the one-shot both start before the wait, and they are treated differently: the
  // loop is carried over to the device, while the one-shot runs out where it began.
  const platform::VoiceId shot = Audio::PlayOneShot("tone");
  EXPECT_NE(shot, 0u);
  ASSERT_TRUE(Audio::WaitForDevice());
  Frames(2);
  EXPECT_TRUE(music.isPlaying()) << "the loop carries on on the device";
  // Twelve frames or 0.24 s have now passed since the start, well beyond the 0.1 s of the
  // one-shot.
  Frames(10);
  EXPECT_FALSE(Audio::IsPlaying(shot)) << "the one-shot finished on the silent device";
  EXPECT_TRUE(music.isPlaying());
  // Shutting down while the device is still opening waits for it and closes it.
  Audio::Shutdown();
  Audio::Initialize(platform::AudioBackend::Device);
  Audio::Shutdown();
  EXPECT_FALSE(Audio::deviceOpen());
}

// The arguments are name, samples, channels and sample rate. Refused are an empty name, three
// channels, a rate of 100 and three samples for two channels, which do not divide evenly. The
// valid clip has 44100 samples over 2 channels at 22050 a second, which is 1 s.
TEST(AudioClipTest, RejectsMalformedClips) {
  EXPECT_THROW(AudioClip("", {0.0f}), std::invalid_argument);
  EXPECT_THROW(AudioClip("x", {0.0f}, 3), std::invalid_argument);
  EXPECT_THROW(AudioClip("x", {0.0f}, 1, 100), std::invalid_argument);
  EXPECT_THROW(AudioClip("x", {0.0f, 0.0f, 0.0f}, 2), std::invalid_argument);
  EXPECT_FLOAT_EQ(AudioClip("x", std::vector<float>(44100), 2, 22050).length(), 1.0f);
}

TEST(SynthesisTest, BuiltInSoundsAreNamedAudibleAndRepeatable) {
  std::set<std::string> names;
  for (const platform::SoundRecipe& recipe : platform::BuiltInSoundRecipes()) {
    SCOPED_TRACE(recipe.name);
    EXPECT_TRUE(names.insert(recipe.name).second) << "duplicate name";
    const ClipPtr clip = platform::SynthesiseClip(recipe);
    EXPECT_EQ(clip->name(), recipe.name);
    // A clip holds a whole number of samples, so its length may differ slightly from the duration
    // asked for.
    EXPECT_NEAR(clip->length(), recipe.duration, 1e-3f);
    float peak = 0.0f;
    double energy = 0.0;
    for (float s : clip->samples()) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
      // Sums the squares. Their mean must exceed 1e-4, an effective level of about 0.01, because a
      // single click could reach the peak on its own while the rest stays silent.
      energy += static_cast<double>(s) * s;
    }
    EXPECT_NEAR(peak, recipe.peak, 0.01f);
    EXPECT_GT(energy / static_cast<double>(clip->samples().size()), 1e-4) << "nearly silent";
    // Loops are left out, since fading both ends would make a gap at each repeat.
    if (!recipe.seamlessLoop) {
      EXPECT_EQ(clip->samples().front(), 0.0f);  // faded in: no click
      EXPECT_NEAR(clip->samples().back(), 0.0f, 1e-6f);
    }
    if (recipe.name == "bite") {
      // Renders the recipe a second time and expects exactly equal samples, which fails if noise
      // draws on anything but the recipe.
      EXPECT_EQ(platform::SynthesiseClip(recipe)->samples(), clip->samples());
    }
  }
  // These names have to stay among the recipes, as sounds are looked up by name.
  for (const char* needed : {"bite", "crunch", "explosion", "gunshot", "roar", "click", "music"}) {
    EXPECT_EQ(names.count(needed), 1u) << needed;
  }
}

TEST(SynthesisTest, NoiseSeedAndRecipeShapeTheSound) {
  platform::SoundRecipe recipe;
  recipe.name = "hiss";
  recipe.duration = 0.05f;
  platform::SynthLayer noise;
  noise.wave = platform::Waveform::Noise;
  // A single noise layer leaves the seed as the only thing that differs between the first two
  // renderings.
  recipe.layers = {noise};
  const ClipPtr a = platform::SynthesiseClip(recipe);
  recipe.seed = 2;
  EXPECT_NE(platform::SynthesiseClip(recipe)->samples(), a->samples());
  recipe.duration = 0.0f;
  EXPECT_THROW(platform::SynthesiseClip(recipe), std::invalid_argument);
  recipe.duration = 0.05f;
  recipe.layers.clear();  // nothing to render: silence, not a division by zero
  const ClipPtr silence = platform::SynthesiseClip(recipe);
  for (float s : silence->samples()) ASSERT_EQ(s, 0.0f);
}

}  // namespace

namespace {

// The built-in sounds kept in a scratch data folder: read back as rendered, and rendered anew when
// the file is damaged.
class ClipCacheTest : public ::testing::Test {
protected:
  // Starts from a data path with nothing in it and does not create the folder, so whoever writes
  // the sounds has to. The old path is remembered because it is a setting of the whole process.
  // Audio is not initialised in these tests, as adding and finding clips works without it.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("chompton-clip-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    previous_ = platform::Application::PersistentDataPath();
    platform::Application::SetPersistentDataPath(folder_.string());
  }
  void TearDown() override {
    Audio::ClearClips();
    platform::Application::SetPersistentDataPath(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path File() const { return folder_ / "cache" / "sounds.bin"; }
  // Compares samples exactly, so the file has to keep them without loss. The ASSERT leaves this
  // helper alone, not the calling test, which goes on with its next line.
  static void ExpectTheRenderedSounds() {
    for (const platform::SoundRecipe& recipe : platform::BuiltInSoundRecipes()) {
      const ClipPtr clip = Audio::GetClip(recipe.name);
      ASSERT_TRUE(clip) << recipe.name;
      EXPECT_EQ(clip->samples(), platform::SynthesiseClip(recipe)->samples()) << recipe.name;
    }
  }
  std::filesystem::path folder_;
  std::string previous_;
};

TEST_F(ClipCacheTest, TheFirstStartWritesTheSoundsAndTheNextReadsThemBack) {
  Audio::SynthesiseBuiltInClips();
  ASSERT_TRUE(std::filesystem::exists(File()));
  const auto written = std::filesystem::last_write_time(File());
  // Empties the clips in memory, so what is checked at the end can only come from the second call.
  Audio::ClearClips();
  Audio::SynthesiseBuiltInClips();
  EXPECT_EQ(std::filesystem::last_write_time(File()), written) << "a good file is read, not rewritten";
  ExpectTheRenderedSounds();
}

TEST_F(ClipCacheTest, ReadingTheKeptSoundsOnAWorkerOnlyReadsAndAddingRendersWhatWasNotKept) {
  // Reads on another thread but waits for the result at once, so the two threads do not touch
  // Audio at the same time.
  auto read = [] { return std::async(std::launch::async, [] { return Audio::ReadKeptBuiltInClips(); }).get(); };
  EXPECT_TRUE(read().empty());
  EXPECT_FALSE(std::filesystem::exists(File())) << "reading writes nothing";
  EXPECT_FALSE(Audio::GetClip(platform::BuiltInSoundRecipes().front().name)) << "nor adds anything";
  // Passing the empty result makes AddBuiltInClips render every sound itself and write the file
  // for next time.
  Audio::AddBuiltInClips(read());
  ASSERT_TRUE(std::filesystem::exists(File()));
  ExpectTheRenderedSounds();
  const auto written = std::filesystem::last_write_time(File());
  Audio::ClearClips();
  std::vector<ClipPtr> kept = read();
  EXPECT_EQ(kept.size(), platform::BuiltInSoundRecipes().size());
  Audio::AddBuiltInClips(std::move(kept));
  ExpectTheRenderedSounds();
  // All sounds came from the file, so nothing was rendered and there was no reason to write it
  // again.
  EXPECT_EQ(std::filesystem::last_write_time(File()), written);
  // A single missing byte is enough to have the whole file refused.
  std::filesystem::resize_file(File(), std::filesystem::file_size(File()) - 1);
  EXPECT_TRUE(read().empty()) << "a damaged file gives nothing rather than some of the sounds";
}

TEST_F(ClipCacheTest, ADamagedFileIsRenderedAndWrittenAnew) {
  Audio::SynthesiseBuiltInClips();
  // The size of a good file is the measure for each repair, since the same recipes produce the
  // same amount of data.
  const auto size = std::filesystem::file_size(File());
  // The damages run one after another on the same file, and each relies on the round before having
  // restored it.
  const std::pair<const char*, std::function<void()>> damages[] = {
      {"truncated", [&] { std::filesystem::resize_file(File(), size / 2); }},
      {"trailing bytes", [&] { std::ofstream(File(), std::ios::app | std::ios::binary) << "tail"; }},
      {"other recipes",
       [&] {
         // Opening for both reading and writing keeps the content, so one byte changes and the
         // length does not. This damage cannot be found by looking at the size.
         std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(8);
         f.put('\x5a');
       }},
      {"not ours", [&] { std::ofstream(File(), std::ios::trunc) << "hello"; }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    damage();
    // Drops the clips from memory, so the next call has to turn to the damaged file.
    Audio::ClearClips();
    Audio::SynthesiseBuiltInClips();
    ExpectTheRenderedSounds();
    EXPECT_EQ(std::filesystem::file_size(File()), size) << "written whole again";
  }
}

}  // namespace
