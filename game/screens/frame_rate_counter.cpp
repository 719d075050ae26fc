/*
 * Update averages the frames of each window, while Follow switches the display with the option,
 * once at start and again on each change.
 */
#include "game/screens/frame_rate_counter.h"

#include <cmath>

void FrameRateCounter::Start() {
  if (OptionsController* o = options.Get(); o != nullptr && listened_.Get() != o) {
    o->onChanged.Add(this, &FrameRateCounter::Follow);
    listened_.Reset(o);
  }
  Follow();
}

void FrameRateCounter::OnDestroy() {
  if (OptionsController* o = listened_.Get()) o->onChanged.Remove(this);
}

void FrameRateCounter::Follow() {
  const bool on = options && options->State().showFrameRate;
  if (platform::GameObject* d = display.Get()) d->SetActive(on);
}

void FrameRateCounter::Update() {
  elapsed_ += platform::Time::UnscaledDeltaTime();
  ++frames_;
  if (elapsed_ < window) return;
  // 30 frames in 0.5 s give 60. elapsed_ has reached window here, so a window above zero keeps the
  // divisor above zero.
  const int fps = static_cast<int>(std::lround(static_cast<float>(frames_) / elapsed_));
  elapsed_ = 0.0f;
  frames_ = 0;
  if (fps == shown_) return;
  shown_ = fps;
  if (Korvel::SetTextCore* t = text.Get()) t->SetText(fps);
}
