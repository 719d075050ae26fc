/*
 * Counts up a stored integer through the store's own virtual GetInt and SetInt.
 */
#include "framework/core/base_save_controller.h"

namespace Korvel {

int BaseSaveController::IncrementCounter(std::string_view counter, int defaultValue) {
  const int value = GetInt(counter, defaultValue) + 1;
  SetInt(counter, value);
  return value;
}

}  // namespace Korvel
