/*
 * Checks how text becomes lines, glyph quads and sprite meshes. Most tests set a string and look
 * at the result of ComputeLayout, which reflects the current field values each time it is called;
 * the rich text tests query links and meshes instead. Layout positions are in the box's local
 * space with the origin at its centre, so a box 400 wide runs from -200 to 200.
 */
#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;

class TextTest : public UiTest {
protected:
  // Fixes the font size at 20 so that width limits in the tests do not depend on the component's
  // default. The returned reference belongs to a component on the new box.
  Text& MakeText(const std::string& s, Vector2 size, TextAnchor anchor = TextAnchor::UpperLeft) {
    Text& t = Box("text", {0, 0}, size).AddComponent<Text>();
    t.fontSize = 20.0f;
    t.alignment = anchor;
    t.SetText(s);
    return t;
  }
};

TEST_F(TextTest, DefaultFontLoads) {
  auto font = Font::Default();
  ASSERT_TRUE(font) << "DejaVuSans.ttf missing";
  EXPECT_NE(font->GetGlyph(U'A'), nullptr);
  EXPECT_NE(font->GetGlyph(U'é'), nullptr);
  EXPECT_GT(font->ascent(), 0.0f);
  EXPECT_THROW(Font::Load("/nonexistent/font.ttf"), std::runtime_error);
  // Bytes that are no font must end in an exception, just like a missing file.
  EXPECT_THROW(Font::FromMemory({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk"), std::runtime_error);
}

TEST_F(TextTest, WrapsAtBlanksInsideTheWidth) {
  Text& t = MakeText("alpha beta gamma delta", {120, 400});
  const Text::Layout layout = t.ComputeLayout();
  ASSERT_GE(layout.lines.size(), 2u);
  // The first and last blank are equal when a line has one blank or none, so this allows at most
  // two words per line.
  for (const std::string& line : layout.lines) EXPECT_EQ(line.find(' '), line.rfind(' ')) << line;
  EXPECT_LE(layout.width, 120.5f);
  t.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t.ComputeLayout().lines.size(), 1u);
  // A line break in the text still splits it, even with wrapping turned off.
  t.SetText("one\ntwo");
  EXPECT_EQ(t.ComputeLayout().lines, (std::vector<std::string>{"one", "two"}));
}

TEST_F(TextTest, AlignmentMovesTheGlyphs) {
  auto minX = [](const Text::Layout& l) {
    float m = 1e9f;
    for (const auto& q : l.quads) m = std::min(m, q.min.x);
    return m;
  };
  Text& t = MakeText("Hi", {400, 100}, TextAnchor::UpperLeft);
  const float left = minX(t.ComputeLayout());
  t.alignment = TextAnchor::MiddleCenter;
  const float centre = minX(t.ComputeLayout());
  t.alignment = TextAnchor::LowerRight;
  const float right = minX(t.ComputeLayout());
  EXPECT_LT(left, centre);
  EXPECT_LT(centre, right);
  // The 3 units of slack leave room for the gap between the box edge and the visible part of the
  // glyph.
  EXPECT_NEAR(left, -200.0f, 3.0f);
  // Right aligned text ends at 200, so it should begin near 200 minus its own width.
  EXPECT_GT(right, 200.0f - t.preferredWidth() - 3.0f);
  // A bigger size makes a wider text.
  const float w20 = t.preferredWidth();
  t.fontSize = 40.0f;
  EXPECT_NEAR(t.preferredWidth(), w20 * 2.0f, 1.0f);
}

TEST_F(TextTest, ColourTagsAndUnknownTags) {
  Text& t = MakeText("a<color=#FF0000>b</color>c<wat>", {400, 100});
  const Text::Layout layout = t.ComputeLayout();
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0], "abc<wat>");
  // Tags produce no quads, so index 1 is the letter b, and the colour must apply to it alone.
  EXPECT_EQ(layout.quads[1].color, Color(1, 0, 0, 1));
  EXPECT_EQ(layout.quads[0].color, Color(1, 1, 1, 1));
  t.supportRichText = false;
  EXPECT_EQ(t.ComputeLayout().lines[0], "a<color=#FF0000>b</color>c<wat>");
  // A colour that is not six or eight hex digits is no colour tag: no sign, blank or prefix.
  for (const char* bad : {"<color=#-10000>x", "<color=# 1FFFF>x", "<color=#0x1234>x"}) {
    t.supportRichText = true;
    t.SetText(bad);
    const Text::Layout l = t.ComputeLayout();
    EXPECT_EQ(l.lines[0], bad) << bad;
    for (const auto& q : l.quads) EXPECT_EQ(q.color, Color(1, 1, 1, 1)) << bad;
  }
}

TEST_F(TextTest, RichTextFindsTheLinkUnderThePointer) {
  RichText& t = Box("rich", {0, 0}, {600, 100}).AddComponent<RichText>();
  t.fontSize = 30.0f;
  t.SetText("Read <link=\"https://example.org/terms\">the terms</link> now");
  const auto links = t.linkInfo();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].id, "https://example.org/terms");
  EXPECT_EQ(links[0].text, "the terms");
  ASSERT_FALSE(links[0].boxes.empty());
  const Rect box = links[0].boxes[0];
  // Link boxes are in local space while the lookup takes a screen position. The centre is
  // therefore transformed first; with no scaling on this canvas, world and screen coordinates
  // agree.
  const Vector3 world = t.transform().TransformPoint(Vector3(box.center(), 0.0f));
  EXPECT_EQ(t.FindIntersectingLink(Vector2(world)), 0);
  // 30 units left of the link lies in the plain text before it, where the lookup returns -1
  // instead of an index.
  const Vector3 before = t.transform().TransformPoint(Vector3(box.xMin() - 30.0f, box.center().y, 0.0f));
  EXPECT_EQ(t.FindIntersectingLink(Vector2(before)), -1);
}

TEST_F(TextTest, RichTextPlacesSpritesFromItsAtlas) {
  RichText& t = Box("rich", {0, 0}, {600, 100}).AddComponent<RichText>();
  // 4 * 4 pixels at 4 bytes each make the 64 bytes.
  t.spriteAsset = SpriteAtlas::Pack({{"coin", 4, 4, std::vector<std::uint8_t>(64, 200)}});
  t.SetText("x<sprite name=\"coin\">y<sprite name=\"nope\">");
  std::vector<Graphic::SubMesh> meshes;
  t.PopulateMeshes(meshes);
  int spriteQuads = 0;
  for (const auto& m : meshes) {
    // Sub-meshes are told apart by texture, which separates sprites from glyphs. A quad is two
    // triangles, hence 6 indices; the unknown sprite name must add none.
    if (m.texture == t.spriteAsset->texture()) spriteQuads += static_cast<int>(m.mesh.indices.size() / 6);
  }
  EXPECT_EQ(spriteQuads, 1);
}

}  // namespace
