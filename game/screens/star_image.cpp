#include "game/screens/star_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

void StarImage::PopulateMesh(UiMesh& mesh) {
  const Rect r = rectTransform().rect();
  const Vector2 radius = r.size() * 0.5f;
  if (radius.x <= 0.0f || radius.y <= 0.0f) return;
  const Vector2 centre = r.center();
  const Color c = color();
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({centre, Vector2(0.5f), c});
  const float inner = std::clamp(innerRatio, 0.05f, 1.0f);
  // Ten corners from the top point, alternating outer and inner; the star is drawn as a fan
  // around its centre, which sees every corner.
  for (int i = 0; i < 10; ++i) {
    const float a = std::numbers::pi_v<float> * (0.5f - static_cast<float>(i) / 5.0f);
    const float k = i % 2 == 0 ? 1.0f : inner;
    mesh.vertices.push_back({centre + Vector2(std::cos(a), std::sin(a)) * radius * k, Vector2(0.5f), c});
  }
  for (std::uint32_t i = 0; i < 10; ++i) {
    mesh.indices.insert(mesh.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % 10});
  }
}
