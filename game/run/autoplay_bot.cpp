/*
 * Plays the game without a person: it stands in for the joystick, steers and fires during
 * gameplay, and taps the selected button in menus. Update chooses the behaviour from the current
 * run state and leaves the result in a stick direction. Run state changes, heard once the
 * controller has started, collect the facts of a run, and the return to the main menu writes them
 * as one line of JSON.
 */
#include "game/run/autoplay_bot.h"

#include <cmath>
#include <limits>

#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/progression/progression_controller.h"
#include "game/run/level.h"
#include "game/run/threat_controller.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

using platform::Vector2;
using platform::Vector3;

namespace {
// Appends `text` as a JSON string.
void AppendJson(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += c;
    }
  }
  out += '"';
}

// A run passes through each of its states about once; a retry brings a few more.
constexpr std::size_t kStatesPerRun = 16;
// A line is some 600 characters, with every slot holding a weapon.
constexpr std::size_t kLineCapacity = 1024;

// Drops the height, so distances and headings are measured on the ground; the world's z becomes
// the vector's y.
Vector2 Flat(Vector3 v) { return Vector2(v.x, v.z); }

}  // namespace

AutoplayBot& AutoplayBot::Install(GameController& controller) {
  platform::GameObject& object = platform::GameObject::Create("Autoplay");
  AutoplayBot& bot = object.AddComponent<AutoplayBot>();
  bot.controller_.Reset(&controller);
  // The line of a run is written into kept buffers: a run that ends allocates nothing.
  bot.states_.reserve(kStatesPerRun);
  bot.lastLine_.reserve(kLineCapacity);
  for (std::string* part :
       {&bot.line_.dino, &bot.line_.states, &bot.line_.arsenal, &bot.line_.damage, &bot.line_.killedBy}) {
    part->reserve(kLineCapacity / 4);
  }
  // Both the interface and the input controller hold a joystick reference, so both are pointed
  // here.
  if (UIController* ui = controller.uiController.Get()) ui->joystick.Reset(&bot);
  if (auto* input = dynamic_cast<InputController*>(controller.input.Get())) input->joystick.Reset(&bot);
  return bot;
}

void AutoplayBot::OnDestroy() {
  if (GameController* c = controller_.Get()) {
    // Without this the controller would go on calling a destroyed listener.
    c->OnRunStateChanged.Remove(this);
  }
}

void AutoplayBot::Attach() {
  GameController* c = controller_.Get();
  // A second call must not subscribe again, or each state would be recorded twice.
  if (c == nullptr || attached_) return;
  attached_ = true;
  c->OnRunStateChanged.Add(this, &AutoplayBot::OnRunStateChanged);
  // A run may already be under way (the very first launch starts one at once).
  if (c->CurrentRunState() != RunState::None && c->CurrentRunState() != RunState::MainMenu) {
    inRun_ = true;
    states_.push_back(c->CurrentRunState());
  }
}

void AutoplayBot::OnRunStateChanged(RunState state) {
  // Waits before a tap count from the moment a state is entered, not from the last tap in an
  // earlier one.
  tapTime_ = 0.0f;
  if (state == RunState::GameplayStart) {
    states_.clear();
    menuPresses_ = 0;
    inRun_ = true;
    // The pool's shot counter runs on across runs, so a run's own shots are the difference from
    // this mark.
    shotsAtStart_ = ProjectilePool::Instance().EnemyShots();
    // -1 stands for no defeat yet, and FinishRun writes it as null.
    scoreAtDefeat_ = -1;
    // The restart put the obstacles back where the level placed them.
    obstacles_.Clear();
  }
  if (state == RunState::DefeatEndSequence && inRun_) {
    if (GameController* c = controller_.Get()) {
      if (auto* run = dynamic_cast<GameplayController*>(c->gameplay.Get())) scoreAtDefeat_ = run->totalScoreGained;
    }
  }
  // Comes after the list is cleared and before the run is finished, so the recorded states begin
  // with the start of gameplay and end with the main menu.
  if (inRun_) states_.push_back(state);
  if (state == RunState::MainMenu && inRun_) {
    inRun_ = false;
    if (GameController* c = controller_.Get()) {
      if (auto* run = dynamic_cast<GameplayController*>(c->gameplay.Get())) FinishRun(*run);
    }
  }
}

// For a session that ends mid-run: writes the line marked as unfinished and does not raise the
// count of finished runs. Without a run under way it does nothing.
void AutoplayBot::ReportUnfinishedRun() {
  GameController* c = controller_.Get();
  if (!inRun_ || c == nullptr) return;
  if (auto* run = dynamic_cast<GameplayController*>(c->gameplay.Get())) FinishRun(*run, false);
  inRun_ = false;
}

// Builds each part in a kept buffer, then formats them all into lastLine_. The player and the
// threat controller may be missing, in which case their values fall back to zero, false or null.
void AutoplayBot::FinishRun(GameplayController& run, bool finished) {
  if (finished) ++runsFinished_;
  std::string& states = line_.states;
  states = "[";
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (i > 0) states += ",";
    AppendJson(states, RunStateName(states_[i]));
  }
  states += "]";
  std::string_view dino;
  if (const Player* played = run.player.Get()) {
    // The dinosaur actually played comes first; the selected one is a substitute when there is no
    // player.
    dino = played->Dino().name;
  } else if (GameController* c = controller_.Get()) {
    const auto* progression = dynamic_cast<ProgressionController*>(c->progression.Get());
    if (const DinoSettings* d =
            c->GetGameSettings().GetDinoSettings(progression ? progression->CurrentDinoSelected() : 0)) {
      dino = d->name;
    }
  }
  line_.dino.clear();
  AppendJson(line_.dino, dino);
  const ThreatController* threat = run.threat.Get();
  const Player* player = run.player.Get();
  auto taken = [player](DamageCause cause) { return player != nullptr ? player->DamageTaken(cause) : 0; };
  platform::FormatTo(line_.damage, "{{\"hunger\":{0},\"contact\":{1},\"projectile\":{2}}}", taken(DamageCause::Hunger),
                     taken(DamageCause::Contact), taken(DamageCause::Projectile));
  // This part brings its own keys, so the format below inserts it bare as {7}, between two commas.
  ArsenalFieldsTo(line_.arsenal, player);
  // A run cut short by the end of the session was not ended by anything.
  line_.killedBy.clear();
  if (finished && player != nullptr) {
    AppendJson(line_.killedBy, DamageCauseName(player->KilledBy()));
  } else {
    line_.killedBy = "null";
  }
  // Milestones completed so far, so a run's unlock can be matched with its analytics event.
  int milestones = 0;
  if (GameController* c = controller_.Get()) {
    if (const auto* progression = dynamic_cast<ProgressionController*>(c->progression.Get())) {
      milestones = progression->MilestonesCompleted();
    }
  }
  // The order must match the numbers in the format string. A finished run has already been counted
  // above; an unfinished one takes the next number, so after three finished runs it reports as 4.
  const platform::FormatArg fields[] = {
      runsFinished_ + (finished ? 0 : 1),
      line_.dino,
      run.totalScoreGained,
      run.Destruction(),
      run.RunDuration(),
      player != nullptr && player->killedByHunger ? "true" : "false",
      line_.states,
      line_.arsenal,
      finished ? "true" : "false",
      threat != nullptr ? threat->MaxThreatLevel() : 0,
      threat != nullptr ? threat->SpawnedThisRun() : 0,
      ProjectilePool::Instance().EnemyShots() - shotsAtStart_,
      line_.damage,
      line_.killedBy,
      milestones,
      scoreAtDefeat_ >= 0 ? platform::FormatArg(scoreAtDefeat_) : platform::FormatArg("null"),
  };
  platform::FormatArgsTo(
      lastLine_,
      "{{\"run\":{0},\"dino\":{1},\"score\":{2},\"destroyed\":{3},\"durationSeconds\":{4:F2},\"killedByHunger\":{5},"
      "\"states\":{6},{7},\"finished\":{8},\"threatMax\":{9},\"spawned\":{10},\"shotsFired\":{11},\"damage\":{12},"
      "\"killedBy\":{13},\"milestonesCompleted\":{14},\"scoreAtDefeat\":{15}}}",
      fields);
  // The line stays in lastLine_ even with no output. Flushing each one keeps the finished runs
  // readable if the process ends abruptly.
  if (out != nullptr) {
    std::fprintf(out, "%s\n", lastLine_.c_str());
    std::fflush(out);
  }
}

std::string AutoplayBot::ExitLine(std::int64_t frames, double wallSeconds) {
  // No elapsed time gives 0 instead of a division by zero; 1200 frames in 8 seconds give 150.0.
  const double fps = wallSeconds > 0.0 ? static_cast<double>(frames) / wallSeconds : 0.0;
  return platform::Format("{{\"frames\":{0},\"simFramesPerSecond\":{1}}}", frames, platform::Format("{0:F1}", fps));
}

void AutoplayBot::Update() {
  GameController* c = controller_.Get();
  if (c == nullptr) return;
  // Subscribing waits until the controller has started, so it is tried on each update until it
  // succeeds.
  if (!attached_ && c->IsStarted()) Attach();
  auto* run = platform::ComponentCast<GameplayController>(c->gameplay.Get());
  const float dt = platform::Time::DeltaTime();
  switch (c->CurrentRunState()) {
    case RunState::MainMenu:
      direction_ = Vector2(0.0f);
      // A finger cannot reach the start button under the consent prompt.
      if (c->IsStarted() && run != nullptr && c->RunsMayStart()) PlayMenu(*c, *run, dt);
      return;
    case RunState::WaitForInput:
      // Pushes the stick forward and also taps, so either kind of input can end the wait.
      direction_ = Vector2(0.0f, 1.0f);
      TapSelectedButton(dt, tapInterval);
      return;
    case RunState::DefeatMenu:
      direction_ = Vector2(0.0f);
      // A look at the result first, as a player takes one.
      if (quitOnResult && tapTime_ + dt >= resultDelay) {
        platform::Application::Quit();
        return;
      }
      TapSelectedButton(dt, resultDelay);
      return;
    case RunState::Gameplay:
      // Between runs or before the player exists, the last direction simply stays.
      if (run != nullptr && run->player) {
        Steer(*run, *run->player);
        UseArsenal(*run, *run->player);
      }
      return;
    default:
      direction_ = Vector2(0.0f);
      return;
  }
}

// Sets the stick in stages: finish an escape if one is running, look for danger and the nearest
// food, follow a path towards the goal, then blend that heading with the pushes away from danger
// and shots.
void AutoplayBot::Steer(GameplayController& run, Player& dino) {
  const float dt = platform::Time::DeltaTime();
  const Vector3 here = dino.transform().position();
  Level* level = run.level ? run.level->CurrentLevel() : nullptr;

  // Stuck against a wall: take a random way out for a moment.
  if (escapeTime_ > 0.0f) {
    escapeTime_ -= dt;
    // While escaping, no target, path or danger is considered, so nothing can pull the stick back
    // to the wall.
    direction_ = escapeDir_;
    return;
  }
  stuckTimer_ += dt;
  if (stuckTimer_ >= 1.5f) {
    // Compares positions 1.5 seconds apart; less than 1 unit of progress counts as stuck and gives
    // 0.8 seconds in a random direction. Clearing the repath timer then forces a new path from the
    // new place.
    if (glm::distance(Flat(here), Flat(lastPos_)) < 1.0f) {
      const float angle = platform::Random::Range(0.0f, 6.2831853f);
      escapeDir_ = Vector2(std::cos(angle), std::sin(angle));
      escapeTime_ = 0.8f;
      repathIn_ = 0.0f;
    }
    stuckTimer_ = 0.0f;
    lastPos_ = here;
  }

  Vector2 away(0.0f);
  IConsumable* best = nullptr;
  platform::Component* bestActor = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  if (level != nullptr) {
    const int size = dino.CurrentSize();
    for (auto& ref : level->AwakeEnemies()) {
      BaseEnemy* enemy = ref.Get();
      // Asleep, eaten or gone: neither prey nor danger.
      if (enemy == nullptr || !enemy->gameObject().activeInHierarchy()) continue;
      const Vector3 there = enemy->transform().position();
      const float d = glm::distance(Flat(here), Flat(there));
      if (enemy->ConsumableTier() > size) {
        if (d < dangerRadius && d > 0.01f && enemy->Health() > 0.0f) {
          // The push grows as the enemy gets closer: with a radius of 10, one at 2.5 pushes with
          // 0.75 and one at the edge with 0. The lower bound on d above keeps this from dividing
          // by almost zero.
          away += (Flat(here) - Flat(there)) / d * (dangerRadius - d) / dangerRadius;
        }
        continue;
      }
      // Enemies no larger than the dinosaur's size are prey, and the nearest living one is kept.
      if (d < bestDistance && enemy->Health() > 0.0f) {
        bestDistance = d;
        best = enemy;
        bestActor = enemy;
      }
    }
    // The nearest edible obstacle, ring by ring outward; on equal distances the one first in the
    // level's list wins, and an obstacle only wins over a person when it is strictly nearer.
    obstacles_.Refresh(*level);
    // -1 means the best so far is a person or nothing, which is why an obstacle at equal distance
    // does not replace a person.
    int bestObstacle = -1;
    // The search limit passed last turns the best weighted distance back into a plain one, 13 into
    // 10, with a small margin so that ties are still visited.
    obstacles_.ForEachOutward(
        Flat(here),
        [&](int i) {
          BaseObstacle* obstacle = level->obstacles[static_cast<std::size_t>(i)].Get();
          // One asleep far off is still there to be eaten: it wakes as the dinosaur comes near.
          if (obstacle == nullptr) return;
          if (!obstacle->gameObject().activeInHierarchy() && !level->IsObstacleAsleep(static_cast<std::size_t>(i)))
            return;
          // Obstacles count a little farther than people: chasing people scores more.
          const float d = glm::distance(Flat(here), Flat(obstacle->transform().position())) * 1.3f;
          // An obstacle 10 units away counts as 13, so a person at 12 is preferred. The index
          // decides ties because obstacles are visited by ring, not in list order.
          const bool nearer = d < bestDistance || (d == bestDistance && bestObstacle >= 0 && i < bestObstacle);
          if (!nearer || !(obstacle->Health() > 0.0f) || obstacle->ConsumableTier() > size) return;
          bestDistance = d;
          bestObstacle = i;
          best = obstacle;
          bestActor = obstacle;
        },
        [&] { return bestDistance / 1.3f + 0.01f; });
  }

  // With neither food nor a spawn point, the goal is a point 5 units ahead, so the dinosaur keeps
  // moving.
  Vector3 goal = here + Vector3(0.0f, 0.0f, 5.0f);
  if (best != nullptr) {
    goal = bestActor->transform().position();
  } else if (level != nullptr && level->spawnPoint) {
    goal = level->spawnPoint->position();
  }
  // bestDistance is still infinite here when no food was found.
  if (level != nullptr) goal = CrateOrGoal(*level, dino, goal, bestDistance);
  repathIn_ -= dt;
  // A path is kept until its interval runs out or the goal has moved more than 2 units from the
  // one it was made for, which spares a search on every update while prey wanders.
  if (repathIn_ <= 0.0f || glm::distance(goal, goal_) > 2.0f) {
    repathIn_ = repathInterval;
    goal_ = goal;
    if (platform::PathFinder* finder = platform::PathFinder::Active()) {
      finder->FindPath(here, goal, path_);
    } else {
      path_.status = platform::NavPathStatus::Failed;
    }
  }
  Vector3 next = goal;
  if (path_.found()) {
    // Corners within 1 unit count as reached, the starting point among them. If every corner is
    // that near, or no path was found, the heading is straight at the goal.
    for (const Vector3& corner : path_.corners) {
      if (glm::distance(Flat(corner), Flat(here)) > 1.0f) {
        next = corner;
        break;
      }
    }
  }
  Vector2 toward = Flat(next) - Flat(here);
  const float length = glm::length(toward);
  toward = length > 0.001f ? toward / length : Vector2(0.0f, 1.0f);
  // The heading has length 1 and danger counts double, so an enemy straight ahead pushing with
  // 0.75 gives 1.5 against 1 and turns the dinosaur around.
  Vector2 stick = toward + away * 2.0f + Dodge(dino, level, best) * 1.5f;
  const float stickLength = glm::length(stick);
  // When the pushes cancel the heading out there is nothing to normalise, and the plain heading is
  // used.
  direction_ = stickLength > 0.001f ? stick / stickLength : toward;
}

Vector2 AutoplayBot::Dodge(Player& dino, Level* level, const IConsumable* hunted) {
  const Vector2 here = Flat(dino.transform().position());
  Vector2 push(0.0f);
  // Shots on their way: step out of their line, to the side the dinosaur already stands on.
  for (const auto& ref : ProjectilePool::Instance().Flying()) {
    const BaseProjectile* shot = ref.Get();
    if (shot == nullptr || shot->Exploding() || shot->PlayerProjectile()) continue;
    const Vector2 at = Flat(shot->transform().position());
    const Vector2 velocity = Flat(shot->Velocity());
    const Vector2 toDino = here - at;
    const float distance = glm::length(toDino);
    const float speed = glm::length(velocity);
    // Shots too far off, nearly still or already moving away are ignored; the speed check also
    // protects the division below.
    if (distance > dodgeRadius || speed < 0.1f || glm::dot(toDino, velocity) <= 0.0f) continue;
    const Vector2 heading = velocity / speed;
    // A perpendicular to the flight line, flipped if it points away from the dinosaur's side. For
    // a shot at the origin flying along (1, 0) and a dinosaur at (5, -1), the side (0, 1) becomes
    // (0, -1).
    Vector2 side(-heading.y, heading.x);
    if (glm::dot(side, toDino) < 0.0f) side = -side;
    push += side * (dodgeRadius - distance) / dodgeRadius;
  }
  // Gunners it is not about to eat: keep beyond their range where it can.
  if (level != nullptr) {
    for (auto& ref : level->AwakeEnemies()) {
      BaseEnemy* enemy = ref.Get();
      if (enemy == nullptr || !enemy->gameObject().activeInHierarchy()) continue;
      auto* soldier = platform::ComponentCast<BaseSoldier>(enemy);
      // Compared as IConsumable because that is the type of the hunted pointer; without this
      // exception the dinosaur would be pushed off the soldier it is chasing.
      if (soldier == nullptr || !soldier->alive || static_cast<const IConsumable*>(soldier) == hunted) continue;
      const Vector2 from = Flat(soldier->transform().position());
      const float d = glm::distance(here, from);
      const float range = soldier->fireRange;
      if (d >= range || d < 0.01f) continue;
      // Much weaker than a danger push: at half the range it is 0.2, and it stays below 0.4.
      push += (here - from) / d * (0.4f * (range - d) / range);
    }
  }
  return push;
}

// Called on each update of a waiting state, it adds up time until the wait is over and then
// touches the middle of the selected button. The touch is scripted input, so it takes the same way
// through the interface as a finger.
void AutoplayBot::TapSelectedButton(float dt, float wait) {
  tapTime_ += dt;
  if (tapTime_ < wait) return;
  // Reset before the checks, so when there is no usable button the next try comes after another
  // full wait.
  tapTime_ = 0.0f;
  platform::EventSystem* events = platform::EventSystem::current();
  platform::GameObject* selected = events != nullptr ? events->currentSelectedGameObject() : nullptr;
  if (selected == nullptr || !selected->activeInHierarchy()) return;
  auto* button = selected->GetComponent<platform::Button>();
  auto* box = selected->GetComponent<platform::RectTransform>();
  if (button == nullptr || box == nullptr || !button->IsInteractable()) return;
  platform::ScriptedInput& fingers = platform::Input::Script();
  const int touch = fingers.BeginTouch(box->ScreenRect().center());
  fingers.EndTouch(touch, 2);
}
