/*
 * Draws a whole number with up to six digits of seven box segments each, all built in Awake and
 * then switched on, off and moved by SetText. The segments share one material, so SetColor
 * recolours the whole number at once. Awake must run before SetText, which looks its segments up
 * by position in the list.
 */
#include "game/progression/pop_up_text.h"

#include <cstdlib>

using platform::Vector3;

namespace {
// Segments a..g per digit, bit 0 = a (top), clockwise, g the middle bar.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
}  // namespace

void PopUpText::Awake() {
  material_ = platform::Material::Create(platform::Colors::White, "PopUpText");
  // Half the digit height is both a vertical bar's length and the distance from the middle bar to
  // the top or bottom one. At the default height of 1.6, h is 0.8 and w is 0.88.
  const float h = digitHeight * 0.5f;
  const float w = digitHeight * 0.55f;
  const platform::MeshPtr horizontal = platform::Primitives::Box(Vector3(w, stroke, stroke));
  const platform::MeshPtr vertical = platform::Primitives::Box(Vector3(stroke, h, stroke));
  // Segment centres relative to a digit's centre: a, b, c, d, e, f, g.
  const Vector3 centres[7] = {{0, h, 0},  {w * 0.5f, h * 0.5f, 0},   {w * 0.5f, -h * 0.5f, 0},
                              {0, -h, 0}, {-w * 0.5f, -h * 0.5f, 0}, {-w * 0.5f, h * 0.5f, 0},
                              {0, 0, 0}};
  segments_.reserve(kMaxDigits * 7);
  for (int d = 0; d < kMaxDigits; ++d) {
    for (int s = 0; s < 7; ++s) {
      platform::GameObject& seg = platform::GameObject::Create("Segment", &transform());
      seg.transform().SetLocalPosition(centres[s]);
      seg.AddComponent<platform::MeshFilter>().SetSharedMesh((s == 0 || s == 3 || s == 6) ? horizontal : vertical);
      auto& renderer = seg.AddComponent<platform::MeshRenderer>();
      renderer.SetSharedMaterial(material_);
      renderer.shadowCastingMode = platform::ShadowCastingMode::Off;
      seg.SetActive(false);
      // Segments are stored digit by digit, so segment s of digit d is at d * 7 + s; SetText
      // depends on this order.
      segments_.emplace_back(&seg);
    }
  }
  digits_.reserve(kMaxDigits);
}

void PopUpText::SetText(int value) {
  digits_.clear();
  int v = std::abs(value);
  do {
    // Digits come off from the right and are put in front, so 407 becomes 4, 0, 7. The loop body
    // runs at least once, which makes 0 show a single digit.
    digits_.insert(digits_.begin(), v % 10);
    v /= 10;
  } while (v > 0 && static_cast<int>(digits_.size()) < kMaxDigits);
  const float advance = digitHeight * 0.85f;
  // Centres the number on its own origin: three digits at the default height are 1.36 apart and
  // sit at -1.36, 0 and 1.36.
  const float start = -advance * static_cast<float>(digits_.size() - 1) * 0.5f;
  const float h = digitHeight * 0.5f;
  const float w = digitHeight * 0.55f;
  const Vector3 centres[7] = {{0, h, 0},  {w * 0.5f, h * 0.5f, 0},   {w * 0.5f, -h * 0.5f, 0},
                              {0, -h, 0}, {-w * 0.5f, -h * 0.5f, 0}, {-w * 0.5f, h * 0.5f, 0},
                              {0, 0, 0}};
  for (int d = 0; d < kMaxDigits; ++d) {
    const bool used = d < static_cast<int>(digits_.size());
    // The camera rig looks along +z, so digits run along +x to read left to right.
    const float x = start + advance * static_cast<float>(d);
    for (int s = 0; s < 7; ++s) {
      platform::GameObject* seg = segments_[static_cast<std::size_t>(d * 7 + s)].Get();
      if (seg == nullptr) continue;
      const bool on = used && (kSegments[digits_[static_cast<std::size_t>(d)]] >> s & 1) != 0;
      seg->SetActive(on);
      // Placed anew on each call, because a digit's offset changes with the number of digits.
      if (on) seg->transform().SetLocalPosition(Vector3(x, 0.0f, 0.0f) + centres[s]);
    }
  }
}

void PopUpText::SetColor(platform::Color color) {
  if (material_) material_->SetColor(color);
}
