/*
 * Reads and writes the older save layout, in which a wrapper is either a nested JSON object or the
 * JSON text of one. The readers run inside SafeJSONExecute, which turns an exception into a log
 * line and false. A document that fails is given up whole, while ConvertToWrapperDictionary loses
 * only the entry that failed. The writers have no such guard, so their exceptions reach the
 * caller. The ordered JSON type keeps entries in document order.
 */
#include "framework/core/json_storage.h"

#include <nlohmann/json.hpp>

#include "framework/core/dev_log.h"

namespace Korvel {

namespace {

using Json = nlohmann::ordered_json;

// Absent data is written as null, so it reads back as absent and stays distinct from an empty
// string.
Json WrapperObject(const SaveDataWrapper& wrapper) {
  Json object = Json::object();
  if (wrapper.data) {
    object["data"] = *wrapper.data;
  } else {
    object["data"] = nullptr;
  }
  object["version"] = wrapper.version;
  return object;
}

SaveDataWrapper WrapperFromObject(const Json& object) {
  // find on a non-object simply returns end(), so without this check an array or a number would
  // pass as an empty wrapper.
  if (!object.is_object()) throw Json::type_error::create(302, "a wrapper must be a JSON object", &object);
  SaveDataWrapper wrapper;
  if (auto data = object.find("data"); data != object.end() && !data->is_null()) {
    wrapper.data = data->get<std::string>();
  }
  // A missing version keeps the wrapper's default; one that is present but not numeric throws.
  if (auto version = object.find("version"); version != object.end()) wrapper.version = version->get<int>();
  return wrapper;
}

}  // namespace

// The JSON exception type derives from std::exception, so its handler must come first. Anything
// thrown that is not a std::exception passes through to the caller.
bool JSONStorage::SafeJSONExecute(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const nlohmann::json::exception& e) {
    DevLog::LogError(LOG_CATEGORY, std::string("JSON reader exception:\n") + e.what());
  } catch (const std::exception& e) {
    DevLog::LogError(LOG_CATEGORY, std::string("Exception:\n") + e.what());
  }
  return false;
}

std::optional<JSONStorage::StringDictionary> JSONStorage::DeserializeStringDictionary(const std::string& json) {
  StringDictionary result;
  const bool ok = SafeJSONExecute([&] {
    const Json object = Json::parse(json);
    if (!object.is_object()) throw Json::type_error::create(302, "the older save must be a JSON object", &object);
    // A single value that is not a string throws and fails the whole document; entries already
    // collected are then discarded through ok.
    for (const auto& [key, value] : object.items()) result.emplace_back(key, value.get<std::string>());
  });
  if (!ok) return std::nullopt;
  return result;
}

JSONStorage::WrapperDictionary JSONStorage::ConvertToWrapperDictionary(const StringDictionary& oldStyle) {
  WrapperDictionary result;
  // Named pair members rather than a structured binding: clang before 16 cannot capture those.
  for (const auto& entry : oldStyle) {
    // The guard is per entry, and the wrapper is parsed before emplace_back runs, so a failure
    // adds nothing to the result.
    SafeJSONExecute([&] { result.emplace_back(entry.first, WrapperFromJson(entry.second)); });
  }
  return result;
}

std::string JSONStorage::WrapperToJson(const SaveDataWrapper& wrapper) { return WrapperObject(wrapper).dump(); }

SaveDataWrapper JSONStorage::WrapperFromJson(const std::string& json) { return WrapperFromObject(Json::parse(json)); }

std::string JSONStorage::SerializeStringDictionary(const std::vector<ISaveDataHandler*>& handlers) {
  Json object = Json::object();
  for (ISaveDataHandler* handler : handlers) {
    if (handler == nullptr) continue;
    if (auto wrapper = SaveDataExtensions::GetSaveDataWrapper(*handler)) {
      // The wrapper is encoded twice: its text becomes a JSON string, as in
      // {"coins":"{\"data\":\"5\",\"version\":2}"}. If two handlers share a key, the later one
      // replaces the earlier.
      object[handler->SaveDataKey()] = WrapperToJson(*wrapper);
    }
  }
  return object.dump();
}

std::string JSONStorage::SerializeWrapperDictionary(const std::vector<ISaveDataHandler*>& handlers) {
  Json object = Json::object();
  for (ISaveDataHandler* handler : handlers) {
    if (handler == nullptr) continue;
    if (auto wrapper = SaveDataExtensions::GetSaveDataWrapper(*handler)) {
      // Here the wrapper is nested as an object, the form DeserializeWrapperDictionary reads, not
      // the text form.
      object[handler->SaveDataKey()] = WrapperObject(*wrapper);
    }
  }
  return object.dump();
}

std::optional<JSONStorage::WrapperDictionary> JSONStorage::DeserializeWrapperDictionary(const std::string& json) {
  WrapperDictionary result;
  const bool ok = SafeJSONExecute([&] {
    const Json object = Json::parse(json);
    if (!object.is_object()) throw Json::type_error::create(302, "the older save must be a JSON object", &object);
    for (const auto& [key, value] : object.items()) result.emplace_back(key, WrapperFromObject(value));
  });
  if (!ok) return std::nullopt;
  return result;
}

}  // namespace Korvel
