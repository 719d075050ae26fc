// Shared set-up of the fuzz targets: quiet logging (errors are expected by the thousand).
#pragma once

#include "platform/core/log.h"

inline void QuietLogs() {
  platform::Logger::SetStderrEnabled(false);
  for (auto type : {platform::LogType::Error, platform::LogType::Assert, platform::LogType::Exception}) {
    platform::Logger::SetStackTraceLogType(type, platform::StackTraceLogType::None);
  }
}
