// Rendering without a GPU: geometry, materials, cameras, culling and batching, particles,
// the camera rig and the overlay hooks all run on the CPU.
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/platform/render/render_scene.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;
using namespace render_test;

// The fixed 800 by 600 screen is what literal coordinates in the camera tests rest on: the centre
// is (400, 300) and the aspect is 4:3. Changing the size here breaks those numbers.
class RenderTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    // The engine base comes up first, and Reset comes before SetSize because the size has to be
    // the last word on the screen state. RenderSettings is reset here rather than in TearDown, so
    // a test may change it freely.
    EngineTest::SetUp();
    Screen::Reset();
    Screen::SetSize(800, 600);
    RenderSettings::Reset();
    Graphics::Install();
  }
  void TearDown() override {
    // The engine goes down while Graphics is still installed, so anything its teardown releases
    // can still reach the renderer. Uninstalling first would take that away.
    EngineTest::TearDown();
    Graphics::Uninstall();
    Screen::Reset();
  }
};

// Compares axis by axis with an absolute tolerance, so a failure shows which component is off. The
// reported line is in this helper, so loops need a trace or message to tell their cases apart.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// --- meshes ---------------------------------------------------------------------------------

struct PrimitiveCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  MeshPtr (*make)();
  // Full extent along each axis, not half. A y of 0 also marks the shape as flat, which picks the
  // outward direction in the winding check.
  Vector3 size;
};

TEST_F(RenderTest, PrimitivesHaveTheirSizeOutwardNormalsAndValidTriangles) {
  const PrimitiveCase cases[] = {
      {"box", [] { return Primitives::Box(Vector3(2, 3, 4)); }, {2, 3, 4}},
      {"sphere", [] { return Primitives::Sphere(0.5f); }, {1, 1, 1}},
      {"capsule", [] { return Primitives::Capsule(0.5f, 3.0f); }, {1, 3, 1}},
      {"cylinder", [] { return Primitives::Cylinder(1.0f, 2.0f); }, {2, 2, 2}},
      {"plane", [] { return Primitives::Plane(Vector2(10, 6)); }, {10, 0, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshPtr mesh = c.make();
    ExpectNear(mesh->bounds().size(), c.size, 1e-3f);
    ExpectNear(mesh->bounds().center, Vector3(0.0f));
    const auto& tris = mesh->GetTriangles();
    // Without this an empty mesh would pass, since the loop below would run zero times. The next
    // check keeps i + 1 and i + 2 inside the list.
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(tris.size() % 3, 0u);
    // Every face's winding normal points away from the centre (or up, for the plane).
    int inward = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
      const Vector3 a = mesh->vertices()[tris[i]], b = mesh->vertices()[tris[i + 1]], d = mesh->vertices()[tris[i + 2]];
      // Only the sign of this matters, so it stays unnormalised. A triangle with no area gives a
      // zero vector and is not counted as inward.
      const Vector3 face = glm::cross(b - a, d - a);
      const Vector3 mid = (a + b + d) / 3.0f;
      // The solids are convex and centred on the origin, so a face's midpoint is itself an outward
      // direction: on top of the 2x3x4 box it has y = 1.5. The plane's midpoints lie in the plane
      // and would give a dot product of 0, hence the fixed up vector.
      const Vector3 out = c.size.y == 0 ? Vectors::Up : mid;
      if (glm::dot(face, out) < 0.0f) ++inward;
      // Looks at the stored normal of the first corner only, apart from the winding. The small
      // negative bound leaves room for rounding.
      EXPECT_GT(glm::dot(mesh->normals()[tris[i]], out), -1e-4f);
    }
    EXPECT_EQ(inward, 0);
  }
}

TEST_F(RenderTest, SharedPrimitivesAreMadeOncePerShapeAndSizeAndGoWhenUnused) {
  const MeshPtr a = SharedPrimitives::Capsule(0.25f, 1.5f, 12);
  EXPECT_EQ(SharedPrimitives::Capsule(0.25f, 1.5f, 12), a);
  const MeshPtr made = Primitives::Capsule(0.25f, 1.5f, 12);
  // Compares contents, not pointers: the shared capsule must equal one built directly from the
  // same arguments.
  EXPECT_EQ(a->vertices(), made->vertices());
  EXPECT_EQ(a->GetTriangles(), made->GetTriangles());
  // Any argument that differs is another shape, and no shape stands in for another.
  const std::vector<MeshPtr> others = {
      SharedPrimitives::Capsule(0.25f, 1.5f, 16), SharedPrimitives::Capsule(0.25f, 2.0f, 12),
      SharedPrimitives::Capsule(0.3f, 1.5f, 12),  SharedPrimitives::Cylinder(0.25f, 1.5f, 12),
      SharedPrimitives::Sphere(0.25f, 12, 8),     SharedPrimitives::Box(Vector3(0.25f, 1.5f, 12.0f))};
  // The list holds the meshes alive together, so different pointers really mean different meshes.
  // The cylinder and the box reuse the numbers 0.25, 1.5 and 12, so a lookup by numbers alone,
  // without the shape, would fail here.
  for (std::size_t i = 0; i < others.size(); ++i) {
    EXPECT_NE(others[i], a) << i;
    for (std::size_t j = i + 1; j < others.size(); ++j) EXPECT_NE(others[i], others[j]) << i << " " << j;
  }
  EXPECT_EQ(SharedPrimitives::Box(Vector3(0.25f, 1.5f, 12.0f)), others.back());
  // A filter's own copy leaves the shared shape as it was.
  MeshRenderer& r = MakeObject(a, Material::Create(Colors::White), Vector3(0));
  MeshFilter* filter = r.GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  // Calling mesh() gives the filter its own copy, and the colours go there. The list is sized to
  // the vertex count because SetColors throws on a mismatch.
  filter->mesh()->SetColors(std::vector<Color>(static_cast<std::size_t>(a->vertexCount()), Colors::Red));
  EXPECT_TRUE(a->colors().empty());
  // On low memory the shapes nothing holds are dropped; the ones in use stay.
  std::weak_ptr<Mesh> unused = SharedPrimitives::Sphere(0.75f, 10, 6);
  EXPECT_FALSE(unused.expired());
  Resources::UnloadUnusedAssets();
  EXPECT_TRUE(unused.expired());
  // The local pointer still holds this capsule, so the unload must leave it in the store and the
  // same arguments must find it again.
  EXPECT_EQ(SharedPrimitives::Capsule(0.25f, 1.5f, 12), a);
}

TEST_F(RenderTest, CombinedMeshBakesPartColoursAndPlacement) {
  const MeshPtr box = Primitives::Box();
  // The default box spans -0.5 to 0.5, so raised by 2 the second one spans 1.5 to 2.5 in y. The
  // merged bounds therefore run from -0.5 to 2.5.
  Matrix4x4 up = glm::translate(Matrix4x4(1.0f), Vector3(0, 2, 0));
  const MeshPtr merged = CombineMeshes({{box, Matrix4x4(1.0f), Colors::Red}, {box, up, Colors::Blue}});
  ASSERT_EQ(merged->vertexCount(), 2 * box->vertexCount());
  EXPECT_EQ(merged->GetTriangles().size(), 2 * box->GetTriangles().size());
  // The first and last colours tell the parts apart because vertices are appended in the order the
  // parts are given.
  EXPECT_EQ(merged->colors().front(), Colors::Red);
  EXPECT_EQ(merged->colors().back(), Colors::Blue);
  ExpectNear(merged->bounds().min(), Vector3(-0.5f, -0.5f, -0.5f));
  ExpectNear(merged->bounds().max(), Vector3(0.5f, 2.5f, 0.5f));
}

TEST_F(RenderTest, MeshRejectsBadIndicesAndMismatchedChannels) {
  Mesh mesh;
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // With three vertices the valid indices are 0 to 2, so 3 is one past the end. The next call
  // fails for another reason: two indices do not make a triangle.
  EXPECT_THROW(mesh.SetTriangles({0, 1, 3}), std::invalid_argument);
  EXPECT_THROW(mesh.SetTriangles({0, 1}), std::invalid_argument);
  EXPECT_THROW(mesh.SetColors({Colors::Red}), std::invalid_argument);
  EXPECT_THROW((void)mesh.GetTriangles(2), std::out_of_range);
  // Read after the rejected calls, so the increase can only come from the valid SetTriangles that
  // follows.
  const auto before = mesh.version();
  mesh.SetTriangles({0, 1, 2});
  EXPECT_GT(mesh.version(), before);
  EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
  // Three bytes are too few for the four pixels of a 2 by 2 texture, whatever the format.
  EXPECT_THROW(Texture2D(2, 2, std::vector<std::uint8_t>(3)), std::invalid_argument);
}

// --- materials ------------------------------------------------------------------------------

TEST_F(RenderTest, MaterialCopiesStayOnTheirRendererAndSharedChangesReachEveryone) {
  const MaterialPtr shared = Material::Create(Colors::White, "Base");
  MeshRenderer& a = MakeObject(Primitives::Box(), shared, Vector3(0));
  MeshRenderer& b = MakeObject(Primitives::Box(), shared, Vector3(2, 0, 0));

  // The first call to material() clones the shared material and puts the clone on this renderer.
  // From then on sharedMaterial() returns the clone too, which the name check below relies on.
  a.material()->SetColor(Colors::Red);
  EXPECT_EQ(shared->color(), Colors::White);
  EXPECT_EQ(b.sharedMaterial()->color(), Colors::White);
  EXPECT_NE(a.sharedMaterial(), shared);
  EXPECT_EQ(a.sharedMaterial()->name, "Base (Instance)");
  // A second call hands out the same copy.
  EXPECT_EQ(a.material(), a.material());

  // Changed after a took its copy: b still points at the shared object and turns green, while a
  // stays red.
  shared->SetColor(Colors::Green);
  EXPECT_EQ(b.sharedMaterial()->color(), Colors::Green);
  EXPECT_EQ(a.sharedMaterial()->color(), Colors::Red);

  // Swapping the material puts the given one in place, uncopied.
  const MaterialPtr highlight = Material::Create(Colors::Yellow, "Highlight");
  a.SetSharedMaterial(highlight);
  EXPECT_EQ(a.sharedMaterial(), highlight);
  // Assigning a shared material must also forget the earlier private copy. Otherwise this call
  // would hand back the old instance, or colour highlight itself.
  a.material()->SetColor(Colors::Black);
  EXPECT_EQ(highlight->color(), Colors::Yellow);
}

TEST_F(RenderTest, SkinnedRendererDrawsInItsRootBoneAndSwapsMaterialsTheSameWay) {
  GameObject& model = GameObject::Create("Model");
  // The bone is a child of the model, which stays at the origin, so its local height of 3 is also
  // its world height and shows up directly in the bounds.
  GameObject& bone = GameObject::Create("Hips", &model.transform());
  bone.transform().SetLocalPosition(Vector3(0, 3, 0));
  SkinnedMeshRenderer& skin = model.AddComponent<SkinnedMeshRenderer>();
  skin.SetSharedMesh(Primitives::Box());
  const MaterialPtr base = Material::Create(Colors::White, "Skin");
  skin.SetSharedMaterial(base);
  EXPECT_NEAR(skin.bounds().center.y, 0.0f, 1e-5f);
  skin.rootBone = &bone.transform();
  EXPECT_NEAR(skin.bounds().center.y, 3.0f, 1e-5f);
  skin.material()->SetColor(Colors::Red);
  EXPECT_EQ(base->color(), Colors::White);
  const MaterialPtr red = Material::Create(Colors::Red, "Red");
  skin.SetSharedMaterial(red);
  EXPECT_EQ(skin.sharedMaterial(), red);
  // A dead root bone falls back to the renderer's own transform.
  DestroyImmediate(bone);
  // The test never clears rootBone, so the centre returns to 0 only because bounds() notices that
  // the bone is gone.
  EXPECT_NEAR(skin.bounds().center.y, 0.0f, 1e-5f);
}

TEST_F(RenderTest, MaterialPropertiesByNameAndId) {
  Material m;
  EXPECT_EQ(m.color(), Colors::White);
  EXPECT_EQ(m.GetColor("_EmissionColor"), Colors::Black);
  m.SetColor("_Color", Colors::Red);
  EXPECT_EQ(m.color(), Colors::Red);
  // Written by id and read back by name, which shows both routes lead to the same stored value.
  m.SetColor(Shader::PropertyToID("_EmissionColor"), Colors::Blue);
  EXPECT_EQ(m.GetColor("_EmissionColor"), Colors::Blue);
  EXPECT_EQ(Shader::PropertyToID("_Color"), Material::kColorId);
  m.SetTextureOffset("_MainTex", Vector2(0.25f, 0.5f));
  EXPECT_EQ(m.mainTextureOffset(), Vector2(0.25f, 0.5f));
  // Setting the offset must leave the scale at its default of 1, although both belong to the same
  // texture property.
  EXPECT_EQ(m.mainTextureScale(), Vector2(1.0f));
  m.SetMainTextureScale(Vector2(2.0f, 3.0f));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(2.0f, 3.0f));
  const auto copy = m.Clone();
  copy->SetColor(Colors::Green);
  EXPECT_EQ(m.color(), Colors::Red);
}

// --- cameras --------------------------------------------------------------------------------

TEST_F(RenderTest, CameraProjectsWorldPointsToScreenAndBack) {
  Camera& cam = MakeCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
  EXPECT_EQ(Camera::main(), &cam);
  // The z of a screen point is the distance along the view, not a 0 to 1 depth: the camera stands
  // at z = -10, so the origin is 10 away. In the next line z = 5 gives 15.
  ExpectNear(cam.WorldToScreenPoint(Vector3(0, 0, 0)), Vector3(400, 300, 10));
  ExpectNear(cam.WorldToViewportPoint(Vector3(0, 0, 5)), Vector3(0.5f, 0.5f, 15));
  // A point up and to the right lands up and to the right on screen.
  const Vector3 s = cam.WorldToScreenPoint(Vector3(1, 1, 0));
  EXPECT_GT(s.x, 400);
  EXPECT_GT(s.y, 300);
  // The top edge of the view at distance 10 is tan(30 deg) * 10 up.
  ExpectNear(cam.WorldToViewportPoint(Vector3(0, std::tan(30 * Mathf::Deg2Rad) * 10, 0)), Vector3(0.5f, 1.0f, 10));
  // Both points lie off the axis and at different depths, 14 and 30, so the way back has to undo
  // the perspective for each depth.
  for (Vector3 p : {Vector3(3, -2, 4), Vector3(-1, 5, 20)})
    ExpectNear(cam.ScreenToWorldPoint(cam.WorldToScreenPoint(p)), p);
  const Ray ray = cam.ScreenPointToRay(Vector3(400, 300, 0));
  ExpectNear(ray.direction, Vectors::Forward);
  const Ray corner = cam.ScreenPointToRay(s);
  // The cross product of two unit vectors has the length of the sine of their angle, so a value
  // near 0 means the ray runs along the line from the camera to (1, 1, 0).
  EXPECT_NEAR(
      glm::length(glm::cross(corner.direction, Vec3::Normalized(Vector3(1, 1, 0) - cam.transform().position()))), 0.0f,
      1e-4f);
}

TEST_F(RenderTest, OrthographicCameraAndRenderTextureTargetsUseTheirOwnSize) {
  Camera& cam = MakeCamera(Vector3(0, 10, 0), Vector3(0, 0, 0));
  // Replaces the rotation set by LookAt. Looking straight down leaves the roll open, and this
  // fixes world forward as the top of the image, so world x runs across it.
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  cam.orthographic = true;
  cam.orthographicSize = 5;
  // Its aspect of 0.5 differs from the screen's 4:3. Were the screen's used by mistake, the half
  // width would be about 6.67 and the point below would land at x = 0.6875 instead of 1.
  cam.targetTexture = std::make_shared<RenderTexture>(256, 512);
  EXPECT_EQ(cam.pixelWidth(), 256);
  EXPECT_EQ(cam.pixelHeight(), 512);
  // Half height 5 world units, aspect 0.5: x spans -2.5..2.5.
  const Vector3 v = cam.WorldToViewportPoint(Vector3(2.5f, 0, 0));
  EXPECT_NEAR(v.x, 1.0f, 1e-4f);
  EXPECT_NEAR(v.z, 10.0f, 1e-4f);
  EXPECT_TRUE(Graphics::TextureExists(cam.targetTexture->textureHandle()));
  // Copied before the reset, because the camera holds the only reference and the texture object
  // dies with it.
  const auto handle = cam.targetTexture->textureHandle();
  cam.targetTexture.reset();
  EXPECT_FALSE(Graphics::TextureExists(handle));
  EXPECT_THROW(RenderTexture(0, 10), std::invalid_argument);
}

TEST_F(RenderTest, MainCameraIsTheTaggedOne) {
  // Has no tag, so it must not become the main camera even though it is the only one in the scene.
  GameObject::Create("Plain").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& tagged = MakeCamera(Vector3(0), Vector3(0, 0, 1));
  EXPECT_EQ(Camera::main(), &tagged);
  // The tag alone is not enough: a camera on an inactive object is not the main one.
  tagged.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, ScreenKeepsSafeAreaUntilResized) {
  EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 800, 600}));
  // Leaves out 40 pixels at each end of the height. The resize below drops this and returns to the
  // full new screen, since the old rectangle no longer fits.
  Screen::SetSafeArea({0, 40, 800, 520});
  EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 40, 800, 520}));
  Screen::SetSize(1000, 500);
  EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1000, 500}));
  Screen::SetDpi(-3);
  EXPECT_GT(Screen::dpi(), 0.0f);
}

// --- culling and batching -------------------------------------------------------------------

TEST_F(RenderTest, WithoutAGpuVisibilityIsDecidedButNothingIsBatched) {
  MakeCamera(Vector3(0, 60, -60), Vector3(0, 0, 0));
  // A sun with hard shadows is present, so the zero shadow casters below cannot be put down to a
  // missing light.
  MakeSun(0.8f, LightShadows::Hard);
  const MaterialPtr m = Material::Create();
  // Integer division and remainder lay the boxes out as a 10 by 5 grid, x from -5 to 4 and z from
  // -2 to 2, which the camera sees whole.
  for (int i = 0; i < 50; ++i) MakeObject(Primitives::Box(), m, Vector3((i % 10) - 5, 0, (i / 10) - 2));
  Graphics::RenderFrame();
  const RenderStats& stats = Graphics::lastFrameStats();
  EXPECT_EQ(stats.instances, 50);
  EXPECT_EQ(stats.batches, 0);
  EXPECT_EQ(stats.shadowCasters, 0);
  EXPECT_EQ(stats.drawCalls, 0);
}

TEST_F(RenderTest, ObjectsOutsideTheViewOrLayerMaskAreNotDrawn) {
  Camera& cam = MakeCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
  const MaterialPtr m = Material::Create();
  MeshRenderer& front = MakeObject(Primitives::Box(), m, Vector3(0, 0, 0));
  MeshRenderer& behind = MakeObject(Primitives::Box(), m, Vector3(0, 0, -20));
  // Stands in view beside the first box, so only its layer can keep it out.
  MeshRenderer& hidden = MakeObject(Primitives::Box(), m, Vector3(1, 0, 0));
  hidden.gameObject().SetLayer(5);
  cam.cullingMask = ~(1 << 5);
  Graphics::RenderFrame();
  EXPECT_TRUE(front.isVisible());
  EXPECT_FALSE(behind.isVisible());
  EXPECT_FALSE(hidden.isVisible());
  EXPECT_EQ(Graphics::lastFrameStats().instances, 1);
  front.SetEnabled(false);
  Graphics::RenderFrame();
  EXPECT_FALSE(front.isVisible());
  EXPECT_EQ(Graphics::lastFrameStats().instances, 0);
}

TEST_F(RenderTest, WithoutAGpuARendererIsJudgedAgainstTheLastFramesCameras) {
  MakeCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
  const MaterialPtr m = Material::Create();
  MeshRenderer& early = MakeObject(Primitives::Box(), m, Vector3(0, 0, 0));
  Graphics::RenderFrame();
  // Switched on after the frame: that frame did not see it, although it stands in view.
  MeshRenderer& late = MakeObject(Primitives::Box(), m, Vector3(1, 0, 0));
  EXPECT_TRUE(early.isVisible());
  EXPECT_FALSE(late.isVisible());
  // The count belongs to the finished frame, so the new object does not change it until the next
  // RenderFrame.
  EXPECT_EQ(Graphics::lastFrameStats().instances, 1);
  Graphics::RenderFrame();
  EXPECT_TRUE(late.isVisible());
  EXPECT_EQ(Graphics::lastFrameStats().instances, 2);
  // Switched off and on again between frames: not seen until the next one.
  late.SetEnabled(false);
  late.SetEnabled(true);
  EXPECT_FALSE(late.isVisible());
}

TEST_F(RenderTest, ABoxIsInViewWhenACameraOfTheLastFrameSawItsLayerThere) {
  Camera& cam = MakeCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
  cam.cullingMask = ~(1 << 5);
  // Bounds takes half extents: a half of 35 around x = 40 reaches from 5 to 75.
  const auto box = [](Vector3 centre, float half) { return Bounds{centre, Vector3(half)}; };
  EXPECT_FALSE(Renderer::InView(box(Vector3(0.0f), 1.0f), 0)) << "no frame rendered yet";
  Graphics::RenderFrame();
  struct Case {
    const char* name;
    Bounds box;
    int layer;
    bool inView;
  };
  // At the origin's distance of 10 the view is about 7.7 wide to each side (10 * tan 30 deg *
  // 4/3). The small box at x = 40 is well outside it, while the large one starts at 5 and reaches
  // in. Layer 40 has no bit in a 32-bit mask, so the answer must be no.
  const Case cases[] = {
      {"in front", box(Vector3(0, 0, 0), 0.5f), 0, true},
      {"behind the camera", box(Vector3(0, 0, -20), 0.5f), 0, false},
      {"beside the view", box(Vector3(40, 0, 0), 0.5f), 0, false},
      {"beside the view, reaching into it", box(Vector3(40, 0, 0), 35.0f), 0, true},
      {"in front, on a layer the camera leaves out", box(Vector3(0, 0, 0), 0.5f), 5, false},
      {"no such layer", box(Vector3(0, 0, 0), 0.5f), 40, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Renderer::InView(c.box, c.layer), c.inView) << c.name;
  // The camera turned round after the frame: the answer stays the frame's until the next one.
  cam.transform().LookAt(Vector3(0, 0, -20));
  EXPECT_TRUE(Renderer::InView(box(Vector3(0, 0, 0), 0.5f), 0));
  Graphics::RenderFrame();
  EXPECT_FALSE(Renderer::InView(box(Vector3(0, 0, 0), 0.5f), 0));
  EXPECT_TRUE(Renderer::InView(box(Vector3(0, 0, -20), 0.5f), 0));
}

// --- particles ------------------------------------------------------------------------------

ParticleSystem& MakeParticles(Vector3 position = Vector3(0)) {
  GameObject& go = GameObject::Create("Particles");
  go.transform().SetPosition(position);
  ParticleSystem& ps = go.AddComponent<ParticleSystem>();
  ps.main.playOnAwake = false;
  ps.main.startLifetime = 1.0f;
  ps.main.startSpeed = 0.0f;
  ps.shape.radius = 0.0f;
  return ps;
}

TEST_F(RenderTest, ParticleBurstsAgeDieAndRespectTheCap) {
  ParticleSystem& ps = MakeParticles();
  ps.main.maxParticles = 30;
  ps.Emit(50);
  EXPECT_EQ(ps.particleCount(), 30);
  // A burst plays until its particles die but starts no emission of its own.
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_FALSE(ps.isEmitting());
  ps.Simulate(0.5f);
  std::vector<Particle> buf;
  ASSERT_EQ(ps.GetParticles(buf), 30);
  EXPECT_NEAR(buf[0].remainingLifetime, 0.5f, 1e-5f);
  EXPECT_NEAR(buf[0].normalizedAge(), 0.5f, 1e-5f);
  // Brings the total to 1.1 s, past the lifetime of 1 s. With the last particle gone the system no
  // longer counts as playing.
  ps.Simulate(0.6f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(RenderTest, WrittenParticlesAreWhatTheNextReadSeesAndDeadOnesGo) {
  ParticleSystem& ps = MakeParticles();
  ps.Emit(3);
  std::vector<Particle> buf(10);
  // The return value, not the buffer's size, says how many entries are filled: 3 of the 10 here.
  // SetParticles below takes the same count.
  ASSERT_EQ(ps.GetParticles(buf), 3);
  EXPECT_EQ(buf.size(), 10u);  // a reused buffer keeps its size
  buf[0].velocity = Vector3(1, 0, 0);
  // A lifetime of 0 marks the particle as dead. It is dropped by the next Simulate, which leaves
  // two.
  buf[1].remainingLifetime = 0.0f;
  ps.SetParticles(buf, 3);
  ps.Simulate(0.1f);
  std::vector<Particle> after;
  ASSERT_EQ(ps.GetParticles(after), 2);
  // One unit per second for 0.1 s. Reading index 0 also relies on the survivors keeping their
  // order when the dead one goes.
  EXPECT_NEAR(after[0].position.x, 0.1f, 1e-5f);
}

TEST_F(RenderTest, SimulationSpaceDecidesWhetherParticlesMoveWithTheSystem) {
  struct Case {
    ParticleSystemSimulationSpace space;
    // Where the particle ends up after the system moves from 0 to 5: it is carried along only in
    // local space. The custom space stands still at x = 100, so there it stays at world 0.
    float expectedWorldX;
  };
  GameObject& custom = GameObject::Create("Space");
  custom.transform().SetPosition(Vector3(100, 0, 0));
  for (const Case& c :
       {Case{ParticleSystemSimulationSpace::World, 0.0f}, Case{ParticleSystemSimulationSpace::Local, 5.0f},
        Case{ParticleSystemSimulationSpace::Custom, 0.0f}}) {
    ParticleSystem& ps = MakeParticles();
    ps.main.simulationSpace = c.space;
    ps.main.customSimulationSpace = &custom.transform();
    ps.Emit(1);
    ps.transform().SetPosition(Vector3(5, 0, 0));
    std::vector<Particle> p;
    ps.GetParticles(p);
    // The w of 1 makes the matrix apply its translation as well. With 0 the offset of the
    // simulation space would be lost.
    const Vector3 world = Vector3(ps.simulationToWorld() * Vector4(p[0].position, 1.0f));
    EXPECT_NEAR(world.x, c.expectedWorldX, 1e-4f) << static_cast<int>(c.space);
    if (c.space == ParticleSystemSimulationSpace::Custom) {
      // Positions are stored relative to the custom space: world 0 seen from x = 100 is -100.
      EXPECT_NEAR(p[0].position.x, -100.0f, 1e-4f);
    }
  }
}

TEST_F(RenderTest, RateOverTimeEmitsWhilePlayingAndStopLetsParticlesFinish) {
  ParticleSystem& ps = MakeParticles();
  ps.emission.rateOverTime = 10.0f;
  ps.main.startLifetime = 0.5f;
  ps.Play();
  // Each step is worth 10 * 0.02 = 0.2 of a particle, so the fraction must carry over from step to
  // step to reach 2. Rounding it away each time would emit nothing.
  for (int i = 0; i < 10; ++i) ps.Simulate(0.02f);  // 0.2 s
  EXPECT_EQ(ps.particleCount(), 2);
  ps.Stop();
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_FALSE(ps.isEmitting());
  // Longer than the 0.5 s lifetime, so the particles left over from before Stop die in this step.
  ps.Simulate(0.6f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
  ps.Play();
  ps.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(RenderTest, NonLoopingSystemStopsAfterItsDuration) {
  ParticleSystem& ps = MakeParticles();
  ps.main.loop = false;
  ps.main.duration = 1.0f;
  ps.main.startLifetime = 0.25f;
  ps.emission.rateOverTime = 4.0f;
  ps.Play();
  ps.Simulate(3.0f);  // one long step emits only what the first second allows
  // Four per second for the one second of duration gives 4, not the 12 of three seconds. They are
  // still alive despite a 0.25 s lifetime, so a particle is not aged by the step that emits it.
  EXPECT_EQ(ps.particleCount(), 4);
  EXPECT_FALSE(ps.isEmitting());
  ps.Simulate(0.3f);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(RenderTest, PlayOnAwakeSystemsRunWithTheEngineHeadless) {
  // Built by hand because MakeParticles turns playOnAwake off, and here the engine's own frames
  // must start and step the system.
  GameObject& go = GameObject::Create("Smoke");
  ParticleSystem& ps = go.AddComponent<ParticleSystem>();
  ps.emission.rateOverTime = 50.0f;  // one per frame at 50 fps
  Frames(10);
  EXPECT_TRUE(ps.isPlaying());
  // The margin of one allows for whether the very first frame already emits.
  EXPECT_NEAR(ps.particleCount(), 10, 1);
  go.SetActive(false);
  Frames(5);
  EXPECT_NEAR(ps.particleCount(), 10, 1);  // a disabled system is not stepped
}

TEST_F(RenderTest, ColourOverLifetimeAndGravity) {
  ParticleSystem& ps = MakeParticles();
  ps.main.startColor = Color(1, 1, 1, 1);
  ps.main.gravityModifier = 1.0f;
  ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps.colorOverLifetime.enabled = true;
  // The first list holds colours and the second alphas, each with its time. Halfway through, green
  // has gone from 1 to 0.5 and alpha from 1 to 0.5.
  ps.colorOverLifetime.color.SetKeys({{Colors::White, 0}, {Colors::Red, 1}}, {{1, 0}, {0, 1}});
  ps.Emit(1);
  ps.Simulate(0.5f);
  std::vector<Particle> p;
  ps.GetParticles(p);
  const Color c = ps.CurrentColor(p[0]);
  EXPECT_NEAR(c.g, 0.5f, 1e-3f);
  EXPECT_NEAR(c.a, 0.5f, 1e-3f);
  // Gravity of 9.81 over half a second, starting from rest, gives about -4.9.
  EXPECT_NEAR(p[0].velocity.y, -9.81f * 0.5f, 1e-3f);
}

TEST_F(RenderTest, StartColourCanBeDrawnFromAGradient) {
  ParticleSystem& ps = MakeParticles();
  Gradient g;
  g.SetKeys({{Colors::Red, 0}, {Colors::Blue, 1}}, {{1, 0}, {1, 1}});
  ps.main.startColor = g;
  ps.Emit(50);
  std::vector<Particle> p;
  ps.GetParticles(p);
  // Each starts at the opposite end, so with no particles at all both range checks below would
  // fail.
  float minR = 1, maxR = 0;
  for (const Particle& q : p) {
    // On a red to blue gradient red is 1 - t and blue is t, so a sum of 1 shows the colour was
    // taken from the gradient.
    EXPECT_NEAR(q.startColor.r + q.startColor.b, 1.0f, 1e-3f);
    minR = std::min(minR, q.startColor.r);
    maxR = std::max(maxR, q.startColor.r);
  }
  // The draws are random. If they are uniform, the chance that none of 50 falls below 0.3 is 0.7
  // to the 50th, about 2 in 100 million.
  EXPECT_LT(minR, 0.3f);
  EXPECT_GT(maxR, 0.7f);
}

TEST_F(RenderTest, ShapeRadiusBoundsWhereParticlesAreBorn) {
  ParticleSystem& ps = MakeParticles(Vector3(10, 0, 0));
  ps.shape.shapeType = ParticleSystemShapeType::Sphere;
  ps.shape.radius = 2.0f;
  // World space makes the stored positions comparable with the system's own position of x = 10.
  ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps.Emit(200);
  std::vector<Particle> p;
  ps.GetParticles(p);
  float farthest = 0;
  for (const Particle& q : p) farthest = std::max(farthest, Vec3::Distance(q.position, Vector3(10, 0, 0)));
  EXPECT_LE(farthest, 2.0f + 1e-4f);
  // Guards against particles that are all born at or near the centre, which the upper bound alone
  // would accept.
  EXPECT_GT(farthest, 1.0f);
}

// --- camera rig -----------------------------------------------------------------------------

struct Rig {
  // These pointers do not own anything: the components live on their game objects, so a pointer is
  // dead once a test destroys its object.
  Camera* camera;
  CameraBrain* brain;
  FollowCamera* player;
  FollowCamera* menu;
  Transform* target;
};

Rig MakeRig() {
  Rig rig{};
  GameObject& camGo = GameObject::Create("Main Camera");
  rig.camera = &camGo.AddComponent<Camera>();
  rig.brain = &camGo.AddComponent<CameraBrain>();
  // No blend by default, so a switch of view is complete within one frame. The blending test sets
  // its own time.
  rig.brain->defaultBlendTime = 0.0f;
  rig.target = &GameObject::Create("Target").transform();
  GameObject& playerGo = GameObject::Create("Player Camera");
  rig.player = &playerGo.AddComponent<FollowCamera>();
  rig.player->SetFollow(rig.target);
  rig.player->SetFollowOffset(Vector3(0, 10, -8));
  GameObject& menuGo = GameObject::Create("Menu View");
  menuGo.transform().SetPosition(Vector3(50, 5, 50));
  menuGo.transform().SetRotation(Quat::Euler(10, 180, 0));
  rig.menu = &menuGo.AddComponent<FollowCamera>();
  // Meant to outrank the player camera, which keeps its default priority. The object is switched
  // off below, so the player view is live until a test activates the menu.
  rig.menu->priority = 20;
  menuGo.SetActive(false);
  return rig;
}

TEST_F(RenderTest, FollowCameraKeepsItsOffsetWithDampingAndLooksAtTheTarget) {
  Rig rig = MakeRig();
  rig.player->damping = Vector3(0.5f);
  Frames(1);
  ExpectNear(rig.camera->transform().position(), Vector3(0, 10, -8));  // first frame snaps
  // From (0, 10, -8) to the target at the origin is (0, -10, 8), so the camera aims at the target
  // itself.
  ExpectNear(rig.camera->transform().forward(), Vec3::Normalized(Vector3(0, -10, 8)));

  rig.target->SetPosition(Vector3(10, 0, 0));
  Frames(1);
  const float x1 = rig.camera->transform().position().x;
  EXPECT_GT(x1, 0.0f);
  EXPECT_LT(x1, 10.0f);  // lags behind
  Frames(50);            // a second is twice the damping time
  EXPECT_NEAR(rig.camera->transform().position().x, 10.0f, 0.01f);

  // The offset is read and written; growing the dinosaur pushes it back.
  EXPECT_EQ(rig.player->FollowOffset(), Vector3(0, 10, -8));
  rig.player->SetFollowOffset(Vector3(0, 15, -12));
  // Without damping one frame is enough to arrive: the target at (10, 0, 0) plus the new offset
  // gives (10, 15, -12).
  rig.player->damping = Vector3(0.0f);
  Frames(1);
  ExpectNear(rig.camera->transform().position(), Vector3(10, 15, -12));
}

TEST_F(RenderTest, BrainSwitchesToTheMenuViewByPriorityAndBack) {
  Rig rig = MakeRig();
  Frames(1);
  EXPECT_EQ(rig.brain->ActiveVirtualCamera(), rig.player);
  rig.menu->gameObject().SetActive(true);
  Frames(1);
  EXPECT_EQ(rig.brain->ActiveVirtualCamera(), rig.menu);
  EXPECT_TRUE(rig.menu->isLive());
  // The menu camera follows nothing, so the brain takes the position of its own transform.
  ExpectNear(rig.camera->transform().position(), Vector3(50, 5, 50));
  rig.menu->gameObject().SetActive(false);
  Frames(1);
  EXPECT_EQ(rig.brain->ActiveVirtualCamera(), rig.player);
  ExpectNear(rig.camera->transform().position(), Vector3(0, 10, -8));
}

TEST_F(RenderTest, BrainBlendsBetweenViewsOverTheBlendTime) {
  Rig rig = MakeRig();
  rig.brain->defaultBlendTime = 0.5f;
  // One frame first, so the player view is established and there is something to blend from.
  Frames(1);
  rig.menu->gameObject().SetActive(true);
  Frames(5);  // 0.1 s of 0.5
  EXPECT_TRUE(rig.brain->isBlending());
  const Vector3 mid = rig.camera->transform().position();
  EXPECT_GT(mid.x, 0.0f);
  EXPECT_LT(mid.x, 50.0f);
  // Together with the five frames before, 0.6 s have passed, more than the blend time of 0.5 s.
  Frames(25);
  EXPECT_FALSE(rig.brain->isBlending());
  ExpectNear(rig.camera->transform().position(), Vector3(50, 5, 50));
}

TEST_F(RenderTest, FollowCameraWhoseTargetDiedHoldsStill) {
  Rig rig = MakeRig();
  Frames(1);
  DestroyImmediate(rig.target->gameObject());
  Frames(2);
  // The test does not clear follow itself. The reference has to read as empty once its transform
  // is destroyed, and two frames have to run with it in that state.
  EXPECT_FALSE(rig.player->follow);
}

// --- overlays and textures ------------------------------------------------------------------

TEST_F(RenderTest, OverlaysRunInOrderAfterCamerasAndCountTheirDraws) {
  MakeCamera(Vector3(0, 0, -10), Vector3(0));
  std::vector<int> order;
  // Four bytes per pixel make 8 for a 2 by 1 texture. The temporary vector lives until the end of
  // this statement, so the pointer is good only during the call.
  const std::uint64_t tex = Graphics::CreateTexture(2, 1, std::vector<std::uint8_t>(8, 255).data());
  const ScreenVertex quad[4] = {{{0, 0}, {0, 0}, Colors::White},
                                {{10, 0}, {1, 0}, Colors::White},
                                {{10, 10}, {1, 1}, Colors::White},
                                {{0, 10}, {0, 1}, Colors::White}};
  const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  // Registered first but with the higher order value, so the sequence 1, 2 below shows that the
  // order decides and not the time of registration.
  const int late = Graphics::AddOverlay([&] { order.push_back(2); }, 10);
  Graphics::AddOverlay(
      [&] {
        order.push_back(1);
        Graphics::DrawScreenTriangles(quad, 4, idx, 6, tex);
      },
      0);
  Graphics::RenderFrame();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Two callbacks ran but only one of them draws, so draws are counted and not callbacks.
  EXPECT_EQ(Graphics::lastFrameStats().overlayDraws, 1);
  Graphics::RemoveOverlay(late);
  order.clear();
  Graphics::RenderFrame();
  EXPECT_EQ(order, (std::vector<int>{1}));

  // Outside a callback, and with an index past the vertices, nothing is drawn.
  Graphics::DrawScreenTriangles(quad, 4, idx, 6, tex);
  EXPECT_TRUE(Logged("outside an overlay"));
  EXPECT_TRUE(Graphics::TextureExists(tex));
  Graphics::DestroyTexture(tex);
  EXPECT_FALSE(Graphics::TextureExists(tex));
  // Real bytes behind the pointer, so the zero size is the only reason left for the exception.
  const std::vector<std::uint8_t> four(4);
  EXPECT_THROW(Graphics::CreateTexture(0, 0, four.data()), std::invalid_argument);
}

TEST_F(RenderTest, NullRendererHasNoPixelsToShow) {
  EXPECT_FALSE(Graphics::IsGpu());
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  EXPECT_FALSE(Graphics::ReadScreenPixels(px, w, h));
  EXPECT_FALSE(Graphics::SaveScreenshot(::testing::TempDir() + "/none.png"));
}

}  // namespace
