// Turns elapsed play time into the "game_Time" and "first_Session_Minutes" properties and a
// thinning series of "minutesPlayed" events, continuing across launches from the stored record.
#pragma once

#include <functional>
#include <string>

#include "framework/analytics/event_parameters.h"

namespace Korvel::Analytics {

class AnalyticsHandler;
class StandardProperties;

class PlayTimeTracker {
public:
  // isTracking: the service's tracking switch. Time is counted either way; reports go out only
  // while it is on (and then only to platforms with consent).
  PlayTimeTracker(AnalyticsHandler& handler, StandardProperties& properties, std::function<bool()> isTracking);

  void Update(float deltaTime);

  // Minutes 1-10 every minute, 11-30 every 5th, 31-60 every 10th, 61-120 every 20th.
  static bool IsReportedMinute(int minute);

private:
  AnalyticsHandler* handler;
  StandardProperties* properties;
  std::function<bool()> isTracking_;
  // Made once, so a report costs no text work: the names it goes out under and the record of
  // the minutes-played event, reused for every one.
  std::string firstSessionMinutes_;
  std::string gameTime_;
  std::string minutesPlayed_;
  EventParameters minutesPlayedData_;
};

}  // namespace Korvel::Analytics
