// The built-in sounds rendered once and kept in the data folder, so a start reads them back
// instead of synthesising them again. Internal to the audio room.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::audio_detail {

// Identifies the recipes and the synthesiser that rendered them: a probe recipe using every
// waveform and filter is rendered and hashed with the recipes, so a change to either makes old
// files stale without anyone having to remember a version number.
std::uint64_t RecipesKey(const std::vector<SoundRecipe>& recipes);

// The clips of `path` when it was written for `key` and is whole; empty otherwise.
std::vector<ClipPtr> ReadClipCache(const std::string& path, std::uint64_t key);
// Writes through a temporary file and a rename, so a reader never sees half a file. False on
// any failure (the game then simply synthesises again next time).
bool WriteClipCache(const std::string& path, std::uint64_t key, const std::vector<ClipPtr>& clips);

}  // namespace platform::audio_detail
