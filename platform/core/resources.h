// Owners of cached assets (shared meshes, materials, textures) register an unloader here; on low
// memory the game asks every owner to drop what nothing else holds any more.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

class Resources {
public:
  // Returns how many cached assets it freed.
  using Unloader = std::function<std::size_t()>;

  static int AddUnloader(Unloader unloader);
  static void RemoveUnloader(int id);
  // Runs every unloader; returns the number of assets freed in all.
  static std::size_t UnloadUnusedAssets();

  // Drops the entries of a cache of shared pointers that only the cache still holds.
  template <typename Map>
  static std::size_t EraseUnused(Map& cache) {
    std::size_t freed = 0;
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->second.use_count() == 1) {
        it = cache.erase(it);
        ++freed;
      } else {
        ++it;
      }
    }
    return freed;
  }
};

}  // namespace platform
