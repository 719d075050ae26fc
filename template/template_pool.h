// A pool of instances of one template: short-lived display objects (score pop-ups, health bars,
// effects) are handed out and taken back for reuse, oldest first, instead of being made and
// destroyed one by one.
#pragma once

#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

#include "platform/assets/assets.h"
#include "template/game_controller.h"

// A pool emptied at every run restart, whatever it holds.
class IPoolReset {
public:
  virtual ~IPoolReset() = default;
  virtual void DeactivateAll() = 0;
};

template <typename T>
class TemplatePool : public GameBehaviour, public IPoolReset {
public:
  // The template's root must carry a T ("template" in the files).
  platform::TemplateRef<T> template_;
  // Instances made, switched off, the first time the pool hands one out: set it to the most the
  // game shows at once, so the pool never grows in the middle of play. [Limit: >= 0] [Units: instances]
  int preWarm = 0;

  void OnInitialize() override {
    ClearActive();
    spawnNode = &transform();
  }

  // Takes the oldest waiting instance, or makes a new one. The caller places, shows and
  // initializes it.
  T* Activate() {
    if (!warmed_) PreWarm();
    T* item = nullptr;
    while (!inactive.empty() && item == nullptr) {
      item = inactive.front().Get();  // an instance destroyed with its scene object is skipped
      inactive.pop_front();
    }
    if (item == nullptr) item = InstantiateTemplate();
    if (item == nullptr) return nullptr;
    active.emplace_back(item);
    return item;
  }

  // Returns an item for reuse; an item that was not handed out is only switched off (if asked).
  void Deactivate(T* item, bool hide = false) {
    if (item == nullptr) return;
    if (hide) item->gameObject().SetActive(false);
    auto it = std::find(active.begin(), active.end(), platform::Ref<T>(item));
    if (it == active.end()) return;
    active.erase(it);
    inactive.emplace_back(item);
  }

  void DeactivateAll() override {
    while (!active.empty()) {
      if (T* item = active.front().Get()) {
        item->gameObject().SetActive(false);
        inactive.emplace_back(item);
      }
      active.erase(active.begin());
    }
  }

  void ClearActive() {
    for (auto& ref : active) {
      if (T* item = ref.Get()) {
        item->gameObject().SetActive(false);
        inactive.emplace_back(item);
      }
    }
    active.clear();
  }

  void DestroyInactive() {
    for (auto& ref : inactive) {
      if (T* item = ref.Get()) platform::Destroy(item->gameObject());
    }
    inactive.clear();
  }

  int ActiveCount() const { return static_cast<int>(active.size()); }
  int InactiveCount() const { return static_cast<int>(inactive.size()); }
  const std::vector<platform::Ref<T>>& Active() const { return active; }

  // 0, 1, 2, ... per pool type; wraps to 0 at the largest int.
  static int IDCount() {
    if (idCount == std::numeric_limits<int>::max()) {
      idCount = 0;
    } else {
      ++idCount;
    }
    return idCount;
  }

protected:
  virtual T* InstantiateTemplate() {
    if (!template_) return nullptr;
    platform::GameObject& root = platform::Instantiate(*template_.Get(), spawnNode);
    root.SetName(template_.Get()->rootName());
    return root.GetComponent<T>();
  }

  int ExpectedAmount() const { return spawnNode != nullptr ? spawnNode->hierarchyCapacity() : 0; }
  // A hint that many children will come: grows the spawn node's child capacity by value.
  void SetExpectedAmount(int value) {
    if (spawnNode != nullptr) spawnNode->SetHierarchyCapacity(spawnNode->hierarchyCapacity() + value);
  }
  void ReleaseSpawnNodeInBuild() { spawnNode = nullptr; }

  platform::Transform* spawnNode = nullptr;
  std::vector<platform::Ref<T>> active;
  std::deque<platform::Ref<T>> inactive;

private:
  void PreWarm() {
    warmed_ = true;
    active.reserve(static_cast<std::size_t>(std::max(0, preWarm)));
    for (int made = ActiveCount() + InactiveCount(); made < preWarm; ++made) {
      T* item = InstantiateTemplate();
      if (item == nullptr) return;
      item->gameObject().SetActive(false);
      inactive.emplace_back(item);
    }
  }

  bool warmed_ = false;
  static inline int idCount = -1;
};
