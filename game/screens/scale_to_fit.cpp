/*
 * Centres a box of fixed design size in its parent and shrinks it uniformly until both sides fit,
 * redoing the work only when the parent's size changes.
 */
#include "game/screens/scale_to_fit.h"

#include <algorithm>

void ScaleToFit::Fit() {
  auto* box = GetComponent<platform::RectTransform>();
  platform::RectTransform* parent = box != nullptr ? box->parentRect() : nullptr;
  if (parent == nullptr || designSize.x <= 0.0f || designSize.y <= 0.0f) return;
  const platform::Vector2 size = parent->rect().size();
  if (size == parentSize_) return;  // only a resized parent changes anything
  parentSize_ = size;
  // The 1 keeps the box from growing. A 1080 x 1920 design in a 1920 x 1080 parent gives min(1,
  // 1.78, 0.5625) = 0.5625.
  scale_ = std::min({1.0f, size.x / designSize.x, size.y / designSize.y});
  box->SetAnchorMin({0.5f, 0.5f});
  box->SetAnchorMax({0.5f, 0.5f});
  box->SetPivot({0.5f, 0.5f});
  box->SetAnchoredPosition({0.0f, 0.0f});
  box->SetSizeDelta(designSize);
  box->transform().SetLocalScale(platform::Vector3(scale_, scale_, 1.0f));
  box->ApplyLayout();
}
