/*
 * Adds up play time frame by frame and reports when a new whole minute is reached. The running
 * seconds and the next minute due live in StandardProperties, not here, so the count carries on
 * from whatever that object holds.
 */
#include "framework/analytics/play_time_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/analytics/analytics_handler.h"
#include "framework/analytics/standard_events.h"
#include "framework/analytics/standard_properties.h"
#include "framework/core/core.h"

namespace Korvel::Analytics {

PlayTimeTracker::PlayTimeTracker(AnalyticsHandler& h, StandardProperties& p, std::function<bool()> isTracking)
    : handler(&h),
      properties(&p),
      isTracking_(std::move(isTracking)),
      firstSessionMinutes_(PlayTimeConfig::FIRST_SESSION_MINUTES),
      gameTime_(PlayTimeConfig::GAME_TIME),
      minutesPlayed_(PlayTimeConfig::MINUTES_PLAYED) {
  // One entry is enough, since the event carries just the minutes.
  minutesPlayedData_.Reserve(1);
}

bool PlayTimeTracker::IsReportedMinute(int minute) {
  // The steps thin out: 25 is reported and 26 is not, 40 is and 45 is not, 100 is and 90 is not.
  // Zero and minutes above 120 are never reported.
  if (minute >= 1 && minute <= 10) return true;
  if (minute >= 11 && minute <= 30) return minute % 5 == 0;
  if (minute >= 31 && minute <= 60) return minute % 10 == 0;
  if (minute >= 61 && minute <= 120) return minute % 20 == 0;
  return false;
}

void PlayTimeTracker::Update(float deltaTime) {
  properties->SecondsPlayed += deltaTime;
  const int minutes = static_cast<int>(std::floor(properties->SecondsPlayed / 60.0));
  if (minutes < properties->NextLoggedMinute) return;
  // Moved on before the tracking check, so a minute that passes while tracking is off is used up
  // and not reported later. A long frame skips minutes: from 50 to 200 seconds reports 3 alone,
  // and 4 is due next.
  properties->NextLoggedMinute = minutes + 1;
  // Time counts while tracking is off, but nothing is reported for it then.
  if (isTracking_ && !isTracking_()) return;
  if (minutes <= PlayTimeConfig::FIRST_SESSION_MAX_MINUTES && StandardProperties::IsFirstSession) {
    handler->SetProperty(firstSessionMinutes_, std::int32_t{minutes}, PlatformType::Standard);
  }
  handler->SetProperty(gameTime_, std::int32_t{minutes}, PlatformType::Standard);
  if (IsReportedMinute(minutes)) {
    minutesPlayedData_.Clear();
    minutesPlayedData_.Set(PlayTimeConfig::MINUTES_PLAYED_PROPERTY_MINUTES, std::int32_t{minutes});
    handler->SendEvent(minutesPlayed_, minutesPlayedData_, PlatformType::Standard);
  } else {
    // Written in place rather than formatted: the developer log drops plain lines anyway.
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "Minute '%d' is not logged for MinutesPlayed user event.", minutes);
    // snprintf returns a negative number on failure, which would turn into a huge length; max
    // makes it an empty line.
    DevLog::Log("AnalyticsCore", std::string_view(line, static_cast<std::size_t>(std::max(length, 0))));
  }
}

}  // namespace Korvel::Analytics
