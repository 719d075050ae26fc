// A pool of instances of one template: short-lived display objects (score pop-ups, health bars,
// effects) are handed out and taken back for reuse, oldest first, instead of being made and
// destroyed one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "platform/assets/assets.h"
#include "template/game_controller.h"

// First in, first out over one vector that keeps its slots: the queue of waiting instances
// allocates only when it holds more than it ever held (a std::deque takes a new block now and
// then as items pass through it, however few it holds).
template <typename V>
class ReuseQueue {
public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  V& front() { return slots_[head_]; }
  void pop_front() {
    slots_[head_] = V();
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  template <typename... Args>
  void emplace_back(Args&&... args) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = V(std::forward<Args>(args)...);
    ++count_;
  }
  void reserve(std::size_t n) {
    if (n > slots_.size()) Grow(n);
  }
  void clear() {
    while (!empty()) pop_front();
  }
  // Visits the waiting items, oldest first.
  template <typename F>
  void ForEach(F&& visit) {
    for (std::size_t i = 0; i < count_; ++i) visit(slots_[(head_ + i) % slots_.size()]);
  }

private:
  void Grow(std::size_t atLeast = 0) {
    std::vector<V> bigger(std::max({atLeast, slots_.size() * 2, std::size_t{4}}));
    for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(bigger);
    head_ = 0;
  }
  std::vector<V> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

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
  // Instances made, switched off, when the pool is initialized with the scene: set it to the most
  // the game shows at once, so the pool never grows in the middle of play. For a pool that
  // reuses at its peak (reuseOldestAtPeak) it is also the most the pool ever holds.
  // [Limit: >= 0] [Units: instances]
  int preWarm = 0;

  void OnInitialize() override {
    ClearActive();
    if (!spawnNodeReleased_) spawnNode = &transform();
    PreWarm();
  }

  // Takes the oldest waiting instance, or makes a new one. A pool that reuses at its peak and has
  // all of its preWarm instances out takes back the one handed out longest ago instead of making
  // one. The caller places, shows and initializes it.
  T* Activate() {
    if (!warmed_) PreWarm();  // a pool used before its scene initialized it
    T* item = nullptr;
    while (!inactive.empty() && item == nullptr) {
      item = inactive.front().Get();  // an instance destroyed with its scene object is skipped
      inactive.pop_front();
    }
    if (item == nullptr && reuseOldestAtPeak && preWarm > 0 && ActiveCount() >= preWarm) item = TakeBackOldest();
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
    inactive.ForEach([](platform::Ref<T>& ref) {
      if (T* item = ref.Get()) platform::Destroy(item->gameObject());
    });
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
  // Instances are made at the scene's root instead of under the pool (call before OnInitialize).
  void ReleaseSpawnNodeInBuild() {
    spawnNode = nullptr;
    spawnNodeReleased_ = true;
  }

  // Set by pools whose callers keep nothing they were handed (effects, pop-ups): at the peak the
  // oldest instance out is handed out again, cut short, rather than a new one made. Pools whose
  // instances are held by their users (health bars) grow instead.
  bool reuseOldestAtPeak = false;

  platform::Transform* spawnNode = nullptr;
  std::vector<platform::Ref<T>> active;
  ReuseQueue<platform::Ref<T>> inactive;

private:
  void PreWarm() {
    warmed_ = true;
    const auto peak = static_cast<std::size_t>(std::max(0, preWarm));
    active.reserve(peak);
    inactive.reserve(peak);
    for (int made = ActiveCount() + InactiveCount(); made < preWarm; ++made) {
      T* item = InstantiateTemplate();
      if (item == nullptr) return;
      // Switched on once, so that whatever its parts build when they first wake (meshes,
      // materials, child objects) is built now, with the scene, and not when it is first shown.
      item->gameObject().SetActive(true);
      item->gameObject().SetActive(false);
      inactive.emplace_back(item);
    }
  }

  // The instance out longest that still lives; null when none does.
  T* TakeBackOldest() {
    while (!active.empty()) {
      T* oldest = active.front().Get();
      active.erase(active.begin());
      if (oldest == nullptr) continue;
      // Switched off as if it had ended, so that showing it again starts all of its parts afresh.
      oldest->gameObject().SetActive(false);
      return oldest;
    }
    return nullptr;
  }

  bool warmed_ = false;
  bool spawnNodeReleased_ = false;
  static inline int idCount = -1;
};
