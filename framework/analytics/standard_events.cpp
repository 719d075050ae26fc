/*
 * Packs rewarded-ad, tutorial and timed-event moments into custom events and hands each straight
 * to the analytics service. Every method is one SendCustomEvent call that pairs an event name with
 * its parameters, with the names taken from StandardEventsConfig. Nothing is remembered between
 * calls and no order is checked: a step can be reported completed without having been reported
 * started.
 */
#include "framework/analytics/standard_events.h"

#include "framework/analytics/analytics_service.h"

namespace Korvel::Analytics {

using Config = StandardEventsConfig;

void StandardEvents::SendAdOfferedEvent(const std::string& placementId) {
  service->SendCustomEvent(Config::RV_OFFERED, {{Config::STANDARD_EVENT_PROPERTY_PLACEMENT, placementId}});
}

void StandardEvents::SendAdStartedEvent(const std::string& placementId) {
  service->SendCustomEvent(Config::RV_STARTED, {{Config::STANDARD_EVENT_PROPERTY_PLACEMENT, placementId}});
}

void StandardEvents::SendAdCompletedEvent(const std::string& placementId) {
  service->SendCustomEvent(Config::RV_COMPLETED, {{Config::STANDARD_EVENT_PROPERTY_PLACEMENT, placementId}});
}

void StandardEvents::SendTutorialStepStartedEvent(int tutorialVersion, const std::string& tutorialStep) {
  // Brace initialisation allows no narrowing, so on a platform whose int is wider than 32 bits
  // this would fail to compile rather than cut the version.
  service->SendCustomEvent(Config::TUTORIAL_BEGIN, {{Config::TUTORIAL_PROPERTY_VERSION, std::int32_t{tutorialVersion}},
                                                    {Config::TUTORIAL_PROPERTY_STEP, tutorialStep}});
}

void StandardEvents::SendTutorialStepCompletedEvent(int tutorialVersion, const std::string& tutorialStep) {
  service->SendCustomEvent(Config::TUTORIAL_COMPLETE,
                           {{Config::TUTORIAL_PROPERTY_VERSION, std::int32_t{tutorialVersion}},
                            {Config::TUTORIAL_PROPERTY_STEP, tutorialStep}});
}

void StandardEvents::SendTimedEventStarted(const std::string& id) {
  service->SendCustomEvent(Config::EVENT_STARTED, {{Config::EVENT_STARTED_PROPERTY_NAME, id}});
}

}  // namespace Korvel::Analytics
