// Reading the core settings asset (assets/core/core.json) and the registries through which
// the service creators and start-up listeners it names are made. Other layers register
// their types by name before the asset is read; register from a function the application
// calls at start-up, since a static library drops object files nothing refers to.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/core.h"
#include "framework/core/exceptions.h"

namespace Korvel {

// One typed entry of an asset array: {"type": "Name", ...fields}. The factory reads its own
// fields from json (the whole entry as JSON text) and reports problems as AssetError with
// file and pointer + "/field".
struct AssetEntry {
  std::string type;
  std::string json;
  std::string file;
  std::string pointer;  // JSON pointer of the entry, "/serviceCreators/0"
};

template <typename Base>
class AssetTypeRegistry {
public:
  using Factory = std::function<std::unique_ptr<Base>(const AssetEntry& entry)>;

  static void Register(const std::string& type, Factory factory) { Factories()[type] = std::move(factory); }
  static void Unregister(const std::string& type) { Factories().erase(type); }
  static bool Contains(const std::string& type) { return Factories().count(type) != 0; }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : Factories()) names.push_back(name);
    return names;
  }
  // Null when the type is not registered.
  static std::unique_ptr<Base> Create(const AssetEntry& entry) {
    auto it = Factories().find(entry.type);
    if (it == Factories().end()) return nullptr;
    return it->second(entry);
  }

private:
  static std::map<std::string, Factory>& Factories() {
    static std::map<std::string, Factory> factories = Builtins();
    return factories;
  }
  static std::map<std::string, Factory> Builtins();
};

using ServiceCreatorRegistry = AssetTypeRegistry<ServiceCreator>;
using CoreListenerRegistry = AssetTypeRegistry<CoreInitialized::CoreInitializedEventListener>;
// The framework's own types: no creators yet; the listener "CoreSaveUpgrade_4_0_0".
template <>
std::map<std::string, ServiceCreatorRegistry::Factory> ServiceCreatorRegistry::Builtins();
template <>
std::map<std::string, CoreListenerRegistry::Factory> CoreListenerRegistry::Builtins();

// Builds the core from its asset file. Throws AssetError naming the file, the key and the
// problem (an unknown key, a wrong type, an unknown creator or listener type).
std::unique_ptr<Core> LoadCoreAsset(const std::string& file);
// The same from text; fileName is used in messages only.
std::unique_ptr<Core> ParseCoreAsset(const std::string& json, const std::string& fileName);
// <assets folder>/core/core.json
std::string CoreAssetPath(const std::string& assetsFolder);

}  // namespace Korvel
