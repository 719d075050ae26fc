// The run-ended report, sent by the game's analytics service when it exists.
#pragma once

class IPlayerAnalytics {
public:
  virtual ~IPlayerAnalytics() = default;
  virtual void RunEnded(int score, int dinoLevel, bool killedByHunger, int durationSeconds, int specialMoveCount,
                        int rushCount, int runsStarted, float totalGameTime) = 0;
};
