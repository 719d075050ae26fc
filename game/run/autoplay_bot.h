// The --autoplay bot: holds the joystick toward the nearest edible target (along the path graphs)
// and away from danger, starts the next run from the main menu as the start button does, and
// prints one JSON line per finished run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "game/dinosaur/player.h"
#include "game/run/autoplay_bot_targets.h"
#include "game/run/gameplay_controller.h"
#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "template/game_controller.h"

class Level;

class AutoplayBot : public platform::Component, public IJoystick {
public:
  float menuDelay = 0.5f;        // seconds between two presses on the main menu [>= 0]
  float repathInterval = 0.25f;  // seconds
  float dangerRadius = 7.0f;     // world units: too-big actors closer than this push the stick away
  float dodgeRadius = 12.0f;     // world units: enemy shots closer than this and coming on are dodged
  std::FILE* out = stdout;
  // On the result screen, quit the game at the moment it would tap continue.
  bool quitOnResult = false;

  // Makes the bot the joystick of the scene's interface; call before the game controller starts.
  static AutoplayBot& Install(GameController& controller);

  platform::Vector2 Direction() const override { return direction_; }
  void Update() override;
  void OnDestroy() override;

  // A run still under way when the game quits is reported too, with "finished":false, so a
  // dinosaur that outlives the time limit still shows what it did.
  void ReportUnfinishedRun();

  int runsFinished() const { return runsFinished_; }
  const std::string& lastLine() const { return lastLine_; }
  // "{"frames":N,"simFramesPerSecond":F}"
  static std::string ExitLine(std::int64_t frames, double wallSeconds);

private:
  void Attach();
  void OnRunStateChanged(RunState state);
  void Steer(GameplayController& run, Player& dino);
  // Fires the special move when something is in its reach and lets go of the stick for the
  // release dash when prey is straight ahead. Runs after Steer.
  void UseArsenal(GameplayController& run, Player& dino);
  // Writes into `out` the ","-joined JSON fields of what the dinosaur did with its arsenal this run.
  static void ArsenalFieldsTo(std::string& out, const Player* dino);
  // A crate worth opening (a free slot, or a weapon of its kind that can still grow) that lies
  // nearer than the prey at `preyDistance` plus a detour, else `goal`.
  static platform::Vector3 CrateOrGoal(Level& level, const Player& dino, platform::Vector3 goal, float preyDistance);
  void FinishRun(GameplayController& run, bool finished = true);
  // On the main menu: scrolls with the arrows to the dinosaur it plays next (the one --dino names,
  // else the last unlocked one) and presses PLAY, each press a finger's tap.
  void PlayMenu(GameController& controller, GameplayController& run, float dt);
  static void Tap(platform::Component& button);
  // Sideways out of the line of incoming enemy shots, and away from shooters it is not hunting.
  platform::Vector2 Dodge(Player& dino, Level* level, const IConsumable* hunted);
  // After `wait` seconds in the state (and every `wait` seconds after), taps the interface's selected button (the
  // tutorial's or the result screen's continue) where a finger would: on its centre, through the touch input.
  void TapSelectedButton(float dt, float wait);

  platform::Ref<GameController> controller_;
  bool attached_ = false;
  platform::Vector2 direction_{0.0f};
  float menuTime_ = 0.0f;
  int menuPresses_ = 0;  // presses on the menu since the last run started
  float tapTime_ = 0.0f;
  float tapInterval = 0.6f;  // seconds between taps on a screen's button
  float resultDelay = 2.5f;  // seconds on the result screen before continuing
  float repathIn_ = 0.0f;
  std::vector<RunState> states_;
  bool inRun_ = false;
  int runsFinished_ = 0;
  std::string lastLine_;
  // The parts of a run's line, kept so that writing it reuses them.
  struct LineParts {
    std::string dino, states, arsenal, damage, killedBy;
  } line_;
  platform::NavPath path_;
  platform::Vector3 goal_{0.0f};
  platform::Vector3 lastPos_{0.0f};
  float stuckTimer_ = 0.0f;
  float escapeTime_ = 0.0f;
  platform::Vector2 escapeDir_{0.0f};
  float releaseIn_ = 0.0f;  // seconds until the bot may let go for a release dash again
  std::int64_t shotsAtStart_ = 0;
  ObstacleGrid obstacles_;  // the level's obstacles by place, for the target searches
  // The run's score when the defeat began, as the run-ended event reports it; kills that land
  // during the defeat sequence (shots still in flight) still count towards the run's score.
  int scoreAtDefeat_ = -1;
};
