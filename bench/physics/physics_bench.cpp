// Cost of one physics step of a town-sized scene through our world (transform sync, write-back
// and contact callbacks included) against the same scene stepped with Bullet directly. The scene
// mixes the kinds the game uses: walking dynamic capsules (frozen tilt, like the dinosaur and the
// civilians), kinematic capsules moved by their transforms (path followers), static boxes
// (buildings and the ground) and static trigger spheres (pick-up and area volumes) that the
// walkers pass through.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/physics/physics.h"

namespace {

using namespace platform;

// Seconds per step in both benchmarks, so the 100-step legs of WalkSpeed last 2 seconds and cover
// about 6 units at speed 3.
constexpr float kStep = 0.02f;

// Object counts and positions that both benchmarks read, so a change here alters the two scenes
// alike. Integer division rounds three of the counts down and boxes takes the remainder, so the
// sum stays `total`: 1000 gives 300 dynamics, 200 kinematics, 200 triggers and 300 boxes.
struct Layout {
  int dynamics, kinematics, boxes, triggers;
  explicit Layout(int total) {
    dynamics = total * 3 / 10;
    kinematics = total / 5;
    triggers = total / 5;
    boxes = total - dynamics - kinematics - triggers;  // the ground is one of them
  }
  // Rows of 20, spaced 8 units apart: i = 21 is column 1, row 1, so x and z are both -72. Height 2
  // is half of the 4-unit box, which puts its base on the ground's top at y = 0.
  static Vector3 Building(int i) { return Vector3((i % 20) * 8.0f - 80.0f, 2.0f, (i / 20) * 8.0f - 80.0f); }
  // Shifted 4 units from the building grid on both axes, so a walker moving along x stays in the
  // street between two rows of buildings.
  static Vector3 Walker(int i) { return Vector3((i % 20) * 8.0f - 76.0f, 1.0f, (i / 20) * 8.0f - 76.0f); }
  static Vector3 Pickup(int i) { return Walker(i) + Vector3(2.0f, 0.0f, 0.0f); }
  // Shares z with a row of buildings but sits midway between two of them in x, leaving room for
  // the 1.5-unit circle of PatrolOffset.
  static Vector3 Patrol(int i) { return Vector3((i % 20) * 8.0f - 76.0f, 1.0f, (i / 20) * 8.0f - 72.0f); }
  // Walkers turn round every two seconds.
  static float WalkSpeed(long step, int i) { return ((step / 100 + i) % 2 == 0 ? 3.0f : -3.0f); }
  // A point on a circle, moving one radian per second. Adding i as a phase keeps the patrols from
  // moving in unison; step 0 with i = 0 gives (1.5, 0, 0).
  static Vector3 PatrolOffset(long step, int i) {
    const float t = static_cast<float>(step) * kStep + static_cast<float>(i);
    return Vector3(std::cos(t) * 1.5f, 0.0f, std::sin(t) * 1.5f);
  }
};

// Counts what it is told, as game components do with their trigger lists.
class ContactCounter : public Component {
public:
  // Running total since creation: one for a trigger enter or exit, and the contact count for a
  // collision callback.
  long events = 0;
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
  void OnCollisionEnter(const Collision& c) override { events += c.contactCount(); }
  void OnCollisionStay(const Collision& c) override { events += c.contactCount(); }
};

// Builds the scene from engine components, warms it up, then times one simulated step per
// iteration, including the velocity and position writes that drive it.
void BM_PhysicsWorldStep(benchmark::State& state) {
  Engine::Instance().Reset();
  Physics::ResetSettings();
  const Layout layout(static_cast<int>(state.range(0)));
  GameObject& ground = GameObject::Create("Ground");
  ground.transform().SetPosition(Vector3(0, -0.5f, 0));
  ground.AddComponent<BoxCollider>().SetSize(Vector3(400, 1, 400));
  // One less than the box count because the ground already used one: 299 buildings for 1000
  // objects.
  for (int i = 0; i < layout.boxes - 1; ++i) {
    GameObject& b = GameObject::Create("Building");
    b.transform().SetPosition(Layout::Building(i));
    b.AddComponent<BoxCollider>().SetSize(Vector3(3, 4, 3));
  }
  for (int i = 0; i < layout.triggers; ++i) {
    GameObject& t = GameObject::Create("Pickup");
    t.transform().SetPosition(Layout::Pickup(i));
    auto& s = t.AddComponent<SphereCollider>();
    s.SetRadius(1.5f);
    s.SetIsTrigger(true);
  }
  std::vector<Rigidbody*> walkers;
  std::vector<ContactCounter*> counterComponents;
  for (int i = 0; i < layout.dynamics; ++i) {
    GameObject& w = GameObject::Create("Walker");
    w.transform().SetPosition(Layout::Walker(i));
    w.AddComponent<CapsuleCollider>();
    auto& rb = w.AddComponent<Rigidbody>();
    // Leaves only rotation about y free, so the capsules stay upright when they bump into
    // something.
    rb.SetConstraints(FreezeRotationX | FreezeRotationZ);
    rb.SetMass(70.0f);
    counterComponents.push_back(&w.AddComponent<ContactCounter>());
    walkers.push_back(&rb);
  }
  std::vector<Transform*> patrols;
  for (int i = 0; i < layout.kinematics; ++i) {
    GameObject& k = GameObject::Create("Patrol");
    k.transform().SetPosition(Layout::Patrol(i));
    k.AddComponent<CapsuleCollider>();
    k.AddComponent<Rigidbody>().SetIsKinematic(true);
    patrols.push_back(&k.transform());
  }
  long step = 0;
  // Drives the bodies first, then simulates. Keeping v.y leaves falling and resting to the solver,
  // while x is set afresh so that contacts can't stop a walker for good.
  auto one = [&] {
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      const Vector3 v = walkers[i]->velocity();
      walkers[i]->SetVelocity(Vector3(Layout::WalkSpeed(step, static_cast<int>(i)), v.y, 0.0f));
    }
    for (std::size_t i = 0; i < patrols.size(); ++i) {
      // Computed from the step number rather than added to the last position, so rounding errors
      // don't build up.
      patrols[i]->SetPosition(Layout::Patrol(static_cast<int>(i)) + Layout::PatrolOffset(step, static_cast<int>(i)));
    }
    Physics::Simulate(kStep);
    ++step;
  };
  for (int i = 0; i < 300; ++i) one();  // settle and warm every buffer
  // Taken after the warm-up, so building the scene and growing its buffers stay out of the figure.
  const std::uint64_t allocsBefore = bench::AllocationCount();
  long events = 0;
  // Start totals are subtracted here and end totals added after the loop, which leaves only timed
  // events: 500 before and 560 after gives 60.
  for (auto* c : counterComponents) events -= c->events;
  for (auto _ : state) one();
  for (auto* c : counterComponents) events += c->events;
  state.counters["allocs/step"] =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
  state.counters["callbacks/step"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  Engine::Instance().Reset();
}
BENCHMARK(BM_PhysicsWorldStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same scene, built and stepped with Bullet directly, tuned the way our world tunes it
// (no per-step bounding-box refresh of sleeping statics, the same sleep thresholds).
void BM_BareBulletStep(benchmark::State& state) {
  const Layout layout(static_cast<int>(state.range(0)));
  // The world keeps pointers to these four objects, so they must be declared before it and thus
  // destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);
  // Bullet doesn't own shapes or objects; these vectors do. One shape serves many objects, so it
  // must outlive them all.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  auto addStatic = [&](btCollisionShape* shape, btVector3 at, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->forceActivationState(ISLAND_SLEEPING);
    // Adding the object computes its bounding box from the current transform. A sleeping object's
    // box isn't refreshed later, so the transform has to be set first.
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
    objects.push_back(std::move(o));
  };
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(200, 0.5f, 200)));
  addStatic(shapes.back().get(), btVector3(0, -0.5f, 0), false);
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(1.5f, 2, 1.5f)));
  for (int i = 0; i < layout.boxes - 1; ++i) {
    const Vector3 p = Layout::Building(i);
    addStatic(shapes.back().get(), btVector3(p.x, p.y, p.z), false);
  }
  // Groups as our world admits pairs: kinematic bodies meet dynamic bodies and triggers only.
  constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
  // Bullet admits a pair only when each side's mask contains the other's group. Statics accept
  // just the default group, so patrols never pair with buildings or the ground.
  constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
  shapes.push_back(std::make_unique<btSphereShape>(1.5f));
  for (int i = 0; i < layout.triggers; ++i) {
    const Vector3 p = Layout::Pickup(i);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->forceActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), kTriggerGroup, btBroadphaseProxy::DefaultFilter | kKinematicGroup);
    objects.push_back(std::move(o));
  }
  // Bullet's capsule height excludes the caps: 1 plus two radii of 0.5 is 2 units, so a centre at
  // y = 1 just touches the ground.
  shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
  btCollisionShape* capsule = shapes.back().get();
  std::vector<btRigidBody*> walkers, patrols;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (int i = 0; i < layout.dynamics; ++i) {
    const Vector3 p = Layout::Walker(i);
    btVector3 inertia;
    capsule->calculateLocalInertia(70.0f, inertia);
    auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(70.0f, nullptr, capsule, inertia));
    rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    rb->setAngularFactor(btVector3(0, 1, 0));
    // Bullet scales velocity by (1 - damping) to the power of the time step, so this gives
    // exp(-0.05), about 0.951, per second of spin.
    rb->setDamping(0.0f, 1.0f - std::exp(-0.05f));
    rb->setSleepingThresholds(0.1f, 0.1f);
    world.addRigidBody(rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    walkers.push_back(rb.get());
    bodies.push_back(std::move(rb));
  }
  for (int i = 0; i < layout.kinematics; ++i) {
    const Vector3 p = Layout::Patrol(i);
    auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, capsule));
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A patrol must stay active: Bullet skips sleeping bodies when it refreshes bounding boxes and
    // derives kinematic velocities.
    rb->setActivationState(DISABLE_DEACTIVATION);
    rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    // Kinematic velocity comes from the change between this transform and the current one. Without
    // the line, the first step would see a jump from the origin.
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    world.addRigidBody(rb.get(), kKinematicGroup, btBroadphaseProxy::DefaultFilter | kTriggerGroup);
    patrols.push_back(rb.get());
    bodies.push_back(std::move(rb));
  }
  long step = 0;
  auto one = [&] {
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      const btVector3 v = walkers[i]->getLinearVelocity();
      walkers[i]->setLinearVelocity(btVector3(Layout::WalkSpeed(step, static_cast<int>(i)), v.y(), 0.0f));
      // Setting a velocity doesn't wake a sleeping body, so it is woken explicitly.
      walkers[i]->activate(true);
    }
    for (std::size_t i = 0; i < patrols.size(); ++i) {
      const Vector3 p = Layout::Patrol(static_cast<int>(i)) + Layout::PatrolOffset(step, static_cast<int>(i));
      patrols[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    }
    // Zero substeps makes Bullet take exactly one step of the given length, instead of
    // accumulating time and perhaps running none or several.
    world.stepSimulation(kStep, 0, kStep);
    ++step;
  };
  // The same 300 steps as the other benchmark, so both timed loops start at the same point of the
  // walk.
  for (int i = 0; i < 300; ++i) one();
  for (auto _ : state) one();
  // Read before the removals below, which discard the contact pairs.
  state.counters["manifolds"] = dispatcher.getNumManifolds();
  // The vectors are destroyed before the world, which would otherwise still list deleted objects
  // while it is torn down.
  for (auto& rb : bodies) world.removeRigidBody(rb.get());
  for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BareBulletStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
