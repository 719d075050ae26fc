// The service creators of this room that the core asset can name.
#pragma once

#include <string>

#include "framework/analytics/analytics_handler.h"
#include "framework/analytics/user_consent_service.h"
#include "framework/core/core.h"

namespace Korvel::Analytics {

// Registers "UserConsentServiceCreator" with its {"settings": {"GdprText", "AgeRestrictedText"}}.
void RegisterAnalyticsServiceCreators();

// Reads {"logAnalyticsEvents": bool} from the "settings" member of a creator's entry; an unknown
// key or a wrong type is an AssetError naming the entry's pointer.
AnalyticsSettings ReadAnalyticsSettings(const AssetEntry& entry);

}  // namespace Korvel::Analytics
