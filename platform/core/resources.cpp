/*
 * Keeps a process-wide list of unloader callbacks under ids counted up from 1 and, on request,
 * runs them in registration order and sums what they report freed.
 */
#include "platform/core/resources.h"

#include <utility>
#include <vector>

namespace platform {

namespace {
struct Registry {
  std::vector<std::pair<int, Resources::Unloader>> unloaders;
  int next = 1;
};
Registry& State() {
  static Registry registry;
  return registry;
}
}  // namespace

int Resources::AddUnloader(Unloader unloader) {
  const int id = State().next++;
  State().unloaders.emplace_back(id, std::move(unloader));
  return id;
}

void Resources::RemoveUnloader(int id) {
  std::erase_if(State().unloaders, [id](const auto& entry) { return entry.first == id; });
}

std::size_t Resources::UnloadUnusedAssets() {
  std::size_t freed = 0;
  // A copy: an unloader may register or remove others while it runs.
  const auto unloaders = State().unloaders;
  // An unloader that an earlier one removes during this pass still runs, because the copy holds
  // it.
  for (const auto& [id, unloader] : unloaders) freed += unloader();
  return freed;
}

}  // namespace platform
