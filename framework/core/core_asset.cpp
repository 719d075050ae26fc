/*
 * Turns the JSON settings text into a Core that is filled in but not started. LoadCoreAsset reads
 * the file and hands its text to ParseCoreAsset, which walks the known keys and passes each value
 * to a Reader that checks and converts it. Creators and listeners are made through the type
 * registries, so their types must be registered before parsing. A key left out keeps the default
 * of the object it belongs to, and the first problem found ends the whole load with an AssetError.
 */
#include "framework/core/core_asset.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "framework/core/core_save_upgrade.h"

namespace Korvel {

// The registry calls this once, when its map is first used; later Register calls add to that map
// or replace entries in it.
template <>
std::map<std::string, ServiceCreatorRegistry::Factory> ServiceCreatorRegistry::Builtins() {
  return {};
}

template <>
std::map<std::string, CoreListenerRegistry::Factory> CoreListenerRegistry::Builtins() {
  std::map<std::string, CoreListenerRegistry::Factory> builtins;
  // The entry is ignored because this listener takes no fields from the asset.
  builtins["CoreSaveUpgrade_4_0_0"] = [](const AssetEntry&) { return std::make_unique<CoreSaveUpgrade_4_0_0>(); };
  return builtins;
}

namespace {

using Json = nlohmann::ordered_json;

// Checks JSON values and converts them to the settings types. The callers pass each value's JSON
// pointer along, such as "/networkTime/ntpPort", so that an error can name the exact place.
class Reader {
public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Does not return, so callers need no code for the failed case: after Expect the value surely
  // has the tested kind.
  [[noreturn]] void Fail(const std::string& pointer, const std::string& problem) const {
    throw AssetError(file_, pointer, problem);
  }

  static const char* KindName(const Json& value) {
    switch (value.type()) {
      case Json::value_t::null:
        return "null";
      case Json::value_t::boolean:
        return "a boolean";
      case Json::value_t::number_integer:
      // The parser stores whole numbers without a minus sign as unsigned, so both kinds carry the
      // same name in messages.
      case Json::value_t::number_unsigned:
        return "an integer";
      case Json::value_t::number_float:
        return "a number";
      case Json::value_t::string:
        return "a text";
      case Json::value_t::array:
        return "an array";
      case Json::value_t::object:
        return "an object";
      default:
        return "something else";
    }
  }

  void Expect(bool ok, const Json& value, const std::string& pointer, const char* expected) const {
    if (!ok) Fail(pointer, std::string("expected ") + expected + ", found " + KindName(value));
  }

  bool Bool(const Json& value, const std::string& pointer) const {
    Expect(value.is_boolean(), value, pointer, "a boolean");
    return value.get<bool>();
  }

  // Both bounds are allowed values. A number written as 3.0 is a float to the parser and is
  // refused here, even though it is whole.
  std::int64_t Integer(const Json& value, const std::string& pointer, std::int64_t min, std::int64_t max) const {
    Expect(value.is_number_integer(), value, pointer, "an integer");
    const std::int64_t n = value.get<std::int64_t>();
    if (n < min || n > max) {
      Fail(pointer, "expected an integer in [" + std::to_string(min) + ", " + std::to_string(max) + "], found " +
                        std::to_string(n));
    }
    return n;
  }

  // Accepts whole numbers too, so 5 and 5.0 give the same result.
  double Number(const Json& value, const std::string& pointer) const {
    Expect(value.is_number(), value, pointer, "a number");
    return value.get<double>();
  }

  std::string Text(const Json& value, const std::string& pointer) const {
    Expect(value.is_string(), value, pointer, "a text");
    return value.get<std::string>();
  }

  // Refusing unknown keys keeps a misspelled setting from being silently ignored while its default
  // stays in force.
  void Object(const Json& value, const std::string& pointer, const std::set<std::string>& known) const {
    Expect(value.is_object(), value, pointer, "an object");
    for (const auto& [key, member] : value.items()) {
      if (known.count(key) == 0) Fail(pointer + "/" + key, "unknown key");
    }
  }

  // Takes a level by name, with exact case, or as a number from 0 to 2 that is cast straight to
  // the enum.
  platform::StackTraceLogType StackTraceLevel(const Json& value, const std::string& pointer) const {
    if (value.is_string()) {
      const std::string name = value.get<std::string>();
      if (name == "None") return platform::StackTraceLogType::None;
      if (name == "ScriptOnly") return platform::StackTraceLogType::ScriptOnly;
      if (name == "Full") return platform::StackTraceLogType::Full;
      Fail(pointer, "expected \"None\", \"ScriptOnly\" or \"Full\", found \"" + name + "\"");
    }
    return static_cast<platform::StackTraceLogType>(Integer(value, pointer, 0, 2));
  }

  StackTraceVerbosity Verbosity(const Json& value, const std::string& pointer) const {
    Object(value, pointer, {"log", "warning", "error", "assert", "exception"});
    // Starts from the struct's defaults, so an object that gives only "error" changes that one
    // level.
    StackTraceVerbosity verbosity;
    if (value.contains("log")) verbosity.log = StackTraceLevel(value["log"], pointer + "/log");
    if (value.contains("warning")) verbosity.warning = StackTraceLevel(value["warning"], pointer + "/warning");
    if (value.contains("error")) verbosity.error = StackTraceLevel(value["error"], pointer + "/error");
    if (value.contains("assert")) verbosity.assert = StackTraceLevel(value["assert"], pointer + "/assert");
    if (value.contains("exception")) verbosity.exception = StackTraceLevel(value["exception"], pointer + "/exception");
    return verbosity;
  }

  KV::Time::UnbiasedTimeSettings NetworkTime(const Json& value, const std::string& pointer) const {
    Object(value, pointer, {"ntpServer", "ntpPort", "maxRetry", "intervalTicks", "timeout"});
    KV::Time::UnbiasedTimeSettings settings;
    if (value.contains("ntpServer")) {
      settings.ntpServer = Text(value["ntpServer"], pointer + "/ntpServer");
      if (settings.ntpServer.empty()) Fail(pointer + "/ntpServer", "expected a host name, found an empty text");
    }
    if (value.contains("ntpPort"))
      settings.ntpPort = static_cast<int>(Integer(value["ntpPort"], pointer + "/ntpPort", 1, 65535));
    if (value.contains("maxRetry"))
      settings.maxRetry = static_cast<int>(Integer(value["maxRetry"], pointer + "/maxRetry", 1, 100));
    if (value.contains("intervalTicks")) {
      settings.intervalTicks =
          Integer(value["intervalTicks"], pointer + "/intervalTicks", 0, std::numeric_limits<std::int64_t>::max());
    }
    if (value.contains("timeout")) {
      const double timeout = Number(value["timeout"], pointer + "/timeout");
      // The lower bound is excluded and the upper one included: 0 is refused, 60 passes and 60.5
      // is refused.
      if (!(timeout > 0.0 && timeout <= 60.0)) Fail(pointer + "/timeout", "expected seconds in (0, 60]");
      settings.timeout = static_cast<float>(timeout);
    }
    return settings;
  }

  // Makes one object for each array entry, in array order. The element type is taken from what the
  // registry's Create returns, so the same code serves creators and listeners; the Create call
  // inside decltype is never run.
  template <typename Registry>
  auto Entries(const Json& value, const std::string& pointer, const char* what) const {
    Expect(value.is_array(), value, pointer, "an array");
    std::vector<decltype(Registry::Create(AssetEntry{}))> made;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string at = pointer + "/" + std::to_string(i);
      const Json& entry = value[i];
      Expect(entry.is_object(), entry, at, "an object with a \"type\"");
      if (!entry.contains("type")) Fail(at + "/type", std::string("missing: the ") + what + " type to make");
      // The factory gets the whole entry as text, with the pointer of its place, such as
      // "/serviceCreators/0". Its other fields are not checked here, so the factory has to report
      // bad ones itself.
      AssetEntry asset{Text(entry["type"], at + "/type"), entry.dump(), file_, at};
      // Create returns null for an unregistered type, but a factory may also return null. Testing
      // Contains first gives the two cases different messages.
      if (!Registry::Contains(asset.type))
        Fail(at + "/type", std::string("unknown ") + what + " \"" + asset.type + "\"");
      auto object = Registry::Create(asset);
      if (!object) Fail(at + "/type", std::string("the ") + what + " \"" + asset.type + "\" made nothing");
      made.push_back(std::move(object));
    }
    return made;
  }

private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Core> ParseCoreAsset(const std::string& text, const std::string& fileName) {
  Reader reader(fileName);
  Json root;
  // Library parse errors become AssetError, so callers have one kind of failure to handle for bad
  // text. The empty pointer stands for the whole document.
  try {
    root = Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    reader.Fail("", std::string("not JSON: ") + e.what());
  }
  // Runs before anything is made, so a root that is not an object or has an unknown key fails
  // without calling a factory. A new setting must be added to this list as well as read below.
  reader.Object(root, "",
                {"$type", "serviceCreators", "onInitialize", "restartTimeoutMinutes", "editorStackTraceVerbosity",
                 "androidStackTraceVerbosity", "iosStackTraceVerbosity", "networkTime", "autoSaveInterval", "key1",
                 "key2", "compressed", "encrypted", "saveOnQuit", "backupSlots", "preferenceKey"});

  if (root.contains("$type") && reader.Text(root["$type"], "/$type") != "Core") {
    reader.Fail("/$type", "expected \"Core\", found \"" + root["$type"].get<std::string>() + "\"");
  }
  // Held by a unique_ptr from the start, so a later Fail also frees the core and the creators and
  // listeners already made.
  auto core = std::make_unique<Core>();
  if (root.contains("serviceCreators")) {
    core->serviceCreators =
        reader.Entries<ServiceCreatorRegistry>(root["serviceCreators"], "/serviceCreators", "service creator");
  }
  if (root.contains("onInitialize")) {
    core->onInitialize =
        reader.Entries<CoreListenerRegistry>(root["onInitialize"], "/onInitialize", "start-up listener");
  }
  if (root.contains("restartTimeoutMinutes")) {
    // The bounds are those of a 32-bit int, so the cast loses nothing.
    core->restartTimeoutMinutes =
        static_cast<int>(reader.Integer(root["restartTimeoutMinutes"], "/restartTimeoutMinutes", INT32_MIN, INT32_MAX));
  }
  if (root.contains("editorStackTraceVerbosity")) {
    core->editorStackTraceVerbosity = reader.Verbosity(root["editorStackTraceVerbosity"], "/editorStackTraceVerbosity");
  }
  if (root.contains("androidStackTraceVerbosity")) {
    core->androidStackTraceVerbosity =
        reader.Verbosity(root["androidStackTraceVerbosity"], "/androidStackTraceVerbosity");
  }
  if (root.contains("iosStackTraceVerbosity")) {
    core->iosStackTraceVerbosity = reader.Verbosity(root["iosStackTraceVerbosity"], "/iosStackTraceVerbosity");
  }
  if (root.contains("networkTime")) core->networkTime = reader.NetworkTime(root["networkTime"], "/networkTime");
  if (root.contains("autoSaveInterval")) {
    core->save.autoSaveInterval = static_cast<float>(reader.Number(root["autoSaveInterval"], "/autoSaveInterval"));
  }

  SecureStorage& secure = core->save.secure;
  if (root.contains("key1")) secure.key1 = reader.Text(root["key1"], "/key1");
  if (root.contains("key2")) secure.key2 = reader.Text(root["key2"], "/key2");
  if (root.contains("compressed")) secure.compressed = reader.Bool(root["compressed"], "/compressed");
  if (root.contains("encrypted")) secure.encrypted = reader.Bool(root["encrypted"], "/encrypted");
  if (root.contains("saveOnQuit")) secure.saveOnQuit = reader.Bool(root["saveOnQuit"], "/saveOnQuit");
  if (root.contains("backupSlots")) {
    secure.backupSlots = static_cast<int>(reader.Integer(root["backupSlots"], "/backupSlots", 0, 16));
  }
  if (root.contains("preferenceKey")) {
    secure.preferenceKey = reader.Text(root["preferenceKey"], "/preferenceKey");
    if (secure.preferenceKey.empty()) reader.Fail("/preferenceKey", "expected a key, found an empty text");
  }
  // Checked here so that the game refuses to start on keys that would leave the save
  // unencrypted or unreadable, before anything is loaded or written.
  if (secure.encrypted) {
    // Judges the resulting setting, not the presence of the "encrypted" key, so a default of true
    // is checked as well. The error points at key1 when the file has it, and otherwise at the
    // document, as there is no entry to name.
    if (!secure.AreKeysSet()) reader.Fail(root.contains("key1") ? "/key1" : "", SecureStorage::KEYS_REQUIRED_MESSAGE);
    // A throwaway object: only whether the two texts load as a key and IV matters here, and the
    // core keeps the texts themselves.
    AESEncryption keys;
    if (!keys.LoadData(secure.key1, secure.key2)) {
      reader.Fail("/key1",
                  "not key material: with key2 it gives no AES key and IV (make one with chompton-tool save keygen)");
    }
  }
  return core;
}

std::unique_ptr<Core> LoadCoreAsset(const std::string& file) {
  // Binary mode passes the bytes on unchanged, so positions in parse errors match the file on
  // every platform.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError(file, "", "cannot read the file");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseCoreAsset(text.str(), file);
}

// The folder comes without a trailing slash: "assets" gives "assets/core/core.json".
std::string CoreAssetPath(const std::string& assetsFolder) { return assetsFolder + "/core/core.json"; }

}  // namespace Korvel
