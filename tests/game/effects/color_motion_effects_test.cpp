// Colour and motion helpers: palettes, colour animations, material and vertex colours, scrolling
// gradients and textures, clips, random wobbles with their manager, screen followers and the
// delayed scene load.
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/color_effects.h"
#include "game/effects/motion_effects.h"
#include "game/effects/scene_loading.h"
#include "game/effects/stalker.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

// Each test builds its objects in an empty scene, adds the component under test, moves time on
// with Frames(n) at 0.02 s a frame and then reads materials, meshes or transforms. Several tests
// keep a pointer to the asset they started with, because the rule they check is that a component
// changes its own copy and leaves the shared one alone.
class ColorMotionTest : public testing_support::EngineTest {
protected:
  // An object drawn with a shared material, as parts draw.
  platform::MeshRenderer& Drawn(const std::string& name, const platform::MaterialPtr& shared) {
    GameObject& object = GameObject::Create(name);
    object.AddComponent<platform::MeshFilter>().SetSharedMesh(platform::Primitives::Box());
    auto& renderer = object.AddComponent<platform::MeshRenderer>();
    // The renderer gets the very pointer the test holds, so comparing or reading that pointer
    // later tells whether a component wrote to the shared material or to a copy.
    renderer.SetSharedMaterial(shared);
    return renderer;
  }
};

// All four channels are compared, alpha included, with a small tolerance for blended floats.
// EXPECT rather than ASSERT lets every wrong channel be reported in one run.
void ExpectColor(Color actual, Color expected, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " channel " << i;
}

TEST_F(ColorMotionTest, CyclingANegativeIndexBlendsToThePaletteCountedFromTheEnd) {
  auto shared = platform::Material::Create(platform::Colors::White);
  platform::MeshRenderer& a = Drawn("A", shared);
  GameObject& camObject = GameObject::Create("Camera");
  auto& camera = camObject.AddComponent<platform::Camera>();
  camera.backgroundColor = Color(0, 0, 0, 1);
  auto& cycler = GameObject::Create("Palette").AddComponent<PaletteCycler>();
  cycler.backgroundCamera.Reset(&camera);
  // The second reference is left empty on purpose: the cycler must warn about it and still colour
  // the first renderer.
  cycler.affectedRenderers = {platform::Ref<GameObject>(&a.gameObject()), platform::Ref<GameObject>()};
  cycler.cycleLerpTime = 1.0f;
  // Each palette has one renderer colour in red and a background in green of the same value, so a
  // mix-up of the two would show in the channels.
  for (float v : {0.1f, 0.2f, 0.8f}) cycler.regularPalettes.push_back(Palette{{Color(v, 0, 0, 1)}, Color(0, v, 0, 1)});

  cycler.CycleRegular(-1);
  // With three palettes -1 becomes 3 - 1 = 2. The index already names the target palette when the
  // call returns, before any blending has been seen.
  EXPECT_EQ(cycler.CurrentIndex(), 2);
  // 25 frames are 0.5 s of a 1 s blend: red goes from 1 to 0.8 and stands at 0.9, the background's
  // green from 0 to 0.8 stands at 0.4. The 0.03 tolerance absorbs a frame more or less.
  Frames(25);  // half-way (frames of 0.02 s)
  EXPECT_NEAR(a.material()->color().r, 0.9f, 0.03f) << "white half-way to 0.8";
  EXPECT_NEAR(camera.backgroundColor.g, 0.4f, 0.03f);
  // 55 frames in all make 1.1 s, past the blend time, so the colours must now be the palette's own
  // and not merely close to them.
  Frames(30);
  ExpectColor(a.material()->color(), Color(0.8f, 0, 0, 1), "renderer");
  ExpectColor(camera.backgroundColor, Color(0, 0.8f, 0, 1), "camera");
  ExpectColor(shared->color(), platform::Colors::White, "the shared material");
  EXPECT_TRUE(Logged("[NULL] renderer")) << "the missing second renderer is skipped with a warning";

  cycler.cycleLerpTime = 0.0f;  // no division by zero: set at the next frame
  cycler.CycleRegular(3);
  Frames(1);
  ExpectColor(a.material()->color(), Color(0.1f, 0, 0, 1), "index 3 of 3 is the first");
}

TEST_F(ColorMotionTest, AColourAnimationFollowsItsCurveAndEndsEvenWithoutSpeed) {
  auto shared = platform::Material::Create(platform::Colors::White, "Body");
  platform::MeshRenderer& r = Drawn("Animated", shared);
  auto& anim = r.gameObject().AddComponent<ColorAnimation>();
  anim.material = "Bo";  // matched by the start of the name
  anim.speed = 2.0f;
  // The component needs a frame to find its material and copy it. The ASSERT stops the test if
  // that failed, since the pointer is dereferenced from here on.
  Frames(1);
  ASSERT_TRUE(anim.AnimatedMaterial());
  EXPECT_NE(anim.AnimatedMaterial(), shared) << "a copy for this renderer only";
  anim.StartAnim(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
  // Progress grows by speed times frame time: 12 x 0.02 x 2 = 0.48. At speed 2 the whole animation
  // takes 0.5 s, or 25 frames, so the 20 further frames below run past its end.
  Frames(12);  // t = 0.48 after the first step
  EXPECT_NEAR(anim.AnimatedMaterial()->color().r, 0.5f, 0.05f);
  Frames(20);
  EXPECT_FALSE(anim.IsAnimating());
  ExpectColor(anim.AnimatedMaterial()->color(), Color(1, 1, 1, 1), "end colour");
  ExpectColor(shared->color(), platform::Colors::White, "shared untouched");

  // With a speed of 0 progress would never grow, so the end has to be reached by a separate rule.
  anim.speed = 0.0f;
  anim.StartAnim(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
  Frames(2);
  EXPECT_FALSE(anim.IsAnimating()) << "a zero speed jumps to the end instead of running for ever";
  ExpectColor(anim.AnimatedMaterial()->color(), Color(0, 0, 1, 1), "end colour at once");
  // Stop takes the colour to leave behind and applies it within the call; no frame passes before
  // the check.
  anim.Stop(Color(0, 1, 0, 1));
  ExpectColor(anim.AnimatedMaterial()->color(), Color(0, 1, 0, 1), "stop colour");
}

TEST_F(ColorMotionTest, MaterialColoursAreOwnCopiesUnlessShared) {
  auto shared = platform::Material::Create(platform::Colors::White);
  platform::MeshRenderer& one = Drawn("One", shared);
  platform::MeshRenderer& two = Drawn("Two", shared);
  auto& own = one.gameObject().AddComponent<SetMaterialColors>();
  auto& state = one.gameObject().AddComponent<SetColor>();
  // The colour travels from SetColor to its target SetMaterialColors and on to the renderer, while
  // onSetColor passes the same colour to listeners.
  state.colorTarget.Reset(&own);
  state.colorActive = Color(1, 0, 0, 1);
  // Starts at zero so that red can only have come through the event.
  Color heard{0.0f};
  state.onSetColor.Add([&heard](Color c) { heard = c; });
  state.SetActive();
  ExpectColor(heard, Color(1, 0, 0, 1), "event");
  // Both renderers were given the same pointer, so red here and white on the other can only mean
  // that this renderer's slot now holds another material.
  ExpectColor(one.sharedMaterial()->color(), Color(1, 0, 0, 1), "this object");
  ExpectColor(two.sharedMaterial()->color(), platform::Colors::White, "the other object");

  auto& everyone = two.gameObject().AddComponent<SetMaterialColors>();
  // With isShared set the colour goes into the material itself, and so to whatever else is drawn
  // with it. One call writes both property names, which is why each is read back.
  everyone.isShared = true;
  everyone.SetColor(std::vector<std::string>{"_Color", "_EmissionColor"}, Color(0, 0, 1, 1));
  ExpectColor(shared->color(), Color(0, 0, 1, 1), "shared material");
  ExpectColor(shared->GetColor("_EmissionColor"), Color(0, 0, 1, 1), "second name");

  MaterialColorHelper empty;
  empty.SetColor("_Color", Color(1.0f));  // no source: nothing to colour, no crash
  EXPECT_FALSE(empty.Material());
}

TEST_F(ColorMotionTest, AVertexColorizerPaintsItsOwnMeshCopy) {
  auto shared = platform::Material::Create();
  platform::MeshRenderer& r = Drawn("Painted", shared);
  // Taken before painting and held by value, so the untouched mesh stays available for comparison
  // after the filter has been given another one.
  const platform::MeshPtr original = r.GetComponent<platform::MeshFilter>()->sharedMesh();
  auto& painter = r.gameObject().AddComponent<VertexColorizer>();
  painter.SetColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
  const platform::MeshPtr& painted = r.GetComponent<platform::MeshFilter>()->sharedMesh();
  EXPECT_NE(painted, original);
  // A mesh needs one colour for each vertex. ASSERT guards front(), which is undefined on an empty
  // list.
  ASSERT_EQ(painted->colors().size(), static_cast<std::size_t>(painted->vertexCount()));
  ExpectColor(painted->colors().front(), Color(0.2f, 0.4f, 0.6f, 1.0f), "vertex");
  // The source mesh must stay without colours; writing to it would tint any other object drawn
  // with the same mesh.
  EXPECT_TRUE(original->colors().empty());
  ExpectColor(painter.PrevColor, Color(0.2f, 0.4f, 0.6f, 1.0f), "remembered");
}

TEST_F(ColorMotionTest, AnAnimatedGradientSlidesItsKeysAndKeepsAtMostEight) {
  AnimatedGradient g;
  // A new key enters at time 0 and Move slides all keys. Red goes to 0.6, then blue enters at 0;
  // the next Move puts red at 1.2, past the end, and blue at 0.6.
  g.Add(Color(1, 0, 0, 1));
  g.Move(0.6f);
  g.Add(Color(0, 0, 1, 1));
  g.Move(0.6f);  // red reaches 1: the only other key is blue, so red drops
  ASSERT_EQ(g.entries.size(), 1u);
  ExpectColor(g.entries[0].color, Color(0, 0, 1, 1), "blue stays");
  // Blue would go to 1.2 but is clamped to 1, because dropping the last key would leave the
  // gradient without a colour.
  g.Move(0.6f);  // blue reaches 1 alone: held there
  ASSERT_EQ(g.entries.size(), 1u);
  EXPECT_FLOAT_EQ(g.entries[0].time, 1.0f);
  // Twelve more keys and blue make 13, over the limit. Move(0) runs the update without sliding
  // anything, and both the entries and the gradient built from them must come out trimmed.
  for (int i = 0; i < 12; ++i) g.Add(Color(0.1f * static_cast<float>(i)));
  g.Move(0.0f);
  EXPECT_EQ(g.entries.size(), AnimatedGradient::kMaxKeys);
  EXPECT_EQ(g.gradient.colorKeys().size(), AnimatedGradient::kMaxKeys);
}

TEST_F(ColorMotionTest, ATextureOffsetScrollsOnACopyAndWrapsAtTen) {
  auto shared = platform::Material::Create();
  platform::MeshRenderer& r = Drawn("Water", shared);
  auto& scroll = r.gameObject().AddComponent<AnimatedTextureOffset>();
  // Over 3 s x covers 4 x 3 = 12, which wraps to 2, and y covers -3, which is inside the range and
  // stays. The first frame may add 0.08 to x, within the tolerance of 0.1.
  scroll.speed = platform::Vector2(4.0f, -1.0f);
  Frames(1);
  ASSERT_TRUE(scroll.material);
  EXPECT_EQ(r.sharedMaterial(), scroll.material);
  Frames(150);  // 3 s: x = 12 wraps to 2
  EXPECT_NEAR(scroll.material->mainTextureOffset().x, 2.0f, 0.1f);
  EXPECT_NEAR(scroll.material->mainTextureOffset().y, -3.0f, 0.1f);
  EXPECT_FLOAT_EQ(shared->mainTextureOffset().x, 0.0f);
}

TEST_F(ColorMotionTest, AClipPlaysOnShowAndByNameAndLoopsOnlyWithLength) {
  GameObject& object = GameObject::Create("Ring");
  // Inactive from the start, so RestartAnimation itself has to show the object.
  object.SetActive(false);
  auto& clip = object.AddComponent<AnimateMe>();
  TransformClip grow;
  grow.name = "grow";
  // Scale runs from 1 to 3 in 0.5 s. The 30 frames below are 0.6 s, enough for the clip to finish
  // and hold its last value.
  grow.scale = platform::AnimationCurve::Linear(0.0f, 1.0f, 0.5f, 3.0f);
  TransformClip rise;
  rise.name = "rise";
  rise.offset = Vector3(0.0f, 2.0f, 0.0f);
  rise.move = platform::AnimationCurve::Linear(0.0f, 0.0f, 0.2f, 1.0f);
  // RestartAnimation plays the first entry, grow; rise is reached by name only.
  clip.animate = {grow, rise};
  clip.RestartAnimation();
  EXPECT_TRUE(object.activeSelf());
  Frames(30);
  EXPECT_NEAR(object.transform().localScale().x, 3.0f, 1e-3f);
  EXPECT_FALSE(clip.IsPlaying());
  EXPECT_FALSE(clip.Play("missing"));
  EXPECT_TRUE(clip.Play("rise"));
  // 15 frames are 0.3 s, past the 0.2 s curve, so the offset of 2 applies in full. The scale of 3
  // left by grow must be gone, since each clip starts from the rest pose and not from where the
  // last one ended.
  Frames(15);
  EXPECT_NEAR(object.transform().localPosition().y, 2.0f, 1e-3f);
  EXPECT_NEAR(object.transform().localScale().x, 1.0f, 1e-3f) << "clips pose from the rest pose";
  clip.SetEnabled(false);
  EXPECT_FALSE(object.activeSelf()) << "hidden when switched off";
}

TEST_F(ColorMotionTest, AManagerHandsOutItsWobblersInTurnAndEachStartsFromTheSpawnPoint) {
  GameObject& root = GameObject::Create("Puffs");
  root.transform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
  auto& manager = root.AddComponent<TimedObjectsManager>();
  std::vector<AnimateRandomly*> puffs;
  for (int i = 0; i < 2; ++i) {
    GameObject& puff = GameObject::Create("Puff", &root.transform());
    auto& a = puff.AddComponent<AnimateRandomly>();
    // Ranges with equal ends take the chance out of the random values, so exact results can be
    // expected.
    a.distanceY = MinMaxFloat(2.0f, 2.0f);
    a.scaling = MinMaxFloat(3.0f, 3.0f);
    a.speed = 0.0f;  // ends in one step instead of never
    puffs.push_back(&a);
    manager.animatedObjects.emplace_back(&a);
  }
  // The list was filled after the manager was added, so OnEnable is called by hand once both puffs
  // are in it. It hides them until they are handed out.
  manager.OnEnable();
  EXPECT_FALSE(puffs[0]->gameObject().activeSelf());
  EXPECT_EQ(manager.NewTimedObject(), puffs[0]);
  EXPECT_EQ(manager.NewTimedObject(), puffs[1]);
  // The third call restarts puff 0 before a frame has passed. Its height below must be 2, counted
  // from the spawn point, and not the sum of two runs.
  EXPECT_EQ(manager.NewTimedObject(), puffs[0]) << "wraps to the first";
  Frames(1);
  EXPECT_NEAR(puffs[0]->transform().localPosition().y, 2.0f, 1e-3f);
  EXPECT_NEAR(puffs[0]->transform().localScale().x, 3.0f, 1e-3f);
  Frames(2);
  EXPECT_FALSE(puffs[0]->gameObject().activeSelf()) << "the manager hides what is done";

  GameObject& lone = GameObject::Create("Lone");
  lone.transform().SetLocalPosition(Vector3(0.0f, 1.0f, 0.0f));
  auto& wobble = lone.AddComponent<AnimateRandomly>();
  wobble.distanceX = MinMaxFloat(5.0f, 5.0f);
  wobble.speed = 10.0f;
  // A second run that began where the first ended would finish at x = 10. Getting 5 both times
  // shows that the start position is kept between runs.
  for (int run = 0; run < 2; ++run) {
    wobble.Animate();
    Frames(10);
    EXPECT_NEAR(lone.transform().localPosition().x, 5.0f, 1e-3f) << "run " << run << " starts where the first did";
  }
}

TEST_F(ColorMotionTest, AScreenStalkerKeepsAMarkerOverItsTargetOnScreen) {
  platform::Screen::SetSize(800, 600);
  GameObject& camObject = GameObject::Create("Camera");
  camObject.SetTag("MainCamera");
  auto& camera = camObject.AddComponent<platform::Camera>();
  GameObject& target = GameObject::Create("Target");
  target.transform().SetPosition(Vector3(0.0f, 0.0f, 10.0f));  // straight ahead: the screen's centre
  auto& marker = GameObject::Create("Marker").AddComponent<StalkerScreen>();
  marker.screenCamera.Reset(&camera);
  marker.movementType = Stalker::MovementType::Instant;
  // The offset is in screen pixels and is added after the conversion: the centre of 800 x 600 is
  // (400, 300), which gives (400, 320). The depth of 10 must not reach the marker, whose z stays
  // 0.
  marker.offset = Vector3(0.0f, 20.0f, 0.0f);
  struct Case {
    StalkerScreen::ConversionType type;
    Vector3 expected;
  };
  for (const Case& c : {Case{StalkerScreen::ConversionType::WorldToScreen, Vector3(400.0f, 320.0f, 0.0f)},
                        Case{StalkerScreen::ConversionType::WorldToView, Vector3(400.0f, 320.0f, 0.0f)}}) {
    marker.conversionType = c.type;
    marker.SetTarget(&target.transform());
    Frames(1);
    EXPECT_NEAR(glm::distance(marker.transform().position(), c.expected), 0.0f, 0.5f) << static_cast<int>(c.type);
  }
  marker.Stop();
  marker.transform().SetPosition(Vector3(1.0f, 2.0f, 0.0f));
  Frames(1);
  EXPECT_EQ(marker.transform().position(), Vector3(1.0f, 2.0f, 0.0f)) << "without a target it stays";
  // The screen size is global and would carry over into later tests. The checks above are EXPECTs,
  // so a failed one still lets this line run.
  platform::Screen::Reset();
}

TEST_F(ColorMotionTest, ADelayedLoadWaitsItsDelayOnceAndAnAsyncLoadReportsProgress) {
  int built = 0;
  platform::SceneManager::RegisterScene("effects-next", [&built] { ++built; });
  auto& loader = GameObject::Create("Splash").AddComponent<LoadNextSceneAfter>();
  loader.sceneName = "effects-next";
  // 0.5 s are 25 frames: nothing is built after 20, the scene is built once by frame 30, and 30
  // more frames must not build it again.
  loader.delay = 0.5f;
  Frames(20);
  loader.GoNow();  // already loading: no second load
  EXPECT_EQ(built, 0);
  Frames(10);
  EXPECT_EQ(built, 1);
  Frames(30);
  EXPECT_EQ(built, 1);

  auto& go = GameObject::Create("Goto").AddComponent<GotoScene>();
  // Loading a scene destroys the objects of the old one. Without this, go would refer to a
  // destroyed object when IsLoading is asked after the load.
  platform::DontDestroyOnLoad(go.gameObject());
  std::vector<float> progress;
  EXPECT_TRUE(go.GotoAsync("effects-next", [&progress](float p) { progress.push_back(p); }));
  EXPECT_TRUE(go.IsLoading());
  // A request made during a load is refused, so the count below is 2 and not 3. The accepted load
  // finishes within the next frame and reports exactly 0 and then 1.
  EXPECT_FALSE(go.GotoAsync("effects-next"));
  Frames(1);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_FALSE(go.IsLoading());
}

}  // namespace
