// The asset room: settings assets, templates (object trees with components and their field
// values) and scenes, all JSON files under the assets folder, read through a registry that maps
// type names to C++ types and binds their fields. Loading validates: an unknown key, a wrong
// type, a value out of range or a reference to nothing is an AssetError naming the file, the JSON
// pointer and what was expected.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/core.h"

namespace platform {

class AssetDatabase;
class AssetLoader;
class AssetRegistry;
class Template;
struct TypeBinding;

// Base of every settings asset type. Assets are owned by their database and live as long as it.
class SettingsAsset {
public:
  virtual ~SettingsAsset() = default;
  // Path inside the assets folder, "settings/gameplay.json".
  const std::string& assetPath() const { return assetPath_; }

private:
  friend class AssetDatabase;
  friend class AssetLoader;
  std::string assetPath_;
};

// A field that names another asset file by its path inside the assets folder. Non-owning: the
// database owns the asset. Empty when the file left the field out or set it to null.
template <typename T>
class AssetRef {
public:
  AssetRef() = default;
  AssetRef(T* asset) : asset_(asset) {}
  T* Get() const { return asset_; }
  T* operator->() const { return asset_; }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  const std::string& path() const { return path_; }
  void Set(T* asset, std::string path) {
    asset_ = asset;
    path_ = std::move(path);
  }

private:
  T* asset_ = nullptr;
  std::string path_;
};

// A field that names any file under the assets folder (pictures, sounds): only its existence is
// checked; the room that uses the file reads it.
struct FileRef {
  std::string path;
  bool empty() const { return path.empty(); }
};

// Inclusive bounds of a numeric field (each element of a vector or list of numbers).
struct FieldRange {
  double min;
  double max;
};

struct AssetError {
  std::string file;     // path inside the assets folder
  std::string pointer;  // JSON pointer of the offending value ("" for the whole file)
  std::string message;
  int line = 0;  // set for JSON syntax errors
  int column = 0;
  // "file:line:column: message" for syntax errors, otherwise "file: pointer: message".
  std::string ToString() const;
};

// What a "#id" reference inside a template or scene names: an object node or a component node.
struct RefTarget {
  GameObject* object = nullptr;        // null while only checking
  std::vector<Component*> components;  // the component itself, or every component of the object
  bool isObject = false;
  std::string description;  // for messages: "object \"Head\"", "component Player"
};

// Cursor on one JSON value while a file is read. Records errors at its own JSON pointer.
class ValueReader {
public:
  enum class Kind { Null, Bool, Integer, Number, String, Array, Object };
  Kind kind() const;
  bool IsNull() const { return kind() == Kind::Null; }
  const std::string& pointer() const { return pointer_; }

  bool ReadBool(bool& out) const;
  bool ReadInt(std::int64_t& out, const FieldRange* range) const;
  bool ReadDouble(double& out, const FieldRange* range) const;
  bool ReadString(std::string& out) const;
  // An array of exactly n numbers (the alpha of a colour may be left out).
  bool ReadNumbers(float* out, int n, bool isColor) const;

  bool ExpectArray() const;
  std::size_t ArraySize() const;
  ValueReader Element(std::size_t index) const;

  // Reads an object's members into bindings; "$" keys are left to the caller.
  void ReadFields(const TypeBinding& binding, void* object) const;

  void Error(const std::string& message) const;
  std::string Describe() const;  // the value in short, for messages

  const RefTarget* ResolveRef() const;                   // "#id"; records an error and returns null when unresolved
  SettingsAsset* ResolveAsset(std::string& path) const;  // records an error when the file is missing
  bool CheckFile(std::string& path) const;
  const AssetRegistry& registry() const;
  std::string TypeName(std::type_index type) const;
  bool checking() const;

private:
  friend class AssetLoader;
  ValueReader(const void* json, std::string pointer, AssetLoader* loader)
      : json_(json), pointer_(std::move(pointer)), loader_(loader) {}
  const void* json_;
  std::string pointer_;
  AssetLoader* loader_;
};

struct FieldBinding {
  std::string name;
  std::function<void(const ValueReader&, void* object)> read;
};

enum class BindingKind { Record, Asset, Component, Enum };

struct TypeBinding {
  std::string name;
  std::type_index type = typeid(void);
  BindingKind kind = BindingKind::Record;
  std::vector<FieldBinding> fields;
  std::function<std::unique_ptr<SettingsAsset>()> makeAsset;
  std::function<std::unique_ptr<Component>()> makeComponent;
  std::uint16_t callbacks = 0;
  std::vector<std::pair<std::string, std::int64_t>> enumValues;
  // One unattached instance, for "is this component a T" questions while checking.
  Component* Prototype() const;
  const FieldBinding* FindField(const std::string& key) const;

private:
  mutable std::unique_ptr<Component> prototype_;
};

// Reads one value of a bound type. Specialised for everything a field may hold.
template <typename T, typename = void>
struct ValueCodec;

template <typename T = GameObject>
class TemplateRef;

// Class types with a codec of their own; every other class is read as a registered record.
template <typename T>
struct HasOwnCodec : std::false_type {};
template <typename E>
struct HasOwnCodec<std::vector<E>> : std::true_type {};
template <typename T>
struct HasOwnCodec<Ref<T>> : std::true_type {};
template <typename T>
struct HasOwnCodec<AssetRef<T>> : std::true_type {};
template <typename T>
struct HasOwnCodec<TemplateRef<T>> : std::true_type {};

template <typename T>
void ReadValue(const ValueReader& reader, T& out, const FieldRange* range = nullptr) {
  ValueCodec<T>::Read(reader, out, range);
}

// Fluent field binding for one registered type.
template <typename T>
class TypeBuilder {
public:
  explicit TypeBuilder(TypeBinding& binding, AssetRegistry& registry) : binding_(&binding), registry_(&registry) {}

  template <typename C, typename M>
  TypeBuilder& Field(const std::string& name, M C::*member, std::optional<FieldRange> range = std::nullopt) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the bound type or a base of it");
    FieldBinding field;
    field.name = name;
    field.read = [member, range](const ValueReader& reader, void* object) {
      C& target = *static_cast<T*>(object);
      ReadValue(reader, target.*member, range ? &*range : nullptr);
    };
    Put(std::move(field));
    return *this;
  }

  // A field whose value needs more than a plain member assignment (a pointer taken out of an
  // asset, say): the reader gets the value's cursor and the object.
  TypeBuilder& Custom(const std::string& name, std::function<void(const ValueReader&, T&)> read) {
    FieldBinding field;
    field.name = name;
    field.read = [read = std::move(read)](const ValueReader& reader, void* object) {
      read(reader, *static_cast<T*>(object));
    };
    Put(std::move(field));
    return *this;
  }

  // Takes over every field of an already registered base type.
  template <typename B>
  TypeBuilder& Inherits();

private:
  void Put(FieldBinding field) {
    for (auto& existing : binding_->fields) {
      if (existing.name == field.name) {
        existing = std::move(field);
        return;
      }
    }
    binding_->fields.push_back(std::move(field));
  }
  TypeBinding* binding_;
  AssetRegistry* registry_;
};

// Maps type names of the files to C++ types. Each layer registers its types once at start-up.
class AssetRegistry {
public:
  AssetRegistry();
  AssetRegistry(const AssetRegistry&) = delete;
  AssetRegistry& operator=(const AssetRegistry&) = delete;

  // A plain record nested in other values.
  template <typename T>
  TypeBuilder<T> Record(const std::string& name) {
    TypeBinding& b = Add(name, typeid(T), BindingKind::Record);
    return TypeBuilder<T>(b, *this);
  }
  // A settings asset: a file whose "$type" is this name.
  template <typename T>
  TypeBuilder<T> Asset(const std::string& name) {
    static_assert(std::is_base_of_v<SettingsAsset, T>, "settings assets derive from SettingsAsset");
    TypeBinding& b = Add(name, typeid(T), BindingKind::Asset);
    b.makeAsset = [] { return std::unique_ptr<SettingsAsset>(new T()); };
    return TypeBuilder<T>(b, *this);
  }
  // A component that templates and scenes may attach.
  template <typename T>
  TypeBuilder<T> Component(const std::string& name) {
    static_assert(std::is_base_of_v<platform::Component, T>, "components derive from Component");
    TypeBinding& b = Add(name, typeid(T), BindingKind::Component);
    b.makeComponent = [] { return std::unique_ptr<platform::Component>(new T()); };
    b.callbacks = platform::Component::CallbacksOf<T>();
    return TypeBuilder<T>(b, *this);
  }
  // An enumeration read from its member names.
  template <typename E>
  void Enum(const std::string& name, std::vector<std::pair<std::string, E>> members) {
    static_assert(std::is_enum_v<E>);
    TypeBinding& b = Add(name, typeid(E), BindingKind::Enum);
    for (auto& [memberName, value] : members) b.enumValues.emplace_back(memberName, static_cast<std::int64_t>(value));
  }

  // A file with a format of its own (read by the room that owns it) at this path inside the
  // assets folder. The loader throws std::exception with a message when the file is wrong.
  using FileLoader = std::function<std::unique_ptr<SettingsAsset>(const std::string& fullPath)>;
  void File(const std::string& assetPath, FileLoader loader) { fileLoaders_[assetPath] = std::move(loader); }
  const FileLoader* FindFileLoader(const std::string& assetPath) const {
    auto it = fileLoaders_.find(assetPath);
    return it == fileLoaders_.end() ? nullptr : &it->second;
  }

  const TypeBinding* Find(const std::string& name) const;
  const TypeBinding* Find(std::type_index type) const;
  // Registered name, or a readable spelling of the C++ type.
  std::string NameOf(std::type_index type) const;

private:
  TypeBinding& Add(const std::string& name, std::type_index type, BindingKind kind);
  std::map<std::string, std::unique_ptr<TypeBinding>> byName_;
  std::unordered_map<std::type_index, TypeBinding*> byType_;
  std::map<std::string, FileLoader> fileLoaders_;
};

template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Inherits() {
  static_assert(std::is_base_of_v<B, T>);
  const TypeBinding* base = registry_->Find(typeid(B));
  if (base == nullptr) throw std::logic_error("Inherits: the base type is not registered yet");
  for (const FieldBinding& f : base->fields) {
    FieldBinding copy;
    copy.name = f.name;
    // The base's reader expects a B*; convert from T* before handing it on.
    copy.read = [read = f.read](const ValueReader& reader, void* object) {
      B* asBase = static_cast<T*>(object);
      read(reader, static_cast<void*>(asBase));
    };
    Put(std::move(copy));
  }
  return *this;
}

// A loaded template: an object tree described in JSON, built fresh by every Instantiate.
class Template : public SettingsAsset {
public:
  Template();
  ~Template() override;
  // Name of the root object as the file gives it.
  const std::string& rootName() const;
  // True when the root object carries a component that is a T (checked on the prototypes).
  template <typename T>
  bool RootHas() const {
    for (const TypeBinding* b : RootComponentTypes()) {
      if (b->Prototype() != nullptr && dynamic_cast<T*>(b->Prototype()) != nullptr) return true;
    }
    return false;
  }
  std::vector<const TypeBinding*> RootComponentTypes() const;

private:
  friend class AssetDatabase;
  friend class AssetLoader;
  friend GameObject& Instantiate(const Template&, const Vector3*, const Quaternion*, Transform*);
  struct Data;
  std::unique_ptr<Data> data_;
  AssetDatabase* database_ = nullptr;
};

// A template whose root carries a T; Instantiate hands back that component.
template <typename T>
class TemplateRef {
public:
  const Template* Get() const { return template_; }
  explicit operator bool() const { return template_ != nullptr; }
  const std::string& path() const { return path_; }
  void Set(const Template* t, std::string path) {
    template_ = t;
    path_ = std::move(path);
  }

private:
  const Template* template_ = nullptr;
  std::string path_;
};

// Builds a fresh tree from a template; references inside it point at the new copies. The tree is
// awoken once it is whole. Position and rotation, when given, replace the root's own.
GameObject& Instantiate(const Template& tmpl, const Vector3* position, const Quaternion* rotation, Transform* parent);
GameObject& Instantiate(const Template& tmpl, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr);
template <typename T>
T& Instantiate(const TemplateRef<T>& ref, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr) {
  GameObject& root = Instantiate(*ref.Get(), position, rotation, parent);
  if constexpr (std::is_same_v<T, GameObject>) {
    return root;
  } else {
    return *root.GetComponent<T>();
  }
}

// Owner of every loaded asset, keyed by path inside its folder.
class AssetDatabase {
public:
  AssetDatabase(const AssetRegistry& registry, std::string root);
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  const std::string& root() const { return root_; }
  const AssetRegistry& registry() const { return registry_; }

  // Loads the file once (settings asset, template or scene) and returns it; errors are
  // recorded and the asset keeps the defaults where values were wrong. Null when the file is
  // missing or unreadable.
  SettingsAsset* Load(const std::string& path);
  template <typename T>
  T* Load(const std::string& path) {
    return dynamic_cast<T*>(Load(path));
  }
  // Reads every .json file under the folder and returns all errors found, in file order.
  const std::vector<AssetError>& CheckAll();
  const std::vector<AssetError>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }

  // Builds scenes/<name>.json into the current scene (inside the engine's construction scope).
  bool BuildScene(const std::string& name);
  // Lets SceneManager load scenes/<name>.json for names without a builder of their own.
  void InstallSceneLoader();

private:
  friend class AssetLoader;
  friend class ValueReader;
  friend GameObject& Instantiate(const Template&, const Vector3*, const Quaternion*, Transform*);
  struct Entry;
  Entry* Parse(const std::string& path, bool quietIfMissing);
  // Parses the listed files (path, why unreadable) on a few threads ahead of CheckAll's loads.
  void PreParse(const std::vector<std::pair<std::string, std::string>>& files);
  const AssetRegistry& registry_;
  std::string root_;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
  std::vector<AssetError> errors_;
  std::vector<const Template*> validating_;  // templates being checked, to catch $template loops
  int loadNesting_ = 0;                      // Load calls on the stack, to cap chains of assets
};

// ---- value codecs -------------------------------------------------------------------------

template <>
struct ValueCodec<bool> {
  static void Read(const ValueReader& r, bool& out, const FieldRange*) { r.ReadBool(out); }
};

template <typename T>
struct ValueCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const ValueReader& r, T& out, const FieldRange* range) {
    std::int64_t v = 0;
    const FieldRange limits{static_cast<double>(std::numeric_limits<T>::min()),
                            static_cast<double>(std::numeric_limits<T>::max())};
    if (range == nullptr) range = &limits;
    if (r.ReadInt(v, range)) out = static_cast<T>(v);
  }
};

template <typename T>
struct ValueCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const ValueReader& r, T& out, const FieldRange* range) {
    double v = 0;
    if (r.ReadDouble(v, range)) out = static_cast<T>(v);
  }
};

template <>
struct ValueCodec<std::string> {
  static void Read(const ValueReader& r, std::string& out, const FieldRange*) { r.ReadString(out); }
};

template <typename E>
struct ValueCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const ValueReader& r, E& out, const FieldRange*) {
    const TypeBinding* b = r.registry().Find(typeid(E));
    if (b == nullptr) throw std::logic_error("enumeration " + r.TypeName(typeid(E)) + " is not registered");
    std::string name;
    if (r.kind() != ValueReader::Kind::String) {
      r.Error("expected the name of a " + b->name + " member, found " + r.Describe());
      return;
    }
    r.ReadString(name);
    std::string names;
    for (const auto& [member, value] : b->enumValues) {
      if (member == name) {
        out = static_cast<E>(value);
        return;
      }
      names += names.empty() ? member : ", " + member;
    }
    r.Error("\"" + name + "\" is not a " + b->name + " (expected one of " + names + ")");
  }
};

template <>
struct ValueCodec<Vector2> {
  static void Read(const ValueReader& r, Vector2& out, const FieldRange*) { r.ReadNumbers(&out.x, 2, false); }
};
template <>
struct ValueCodec<Vector3> {
  static void Read(const ValueReader& r, Vector3& out, const FieldRange*) { r.ReadNumbers(&out.x, 3, false); }
};
// Colors and other four-float vectors: [r, g, b] or [r, g, b, a].
template <>
struct ValueCodec<Vector4> {
  static void Read(const ValueReader& r, Vector4& out, const FieldRange*) { r.ReadNumbers(&out.x, 4, true); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct ValueCodec<Quaternion> {
  static void Read(const ValueReader& r, Quaternion& out, const FieldRange*) {
    Vector3 euler(0.0f);
    if (r.ReadNumbers(&euler.x, 3, false)) out = Quat::Euler(euler);
  }
};

template <>
struct ValueCodec<AnimationCurve> {
  static void Read(const ValueReader& r, AnimationCurve& out, const FieldRange*);
};
template <>
struct ValueCodec<Gradient> {
  static void Read(const ValueReader& r, Gradient& out, const FieldRange*);
};
template <>
struct ValueCodec<FileRef> {
  static void Read(const ValueReader& r, FileRef& out, const FieldRange*) {
    std::string path;
    if (r.IsNull()) {
      out.path.clear();
      return;
    }
    if (r.CheckFile(path)) out.path = path;
  }
};

template <typename E>
struct ValueCodec<std::vector<E>, void> {
  static void Read(const ValueReader& r, std::vector<E>& out, const FieldRange* range) {
    if (!r.ExpectArray()) return;
    std::vector<E> items(r.ArraySize());
    for (std::size_t i = 0; i < items.size(); ++i) ReadValue(r.Element(i), items[i], range);
    out = std::move(items);
  }
};

template <typename T>
struct ValueCodec<Ref<T>, void> {
  static void Read(const ValueReader& r, Ref<T>& out, const FieldRange*) {
    out.Reset();
    if (r.IsNull()) return;
    const RefTarget* target = r.ResolveRef();
    if (target == nullptr) return;
    T* found = nullptr;
    bool matches = false;
    if constexpr (std::is_same_v<T, GameObject>) {
      matches = target->isObject;
      found = target->object;
    } else if constexpr (std::is_same_v<T, Transform>) {
      matches = target->isObject;
      found = target->object != nullptr ? &target->object->transform() : nullptr;
    } else {
      for (Component* c : target->components) {
        if (T* t = dynamic_cast<T*>(c)) {
          matches = true;
          found = t;
          break;
        }
      }
    }
    if (!matches) {
      r.Error("expected a reference to a " + r.TypeName(typeid(T)) + ", but it names " + target->description);
      return;
    }
    if (!r.checking()) out.Reset(found);
  }
};

template <typename T>
struct ValueCodec<AssetRef<T>, void> {
  static void Read(const ValueReader& r, AssetRef<T>& out, const FieldRange*) {
    if (r.IsNull()) {
      out = AssetRef<T>();
      return;
    }
    std::string path;
    SettingsAsset* asset = r.ResolveAsset(path);
    if (asset == nullptr) return;
    T* typed = dynamic_cast<T*>(asset);
    if (typed == nullptr) {
      r.Error("expected a " + r.TypeName(typeid(T)) + " asset, but \"" + path + "\" is a " +
              r.TypeName(typeid(*asset)));
      return;
    }
    out.Set(typed, path);
  }
};

template <typename T>
struct ValueCodec<TemplateRef<T>, void> {
  static void Read(const ValueReader& r, TemplateRef<T>& out, const FieldRange*) {
    if (r.IsNull()) {
      out = TemplateRef<T>();
      return;
    }
    std::string path;
    SettingsAsset* asset = r.ResolveAsset(path);
    if (asset == nullptr) return;
    auto* tmpl = dynamic_cast<Template*>(asset);
    if (tmpl == nullptr) {
      r.Error("expected a template, but \"" + path + "\" is a " + r.TypeName(typeid(*asset)));
      return;
    }
    if constexpr (!std::is_same_v<T, GameObject>) {
      if (!tmpl->RootHas<T>()) {
        r.Error("expected a template whose root has a " + r.TypeName(typeid(T)) + ", but \"" + path + "\" has none");
        return;
      }
    }
    out.Set(tmpl, path);
  }
};

// Any other class is a registered record.
template <typename T>
struct ValueCodec<T, std::enable_if_t<std::is_class_v<T> && !HasOwnCodec<T>::value>> {
  static void Read(const ValueReader& r, T& out, const FieldRange*) {
    const TypeBinding* b = r.registry().Find(typeid(T));
    if (b == nullptr) throw std::logic_error("record type " + r.TypeName(typeid(T)) + " is not registered");
    r.ReadFields(*b, &out);
  }
};

}  // namespace platform
