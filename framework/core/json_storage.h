// The framework's older save layout: one JSON object mapping each handler key to the JSON
// text of its wrapper. Read once by the save upgrade; the writers are kept for tools.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/save_data_handler.h"

namespace Korvel {

class JSONStorage {
public:
  static constexpr const char* LOG_CATEGORY = "SaveGame";
  using StringDictionary = std::vector<std::pair<std::string, std::string>>;
  using WrapperDictionary = std::vector<std::pair<std::string, SaveDataWrapper>>;

  // Runs action; false (and logged) when it fails.
  static bool SafeJSONExecute(const std::function<void()>& action);
  // The object as key -> text in document order; none when it cannot be read.
  static std::optional<StringDictionary> DeserializeStringDictionary(const std::string& json);
  // Each text read as a wrapper's JSON; entries that fail are left out.
  static WrapperDictionary ConvertToWrapperDictionary(const StringDictionary& oldStyle);

  // {"key":"{\"data\":...,\"version\":n}",...}: every dirty handler's wrapper as a text.
  static std::string SerializeStringDictionary(const std::vector<ISaveDataHandler*>& handlers);
  // {"key":{"data":...,"version":n},...}
  static std::string SerializeWrapperDictionary(const std::vector<ISaveDataHandler*>& handlers);
  static std::optional<WrapperDictionary> DeserializeWrapperDictionary(const std::string& json);

  static std::string WrapperToJson(const SaveDataWrapper& wrapper);
  // Throws on anything that is not a wrapper object (SafeJSONExecute reports it).
  static SaveDataWrapper WrapperFromJson(const std::string& json);
};

}  // namespace Korvel
