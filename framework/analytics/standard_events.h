// The vocabulary every game of the framework shares: event, parameter and property names, the
// standard events (rewarded ads, tutorial steps, timed events) and the standard properties
// with the session record they keep in the save.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Analytics {

class AnalyticsService;

struct StandardEventsConfig {
  static constexpr const char* RV_OFFERED = "rvOffered";
  static constexpr const char* RV_STARTED = "rvStarted";
  static constexpr const char* RV_COMPLETED = "rvCompleted";
  static constexpr const char* TUTORIAL_BEGIN = "tutorial_begin";
  static constexpr const char* TUTORIAL_COMPLETE = "tutorial_complete";
  static constexpr const char* TUTORIAL_PROPERTY_VERSION = "tutorialVersion";
  static constexpr const char* TUTORIAL_PROPERTY_STEP = "tutorialStep";
  static constexpr const char* EVENT_STARTED = "eventStarted";
  static constexpr const char* EVENT_STARTED_PROPERTY_NAME = "eventName";
  static constexpr const char* STANDARD_EVENT_PROPERTY_PLACEMENT = "placement";
};

struct StandardPropertiesConfig {
  static constexpr const char* START_APP_VERSION = "start_Version";
  static constexpr const char* RV_COUNT = "rv_Count";
  static constexpr const char* SEGMENT = "segment";
};

struct PlayTimeConfig {
  static constexpr const char* FIRST_SESSION_MINUTES = "first_Session_Minutes";
  static constexpr const char* GAME_TIME = "game_Time";
  static constexpr const char* MINUTES_PLAYED = "minutesPlayed";
  static constexpr const char* MINUTES_PLAYED_PROPERTY_MINUTES = "minutesPassed";
  static constexpr int FIRST_SESSION_MAX_MINUTES = 10;
};

// Each sends through the service's SendCustomEvent: tracking on, Standard platforms with consent.
class StandardEvents {
public:
  explicit StandardEvents(AnalyticsService& owner) : service(&owner) {}
  void SendAdOfferedEvent(const std::string& placementId);
  void SendAdStartedEvent(const std::string& placementId);
  void SendAdCompletedEvent(const std::string& placementId);
  void SendTutorialStepStartedEvent(int tutorialVersion, const std::string& tutorialStep);
  void SendTutorialStepCompletedEvent(int tutorialVersion, const std::string& tutorialStep);
  void SendTimedEventStarted(const std::string& id);

private:
  AnalyticsService* service;
};

}  // namespace Korvel::Analytics
