// What every actor of the town shares at the end of a life and while hurt: the kill credited once
// to the run and its dinosaur, and the health bar borrowed from the run's manager.
#pragma once

#include "game/actors/consumable.h"
#include "template/game_controller.h"

class BaseObstacle;

// The dinosaur of the run `actor` belongs to; null outside a run or between runs.
IPredator* PredatorOf(const GameBehaviour& actor);

// How one life ends, credited once by CreditKill.
struct KillCredit {
  bool countKill = false;  // feeds the dinosaur's score multiplier (living things)
  int heal = 0;            // health points the dinosaur regains
  int score = 0;           // added to the run's score (the dinosaur's multiplier applies)
  // Obstacles count as destroyed in the run even when they score nothing; living things do not.
  bool creditZeroScore = false;
  int shown = 0;            // the pop-up's number
  bool healthIcon = false;  // the pop-up shows the health gained instead of the score
};

// The kill goes to the dinosaur first, so a kill that raises the multiplier already pays it.
void CreditKill(const GameBehaviour& actor, const KillCredit& credit);

// The bar over a hurt actor, taken from the run's health-bar manager and handed back at death.
class ActorHealthBar {
public:
  IHealthBar* Get() const { return bar_.Get(); }
  void Set(IHealthBar* bar) { bar_.Reset(bar); }
  // A restart forgets the bar; the manager has already taken it back.
  void Forget() { bar_.Reset(); }
  // The bar held, or a new one from the manager; null when the run has no manager or no bar left.
  IHealthBar* Borrow(const GameBehaviour& actor, BaseObstacle& obstacle);
  IHealthBar* Borrow(const GameBehaviour& actor, platform::Transform& location, float sizeIncrease);
  void Release(const GameBehaviour& actor);

private:
  platform::Ref<IHealthBar> bar_;
};
