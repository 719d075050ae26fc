// The analytics and consent room: the consent service, the analytics service with its handler
// and the platform contract its adapters implement, the standard events and properties, play
// time and purchases; the adapter of the first outside analytics service and the social
// service's layer.
#pragma once

#include "framework/analytics/analytics_handler.h"
#include "framework/analytics/analytics_platform.h"
#include "framework/analytics/analytics_service.h"
#include "framework/analytics/analytics_types.h"
#include "framework/analytics/client_settings.h"
#include "framework/analytics/consent_gate.h"
#include "framework/analytics/delta_dna_platform.h"
#include "framework/analytics/event_parameters.h"
#include "framework/analytics/facebook_service.h"
#include "framework/analytics/play_time_tracker.h"
#include "framework/analytics/purchase_event_data.h"
#include "framework/analytics/standard_events.h"
#include "framework/analytics/standard_properties.h"
#include "framework/analytics/user_consent_service.h"
