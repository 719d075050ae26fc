/*
 * Builds a disc or ring as a mesh of triangles and tests hits against the same outline. The shape
 * follows the layout box, so a box that is not square gives an ellipse. PopulateMesh adds the
 * points first and then the indices that join them; a disc has a centre point and a ring has pairs
 * of outer and inner points. Raycast looks at neither thickness nor fill amount, so the undrawn
 * part of a sweep is hit too.
 */
#include "game/input/circle_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

void CircleImage::PopulateMesh(UiMesh& mesh) {
  const Rect r = rectTransform().rect();
  const Vector2 centre = r.center();
  const Vector2 outer = r.size() * 0.5f;
  if (outer.x <= 0.0f || outer.y <= 0.0f || fillAmount_ <= 0.0f) return;
  const int full = std::clamp(segments, 8, 256);
  const bool whole = fillAmount_ >= 1.0f;
  // A partial circle keeps the full circle's edge length, so a sweep looks as round as the disc.
  const int n = whole ? full : std::max(1, static_cast<int>(std::ceil(static_cast<float>(full) * fillAmount_)));
  const Color c = color();
  const float width = std::max(0.0f, thickness);
  // A ring as wide as the shorter half-axis has no hole left: in a 100 by 60 box, a width of 30
  // fills the shape.
  const bool filled = width <= 0.0f || width >= std::min(outer.x, outer.y);
  const Vector2 inner = filled ? Vector2(0.0f) : outer - Vector2(width);
  // The mesh may already hold points, so indices count from here.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const Vector2 uvCentre(0.5f);
  if (filled) mesh.vertices.push_back({centre, uvCentre, c});
  // A whole circle closes on its first point; a sweep has one more point at its far end.
  const int points = whole ? n : n + 1;
  for (int i = 0; i < points; ++i) {
    const float share = whole ? static_cast<float>(i) / static_cast<float>(n)
                              : fillAmount_ * static_cast<float>(i) / static_cast<float>(n);
    // A sweep starts at the top and its angle falls: a share of 0.25 ends at angle 0, on the
    // right.
    const float a = whole ? 2.0f * std::numbers::pi_v<float> * share
                          : std::numbers::pi_v<float> * 0.5f - 2.0f * std::numbers::pi_v<float> * share;
    const Vector2 dir(std::cos(a), std::sin(a));
    mesh.vertices.push_back({centre + dir * outer, uvCentre, c});
    if (!filled) mesh.vertices.push_back({centre + dir * inner, uvCentre, c});
  }
  const auto count = static_cast<std::uint32_t>(points);
  const std::uint32_t edges = whole ? count : count - 1;
  for (std::uint32_t i = 0; i < edges; ++i) {
    // Wraps to the first point only for a whole circle; a sweep stops one edge earlier and stays
    // open.
    const std::uint32_t next = (i + 1) % count;
    if (filled) {
      mesh.indices.insert(mesh.indices.end(), {base, base + 1 + i, base + 1 + next});
    } else {
      // Points alternate outer and inner, so edge 2 starts at base + 4 and base + 5.
      const std::uint32_t o0 = base + 2 * i, i0 = o0 + 1, o1 = base + 2 * next, i1 = o1 + 1;
      mesh.indices.insert(mesh.indices.end(), {o0, o1, i1, i1, i0, o0});
    }
  }
}

bool CircleImage::Raycast(Vector2 screenPoint) const {
  const RectTransform& rt = rectTransform();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, local)) return false;
  const Rect r = rt.rect();
  const Vector2 radius = r.size() * 0.5f;
  if (radius.x <= 0.0f || radius.y <= 0.0f) return false;
  // Dividing by the radii turns the ellipse into a unit circle: in a 200 by 100 box, a point 50
  // right and 25 up of the centre becomes (0.5, 0.5), which is inside.
  const Vector2 d = (local - r.center()) / radius;
  return glm::dot(d, d) <= 1.0f;
}
