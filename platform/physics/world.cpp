#include "platform/physics/world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/physics/bullet_heap.h"

namespace platform::physics_detail {

namespace {

btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(Vector3 p, Quaternion q) { return btTransform(ToBt(glm::normalize(q)), ToBt(p)); }

// Shapes closer than this count as touching: resting contacts hover around zero separation and
// must not flicker between enter and exit.
constexpr float kTouchDistance = 0.01f;
constexpr float kMaxQueryDistance = 1.0e5f;
// Below these speeds a body may fall asleep (after two seconds of rest).
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// Bits in each simulation object's user index: what it is, for the pair filter and the queries.
enum ObjectFlags : int {
  kStatic = 0,
  kKinematic = 1,
  kDynamic = 2,
  kMotionMask = 3,
  kTrigger = 4,
  kIsBody = 8,
  kNoDetect = 16,
};

bool Near(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

bool SameDims(const ColliderShape& a, const ColliderShape& b) {
  return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius && a.height == b.height;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(glm::max(s.halfExtents, Vector3(1e-4f))));
      // The default margin would round the corners of thin boxes; keep it below their size.
      const float smallest = std::max(1e-4f, std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}));
      if (smallest < 0.04f) box->setMargin(smallest * 0.5f);
      return box;
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
    case ColliderShape::Kind::Capsule: {
      const float r = std::max(s.radius, 1e-4f);
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.height - 2.0f * s.radius));
    }
  }
  return nullptr;
}

int LayerBit(int layer) { return static_cast<int>(1u << layer); }

}  // namespace

LayerMatrix& Layers() {
  static LayerMatrix matrix;
  return matrix;
}

bool& QueriesHitTriggers() {
  static bool value = true;
  return value;
}

struct BodyState;

struct ColliderState {
  Collider* collider = nullptr;
  ObjectRegistry::Handle handle;
  std::uint32_t slot = 0;
  BodyState* body = nullptr;
  bool trigger = false;
  bool solidOfBody = false;  // part of its body's shape (no object of its own)
  int layer = 0;
  std::uint32_t version = ~0u;                        // transform version the simulation matches
  ColliderShape shape;                                // world shape at the last sync
  btTransform relative = btTransform::getIdentity();  // pose in its body's frame
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  std::size_t listIndex = 0;                  // position in the world's statics list
  bool due = false;                           // on the list of statics the running sync looks at
};

struct BodyState {
  Rigidbody* body = nullptr;
  ObjectRegistry::Handle handle;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;
  std::vector<ColliderState*> triggers;
  std::uint32_t version = ~0u;
  Vector3 scale{1.0f};
  int layer = 0;
  bool shapeDirty = true;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  bool writeBack = false;  // a kinematic move this step: the transform follows the body
  Vector3 movePosition{0.0f};
  Quaternion moveRotation{1, 0, 0, 0};
  btVector3 angularAcceleration{0, 0, 0};
  btVector3 preVelocity{0, 0, 0};
  std::size_t index = 0;
  bool kinematicDue = false;  // in the dynamics world's list of kinematic states to save
};

// The library's island bookkeeping walks every object of the world twice a step, though only
// the simulated ones (neither static nor kinematic) take part in islands: every other object
// leaves each step as it entered it (no island, companion -2, a whole hit fraction), and nothing
// else in a step gives it other values. This one walks the simulated objects alone, in the
// world's order as the library does, and gives the others those values once, when the world's
// objects change (an object's motion kind only changes while it is out of the world).
class SteppedIslands final : public btSimulationIslandManager {
public:
  void Changed() { stale_ = true; }

  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
    if (stale_) Rescan(*world);
    int index = 0;
    for (btCollisionObject* o : simulated_) {
      o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    findUnions(dispatcher, world);
  }

  void storeIslandActivationState(btCollisionWorld* /*world*/) override {
    int index = 0;
    for (btCollisionObject* o : simulated_) {
      o->setIslandTag(getUnionFind().find(index));
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    }
  }

private:
  void Rescan(btCollisionWorld& world) {
    simulated_.clear();
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    if (simulated_.capacity() < static_cast<std::size_t>(objects.size())) {
      simulated_.reserve(static_cast<std::size_t>(objects.size()) * 2);
    }
    for (int i = 0; i < objects.size(); ++i) {
      btCollisionObject* o = objects[i];
      if (!o->isStaticOrKinematicObject()) {
        simulated_.push_back(o);
        continue;
      }
      o->setIslandTag(-1);
      o->setCompanionId(-2);
      o->setHitFraction(btScalar(1));
    }
    stale_ = false;
  }

  std::vector<btCollisionObject*> simulated_;  // in the world's order
  bool stale_ = true;
};

// The library's tree broadphase, told what its tree of fixed objects holds. That tree holds the
// static colliders alone (the world parks every object that moves, see SteppedWorld), so an
// object that no static collider could pair with (a kinematic actor among solid scenery, a
// trigger that sees only actors) need not be looked up in it each time it moves: in a large
// town that tree is most of the town, and the look-ups of a walking crowd and of the dinosaur's
// wide volumes were most of the broadphase's work. What may pair is what the world's pair filter
// lets through: a kinematic object meets static ones only through a trigger, a static one never
// meets another, and both sides' layers must see each other.
class SteppedBroadphase final : public btDbvtBroadphase {
public:
  explicit SteppedBroadphase(btOverlappingPairCache* cache) : btDbvtBroadphase(cache) {}

  // Keeps a proxy in the tree of moving objects: unlinked from its stage list as the library does
  // it, linked behind the parked list's head, so the library's own unlinking (a later bounds
  // refresh, a removal) finds a neighbour before it and leaves the stage lists alone.
  void Park(btDbvtProxy* proxy) {
    if (proxy->stage == STAGECOUNT) return;
    btDbvtProxy*& root = m_stageRoots[proxy->stage];
    if (proxy->links[0] != nullptr) {
      proxy->links[0]->links[1] = proxy->links[1];
    } else {
      root = proxy->links[1];
    }
    if (proxy->links[1] != nullptr) proxy->links[1]->links[0] = proxy->links[0];
    proxy->links[0] = &parked_;
    proxy->links[1] = parked_.links[1];
    if (parked_.links[1] != nullptr) parked_.links[1]->links[0] = proxy;
    parked_.links[1] = proxy;
  }

  // The stage the library is about to move into the fixed tree loses what is not static first.
  void calculateOverlappingPairs(btDispatcher* dispatcher) override {
    btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT];
    while (p != nullptr) {
      btDbvtProxy* next = p->links[1];
      const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      if (o != nullptr && ((o->getUserIndex() & kMotionMask) != kStatic || (o->getUserIndex() & kIsBody))) Park(p);
      p = next;
    }
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  }

  // A static object came into the world or left it, with its layer bit and the layers it sees.
  void StaticAdded(int flags, int group, int mask, int delta) {
    Count(all_, group, mask, delta);
    if (flags & kTrigger) Count(triggers_, group, mask, delta);
  }

  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                 int mask, btDispatcher* dispatcher) override {
    const auto* o = static_cast<const btCollisionObject*>(user);
    if (o == nullptr || MayMeetFixed(o->getUserIndex(), group, mask)) {
      return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, dispatcher);
    }
    btDbvtNode* fixed = m_sets[1].m_root;
    m_sets[1].m_root = nullptr;  // the library's look-ups stop at an empty tree
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, dispatcher);
    m_sets[1].m_root = fixed;
#ifndef NDEBUG
    CheckNothingMissed(*static_cast<btDbvtProxy*>(proxy));
#endif
    return proxy;
  }

  void setAabb(btBroadphaseProxy* absproxy, const btVector3& lo, const btVector3& hi,
               btDispatcher* dispatcher) override {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // One in the fixed tree moves out of it: the library takes it from there.
    if (proxy->stage == STAGECOUNT || o == nullptr ||
        MayMeetFixed(o->getUserIndex(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask)) {
      btDbvtBroadphase::setAabb(absproxy, lo, hi, dispatcher);
      return;
    }
    btDbvtNode* fixed = m_sets[1].m_root;
    m_sets[1].m_root = nullptr;
    btDbvtBroadphase::setAabb(absproxy, lo, hi, dispatcher);
    m_sets[1].m_root = fixed;
#ifndef NDEBUG
    CheckNothingMissed(*proxy);
#endif
  }

  // The pair filter of the world, for the debug check below.
  const btOverlapFilterCallback* filter = nullptr;

private:
  struct Layers {
    int groups[32] = {};  // static objects on each layer
    int masks[32] = {};   // static objects that see each layer
    int groupBits = 0;
    int maskBits = 0;
  };

  static void Count(Layers& l, int group, int mask, int delta) {
    for (int bit = 0; bit < 32; ++bit) {
      const int flag = static_cast<int>(1u << bit);
      if (group & flag) l.groups[bit] += delta;
      if (mask & flag) l.masks[bit] += delta;
      l.groupBits = l.groups[bit] > 0 ? (l.groupBits | flag) : (l.groupBits & ~flag);
      l.maskBits = l.masks[bit] > 0 ? (l.maskBits | flag) : (l.maskBits & ~flag);
    }
  }

  bool MayMeetFixed(int flags, int group, int mask) const {
    if (flags & kNoDetect) return false;
    const int motion = flags & kMotionMask;
    if (motion == kStatic) return false;
    const Layers& l = (motion == kKinematic && !(flags & kTrigger)) ? triggers_ : all_;
    return (mask & l.groupBits) != 0 && (group & l.maskBits) != 0;
  }

#ifndef NDEBUG
  // A proxy left out of the fixed tree's look-up has no pair the filter would let through there.
  void CheckNothingMissed(btDbvtProxy& proxy) {
    struct Check final : btDbvt::ICollide {
      const btOverlapFilterCallback* filter = nullptr;
      btDbvtProxy* proxy = nullptr;
      void Process(const btDbvtNode* n) override {
        auto* other = static_cast<btBroadphaseProxy*>(n->data);
        if (filter != nullptr && filter->needBroadphaseCollision(proxy, other)) {
          std::fprintf(stderr, "physics: a pair in the fixed tree was left out of the broadphase\n");
          std::abort();
        }
      }
    } check;
    check.filter = filter;
    check.proxy = &proxy;
    if (proxy.leaf != nullptr) m_sets[1].collideTV(m_sets[1].m_root, proxy.leaf->volume, check);
  }
#endif

  Layers all_;
  Layers triggers_;
  btDbvtProxy parked_{btVector3(0, 0, 0), btVector3(0, 0, 0), nullptr, 0, 0};
};

// The simulation library's world, with its per-step save of every kinematic body's state made to
// scale with the bodies that moved. Each step the library works out a kinematic body's velocity
// from its previous and its current pose; for a body that has not moved and was not touched
// since the save before, it would work out the same numbers again. Such a body is settled and
// skipped: whatever changes a body's pose or velocity (a move, a velocity set, a contact that the
// solver writes back to) puts it on the due list again.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
  SteppedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
               btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // Made and freed as the library makes and frees its own island manager.
    if (m_ownsIslandManager) {
      m_islandManager->~btSimulationIslandManager();
      btAlignedFree(m_islandManager);
    }
    islands_ = new (btAlignedAlloc(sizeof(SteppedIslands), 16)) SteppedIslands();
    m_islandManager = islands_;
    m_ownsIslandManager = true;
  }

  // Room in the bounds refresh's lists for this many objects, of which `bodies` are bodies.
  void Reserve(std::size_t objects, std::size_t bodies) {
    for (auto* list : {&touched_, &refresh_, &staged_, &stagedNow_}) {
      if (list->capacity() < objects) list->reserve(std::max(objects, list->capacity() * 2));
    }
    if (simulated_.capacity() < bodies) simulated_.reserve(std::max(bodies, simulated_.capacity() * 2));
  }

  void MarkDue(BodyState& b) {
    if (b.kinematicDue) return;
    b.kinematicDue = true;
    due_.push_back(&b);
  }
  void Forget(BodyState& b) {
    if (!b.kinematicDue) return;
    b.kinematicDue = false;
    std::erase(due_, &b);
  }

  void saveKinematicState(btScalar timeStep) override {
    if (timeStep == btScalar(0)) return;
    // The saved velocities are over the step's length: another length makes every body due.
    if (timeStep != savedStep_) {
      savedStep_ = timeStep;
      for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if ((o->getUserIndex() & kIsBody) == 0) continue;
        if (auto* b = static_cast<BodyState*>(o->getUserPointer())) MarkDue(*b);
      }
    }
    std::size_t kept = 0;
    for (BodyState* b : due_) {
      btRigidBody& rb = *b->rb;
      if (!rb.isKinematicObject()) {
        b->kinematicDue = false;  // a dynamic body's velocity is the solver's
        continue;
      }
      if (!rb.isInWorld() || rb.getActivationState() == ISLAND_SLEEPING) {
        due_[kept++] = b;  // saved once it is back in the simulation
        continue;
      }
      const bool still = SameBits(rb.getWorldTransform(), rb.getInterpolationWorldTransform());
      rb.saveKinematicState(timeStep);
      // Saved from an unchanged pose, its velocities are what the next save would compute.
      if (still) {
        b->kinematicDue = false;
      } else {
        due_[kept++] = b;
      }
    }
    due_.resize(kept);
  }

  // ---- bounds refresh -------------------------------------------------------------------
  // The library refreshes every awake object's bounds each step. Most awake objects here are
  // kinematic bodies and body triggers that stand still (parked cars, booths, fences, actors at
  // rest): their bounds come out the same, and the broadphase only re-stages them (which keeps
  // them in its tree of moving objects). Only objects that moved, were added, or are simulated
  // (dynamic bodies) are refreshed, in the world's order as the library does; one that stands
  // still is parked: kept out of the broadphase's stage lists, so it stays in the tree of moving
  // objects exactly as re-staging would keep it, and the next refresh of its bounds takes it
  // back into the lists.
  void Touch(btCollisionObject& o) {
    if (o.getBroadphaseHandle() == nullptr || (o.getUserIndex3() & kTouched)) return;
    o.setUserIndex3(o.getUserIndex3() | kTouched);
    touched_.push_back(&o);
  }

  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    islands_->Changed();
    o->setUserIndex2(0);
    o->setUserIndex3(0);
    if ((o->getUserIndex() & kMotionMask) == kStatic && (o->getUserIndex() & kIsBody) == 0) {
      Fixed().StaticAdded(o->getUserIndex(), group, mask, 1);
      o->setUserIndex3(kCountedStatic);
    }
    Touch(*o);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    if (!body->isStaticOrKinematicObject()) simulated_.push_back(body);
  }
  void removeRigidBody(btRigidBody* body) override {
    Leaving(*body);
    islands_->Changed();
    if (!simulated_.empty()) std::erase(simulated_, body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    if ((o->getUserIndex3() & kCountedStatic) && o->getBroadphaseHandle() != nullptr) {
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      Fixed().StaticAdded(o->getUserIndex(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask, -1);
    }
    if (btRigidBody::upcast(o) == nullptr) Leaving(*o);
    islands_->Changed();
    btDiscreteDynamicsWorld::removeCollisionObject(o);  // a body goes through removeRigidBody
  }

  void updateAabbs() override {
    if (m_forceUpdateAllAabbs) {
      btDiscreteDynamicsWorld::updateAabbs();
      return;
    }
    ++stamp_;
    refresh_.clear();
    for (btCollisionObject* o : touched_) {
      o->setUserIndex3(o->getUserIndex3() & ~kTouched);
      Enlist(*o);
    }
    touched_.clear();
    for (btRigidBody* body : simulated_) {
      if (body->isActive() && !body->isStaticOrKinematicObject()) Enlist(*body);
    }
#ifndef NDEBUG
    CheckParkedBounds();
#endif
    std::sort(refresh_.begin(), refresh_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    stagedNow_.clear();
    for (btCollisionObject* o : refresh_) {
      if (!o->isActive()) continue;
      updateSingleAabb(o);
      if (Parkable(*o)) {
        o->setUserIndex3(o->getUserIndex3() | kStaged);
        stagedNow_.push_back(o);
      }
    }
    // Staged by the last step and not by this one: the library would re-stage it unchanged.
    for (btCollisionObject* o : staged_) {
      if (o->getUserIndex2() == stamp_) continue;
      o->setUserIndex3(o->getUserIndex3() & ~kStaged);
      if (Parkable(*o) && o->isActive()) Park(*o);
    }
    staged_.swap(stagedNow_);
  }

private:
  static bool SameBits(const btTransform& a, const btTransform& b) {
    return std::memcmp(&a.getBasis(), &b.getBasis(), sizeof(btMatrix3x3)) == 0 &&
           std::memcmp(&a.getOrigin(), &b.getOrigin(), sizeof(btVector3)) == 0;
  }

  enum : int { kTouched = 1, kStaged = 2, kCountedStatic = 4 };

  SteppedBroadphase& Fixed() { return *static_cast<SteppedBroadphase*>(getBroadphase()); }

  // Awake for good (no deactivation) and placed by the game, not by the simulation.
  static bool Parkable(const btCollisionObject& o) {
    if (o.getActivationState() != DISABLE_DEACTIVATION) return false;
    const btRigidBody* body = btRigidBody::upcast(&o);
    return body == nullptr || body->isStaticOrKinematicObject();
  }

  void Enlist(btCollisionObject& o) {
    if (o.getUserIndex2() == stamp_) return;
    o.setUserIndex2(stamp_);
    refresh_.push_back(&o);
  }

  void Leaving(btCollisionObject& o) {
    if (o.getUserIndex3() & kTouched) std::erase(touched_, &o);
    if (o.getUserIndex3() & kStaged) std::erase(staged_, &o);
    o.setUserIndex3(0);
  }

  void Park(btCollisionObject& o) {
    if (auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle())) Fixed().Park(proxy);
  }

#ifndef NDEBUG
  // Every awake object left out of this step's refresh has the bounds a refresh would give it.
  void CheckParkedBounds() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isActive() || o->getUserIndex2() == stamp_) continue;
      btVector3 lo, hi;
      o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
      const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
      lo -= margin;
      hi += margin;
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      if (!(lo == proxy->m_aabbMin) || !(hi == proxy->m_aabbMax)) {
        std::fprintf(stderr, "physics: an object moved without its bounds being refreshed\n");
        std::abort();
      }
    }
  }
#endif

  std::vector<btCollisionObject*> touched_;  // bounds may have changed since the last refresh
  std::vector<btRigidBody*> simulated_;      // dynamic bodies: the simulation moves them
  std::vector<btCollisionObject*> refresh_;  // this step's refresh, in world order
  std::vector<btCollisionObject*> staged_;   // refreshed by the last step
  std::vector<btCollisionObject*> stagedNow_;
  int stamp_ = 0;

  std::vector<BodyState*> due_;
  btScalar savedStep_ = 0;
  SteppedIslands* islands_ = nullptr;  // owned by the library's world
};

// The broadphase's pair list with room made ahead: the library grows it (and rebuilds its hash
// table) the first time more pairs overlap than ever before, which is mid-fight. The pairs keep
// their order; only the table that finds them is larger.
class KeptPairCache final : public btHashedOverlappingPairCache {
public:
  void Reserve(int pairs) {
    btBroadphasePairArray& list = getOverlappingPairArray();
    int capacity = std::max(list.capacity(), 2);
    if (capacity >= pairs) return;
    while (capacity < pairs) capacity *= 2;  // the table finds a pair by a mask of the capacity
    list.reserve(capacity);
    m_hashTable.resize(capacity);
    m_next.resize(capacity);
    for (int i = 0; i < capacity; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
    for (int i = 0; i < list.size(); ++i) {
      const btBroadphasePair& pair = list[i];
      const auto hash = static_cast<int>(Hash(static_cast<unsigned int>(pair.m_pProxy0->getUid()),
                                              static_cast<unsigned int>(pair.m_pProxy1->getUid())) &
                                         static_cast<unsigned int>(capacity - 1));
      m_next[i] = m_hashTable[hash];
      m_hashTable[hash] = i;
    }
#ifndef NDEBUG
    // The table must be the one the library would build: every pair is found where it is.
    for (int i = 0; i < list.size(); ++i) {
      if (findPair(list[i].m_pProxy0, list[i].m_pProxy1) != &list[i]) {
        std::fprintf(stderr, "physics: the pair table was rebuilt with another hash than the library's\n");
        std::abort();
      }
    }
#endif
  }

private:
  // The library's hash of a pair of proxy ids (which it keeps to itself).
  static unsigned int Hash(unsigned int id0, unsigned int id1) {
    unsigned int key = id0 | (id1 << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    return key;
  }
};

// The constraint solver with room for every body made: its list of the step's bodies otherwise
// grows the first time more of them are awake at once than ever before.
class KeptSolver final : public btSequentialImpulseConstraintSolver {
public:
  void ReserveBodies(int bodies) {
    const int wanted = bodies + 1;  // and the fixed body contacts with the static world use
    if (m_tmpSolverBodyPool.capacity() < wanted) {
      m_tmpSolverBodyPool.reserve(std::max(wanted, m_tmpSolverBodyPool.capacity() * 2));
    }
  }
};

struct World::Impl : public btOverlapFilterCallback, public EngineSystem {
  explicit Impl(World& owner) : world(owner) {
    dynamics.setGravity(ToBt(owner.gravity_));
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getPairCache()->setOverlapFilterCallback(this);
    broadphase.filter = this;
    queryShape = std::make_unique<btSphereShape>(1.0f);
    queryObject.setCollisionShape(queryShape.get());
    sphereFound.reserve(kSphereFoundReserved);
    receivers.reserve(kReceiversReserved);
    collision.contacts_.reserve(kCollisionPointsReserved);
  }

  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  KeptPairCache pairCache;
  SteppedBroadphase broadphase{&pairCache};
  KeptSolver solver;
  SteppedWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape emptyShape;
  std::unique_ptr<btSphereShape> queryShape;
  btCollisionObject queryObject;

  struct Slot {
    std::unique_ptr<ColliderState> state;
    ObjectRegistry::Handle handle;
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> removedSlots;  // freed after the next contact diff
  std::vector<ColliderState*> statics;      // colliders with an object of their own and no body
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<ObjectRegistry::Handle> orphans;  // colliders whose body went away
  // Records of bodies and colliders that were switched off, kept with the room of their lists
  // for the next one switched on: a pooled object that comes and goes allocates nothing here.
  std::vector<std::unique_ptr<BodyState>> spareBodies;
  std::vector<std::unique_ptr<ColliderState>> spareColliders;
  std::vector<Collider*> bodyColliders;        // CreateBody's search, reused
  std::vector<ColliderState*> leavingMembers;  // DestroyBody's list, reused
  // Statics are looked at when their transform's change feed names them, or their collider
  // changed: the others are where the simulation has them.
  std::vector<Transform*> changedTransforms;
  std::vector<ColliderState*> dueStatics;
  std::vector<ColliderState*> staleStatics;

  struct Contact {
    std::uint64_t key;
    bool trigger;
    Vector3 point;
    Vector3 normal;  // towards the lower-slot collider
    float separation;
    float impulse;
  };
  struct Pair {
    std::uint64_t key;
    bool trigger;
    ObjectRegistry::Handle a, b;
    BodyState* bodyA;
    BodyState* bodyB;
    std::uint32_t begin, count;
  };
  enum class Phase : std::uint8_t { Enter, Stay, Exit };
  struct Event {
    Phase phase;
    bool trigger;
    ObjectRegistry::Handle a, b;
    std::uint32_t begin, count;
    Vector3 relativeVelocity;  // b minus a
    Vector3 impulse;           // applied to a
  };
  std::vector<Contact> contacts;
  std::vector<Pair> previous, current;
  std::vector<Event> events;
  std::vector<ObjectRegistry::Handle> receivers;
  Collision collision;
  bool dispatching = false;
  std::vector<Collider*> overlapScratch;
  // The colliders one sphere overlap found, kept between queries.
  std::vector<ColliderState*> sphereFound;
  static constexpr std::size_t kBodyCollidersReserved = 8;
  // Room kept per collider made for the step's lists: points of its contacts, pairs, and events.
  static constexpr std::size_t kContactsPerCollider = 4;
  static constexpr std::size_t kEventsPerCollider = 2;
  static constexpr std::size_t kReceiversReserved = 32;
  static constexpr std::size_t kCollisionPointsReserved = 16;
  std::size_t bodiesMade = 0;
  std::size_t collidersMade = 0;
  std::size_t liveColliders = 0;

  template <typename T>
  static void Room(std::vector<T>& list, std::size_t wanted) {
    if (list.capacity() < wanted) list.reserve(std::max(wanted, list.capacity() * 2));
  }
  void BodyMade() {
    ++bodiesMade;
    Room(bodies, bodiesMade);
    Room(spareBodies, bodiesMade);
    solver.ReserveBodies(static_cast<int>(bodiesMade));
    // A restart wakes every body at once, each made anew in the library, while the library's
    // other objects of that size hold their blocks: room for all of them on top.
    ReserveBulletBlocks(sizeof(btRigidBody), bodiesMade);
    dynamics.Reserve(collidersMade + bodiesMade, bodiesMade);
    while (bodies.size() + spareBodies.size() < bodiesMade) spareBodies.push_back(NewBodyState());
  }
  void ColliderMade() {
    ++collidersMade;
    Room(slots, collidersMade);
    Room(freeSlots, collidersMade);
    Room(removedSlots, collidersMade);
    Room(spareColliders, collidersMade);
    Room(statics, collidersMade);
    Room(contacts, collidersMade * kContactsPerCollider);
    Room(previous, collidersMade);
    Room(current, collidersMade);
    Room(events, collidersMade * kEventsPerCollider);
    Room(dueStatics, collidersMade);
    pairCache.Reserve(static_cast<int>(collidersMade * kContactsPerCollider));
    dynamics.Reserve(collidersMade + bodiesMade, bodiesMade);
    while (liveColliders + spareColliders.size() < collidersMade) {
      spareColliders.push_back(std::make_unique<ColliderState>());
    }
  }
  static constexpr std::size_t kSphereFoundReserved = 128;  // a blast in a crowd

  // ---- pair filter -------------------------------------------------------------------------
  static BodyState* OwnerOf(const btCollisionObject* o) {
    if (o->getUserIndex() & kIsBody) return static_cast<BodyState*>(o->getUserPointer());
    auto* cs = static_cast<ColliderState*>(o->getUserPointer());
    return cs != nullptr ? cs->body : nullptr;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
      return false;
    }
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (o0 == &queryObject || o1 == &queryObject) return false;
    const int f0 = o0->getUserIndex(), f1 = o1->getUserIndex();
    if ((f0 | f1) & kNoDetect) return false;
    const bool anyDynamic = (f0 & kMotionMask) == kDynamic || (f1 & kMotionMask) == kDynamic;
    if (!anyDynamic) {
      // Kinematic and static solids pass through each other silently; only triggers see them.
      if (!((f0 | f1) & kTrigger)) return false;
      if ((f0 & kMotionMask) == kStatic && (f1 & kMotionMask) == kStatic) return false;
    }
    BodyState* b0 = OwnerOf(o0);
    return b0 == nullptr || b0 != OwnerOf(o1);
  }

  // ---- engine hook -------------------------------------------------------------------------
  void OnFixedStep(float dt) override {
    if (Engine::Instance().autoSimulation()) world.Step(dt);
  }
  int Order() const override { return 100; }

  // ---- colliders ---------------------------------------------------------------------------
  static BodyState* FindBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
      for (const auto& comp : t->gameObject().components()) {
        auto* body = dynamic_cast<Rigidbody*>(comp.get());
        if (body != nullptr && body->state_ != nullptr) return body->state_;
      }
    }
    return nullptr;
  }

  int FlagsOf(const ColliderState& cs) const {
    int flags = cs.trigger ? kTrigger : 0;
    if (cs.body != nullptr) {
      flags |= cs.body->body->isKinematic() ? kKinematic : kDynamic;
      if (!cs.body->body->detectCollisions()) flags |= kNoDetect;
    }
    return flags;
  }

  void AddOwnObject(ColliderState& cs) {
    const int flags = FlagsOf(cs);
    cs.object->setUserIndex(flags);
    int cf = cs.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if ((flags & kMotionMask) == kStatic) cf |= btCollisionObject::CF_STATIC_OBJECT;
    cs.object->setCollisionFlags(cf);
    // Static objects never move by themselves; keeping them asleep spares them the per-step
    // bounding-box refresh (moves refresh them explicitly).
    if ((flags & kMotionMask) == kStatic) {
      cs.object->forceActivationState(ISLAND_SLEEPING);
    } else {
      cs.object->forceActivationState(DISABLE_DEACTIVATION);
    }
    std::uint32_t mask = Layers().masks[cs.layer];
    if (cs.trigger) mask &= static_cast<std::uint32_t>(cs.collider->triggerLayers());
    dynamics.addCollisionObject(cs.object.get(), LayerBit(cs.layer), static_cast<int>(mask));
  }

  // Puts a collider with an object of its own (static, or a trigger of a body) in the world.
  void AttachOwn(ColliderState& cs, BodyState* body) {
    cs.body = body;
    cs.solidOfBody = false;
    cs.layer = cs.collider->gameObject().layer();
    cs.shape = cs.collider->worldShape();
    cs.version = cs.collider->transform().version();
    cs.btShape = MakeShape(cs.shape);
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.btShape.get());
    cs.object->setUserPointer(&cs);
    cs.object->setWorldTransform(Pose(cs.shape.center, cs.shape.rotation));
    AddOwnObject(cs);
    if (body != nullptr) {
      body->triggers.push_back(&cs);
      RoomToLeave(*body);
    } else {
      cs.listIndex = statics.size();
      statics.push_back(&cs);
      cs.collider->transform().AddWatcher();
      if (!cs.trigger) ++world.staticVersion_;
    }
  }

  void AttachSolid(ColliderState& cs, BodyState& body) {
    cs.body = &body;
    cs.solidOfBody = true;
    cs.layer = cs.collider->gameObject().layer();
    body.solids.push_back(&cs);
    body.shapeDirty = true;
    RoomToLeave(body);
  }

  // DestroyBody lets go of all of a body's colliders through one kept list: room for the most any
  // body has, taken when they join it rather than when it goes.
  void RoomToLeave(const BodyState& body) { Room(leavingMembers, body.solids.size() + body.triggers.size()); }

  void Attach(ColliderState& cs) {
    cs.trigger = cs.collider->isTrigger();
    BodyState* body = FindBody(*cs.collider);
    if (body != nullptr && !cs.trigger) {
      AttachSolid(cs, *body);
    } else {
      AttachOwn(cs, body);
    }
  }

  void Detach(ColliderState& cs) {
    if (cs.object) {
      dynamics.removeCollisionObject(cs.object.get());
      cs.object.reset();
      if (cs.body != nullptr) {
        std::erase(cs.body->triggers, &cs);
      } else {
        ColliderState* last = statics.back();
        statics[cs.listIndex] = last;
        last->listIndex = cs.listIndex;
        statics.pop_back();
        cs.collider->transform().RemoveWatcher();
        if (!cs.trigger) ++world.staticVersion_;
      }
    } else if (cs.solidOfBody && cs.body != nullptr) {
      BodyState& b = *cs.body;
      std::erase(b.solids, &cs);
      // The body's shape names this collider's shape: it leaves the world until the next sync
      // rebuilds it.
      if (b.rb->isInWorld()) dynamics.removeRigidBody(b.rb.get());
      b.rb->setCollisionShape(&emptyShape);
      b.compound.reset();
      b.shapeDirty = true;
    }
    cs.body = nullptr;
    cs.solidOfBody = false;
    cs.btShape.reset();
  }

  ColliderState* Resolve(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() & kIsBody) {
      auto* b = static_cast<BodyState*>(o->getUserPointer());
      if (b->solids.empty()) return nullptr;
      if (b->compound) {
        if (index < 0 || index >= static_cast<int>(b->solids.size())) return nullptr;
        return b->solids[static_cast<std::size_t>(index)];
      }
      return b->solids[0];
    }
    return static_cast<ColliderState*>(o->getUserPointer());
  }

  // Re-reads a collider with its own object from its transform and layer.
  void RefreshOwn(ColliderState& cs) {
    const Transform& t = cs.collider->transform();
    const int layer = cs.collider->gameObject().layer();
    const ColliderShape shape = cs.collider->worldShape();
    const bool staticSolid = cs.body == nullptr && !cs.trigger;
    if (!SameDims(shape, cs.shape)) {
      cs.btShape = MakeShape(shape);
      cs.object->setCollisionShape(cs.btShape.get());
      // Cached pair algorithms belong to the old shape.
      dynamics.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(cs.object->getBroadphaseHandle(),
                                                                               &dispatcher);
    }
    cs.shape = shape;
    cs.object->setWorldTransform(Pose(shape.center, shape.rotation));
    if (layer != cs.layer) {
      cs.layer = layer;
      dynamics.removeCollisionObject(cs.object.get());
      AddOwnObject(cs);
    } else {
      dynamics.updateSingleAabb(cs.object.get());
      dynamics.Touch(*cs.object);
    }
    cs.version = t.version();
    if (staticSolid) ++world.staticVersion_;
  }

  // ---- bodies ------------------------------------------------------------------------------
  static btTransform BodyPose(const BodyState& b) {
    const Transform& t = b.body->transform();
    return Pose(t.position(), t.rotation());
  }

  void ApplySettings(BodyState& b) {
    Rigidbody& r = *b.body;
    btRigidBody& rb = *b.rb;
    const bool kinematic = r.isKinematic();
    btVector3 inertia(0, 0, 0);
    const float mass = kinematic ? 0.0f : r.mass();
    if (!kinematic) {
      if (rb.getCollisionShape() == &emptyShape) {
        inertia = btVector3(1, 1, 1) * mass;
      } else {
        rb.getCollisionShape()->calculateLocalInertia(mass, inertia);
      }
    }
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    int cf = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(cf);
    if (kinematic) {
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      rb.forceActivationState(ACTIVE_TAG);
      rb.setDeactivationTime(0);
    }
    int flags = kIsBody | (kinematic ? kKinematic : kDynamic);
    if (!r.detectCollisions()) flags |= kNoDetect;
    rb.setUserIndex(flags);
    rb.setFlags(r.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    rb.setDamping(std::min(0.9999f, 1.0f - std::exp(-r.drag())), std::min(0.9999f, 1.0f - std::exp(-r.angularDrag())));
    const std::uint32_t c = r.constraints();
    rb.setLinearFactor(
        btVector3((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1, (c & FreezePositionZ) ? 0 : 1));
    rb.setAngularFactor(
        btVector3((c & FreezeRotationX) ? 0 : 1, (c & FreezeRotationY) ? 0 : 1, (c & FreezeRotationZ) ? 0 : 1));
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    dynamics.MarkDue(b);
  }

  void AddBodyToWorld(BodyState& b) {
    b.layer = b.body->gameObject().layer();
    dynamics.addRigidBody(b.rb.get(), LayerBit(b.layer), static_cast<int>(Layers().masks[b.layer]));
    if (!b.body->useGravity()) b.rb->setGravity(btVector3(0, 0, 0));
    for (ColliderState* t : b.triggers) {
      dynamics.removeCollisionObject(t->object.get());
      AddOwnObject(*t);
    }
  }

  // Builds the body's shape from its solid colliders, then puts it back in the world.
  void RebuildBody(BodyState& b) {
    btRigidBody& rb = *b.rb;
    if (rb.isInWorld()) dynamics.removeRigidBody(&rb);
    const btTransform bodyPose = BodyPose(b);
    const btTransform inverse = bodyPose.inverse();
    b.scale = b.body->transform().lossyScale();
    for (ColliderState* cs : b.solids) {
      const ColliderShape shape = cs->collider->worldShape();
      if (!cs->btShape || !SameDims(shape, cs->shape)) cs->btShape = MakeShape(shape);
      cs->shape = shape;
      cs->relative = inverse * Pose(shape.center, shape.rotation);
      cs->version = cs->collider->transform().version();
    }
    b.compound.reset();
    btCollisionShape* shape = &emptyShape;
    if (b.solids.size() == 1 && Near(b.solids[0]->relative, btTransform::getIdentity())) {
      shape = b.solids[0]->btShape.get();
    } else if (!b.solids.empty()) {
      b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
      for (ColliderState* cs : b.solids) b.compound->addChildShape(cs->relative, cs->btShape.get());
      shape = b.compound.get();
    }
    rb.setCollisionShape(shape);
    ApplySettings(b);
    AddBodyToWorld(b);
    b.shapeDirty = false;
  }

  // Records are handed around between bodies: each has room for a few of either kind, so a
  // pooled body switched on again need not grow the one it gets.
  static std::unique_ptr<BodyState> NewBodyState() {
    auto made = std::make_unique<BodyState>();
    made->solids.reserve(kBodyCollidersReserved);
    made->triggers.reserve(kBodyCollidersReserved);
    return made;
  }

  std::unique_ptr<BodyState> TakeBodyState() {
    if (spareBodies.empty()) return NewBodyState();
    std::unique_ptr<BodyState> state = std::move(spareBodies.back());
    spareBodies.pop_back();
    return state;
  }

  // Clears a body's record but keeps the room of its collider lists.
  void RetireBodyState(std::unique_ptr<BodyState> state) {
    std::vector<ColliderState*> solids = std::move(state->solids);
    std::vector<ColliderState*> triggers = std::move(state->triggers);
    *state = BodyState{};
    solids.clear();
    triggers.clear();
    state->solids = std::move(solids);
    state->triggers = std::move(triggers);
    spareBodies.push_back(std::move(state));
  }

  void CreateBody(Rigidbody& r) {
    std::unique_ptr<BodyState> state = TakeBodyState();
    BodyState& b = *state;
    b.body = &r;
    b.handle = r.handle();
    b.index = bodies.size();
    btRigidBody::btRigidBodyConstructionInfo info(r.mass(), nullptr, &emptyShape);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b);
    b.rb->setWorldTransform(BodyPose(b));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    b.rb->setLinearVelocity(ToBt(r.velocity_));
    b.rb->setAngularVelocity(ToBt(r.angularVelocity_));
    b.version = r.transform().version();
    bodies.push_back(std::move(state));
    r.state_ = &b;
    // Colliders below this body that were static, or belonged to a body further up, now join it.
    bodyColliders.clear();
    r.gameObject().GetComponentsInChildren(bodyColliders);
    for (Collider* c : bodyColliders) {
      if (c->state_ == nullptr) continue;
      if (FindBody(*c) != &b) continue;
      Detach(*c->state_);
      Attach(*c->state_);
    }
    bodyColliders.clear();
    RebuildBody(b);
  }

  void DestroyBody(Rigidbody& r) {
    BodyState* b = r.state_;
    dynamics.Forget(*b);
    r.velocity_ = FromBt(b->rb->getLinearVelocity());
    r.angularVelocity_ = FromBt(b->rb->getAngularVelocity());
    r.state_ = nullptr;
    // Its colliders find their new home at the next sync: the object tree may be half torn down.
    std::vector<ColliderState*>& members = leavingMembers;
    members.assign(b->solids.begin(), b->solids.end());
    members.insert(members.end(), b->triggers.begin(), b->triggers.end());
    b->solids.clear();
    if (b->rb->isInWorld()) dynamics.removeRigidBody(b->rb.get());
    for (ColliderState* cs : members) {
      if (cs->object) {
        dynamics.removeCollisionObject(cs->object.get());
        cs->object.reset();
      }
      cs->body = nullptr;
      cs->solidOfBody = false;
      cs->btShape.reset();
      orphans.push_back(cs->handle);
    }
    b->triggers.clear();
    // Pairs still name this body; they only need it to exist until the next diff.
    for (Pair& p : previous) {
      if (p.bodyA == b) p.bodyA = nullptr;
      if (p.bodyB == b) p.bodyB = nullptr;
    }
    members.clear();
    const std::size_t index = b->index;
    std::swap(bodies[index], bodies.back());
    bodies[index]->index = index;
    std::unique_ptr<BodyState> spent = std::move(bodies.back());
    bodies.pop_back();
    RetireBodyState(std::move(spent));
  }

  void AdoptOrphans() {
    for (const ObjectRegistry::Handle& h : orphans) {
      auto* c = static_cast<Collider*>(ObjectRegistry::Resolve(h));
      if (c == nullptr || c->state_ == nullptr) continue;
      ColliderState& cs = *c->state_;
      if (cs.object || cs.solidOfBody) continue;
      Attach(cs);
    }
    orphans.clear();
  }

  // ---- stepping ----------------------------------------------------------------------------
  // Brings the simulation up to date with transforms moved by game code.
  void Sync(bool stepping, float dt) {
    SyncStatics();
    SyncBodies(stepping, dt);
  }

  void QueueStatic(ColliderState& cs) {
    if (cs.due || !cs.object || cs.body != nullptr) return;
    cs.due = true;
    dueStatics.push_back(&cs);
  }

  // Statics moved, re-parented or moved to another layer since the last sync, visited in the
  // order of the statics list (the order their objects re-enter the simulation in).
  void SyncStatics() {
    if (!orphans.empty()) AdoptOrphans();
    Transform::TakeChangeFeed(changedTransforms);
    dueStatics.clear();
    for (Transform* t : changedTransforms) {
      for (const auto& comp : t->gameObject().components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c != nullptr && c->state_ != nullptr) QueueStatic(*c->state_);
      }
    }
    for (ColliderState* cs : staleStatics) QueueStatic(*cs);
    staleStatics.clear();
    if (dueStatics.empty()) return;
    std::sort(dueStatics.begin(), dueStatics.end(),
              [](const ColliderState* a, const ColliderState* b) { return a->listIndex < b->listIndex; });
    std::size_t front = 0;
    while (front < dueStatics.size()) {
      ColliderState& cs = *dueStatics[front++];
      cs.due = false;
      const Transform& t = cs.collider->transform();
      if (t.version() == cs.version && cs.collider->gameObject().layer() == cs.layer) continue;
      if (t.version() != cs.version && FindBody(*cs.collider) != nullptr) {
        // Re-parented under a body: it becomes part of it. The last static takes its place in
        // the list; when that one is due as well, it is looked at next.
        const std::size_t index = cs.listIndex;
        Detach(cs);
        Attach(cs);
        if (index < statics.size() && front < dueStatics.size() && dueStatics.back() == statics[index]) {
          std::rotate(dueStatics.begin() + static_cast<std::ptrdiff_t>(front), dueStatics.end() - 1, dueStatics.end());
        }
        continue;
      }
      RefreshOwn(cs);
    }
  }

  void SyncBodies(bool stepping, float dt) {
    for (const auto& owned : bodies) {
      BodyState& b = *owned;
      btRigidBody& rb = *b.rb;
      const Transform& t = b.body->transform();
      if (b.shapeDirty || b.body->gameObject().layer() != b.layer) RebuildBody(b);
      if (t.version() != b.version) {
        if (t.lossyScale() != b.scale) {
          RebuildBody(b);
        } else if (b.compound) {
          const btTransform inverse = BodyPose(b).inverse();
          bool changed = false;
          for (std::size_t k = 0; k < b.solids.size(); ++k) {
            ColliderState& cs = *b.solids[k];
            if (cs.collider->transform().version() == cs.version) continue;
            cs.version = cs.collider->transform().version();
            const ColliderShape shape = cs.collider->worldShape();
            const btTransform rel = inverse * Pose(shape.center, shape.rotation);
            if (!Near(rel, cs.relative)) {
              cs.relative = rel;
              b.compound->updateChildTransform(static_cast<int>(k), rel, false);
              changed = true;
            }
          }
          if (changed) {
            b.compound->recalculateLocalAabb();
            dynamics.Touch(rb);
          }
        }
        const btTransform pose = BodyPose(b);
        if (!Near(pose, rb.getWorldTransform())) {
          rb.setWorldTransform(pose);
          dynamics.MarkDue(b);
          dynamics.Touch(rb);
          if (!b.body->isKinematic()) {
            rb.setInterpolationWorldTransform(pose);
            rb.activate(true);
          }
          dynamics.updateSingleAabb(&rb);
        }
        b.version = t.version();
      }
      if (stepping) {
        if (b.hasMovePosition || b.hasMoveRotation) {
          btTransform pose = rb.getWorldTransform();
          if (b.hasMovePosition) pose.setOrigin(ToBt(b.movePosition));
          if (b.hasMoveRotation) pose.setRotation(ToBt(glm::normalize(b.moveRotation)));
          rb.setWorldTransform(pose);
          dynamics.MarkDue(b);
          dynamics.Touch(rb);
          if (b.body->isKinematic()) {
            b.writeBack = true;
          } else {
            rb.setInterpolationWorldTransform(pose);
            b.writeBack = true;
          }
          rb.activate(true);
          b.hasMovePosition = b.hasMoveRotation = false;
        }
        if (!b.angularAcceleration.isZero()) {
          rb.setAngularVelocity(rb.getAngularVelocity() + b.angularAcceleration * rb.getAngularFactor() * dt);
          b.angularAcceleration.setZero();
          rb.activate(true);
          dynamics.MarkDue(b);
        }
        b.preVelocity = rb.getLinearVelocity();
      }
      for (ColliderState* trig : b.triggers) {
        if (trig->collider->transform().version() != trig->version ||
            trig->collider->gameObject().layer() != trig->layer) {
          RefreshOwn(*trig);
        }
      }
    }
  }

  void WriteBack() {
    for (const auto& owned : bodies) {
      BodyState& b = *owned;
      const btRigidBody& rb = *b.rb;
      const bool dynamic = !b.body->isKinematic();
      if (!(dynamic && rb.isActive()) && !b.writeBack) continue;
      b.writeBack = false;
      const btTransform& pose = rb.getWorldTransform();
      Transform& t = b.body->transform();
      t.SetPositionAndRotation(FromBt(pose.getOrigin()), glm::normalize(FromBt(pose.getRotation())));
      b.version = t.version();
    }
  }

  Vector3 VelocityOf(const BodyState* b) const { return b != nullptr ? FromBt(b->preVelocity) : Vector3(0.0f); }

  void MarkKinematicDue(const btCollisionObject* o) {
    if ((o->getUserIndex() & (kIsBody | kMotionMask)) != (kIsBody | kKinematic)) return;
    dynamics.MarkDue(*static_cast<BodyState*>(o->getUserPointer()));
  }

  void GatherContacts() {
    contacts.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      // The solver writes velocities back to the kinematic bodies of every manifold it was given.
      MarkKinematicDue(o0);
      MarkKinematicDue(o1);
      const int n = m->getNumContacts();
      if (n == 0) continue;
      for (int j = 0; j < n; ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        if (p.getDistance() > kTouchDistance) continue;
        const ColliderState* c0 = Resolve(o0, p.m_index0);
        const ColliderState* c1 = Resolve(o1, p.m_index1);
        if (c0 == nullptr || c1 == nullptr || c0 == c1) continue;
        const bool swap = c0->slot > c1->slot;
        const ColliderState* a = swap ? c1 : c0;
        const ColliderState* b = swap ? c0 : c1;
        Contact c;
        c.key = (static_cast<std::uint64_t>(a->slot) << 32) | b->slot;
        c.trigger = a->trigger || b->trigger;
        c.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        c.normal = FromBt(swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
        c.separation = p.getDistance();
        c.impulse = p.getAppliedImpulse();
        contacts.push_back(c);
      }
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });
    current.clear();
    for (std::uint32_t i = 0; i < contacts.size();) {
      std::uint32_t j = i + 1;
      while (j < contacts.size() && contacts[j].key == contacts[i].key) ++j;
      const ColliderState& a = *slots[contacts[i].key >> 32].state;
      const ColliderState& b = *slots[contacts[i].key & 0xFFFFFFFFu].state;
      Pair pair;
      pair.key = contacts[i].key;
      pair.trigger = contacts[i].trigger;
      pair.a = a.handle;
      pair.b = b.handle;
      pair.bodyA = a.body;
      pair.bodyB = b.body;
      pair.begin = i;
      pair.count = j - i;
      current.push_back(pair);
      i = j;
    }
  }

  void AddEvent(Phase phase, const Pair& p) {
    Event e;
    e.phase = phase;
    e.trigger = p.trigger;
    e.a = p.a;
    e.b = p.b;
    e.begin = phase == Phase::Exit ? 0 : p.begin;
    e.count = phase == Phase::Exit ? 0 : p.count;
    e.relativeVelocity = VelocityOf(p.bodyB) - VelocityOf(p.bodyA);
    e.impulse = Vector3(0.0f);
    for (std::uint32_t k = 0; k < e.count; ++k) {
      e.impulse += contacts[e.begin + k].normal * contacts[e.begin + k].impulse;
    }
    events.push_back(e);
  }

  void Diff() {
    events.clear();
    std::size_t i = 0, j = 0;
    while (i < previous.size() || j < current.size()) {
      if (j == current.size() || (i < previous.size() && previous[i].key < current[j].key)) {
        AddEvent(Phase::Exit, previous[i++]);
      } else if (i == previous.size() || current[j].key < previous[i].key) {
        AddEvent(Phase::Enter, current[j++]);
      } else {
        if (previous[i].trigger != current[j].trigger) {
          AddEvent(Phase::Exit, previous[i]);
          AddEvent(Phase::Enter, current[j]);
        } else {
          AddEvent(Phase::Stay, current[j]);
        }
        ++i;
        ++j;
      }
    }
    previous.swap(current);
    for (std::uint32_t slot : removedSlots) freeSlots.push_back(slot);
    removedSlots.clear();
  }

  // The components of the collider's object, and of its body's object when that is another one,
  // whose type overrides `callback`: the others would only be called to do nothing.
  void GatherReceivers(Collider& c, Component::Callback callback) {
    receivers.clear();
    GameObject& own = c.gameObject();
    for (const auto& comp : own.components()) {
      if (comp->Overrides(callback)) receivers.push_back(comp->handle());
    }
    if (Rigidbody* body = c.attachedRigidbody(); body != nullptr && &body->gameObject() != &own) {
      for (const auto& comp : body->gameObject().components()) {
        if (comp->Overrides(callback)) receivers.push_back(comp->handle());
      }
    }
  }

  static Collider* Live(ObjectRegistry::Handle h) { return static_cast<Collider*>(ObjectRegistry::Resolve(h)); }

  static Component::Callback TriggerCallback(Phase phase) {
    return phase == Phase::Enter  ? Component::kTriggerEnter
           : phase == Phase::Stay ? Component::kTriggerStay
                                  : Component::kTriggerExit;
  }
  static Component::Callback CollisionCallback(Phase phase) {
    return phase == Phase::Enter  ? Component::kCollisionEnter
           : phase == Phase::Stay ? Component::kCollisionStay
                                  : Component::kCollisionExit;
  }

  void DeliverTrigger(Phase phase, ObjectRegistry::Handle self, ObjectRegistry::Handle other) {
    Collider* me = Live(self);
    if (me == nullptr || Live(other) == nullptr) return;
    GatherReceivers(*me, TriggerCallback(phase));
    for (std::size_t k = 0; k < receivers.size(); ++k) {
      auto* comp = static_cast<Component*>(ObjectRegistry::Resolve(receivers[k]));
      Collider* them = Live(other);
      if (comp == nullptr || them == nullptr || !comp->isActiveAndEnabled()) continue;
      switch (phase) {
        case Phase::Enter:
          comp->OnTriggerEnter(*them);
          break;
        case Phase::Stay:
          comp->OnTriggerStay(*them);
          break;
        case Phase::Exit:
          comp->OnTriggerExit(*them);
          break;
      }
    }
  }

  void DeliverCollision(const Event& e, bool sideA) {
    const ObjectRegistry::Handle self = sideA ? e.a : e.b;
    const ObjectRegistry::Handle other = sideA ? e.b : e.a;
    Collider* me = Live(self);
    if (me == nullptr) return;
    GatherReceivers(*me, CollisionCallback(e.phase));
    const float sign = sideA ? 1.0f : -1.0f;
    for (std::size_t k = 0; k < receivers.size(); ++k) {
      auto* comp = static_cast<Component*>(ObjectRegistry::Resolve(receivers[k]));
      me = Live(self);
      if (comp == nullptr || me == nullptr || !comp->isActiveAndEnabled()) continue;
      Collider* them = Live(other);
      collision.other_ = them;
      collision.relativeVelocity_ = e.relativeVelocity * sign;
      collision.impulse_ = e.impulse * sign;
      collision.contacts_.clear();
      for (std::uint32_t c = 0; c < e.count; ++c) {
        const Contact& src = contacts[e.begin + c];
        collision.contacts_.push_back(ContactPoint{src.point, src.normal * sign, src.separation, me, them});
      }
      switch (e.phase) {
        case Phase::Enter:
          comp->OnCollisionEnter(collision);
          break;
        case Phase::Stay:
          comp->OnCollisionStay(collision);
          break;
        case Phase::Exit:
          comp->OnCollisionExit(collision);
          break;
      }
    }
  }

  void Deliver() {
    dispatching = true;
    for (const Event& e : events) {
      if (e.trigger) {
        DeliverTrigger(e.phase, e.a, e.b);
        DeliverTrigger(e.phase, e.b, e.a);
      } else {
        DeliverCollision(e, true);
        DeliverCollision(e, false);
      }
    }
    dispatching = false;
  }

  // ---- queries -----------------------------------------------------------------------------
  static bool Accepts(const btCollisionObject* o, int layerMask, bool hitTriggers) {
    if (o->getUserPointer() == nullptr) return false;
    const int flags = o->getUserIndex();
    if ((flags & kTrigger) && !hitTriggers) return false;
    if (flags & kIsBody) return true;  // per collider below
    const auto* cs = static_cast<const ColliderState*>(o->getUserPointer());
    return (layerMask >> cs->layer) & 1;
  }

  static bool AcceptsCollider(const ColliderState* cs, int layerMask) {
    return cs != nullptr && ((layerMask >> cs->layer) & 1);
  }
};

namespace {

struct RayCollector : public btCollisionWorld::RayResultCallback {
  RayCollector(const World::Impl& w, int mask, bool triggers, btVector3 from, btVector3 to)
      : impl(w), layerMask(mask), hitTriggers(triggers), rayFrom(from), rayTo(to) {}
  const World::Impl& impl;
  int layerMask;
  bool hitTriggers;
  btVector3 rayFrom, rayTo;
  struct Hit {
    ColliderState* collider;
    float fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return World::Impl::Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* cs = impl.Resolve(r.m_collisionObject, index);
    if (!World::Impl::AcceptsCollider(cs, layerMask)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back(Hit{cs, r.m_hitFraction, normal});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep collecting
  }
};

struct SweepCollector : public btCollisionWorld::ConvexResultCallback {
  SweepCollector(const World::Impl& w, int mask, bool triggers) : impl(w), layerMask(mask), hitTriggers(triggers) {}
  const World::Impl& impl;
  int layerMask;
  bool hitTriggers;
  struct Hit {
    ColliderState* collider;
    float fraction;
    btVector3 point, normal;
  };
  std::vector<Hit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return World::Impl::Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* cs = impl.Resolve(r.m_hitCollisionObject, index);
    if (!World::Impl::AcceptsCollider(cs, layerMask)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back(Hit{cs, r.m_hitFraction, r.m_hitPointLocal, normal});
    return m_closestHitFraction;
  }
};

struct OverlapCollector : public btCollisionWorld::ContactResultCallback {
  OverlapCollector(const World::Impl& w, const btCollisionObject* q, int mask, bool triggers,
                   std::vector<ColliderState*>& into)
      : impl(w), query(q), layerMask(mask), hitTriggers(triggers), found(into) {
    found.clear();
  }
  const World::Impl& impl;
  const btCollisionObject* query;
  int layerMask;
  bool hitTriggers;
  std::vector<ColliderState*>& found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return World::Impl::Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 1e-4f) return 0;
    const bool queryIsFirst = w0->getCollisionObject() == query;
    const btCollisionObject* other = queryIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderState* cs = impl.Resolve(other, queryIsFirst ? index1 : index0);
    if (!World::Impl::AcceptsCollider(cs, layerMask)) return 0;
    if (std::find(found.begin(), found.end(), cs) == found.end()) found.push_back(cs);
    return 0;
  }
};

}  // namespace

// ---- World ---------------------------------------------------------------------------------

World& World::Get() {
  // Never destroyed: components may unregister while static objects are torn down at exit.
  static World* world = new World();
  return *world;
}

World::World() : impl_((InstallBulletHeap(), new Impl(*this))) { Engine::Instance().AddSystem(*impl_); }

void World::AddCollider(Collider& collider) {
  if (collider.state_ != nullptr) return;
  std::uint32_t slot;
  if (!impl_->freeSlots.empty()) {
    slot = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  std::unique_ptr<ColliderState> state;
  if (!impl_->spareColliders.empty()) {
    state = std::move(impl_->spareColliders.back());
    impl_->spareColliders.pop_back();
  } else {
    state = std::make_unique<ColliderState>();
  }
  ++impl_->liveColliders;
  state->collider = &collider;
  state->handle = collider.handle();
  state->slot = slot;
  collider.state_ = state.get();
  impl_->slots[slot].state = std::move(state);
  impl_->slots[slot].handle = collider.handle();
  impl_->Attach(*collider.state_);
}

void World::RemoveCollider(Collider& collider) {
  ColliderState* cs = collider.state_;
  if (cs == nullptr) return;
  impl_->Detach(*cs);
  collider.state_ = nullptr;
  const std::uint32_t slot = cs->slot;
  std::unique_ptr<ColliderState> spent = std::move(impl_->slots[slot].state);
  if (impl_->liveColliders > 0) --impl_->liveColliders;
  *spent = ColliderState{};  // lets go of its shape; the record waits for the next collider
  impl_->spareColliders.push_back(std::move(spent));
  // The slot stays taken until the next step has reported the exits of its pairs.
  impl_->removedSlots.push_back(slot);
}

void World::ColliderChanged(Collider& collider) {
  ColliderState* cs = collider.state_;
  if (cs == nullptr) return;
  if (cs->trigger != collider.isTrigger()) {
    impl_->Detach(*cs);
    impl_->Attach(*cs);
    return;
  }
  if (cs->solidOfBody) {
    cs->body->shapeDirty = true;
  } else {
    cs->version = ~0u;  // re-read at the next sync
    if (cs->body == nullptr) impl_->staleStatics.push_back(cs);
  }
}

void World::TriggerLayersChanged(Collider& collider) {
  ColliderState* cs = collider.state_;
  if (cs == nullptr || !cs->trigger || !cs->object) return;
  // Pairs admitted under the old mask go with the object; the next step reports exits for them.
  impl_->dynamics.removeCollisionObject(cs->object.get());
  impl_->AddOwnObject(*cs);
}

Rigidbody* World::BodyOf(const Collider& collider) const {
  const ColliderState* cs = collider.state_;
  return cs != nullptr && cs->body != nullptr ? cs->body->body : nullptr;
}

void World::BodyMade() { impl_->BodyMade(); }
void World::BodyGone() {
  if (impl_->bodiesMade > 0) --impl_->bodiesMade;
}
void World::ColliderMade() { impl_->ColliderMade(); }
void World::ColliderGone() {
  if (impl_->collidersMade > 0) --impl_->collidersMade;
}

void World::AddBody(Rigidbody& body) {
  if (body.state_ == nullptr) impl_->CreateBody(body);
}

void World::RemoveBody(Rigidbody& body) {
  if (body.state_ != nullptr) impl_->DestroyBody(body);
}

void World::BodySettingsChanged(Rigidbody& body) {
  BodyState* b = body.state_;
  if (b == nullptr) return;
  // Motion kind changes what pairs may exist, so the body and its triggers re-enter the world.
  if (b->rb->isInWorld()) impl_->dynamics.removeRigidBody(b->rb.get());
  impl_->ApplySettings(*b);
  impl_->AddBodyToWorld(*b);
}

Vector3 World::Velocity(const Rigidbody& body) const {
  return body.state_ != nullptr ? FromBt(body.state_->rb->getLinearVelocity()) : body.velocity_;
}

void World::SetVelocity(Rigidbody& body, Vector3 value) {
  if (body.state_ == nullptr) {
    body.velocity_ = value;
    return;
  }
  body.state_->rb->setLinearVelocity(ToBt(value) * body.state_->rb->getLinearFactor());
  impl_->dynamics.MarkDue(*body.state_);
  if (!value.x && !value.y && !value.z) return;
  body.state_->rb->activate(true);
}

Vector3 World::AngularVelocity(const Rigidbody& body) const {
  return body.state_ != nullptr ? FromBt(body.state_->rb->getAngularVelocity()) : body.angularVelocity_;
}

void World::SetAngularVelocity(Rigidbody& body, Vector3 value) {
  if (body.state_ == nullptr) {
    body.angularVelocity_ = value;
    return;
  }
  body.state_->rb->setAngularVelocity(ToBt(value) * body.state_->rb->getAngularFactor());
  impl_->dynamics.MarkDue(*body.state_);
  body.state_->rb->activate(true);
}

Vector3 World::Position(const Rigidbody& body) const {
  // A transform moved since the last sync is where the body will be.
  if (body.state_ == nullptr || body.transform().version() != body.state_->version) return body.transform().position();
  return FromBt(body.state_->rb->getWorldTransform().getOrigin());
}

Quaternion World::Rotation(const Rigidbody& body) const {
  if (body.state_ == nullptr || body.transform().version() != body.state_->version) return body.transform().rotation();
  return glm::normalize(FromBt(body.state_->rb->getWorldTransform().getRotation()));
}

void World::MovePosition(Rigidbody& body, Vector3 position) {
  if (body.state_ == nullptr) {
    body.transform().SetPosition(position);
    return;
  }
  body.state_->movePosition = position;
  body.state_->hasMovePosition = true;
}

void World::MoveRotation(Rigidbody& body, Quaternion rotation) {
  if (body.state_ == nullptr) {
    body.transform().SetRotation(rotation);
    return;
  }
  body.state_->moveRotation = rotation;
  body.state_->hasMoveRotation = true;
}

void World::AddForce(Rigidbody& body, Vector3 force, ForceMode mode) {
  BodyState* b = body.state_;
  if (body.isKinematic()) return;
  if (b == nullptr) {
    if (mode == ForceMode::VelocityChange) body.velocity_ += force;
    if (mode == ForceMode::Impulse) body.velocity_ += force / body.mass();
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb.applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      rb.applyCentralForce(f * body.mass());
      break;
    case ForceMode::Impulse:
      rb.applyCentralImpulse(f);
      break;
    // Added straight to the velocity so the gain is exactly what was asked.
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor());
      break;
  }
  rb.activate(true);
}

void World::AddTorque(Rigidbody& body, Vector3 torque, ForceMode mode) {
  BodyState* b = body.state_;
  if (body.isKinematic()) return;
  if (b == nullptr) {
    if (mode == ForceMode::VelocityChange) body.angularVelocity_ += torque;
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(t);
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(t);
      break;
    case ForceMode::Acceleration:
      b->angularAcceleration += t;
      break;
    case ForceMode::VelocityChange:
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
      break;
  }
  rb.activate(true);
}

void World::AddForceAtPosition(Rigidbody& body, Vector3 force, Vector3 position, ForceMode mode) {
  BodyState* b = body.state_;
  if (body.isKinematic()) return;
  if (b == nullptr) {
    AddForce(body, force, mode);
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 rel = ToBt(position) - rb.getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= body.mass();
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    rb.applyForce(f, rel);
  } else {
    rb.applyImpulse(f, rel);
  }
  rb.activate(true);
}

bool World::IsSleeping(const Rigidbody& body) const {
  return body.state_ != nullptr && body.state_->rb->getActivationState() == ISLAND_SLEEPING;
}

void World::Sleep(Rigidbody& body) {
  if (body.state_ == nullptr || body.isKinematic()) return;
  btRigidBody& rb = *body.state_->rb;
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setActivationState(ISLAND_SLEEPING);
}

void World::WakeUp(Rigidbody& body) {
  if (body.state_ != nullptr) body.state_->rb->activate(true);
}

void World::Step(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  if (impl_->dispatching) {
    Debug::LogError("Physics step asked for from inside a physics callback; ignored.");
    return;
  }
  impl_->Sync(true, dt);
  impl_->dynamics.stepSimulation(dt, 0, dt);
  impl_->WriteBack();
  impl_->GatherContacts();
  impl_->Diff();
  impl_->Deliver();
}

void World::SetGravity(Vector3 value) {
  gravity_ = value;
  impl_->dynamics.setGravity(ToBt(value));
  for (const auto& b : impl_->bodies) {
    if (b->body->useGravity()) b->rb->activate(true);
  }
}

void World::LayerMatrixChanged() {
  // Existing pairs were admitted under the old matrix: every object re-enters the world.
  for (ColliderState* cs : impl_->statics) {
    impl_->dynamics.removeCollisionObject(cs->object.get());
    impl_->AddOwnObject(*cs);
  }
  for (const auto& b : impl_->bodies) {
    if (b->rb->isInWorld()) impl_->dynamics.removeRigidBody(b->rb.get());
    impl_->AddBodyToWorld(*b);
  }
}

bool World::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                    RaycastHit* hit, std::vector<RaycastHit>* all) {
  if (all != nullptr) all->clear();
  const Vector3 dir = glm::length(direction) > 1e-12f ? glm::normalize(direction) : Vector3(0.0f);
  if (dir == Vector3(0.0f) || !(maxDistance > 0.0f)) return false;
  const float distance = std::min(maxDistance, kMaxQueryDistance);
  impl_->Sync(false, 0.0f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
  RayCollector cb(*impl_, layerMask, hitTriggers, from, to);
  impl_->dynamics.rayTest(from, to, cb);
  if (cb.hits.empty()) return false;
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
    return x.collider != y.collider ? x.collider < y.collider : x.fraction < y.fraction;
  });
  auto end = std::unique(cb.hits.begin(), cb.hits.end(),
                         [](const auto& x, const auto& y) { return x.collider == y.collider; });
  cb.hits.erase(end, cb.hits.end());
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
  auto make = [&](const RayCollector::Hit& h) {
    RaycastHit r;
    r.collider = h.collider->collider;
    r.distance = h.fraction * distance;
    r.point = origin + dir * r.distance;
    r.normal = glm::normalize(FromBt(h.normal));
    return r;
  };
  if (hit != nullptr) *hit = make(cb.hits.front());
  if (all != nullptr) {
    for (const auto& h : cb.hits) all->push_back(make(h));
  }
  return true;
}

void World::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int layerMask,
                       bool hitTriggers, std::vector<RaycastHit>& out) {
  out.clear();
  if (!(radius > 0.0f)) return;
  impl_->Sync(false, 0.0f);
  const Vector3 dir = glm::length(direction) > 1e-12f ? glm::normalize(direction) : Vector3(0.0f);
  // Colliders the sphere already overlaps are hits at distance zero.
  std::vector<Collider*>& overlapping = impl_->overlapScratch;
  OverlapSphere(origin, radius, layerMask, hitTriggers, overlapping);
  for (Collider* c : overlapping) {
    RaycastHit r;
    r.collider = c;
    r.distance = 0.0f;
    r.normal = -dir;
    out.push_back(r);
  }
  const float distance = std::min(maxDistance, kMaxQueryDistance);
  if (dir == Vector3(0.0f) || !(distance > 0.0f)) return;
  btSphereShape sphere(radius);
  SweepCollector cb(*impl_, layerMask, hitTriggers);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * distance));
  impl_->dynamics.convexSweepTest(&sphere, from, to, cb, 0.0f);
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
    return x.collider != y.collider ? x.collider < y.collider : x.fraction < y.fraction;
  });
  const std::size_t first = out.size();
  for (std::size_t i = 0; i < cb.hits.size(); ++i) {
    const auto& h = cb.hits[i];
    if (i > 0 && cb.hits[i - 1].collider == h.collider) continue;
    if (std::find(overlapping.begin(), overlapping.end(), h.collider->collider) != overlapping.end()) continue;
    RaycastHit r;
    r.collider = h.collider->collider;
    r.distance = h.fraction * distance;
    r.point = FromBt(h.point);
    r.normal = glm::normalize(FromBt(h.normal));
    out.push_back(r);
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
}

void World::OverlapSphere(Vector3 position, float radius, int layerMask, bool hitTriggers,
                          std::vector<Collider*>& out) {
  out.clear();
  if (!(radius > 0.0f)) return;
  impl_->Sync(false, 0.0f);
  impl_->queryShape->setUnscaledRadius(radius);
  impl_->queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
  OverlapCollector cb(*impl_, &impl_->queryObject, layerMask, hitTriggers, impl_->sphereFound);
  impl_->dynamics.contactTest(&impl_->queryObject, cb);
  for (ColliderState* cs : cb.found) out.push_back(cs->collider);
}

std::uint32_t World::staticGeometryVersion() {
  impl_->SyncStatics();
  return staticVersion_;
}

void World::GetStaticColliders(std::vector<ColliderShape>& out, int layerMask) {
  impl_->SyncStatics();
  for (const ColliderState* cs : impl_->statics) {
    if (cs->trigger || cs->body != nullptr) continue;
    if (!((layerMask >> cs->collider->gameObject().layer()) & 1)) continue;
    out.push_back(cs->collider->worldShape());
  }
}

int World::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

int World::colliderCount() const {
  int n = 0;
  for (const auto& s : impl_->slots) n += s.state ? 1 : 0;
  return n;
}

}  // namespace platform::physics_detail
