// Listener list invoked with a fixed argument list. Listeners may add or remove listeners
// (themselves included) while the event is being invoked: removed ones are skipped at once,
// added ones are first called at the next Invoke.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace platform {

template <typename... Args>
class Event {
public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Returns an id for Remove. A listener tagged with an owner can also be removed by owner.
  ListenerId Add(Listener listener, const void* owner = nullptr) {
    const ListenerId id = nextId_++;
    entries_.push_back(std::make_unique<Entry>(Entry{id, owner, std::move(listener), false}));
    return id;
  }

  // Binds a member function; Remove(object) drops every listener of that object.
  template <typename C>
  ListenerId Add(C* object, void (C::*method)(Args...)) {
    return Add([object, method](Args... args) { (object->*method)(args...); }, object);
  }

  bool Remove(ListenerId id) {
    for (auto& entry : entries_) {
      if (entry->id == id && !entry->removed) {
        entry->removed = true;
        return Removed();
      }
    }
    return false;
  }

  // Removes every listener registered with this owner.
  bool Remove(const void* owner) {
    if (owner == nullptr) return false;
    bool removed = false;
    for (auto& entry : entries_) {
      if (entry->owner == owner && !entry->removed) {
        entry->removed = true;
        removed = true;
      }
    }
    return removed && Removed();
  }

  void RemoveAllListeners() {
    for (auto& entry : entries_) entry->removed = true;
    Removed();
  }

  void Invoke(Args... args) {
    const std::size_t count = entries_.size();
    ++depth_;
    for (std::size_t i = 0; i < count; ++i) {
      // Entries live on the heap, so a nested Add that grows the list never moves a running
      // listener, and a removed one stays alive until the outermost Invoke returns.
      Entry* entry = entries_[i].get();
      if (!entry->removed) entry->listener(args...);
    }
    if (--depth_ == 0 && dirty_) Compact();
  }

  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (const auto& entry : entries_) n += entry->removed ? 0 : 1;
    return n;
  }

private:
  struct Entry {
    ListenerId id;
    const void* owner;
    Listener listener;
    bool removed;
  };

  // Entries are only dropped from the list once no Invoke is walking it.
  bool Removed() {
    dirty_ = true;
    if (depth_ == 0) Compact();
    return true;
  }

  void Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
    dirty_ = false;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  ListenerId nextId_ = 1;
  int depth_ = 0;
  bool dirty_ = false;
};

using VoidEvent = Event<>;
using IntEvent = Event<int>;
using FloatEvent = Event<float>;
using BoolEvent = Event<bool>;
using StringEvent = Event<const std::string&>;
using Vector2Event = Event<Vector2>;
using Vector3Event = Event<Vector3>;
using ColorEvent = Event<Color>;

}  // namespace platform
