// Every type the game's assets name: the template layer's and each game room's components,
// settings and enums. The game, the asset check, the integration tests and the benchmarks
// all read the same assets, so they all register through this one call.
#pragma once

namespace platform {
class AssetRegistry;
}

void RegisterGameTypes(platform::AssetRegistry& registry);
