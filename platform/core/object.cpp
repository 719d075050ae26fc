/*
 * Gives each Object a registry slot and an instance id as it is constructed, and takes the slot
 * back in its destructor. Freed slots are reused last in, first out, and a raised generation tells
 * the new occupant from the old.
 */
#include "platform/core/object.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::int64_t> g_nextInstanceId{1};
std::size_t g_liveCount = 0;
}  // namespace

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
  static std::vector<Slot> slots;
  return slots;
}

std::vector<std::uint32_t>& ObjectRegistry::FreeList() {
  static std::vector<std::uint32_t> freeList;
  return freeList;
}

ObjectRegistry::Handle ObjectRegistry::Register(Object* object) {
  auto& slots = Slots();
  auto& freeList = FreeList();
  std::uint32_t index;
  if (!freeList.empty()) {
    index = freeList.back();
    freeList.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.push_back(Slot{});
    // Growing the vector may move its storage, so the pointer and count that Resolve reads are
    // refreshed here.
    slotData_ = slots.data();
    slotCount_ = static_cast<std::uint32_t>(slots.size());
  }
  slots[index].object = object;
  ++g_liveCount;
  return Handle{index, slots[index].generation};
}

void ObjectRegistry::Unregister(Handle handle) {
  auto& slots = Slots();
  // A stale or repeated handle stops here, so a slot can't enter the free list twice.
  if (handle.index >= slots.size() || slots[handle.index].generation != handle.generation) return;
  Slot& slot = slots[handle.index];
  slot.object = nullptr;
  // Wrapping past 4294967295 skips 0, which Resolve treats as empty.
  if (++slot.generation == 0) slot.generation = 1;
  FreeList().push_back(handle.index);
  --g_liveCount;
}

std::size_t ObjectRegistry::LiveCount() noexcept { return g_liveCount; }

Object::Object() : handle_(ObjectRegistry::Register(this)), instanceId_(g_nextInstanceId++) {}

Object::~Object() { ObjectRegistry::Unregister(handle_); }

}  // namespace platform
