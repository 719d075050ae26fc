// Rendering on a real GL context (Mesa's software renderer under Xvfb in CI). Every test
// skips when no window or GL 3.3 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/render/render.h"
#include "tests/platform/render/render_scene.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;
using namespace render_test;

class RenderGlTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    RenderSettings::Reset();
    RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1.0f);
    WindowSettings settings;
    settings.width = 160;
    settings.height = 120;
    settings.highDpi = false;
    settings.resizable = false;
    settings.vsync = false;
    if (!Window::Open(settings)) GTEST_SKIP() << "no display or GL 3.3 context";
    Graphics::Install();
  }
  void TearDown() override {
    EngineTest::TearDown();
    Graphics::Uninstall();
    Window::Close();
    Screen::Reset();
  }

  struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    Color At(int x, int y) const {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      return Color(p[0], p[1], p[2], p[3]) / 255.0f;
    }
  };
  Pixels Read() {
    Pixels px;
    EXPECT_TRUE(Graphics::ReadScreenPixels(px.rgba, px.width, px.height));
    return px;
  }
  static void ExpectColor(Color got, Color want, float tolerance = 0.03f) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
  }
};

// A camera looking straight down at a box standing on nothing, lit from straight above: its
// top face shows colour x (ambient 0.2 + sun 0.8) = colour.
TEST_F(RenderGlTest, ClearColourAroundALitBoxAndAParticleBurst) {
  const Color clear(0.1f, 0.2f, 0.3f, 1.0f);
  Camera& cam = MakeCamera(Vector3(0, 10, 0), Vector3(0, 0, 0), clear);
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  MakeSun(0.8f);
  const Color boxColour(0.8f, 0.4f, 0.1f, 1.0f);
  MakeObject(Primitives::Box(Vector3(2, 2, 2)), Material::Create(boxColour), Vector3(0, 0, 0));
  Graphics::RenderFrame();
  ASSERT_TRUE(Graphics::IsGpu());
  EXPECT_GE(Graphics::lastFrameStats().drawCalls, 1);

  Pixels px = Read();
  ASSERT_EQ(px.width, Screen::width());
  ExpectColor(px.At(2, 2), clear);
  ExpectColor(px.At(px.width - 3, px.height - 3), clear);
  const Vector3 centre = cam.WorldToScreenPoint(Vector3(0, 1, 0));
  ExpectColor(px.At(static_cast<int>(centre.x), static_cast<int>(centre.y)), boxColour);

  // A white burst to the left of the box shows up where nothing was drawn before.
  GameObject& fx = GameObject::Create("Burst");
  fx.transform().SetPosition(Vector3(-3.5f, 1, 0));
  ParticleSystem& ps = fx.AddComponent<ParticleSystem>();
  ps.main.playOnAwake = false;
  ps.main.startSpeed = 0.0f;
  ps.main.startSize = 1.5f;
  ps.main.startColor = Colors::White;
  ps.shape.radius = 0.0f;
  ps.Emit(20);
  Graphics::RenderFrame();
  const Vector3 spot = cam.WorldToScreenPoint(Vector3(-3.5f, 1, 0));
  px = Read();
  const Color burst = px.At(static_cast<int>(spot.x), static_cast<int>(spot.y));
  EXPECT_GT(burst.r, clear.r + 0.4f);
  EXPECT_GT(burst.g, clear.g + 0.4f);
  EXPECT_GE(Graphics::lastFrameStats().particles, 20);
}

TEST_F(RenderGlTest, ShadowOfABoxDarkensTheGroundUnderIt) {
  Camera& cam = MakeCamera(Vector3(0, 20, 0), Vector3(0, 0, 0));
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  // The sun leans so the shadow falls beside the box, where the camera sees ground.
  Light& sun = MakeSun(0.8f);
  sun.transform().SetRotation(Quat::LookRotation(Vector3(1, -1, 0), Vectors::Up));
  sun.shadowStrength = 1.0f;
  const MaterialPtr ground = Material::Create(Colors::White);
  MakeObject(Primitives::Plane(Vector2(30, 30)), ground, Vector3(0));
  MakeObject(Primitives::Box(Vector3(2, 4, 2)), Material::Create(Colors::White), Vector3(0, 2, 0));
  Graphics::RenderFrame();
  const Pixels px = Read();
  const Vector3 shaded = cam.WorldToScreenPoint(Vector3(2.5f, 0, 0));
  const Vector3 open = cam.WorldToScreenPoint(Vector3(-4.0f, 0, 0));
  const float dark = px.At(static_cast<int>(shaded.x), static_cast<int>(shaded.y)).r;
  const float lit = px.At(static_cast<int>(open.x), static_cast<int>(open.y)).r;
  EXPECT_LT(dark, lit - 0.3f);
  EXPECT_NEAR(dark, 0.2f, 0.05f);  // ambient only
}

// Strips of ground, each with another kind of material, half in the shadow of a long wall and
// half in the open. Each kind draws with its own shader variant; every one must still get the
// light, the shadow, its texture and the camera of the frame it is drawn in, also after the
// camera and the light changed.
TEST_F(RenderGlTest, EveryKindOfMaterialGetsItsLightShadowAndTexture) {
  Camera& cam = MakeCamera(Vector3(0, 20, 0), Vector3(0), Colors::Black);
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  cam.orthographic = true;
  cam.orthographicSize = 8.0f;
  Light& sun = MakeSun(0.8f);
  sun.transform().SetRotation(Quat::LookRotation(Vector3(1, -1, 0), Vectors::Up));
  sun.shadowStrength = 1.0f;
  MakeObject(Primitives::Box(Vector3(2, 4, 30)), Material::Create(Colors::White), Vector3(0, 2, 0));
  const float open = 0.2f + 0.8f * std::sqrt(0.5f);  // ambient and the sun at 45 degrees
  auto tinted = std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>{128, 255, 255, 255});
  struct Strip {
    const char* kind;
    MaterialPtr material;
    bool receiveShadows;
    Color inShadow, inOpen;
  };
  std::vector<Strip> strips;
  strips.push_back(
      {"lit", Material::Create(Colors::White), true, Color(0.2f, 0.2f, 0.2f, 1), Color(open, open, open, 1)});
  strips.push_back({"lit, no shadows received", Material::Create(Colors::White), false, Color(open, open, open, 1),
                    Color(open, open, open, 1)});
  const Color flat(0.3f, 0.6f, 0.9f, 1.0f);
  strips.push_back({"unlit", Material::Create(flat), true, flat, flat});
  strips.back().material->lit = false;
  strips.push_back({"lit, textured", Material::Create(Colors::White), true, Color(0.1f, 0.2f, 0.2f, 1),
                    Color(0.5f * open, open, open, 1)});
  strips.back().material->SetMainTexture(tinted);
  for (std::size_t i = 0; i < strips.size(); ++i) {
    MeshRenderer& r = MakeObject(Primitives::Plane(Vector2(12, 2)), strips[i].material,
                                 Vector3(0, 0, -6.0f + 3.0f * static_cast<float>(i)));
    r.receiveShadows = strips[i].receiveShadows;
  }
  // Half a red glass pane over the open half of the unlit strip.
  const MaterialPtr glass = Material::Create(Color(1, 0, 0, 0.5f));
  glass->lit = false;
  glass->blendMode = Material::BlendMode::Transparent;
  MakeObject(Primitives::Plane(Vector2(2, 2)), glass, Vector3(-5, 0.5f, 0));

  auto check = [&](const char* when) {
    Graphics::RenderFrame();
    const Pixels px = Read();
    auto at = [&](Vector3 world) {
      const Vector3 p = cam.WorldToScreenPoint(world);
      return px.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    for (std::size_t i = 0; i < strips.size(); ++i) {
      SCOPED_TRACE(std::string(when) + ": " + strips[i].kind);
      const float z = -6.0f + 3.0f * static_cast<float>(i);
      ExpectColor(at(Vector3(3, 0, z)), strips[i].inShadow, 0.05f);
      ExpectColor(at(Vector3(-3, 0, z)), strips[i].inOpen, 0.05f);
    }
    SCOPED_TRACE(when);
    ExpectColor(at(Vector3(-5, 0, 0)), Color(0.5f + 0.5f * flat.r, 0.5f * flat.g, 0.5f * flat.b, 1), 0.05f);
  };
  check("first frame");
  cam.transform().SetPosition(Vector3(1, 20, -1));
  sun.shadows = LightShadows::Soft;
  check("camera moved, soft shadows");
}

// Boxes of one kind share one instanced draw over a wide ground drawn after them: one switched
// off is gone, one moved shows where it is now and no longer where it was, the rest stay.
TEST_F(RenderGlTest, ABatchedBoxSwitchedOffIsGoneAndAMovedOneShowsWhereItIsNow) {
  Camera& cam = MakeCamera(Vector3(0, 20, 0), Vector3(0), Colors::Black);
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  cam.orthographic = true;
  cam.orthographicSize = 6.0f;
  const Color groundColour(0.2f, 0.6f, 0.2f, 1.0f), boxColour(0.9f, 0.3f, 0.1f, 1.0f);
  const MaterialPtr ground = Material::Create(groundColour);
  ground->lit = false;
  MakeObject(Primitives::Box(Vector3(200, 1, 200)), ground, Vector3(0, -0.5f, 0));
  const MaterialPtr paint = Material::Create(boxColour);
  paint->lit = false;
  const MeshPtr box = Primitives::Box(Vector3(1.5f, 1, 1.5f));
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 4; ++i) boxes.push_back(&MakeObject(box, paint, Vector3(-4.5f + 3.0f * i, 0.5f, 0)));
  auto at = [&](const Pixels& px, float x, float z) {
    const Vector3 p = cam.WorldToScreenPoint(Vector3(x, 1, z));
    return px.At(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  Graphics::RenderFrame();
  EXPECT_LE(Graphics::lastFrameStats().batches, 2);  // the boxes are one batch, the ground another
  Pixels px = Read();
  for (int i = 0; i < 4; ++i) ExpectColor(at(px, -4.5f + 3.0f * i, 0), boxColour);
  ExpectColor(at(px, 0, 3), groundColour);

  boxes[1]->gameObject().SetActive(false);
  boxes[2]->SetEnabled(false);
  boxes[3]->transform().SetPosition(Vector3(0, 0.5f, 3));
  Graphics::RenderFrame();
  px = Read();
  ExpectColor(at(px, -4.5f, 0), boxColour);
  ExpectColor(at(px, -1.5f, 0), groundColour);
  ExpectColor(at(px, 1.5f, 0), groundColour);
  ExpectColor(at(px, 4.5f, 0), groundColour);
  ExpectColor(at(px, 0, 3), boxColour);
}

// The shadow map covers only what the camera can see take a shadow, yet a caster outside the
// view still throws its shadow into it; a view with nothing that takes shadows has no shadow pass.
TEST_F(RenderGlTest, ACasterOutOfViewShadowsWhatIsInViewAndAViewOfNothingHasNoShadowPass) {
  Camera& cam = MakeCamera(Vector3(0, 10, -10), Vector3(0));
  cam.fieldOfView = 30.0f;
  Light& sun = MakeSun(0.8f);
  sun.transform().SetRotation(Quat::LookRotation(Vector3(1, -0.5f, 0), Vectors::Up));
  sun.shadowStrength = 1.0f;
  MeshRenderer& ground = MakeObject(Primitives::Plane(Vector2(60, 60)), Material::Create(Colors::White), Vector3(0));
  ground.shadowCastingMode = ShadowCastingMode::Off;
  // A pole far to the left: its shadow, sixteen units long, crosses the middle of the view.
  MakeObject(Primitives::Box(Vector3(1, 8, 1)), Material::Create(Colors::White), Vector3(-12, 4, 0));
  for (const Vector3 corner : {Vector3(-11.5f, 0, 0), Vector3(-11.5f, 8, 0), Vector3(-11.5f, 8, -0.5f)}) {
    EXPECT_LT(cam.WorldToScreenPoint(corner).x, 0.0f) << "the pole must stay out of view";
  }
  Graphics::RenderFrame();
  EXPECT_EQ(Graphics::lastFrameStats().shadowCasters, 1);
  const Pixels px = Read();
  auto at = [&](Vector3 world) {
    const Vector3 p = cam.WorldToScreenPoint(world);
    return px.At(static_cast<int>(p.x), static_cast<int>(p.y)).r;
  };
  EXPECT_NEAR(at(Vector3(0, 0, 0)), 0.2f, 0.05f);  // ambient only
  EXPECT_NEAR(at(Vector3(0, 0, 2.5f)), 0.2f + 0.8f * (0.5f / std::sqrt(1.25f)), 0.05f);

  cam.transform().SetRotation(Quat::LookRotation(Vectors::Up, Vectors::Forward));  // the sky
  Graphics::RenderFrame();
  EXPECT_EQ(Graphics::lastFrameStats().instances, 0);
  EXPECT_EQ(Graphics::lastFrameStats().shadowCasters, 0);
}

TEST_F(RenderGlTest, AFrameDrawnOnTheGpuAnswersWhatWasInViewAsTheHeadlessOneDoes) {
  MakeCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
  MeshRenderer& shown = MakeObject(Primitives::Box(), Material::Create(), Vector3(0, 0, 0));
  Graphics::RenderFrame();
  EXPECT_TRUE(shown.isVisible());
  EXPECT_TRUE(Renderer::InView(Bounds{Vector3(0.0f), Vector3(0.5f)}, 0));
  EXPECT_FALSE(Renderer::InView(Bounds{Vector3(0, 0, -20), Vector3(0.5f)}, 0));
}

TEST_F(RenderGlTest, CameraIntoARenderTextureAndTheOverlayShowsIt) {
  const Color clear(0.9f, 0.1f, 0.1f, 1.0f);
  Camera& preview = MakeCamera(Vector3(0, 0, -5), Vector3(0), clear);
  preview.gameObject().SetTag("Untagged");
  preview.targetTexture = std::make_shared<RenderTexture>(64, 32);
  Camera& screenCam = MakeCamera(Vector3(0, 0, -5), Vector3(0), Colors::Black);
  (void)screenCam;
  const std::uint64_t handle = preview.targetTexture->textureHandle();
  Graphics::AddOverlay([handle] {
    const ScreenVertex quad[4] = {{{0, 0}, {0, 0}, Colors::White},
                                  {{40, 0}, {1, 0}, Colors::White},
                                  {{40, 40}, {1, 1}, Colors::White},
                                  {{0, 40}, {0, 1}, Colors::White}};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    Graphics::DrawScreenTriangles(quad, 4, idx, 6, handle);
  });
  Graphics::RenderFrame();
  std::vector<std::uint8_t> rt;
  ASSERT_TRUE(preview.targetTexture->ReadPixels(rt));
  ASSERT_EQ(rt.size(), 64u * 32u * 4u);
  EXPECT_NEAR(rt[0] / 255.0f, 0.9f, 0.02f);
  const Pixels px = Read();
  ExpectColor(px.At(20, 20), clear);  // the overlay shows the texture
  ExpectColor(px.At(100, 100), Colors::Black);
}

// Unlit surfaces show their texture and vertex colours exactly; the offset slides the texture.
TEST_F(RenderGlTest, TextureOffsetAndVertexColoursReachTheScreen) {
  Camera& cam = MakeCamera(Vector3(0, 10, 0), Vector3(0), Colors::Black);
  cam.transform().SetRotation(Quat::LookRotation(Vectors::Down, Vectors::Forward));
  cam.orthographic = true;
  cam.orthographicSize = 3.0f;
  // Two texels: red on the left (u < 0.5), blue on the right.
  auto texture = std::make_shared<Texture2D>(2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
  texture->filterMode = Texture2D::FilterMode::Point;
  const MaterialPtr textured = Material::Create(Colors::White);
  textured->lit = false;
  textured->SetMainTexture(texture);
  MakeObject(Primitives::Plane(Vector2(4, 2)), textured, Vector3(0, 0, 1.5f));
  // Below it a merged model whose parts carry green and yellow vertex colours.
  const MaterialPtr painted = Material::Create(Colors::White);
  painted->lit = false;
  painted->useVertexColors = true;
  const MeshPtr plane = Primitives::Plane(Vector2(2, 2));
  MakeObject(CombineMeshes({{plane, glm::translate(Matrix4x4(1.0f), Vector3(-1, 0, 0)), Colors::Green},
                            {plane, glm::translate(Matrix4x4(1.0f), Vector3(1, 0, 0)), Colors::Yellow}}),
             painted, Vector3(0, 0, -1.5f));
  auto at = [&](Vector3 world) {
    const Vector3 p = cam.WorldToScreenPoint(world);
    return Read().At(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  Graphics::RenderFrame();
  ExpectColor(at(Vector3(-1, 0, 1.5f)), Colors::Red);
  ExpectColor(at(Vector3(1, 0, 1.5f)), Colors::Blue);
  ExpectColor(at(Vector3(-1, 0, -1.5f)), Colors::Green);
  ExpectColor(at(Vector3(1, 0, -1.5f)), Colors::Yellow);
  textured->SetMainTextureOffset(Vector2(0.5f, 0.0f));
  Graphics::RenderFrame();
  ExpectColor(at(Vector3(-1, 0, 1.5f)), Colors::Blue);
}

TEST_F(RenderGlTest, ScreenshotWritesAPng) {
  MakeCamera(Vector3(0, 0, -5), Vector3(0));
  Graphics::RenderFrame();
  const std::string path = ::testing::TempDir() + "/render_gl_test_shot.png";
  std::remove(path.c_str());
  ASSERT_TRUE(Graphics::SaveScreenshot(path));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_FALSE(Graphics::SaveScreenshot("/nonexistent-dir/x/shot.png"));
  std::remove(path.c_str());
}

// Batching happens only where a GPU draws.
TEST_F(RenderGlTest, ThousandsOfObjectsOfFewKindsCostOneDrawPerKindAndPass) {
  MakeCamera(Vector3(0, 60, -60), Vector3(0, 0, 0));
  MakeSun(0.8f, LightShadows::Hard);
  std::vector<MeshPtr> meshes = {Primitives::Box(), Primitives::Sphere(), Primitives::Capsule(),
                                 Primitives::Cylinder()};
  std::vector<MaterialPtr> materials;
  for (int k = 0; k < 5; ++k) materials.push_back(Material::Create(Color(0.2f * k, 0.5f, 0.5f, 1)));
  for (int i = 0; i < 1000; ++i) {
    MeshRenderer& r = MakeObject(meshes[i % 4], materials[(i / 4) % 5], Vector3((i % 40) - 20, 0, (i / 40) - 12));
    // Per-object colour changes do not split batches.
    if (i % 7 == 0) r.material()->SetColor(Colors::Red);
  }
  Graphics::RenderFrame();
  const RenderStats& stats = Graphics::lastFrameStats();
  EXPECT_GT(stats.instances, 500);
  // Four meshes: at most four shadow batches and four camera batches, each one draw.
  EXPECT_LE(stats.batches, 8);
  EXPECT_GE(stats.batches, 2);
  EXPECT_GE(stats.drawCalls, stats.batches);
}

}  // namespace
