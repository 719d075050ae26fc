/*
 * Runs the two timed size changes of the dinosaur as coroutines: the rush, which swells it, holds
 * and shrinks it again, and the growth to a new level, which also pulls the camera back. Both
 * drive the visual scale through SetScale and read their sizes from the character settings by
 * growth level.
 */
#include "game/dinosaur/player.h"
#include "game/dinosaur/player_helpers.h"

using dino_detail::CameraRig;
using dino_detail::Play;
using dino_detail::Stop;

using platform::Vector2;
using platform::Vector3;

// ---- rush and growth ------------------------------------------------------------------------

void Player::RushBarFilled() {
  if (gameObject().activeInHierarchy()) StartCoroutine(_GodMode());
}

// The loop ends before the fraction reaches 1, so the last SetScale lands exactly on the target. A
// zero duration skips the loop and its division.
platform::Routine Player::ScaleChange(float from, float to) {
  const float length = settings().sizeDownDuration;
  float timer = 0.0f;
  while (timer < length) {
    SetScale(platform::Mathf::Lerp(from, to, timer / length));
    co_await platform::NextFrame{};
    timer += platform::Time::FixedDeltaTime();
  }
  SetScale(to);
}

platform::Routine Player::_GodMode() {
  const CharacterSettings& s = settings();
  Stop(godModeEndFeedback);
  Play(godModeFeedback);
  if (IRun* run = RunOf(*this)) run->ShowScoreBar(1.0f);
  invincible = true;
  godMode = true;
  // Read once, so the shrink starts from the size the swell ended at even if the level rises
  // meanwhile.
  const int level = GrowthLevel();
  co_await ScaleChange(s.GetVisualsSize(level, false), s.GetVisualsSize(level, true));
  co_await platform::WaitForSeconds{s.godModeDuration};
  // Protection covers the swell and the hold, and ends before the shrink begins.
  invincible = false;
  godMode = false;
  co_await ScaleChange(s.GetVisualsSize(level, true), s.GetVisualsSize(level, false));
  Play(godModeEndFeedback);
  Stop(godModeFeedback);
  if (IRun* run = RunOf(*this)) run->ShowScoreBar(run->ProgressToNextLevel());
}

platform::Routine Player::_GrowALevel() {
  const CharacterSettings& s = settings();
  const GameSettings& game = GetGameSettings();
  if (game.gameplay && game.gameplay->healOnGrowUp) {
    currentHealth = maxHealth;
    if (IPlayerHud* hud = Hud()) hud->PlayHealthRefill();
  }
  IFollowCamera* rig = CameraRig(Camera());
  const Vector3 start = rig != nullptr ? rig->FollowOffset() : Vector3(0.0f);
  // Lengthens the offset along its own direction: (0, 3, -4) has length 5, so a cameraDistance of
  // 1 aims for (0, 3.6, -4.8). A zero offset has no direction to normalize and is kept.
  const Vector3 end = glm::length(start) > 0.0f ? start + glm::normalize(start) * s.cameraDistance : start;
  Play(growFeedback);
  growing = true;
  if (IPlayerHud* hud = Hud()) hud->ShowSizeUpText(true);
  // The level must already be raised when this starts: at level 3 the scale runs from the size of
  // level 2.
  const int level = GrowthLevel();
  currentSize = s.GetCharacterSize(level);
  float timer = 0.0f;
  while (timer < s.duration) {
    const float t = timer / s.duration;
    SetScale(platform::Mathf::Lerp(s.GetVisualsSize(level - 1, false), s.GetVisualsSize(level, true), t));
    if (rig != nullptr) rig->SetFollowOffset(platform::Vec3::Lerp(start, end, t));
    co_await platform::NextFrame{};
    timer += platform::Time::FixedDeltaTime();
  }
  SetScale(s.GetVisualsSize(level, true));
  growing = false;
  if (IPlayerHud* hud = Hud()) hud->ShowSizeUpText(false);
  Stop(growFeedback);
}
