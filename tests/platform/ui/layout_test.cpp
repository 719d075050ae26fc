/*
 * Checks where boxes end up on screen and what the graphics inside them produce. Rectangles are
 * derived from anchors, pivot, size and parent, and the tests compare them with positions worked
 * out by hand, also after the screen or a parent changes size and after boxes were switched off
 * meanwhile. The remaining tests look at fill meshes, atlas packing and the combined effect of
 * nested canvas groups. Changes to the screen size or the scaler are followed by UpdateLayout,
 * while rectangles are read straight after their own setters. The screen starts at 1000 by 2000
 * pixels with y pointing up, and without a scaler one unit is one pixel.
 */
#include <cmath>

#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, CanvasScalesToTheReferenceResolutionAndCoversTheScreen) {
  CanvasScaler& scaler = canvas->gameObject().AddComponent<CanvasScaler>();
  scaler.referenceResolution = {500.0f, 1000.0f};
  scaler.matchWidthOrHeight = 0.5f;
  // Width gives 1000 / 500 and height 2000 / 1000, both 2, so the match value makes no difference
  // here. The canvas then measures 500 by 1000 units while its corners still cover the whole
  // screen.
  canvas->UpdateLayout();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
  const Rect r = canvas->rectTransform().rect();
  EXPECT_FLOAT_EQ(r.width, 500.0f);
  EXPECT_FLOAT_EQ(r.height, 1000.0f);
  const auto corners = canvas->rectTransform().GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 0.0f, 1e-3f);
  EXPECT_NEAR(corners[2].x, 1000.0f, 1e-3f);
  EXPECT_NEAR(corners[2].y, 2000.0f, 1e-3f);
  // Matching a wider screen by height keeps the layout's height.
  UiScreen::SetSize(2000, 2000);
  // Height alone decides now: 2000 / 1000 = 2. Matching by width would give 2000 / 500 = 4, so the
  // check tells the two apart.
  scaler.matchWidthOrHeight = 1.0f;
  canvas->UpdateLayout();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
}

TEST_F(LayoutTest, AnchorsPivotAndSizeDeltaPlaceTheBox) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Rect screen;
  };
  // The screen column is x, y, width, height. Where both anchors coincide, the size is sizeDelta
  // itself: the third box ends 10 and 20 short of the top right corner, so x = 1000 - 10 - 100 =
  // 890 and y = 2000 - 20 - 50 = 1930. Where the anchors are apart, sizeDelta is added to the span
  // between them: in the fourth row the width is 1000 - 20 = 980. The last row is a strip 200 high
  // along the bottom edge.
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {450, 975, 100, 50}},
      {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {10, 20, 100, 50}},
      {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}, {890, 1930, 100, 50}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {10, 20, 980, 1960}},
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 200}, {0, 0}, {0, 0, 1000, 200}},
  };
  for (const Case& c : cases) {
    RectTransform& rt = *Box("b", {0, 0}, {0, 0}).GetComponent<RectTransform>();
    rt.SetAnchorMin(c.anchorMin);
    rt.SetAnchorMax(c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetSizeDelta(c.sizeDelta);
    rt.SetAnchoredPosition(c.anchored);
    const Rect s = rt.ScreenRect();
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    EXPECT_NEAR(s.width, c.screen.width, 1e-3f);
    EXPECT_NEAR(s.height, c.screen.height, 1e-3f);
  }
}

TEST_F(LayoutTest, ChildrenFollowAParentThatResizes) {
  RectTransform& parent = *Box("p", {0, 0}, {400, 400}).GetComponent<RectTransform>();
  RectTransform& child = *Box("c", {0, 0}, {0, 0}, &parent.transform()).GetComponent<RectTransform>();
  child.Stretch();
  int changes = 0;
  // Registered after Stretch, so the child's first sizing is not counted.
  child.onDimensionsChanged().Add([&] { ++changes; });
  // Width and height both change, yet the child reports this as one change. The parent stays
  // centred, so its left edge, and the child's, moves to 500 - 100 = 400.
  parent.SetSizeDelta({200, 100});
  EXPECT_FLOAT_EQ(child.rect().width, 200.0f);
  EXPECT_NEAR(child.ScreenRect().x, 400.0f, 1e-3f);
  EXPECT_EQ(changes, 1);
  parent.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 300.0f);
  EXPECT_FLOAT_EQ(child.rect().height, 300.0f);
}

// Layout passes go by boxes that are switched off (pooled bars, hidden screens); each comes back
// placed for the screen as it is then, its own hidden boxes too when they come on later.
TEST_F(LayoutTest, ABoxSwitchedOffWhileTheScreenChangedComesBackPlacedForTheNewScreen) {
  // The boxes form a chain: screen holds corner, corner holds bar. Bar is switched off by itself
  // before its ancestor is, so it stays hidden when the screen comes back and needs its own
  // activation later.
  RectTransform& screen = *Box("screen", {0, 0}, {0, 0}).GetComponent<RectTransform>();
  screen.Stretch();
  RectTransform& corner = *Box("corner", {0, 0}, {100, 50}, &screen.transform()).GetComponent<RectTransform>();
  corner.SetAnchorMin({1, 1});
  corner.SetAnchorMax({1, 1});
  corner.SetPivot({1, 1});
  RectTransform& bar = *Box("bar", {0, 0}, {0, 20}, &corner.transform()).GetComponent<RectTransform>();
  bar.SetAnchorMin({0, 0});
  bar.SetAnchorMax({1, 0});
  bar.SetPivot({0, 0});
  bar.gameObject().SetActive(false);
  int resized = 0;
  bar.onDimensionsChanged().Add([&] { ++resized; });
  screen.gameObject().SetActive(false);

  UiScreen::SetSize(600, 800);
  canvas->UpdateLayout();
  corner.SetSizeDelta({200, 50});  // bar's parent grows while bar is off
  canvas->UpdateLayout();
  screen.gameObject().SetActive(true);
  // Pinned to the top right of the new 600 by 800 screen, the 200 by 50 box starts at 600 - 200 =
  // 400 and 800 - 50 = 750.
  const Rect c = corner.ScreenRect();
  EXPECT_NEAR(c.x, 400.0f, 1e-3f);
  EXPECT_NEAR(c.y, 750.0f, 1e-3f);
  bar.gameObject().SetActive(true);
  // Bar runs along the bottom of its parent and takes the full width, so it must show the 200 set
  // while it was hidden and not the former 100.
  const Rect b = bar.ScreenRect();
  EXPECT_NEAR(b.x, 400.0f, 1e-3f);
  EXPECT_NEAR(b.y, 750.0f, 1e-3f);
  EXPECT_NEAR(b.width, 200.0f, 1e-3f);
  // The width went from 100 to 200 once. Neither the layout passes in between nor the activation
  // may add a second notification.
  EXPECT_EQ(resized, 1);
}

TEST_F(LayoutTest, ImageFillCoversTheRightShare) {
  Image& img = Box("fill", {0, 0}, {200, 100}).AddComponent<Image>();
  img.type = Image::Type::Filled;
  // Adds up the areas of the triangles, each half the absolute cross product of two edges, and
  // divides by the full 200 * 100. Overlapping triangles would be counted twice, so the result
  // also shows up meshes that cover a spot more than once.
  auto area = [&] {
    UiMesh mesh;
    img.PopulateMesh(mesh);
    float total = 0.0f;
    // Written as i + 2 < size because size - 2 would wrap around to a huge unsigned number for an
    // empty mesh.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const Vector2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                    c = mesh.vertices[mesh.indices[i + 2]].position;
      total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return total / 20000.0f;
  };
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
  };
  for (const Case& c : {Case{Image::FillMethod::Horizontal, 0, 0.3f}, Case{Image::FillMethod::Horizontal, 1, 0.7f},
                        Case{Image::FillMethod::Vertical, 0, 0.5f}, Case{Image::FillMethod::Radial360, 0, 0.25f},
                        Case{Image::FillMethod::Radial360, 2, 0.5f}, Case{Image::FillMethod::Radial360, 1, 0.75f},
                        Case{Image::FillMethod::Radial360, 0, 1.0f}}) {
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.SetFillAmount(c.amount);
    EXPECT_NEAR(area(), c.amount, 0.01f) << static_cast<int>(c.method) << " " << c.origin;
  }
  img.fillMethod = Image::FillMethod::Horizontal;
  img.fillOrigin = 1;
  img.SetFillAmount(0.25f);
  UiMesh mesh;
  img.PopulateMesh(mesh);
  float minX = 1e9f;
  for (const UiVertex& v : mesh.vertices) minX = std::min(minX, v.position.x);
  // The box spans x -100 to 100. A quarter is 50 wide, so a fill from the right starts at 100 - 50
  // = 50.
  EXPECT_NEAR(minX, 50.0f, 1e-3f);  // filled from the right edge
  img.SetFillAmount(0.0f);
  // Emptied first, so that indices from the previous fill cannot be mistaken for output of the
  // zero fill.
  mesh.Clear();
  img.PopulateMesh(mesh);
  EXPECT_TRUE(mesh.indices.empty());
}

TEST_F(LayoutTest, AtlasSpritesKeepTheirRegionsAndRejectBadSources) {
  std::vector<SpriteAtlas::Source> sources;
  // Each source has its own width (10, 11, 12) and one byte value throughout (0, 50, 100), so a
  // mixed up region shows in both size and pixels.
  for (int i = 0; i < 3; ++i) {
    sources.push_back(
        {"s" + std::to_string(i), 10 + i, 8,
         std::vector<std::uint8_t>(static_cast<std::size_t>((10 + i) * 8 * 4), static_cast<std::uint8_t>(i * 50))});
  }
  auto atlas = SpriteAtlas::Pack(sources);
  ASSERT_EQ(atlas->sprites().size(), 3u);
  SpriteRef s1 = atlas->GetSprite("s1");
  ASSERT_TRUE(s1);
  EXPECT_EQ(s1->size(), Vector2(11, 8));
  const auto& px = atlas->texture()->pixels();
  const int w = atlas->texture()->width();
  // Byte offset of the region's first pixel: full rows above it times the atlas width, plus its
  // column, times 4 bytes per pixel.
  const std::size_t at =
      (static_cast<std::size_t>(s1->textureRect.y) * w + static_cast<std::size_t>(s1->textureRect.x)) * 4;
  EXPECT_EQ(px[at], 50);
  EXPECT_FALSE(atlas->GetSprite("missing"));
  // The pixel data is valid for 1 by 1; the name s0 is already taken, and that alone must make
  // packing fail.
  sources.push_back({"s0", 1, 1, {0, 0, 0, 0}});
  EXPECT_THROW(SpriteAtlas::Pack(sources), std::invalid_argument);
  // 2 by 2 pixels need 16 bytes and only 3 are given.
  EXPECT_THROW(SpriteAtlas::Pack({{"bad", 2, 2, {1, 2, 3}}}), std::invalid_argument);
}

TEST_F(LayoutTest, CanvasGroupsCombineOpacityAndStopRaycasts) {
  GameObject& panel = Box("panel", {0, 0}, {400, 400});
  CanvasGroup& outer = panel.AddComponent<CanvasGroup>();
  outer.alpha = 0.5f;
  GameObject& inner = Box("inner", {0, 0}, {100, 100}, &panel.transform());
  CanvasGroup& ig = inner.AddComponent<CanvasGroup>();
  ig.alpha = 0.5f;
  Image& img = inner.AddComponent<Image>();
  // The opacities multiply: 0.5 * 0.5 = 0.25. Ignoring the parent groups leaves only the inner
  // 0.5.
  EXPECT_FLOAT_EQ(img.drawColor().a, 0.25f);
  ig.ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(img.drawColor().a, 0.5f);
  // Turned back off, since the checks below rely on the outer group reaching the inner box.
  ig.ignoreParentGroups = false;
  outer.interactable = false;
  EXPECT_FALSE(CanvasGroup::AllowsInteraction(inner));
  std::vector<RaycastResult> hits;
  PointerEventData data(eventSystem);
  data.position = {500, 1000};
  eventSystem->RaycastAll(data, hits);
  // Only the inner box has a graphic, so it is the single hit. A group that is not interactable
  // still lets raycasts hit; blocksRaycasts decides that separately.
  ASSERT_EQ(hits.size(), 1u);
  outer.blocksRaycasts = false;
  // Reuses the list with one hit in it, so the check below also needs RaycastAll to drop earlier
  // results.
  eventSystem->RaycastAll(data, hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
