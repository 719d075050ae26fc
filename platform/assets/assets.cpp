/*
 * Turns the JSON files under one root folder into settings assets, templates and scenes.
 * AssetDatabase parses a file into an entry, then an AssetLoader walks the document in checking
 * mode, with ValueReader converting the values through the bindings of the registry and problems
 * collected in the database's error list. BuildScene and Instantiate walk a stored document again
 * with checking off to create real objects. Each walk of a node tree makes the nodes first and
 * applies the field values second, so a reference may name something further down the file.
 * BuildScene refuses to run while the error list holds anything.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

namespace platform {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The cast checks nothing, so the pointer must come from a live Json value.
const Json& J(const void* p) { return *static_cast<const Json*>(p); }

// Makes a key usable as one step of a JSON Pointer, where a slash separates steps and a tilde
// starts an escape: a/b~c becomes a~1b~0c.
std::string EscapePointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Num(double v) { return ToString(v); }

// Counts the insertions, deletions and replacements that turn a into b, ignoring case, to find the
// known key closest to a mistyped one: "postion" is 1 away from "position". A single row of the
// usual table is kept and overwritten in place.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  // Reaching the first j characters of b from nothing takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: it is the value above this cell, and it becomes the
      // diagonal of the next one.
      const std::size_t up = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three candidates are a deletion, an insertion, and a match or replacement; the last
      // costs nothing when the characters agree.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Paths in files are relative to the assets folder and must stay inside it.
bool NormalizeAssetPath(const std::string& in, std::string& out) {
  // A backslash separates folders on some platforms and is an ordinary character on others, so a
  // path holding one would not mean the same file everywhere. A null character would end the name
  // early in a system call.
  if (in.empty() || in.find('\\') != std::string::npos || in.find('\0') != std::string::npos) return false;
  const fs::path p(in);
  if (p.is_absolute() || p.has_root_name()) return false;
  // Looks at the parts as written, before normalising, so "a/../b.json" is refused even though it
  // would resolve to a file inside the folder.
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  // One spelling per file: "ui/./bar.json" and "ui//bar.json" both become "ui/bar.json", which
  // then serves as the key into entries_.
  out = p.lexically_normal().generic_string();
  // A lone dot is the assets folder itself, which is no asset.
  return !out.empty() && out != ".";
}

// Every walker of a document recurses (building nodes, copying, printing), so a document may
// nest arrays and objects only this deep; the shipped files stay far below it.
constexpr int kMaxJsonDepth = 128;
// Assets naming assets naming assets (settings chains, $template inside $template) recurse
// through Load as well.
constexpr int kMaxLoadNesting = 32;

// Thrown from the parser's callback to abandon a parse. It derives from no exception class, so the
// handler for JSON errors does not take it for a syntax error.
struct TooDeep {};

// Runs the parser's event interface over a text only to learn where and why it stops.
class ErrorLocator : public nlohmann::json_sax<Json> {
public:
  std::size_t position = 0;  // just past the token the parser stopped on
  // The last token read; its length lets Parse step back to where an out-of-range number begins.
  std::string token;
  std::string message;
  // This handler and the ones below ignore the value and return true, which tells the parser to
  // carry on.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, const std::string& last, const nlohmann::detail::exception& error) override {
    position = at;
    token = last;
    message = error.what();
    // Returning false ends the parse at the first error.
    return false;
  }
};

// The parser's own words without its "[json.exception...] ... column N: " preamble.
std::string ParserMessage(std::string message) {
  const std::size_t at = message.find("column");
  const std::size_t colon = at == std::string::npos ? std::string::npos : message.find(": ", at);
  if (colon != std::string::npos) return message.substr(colon + 2);
  // Messages without a position, such as a number overflow, only lose the bracketed tag at their
  // start. Anything else is returned unchanged.
  if (message.rfind("[json.exception", 0) == 0) {
    const std::size_t close = message.find("] ");
    if (close != std::string::npos) return message.substr(close + 2);
  }
  return message;
}

// Keyframes and gradient keys are plain records of the files.
struct GradientData {
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;
  Gradient::Mode mode = Gradient::Mode::Blend;
};

}  // namespace

// Picks one of three shapes. A syntax error has a line and column, as in "a.json:3:7: message"; an
// error about a value has a JSON Pointer, as in "a.json: /root/name: message"; an error about the
// whole file has neither.
std::string AssetError::ToString() const {
  if (line > 0) return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
  if (pointer.empty()) return file + ": " + message;
  return file + ": " + pointer + ": " + message;
}

// ---- registry --------------------------------------------------------------------------------

AssetRegistry::AssetRegistry() {
  Record<Keyframe>("Keyframe")
      .Field("time", &Keyframe::time)
      .Field("value", &Keyframe::value)
      .Field("inTangent", &Keyframe::inTangent)
      .Field("outTangent", &Keyframe::outTangent);
  Record<GradientColorKey>("GradientColorKey")
      .Field("color", &GradientColorKey::color)
      .Field("time", &GradientColorKey::time, FieldRange{0, 1});
  Record<GradientAlphaKey>("GradientAlphaKey")
      .Field("alpha", &GradientAlphaKey::alpha, FieldRange{0, 1})
      .Field("time", &GradientAlphaKey::time, FieldRange{0, 1});
  Enum<Gradient::Mode>("GradientMode", {{"Blend", Gradient::Mode::Blend}, {"Fixed", Gradient::Mode::Fixed}});
  // ValueCodec<Gradient>::Read looks this binding up by type and uses it without a null test, so
  // the registration must stay.
  Record<GradientData>("Gradient")
      .Field("colorKeys", &GradientData::colorKeys)
      .Field("alphaKeys", &GradientData::alphaKeys)
      .Field("mode", &GradientData::mode);
}

// Registers a type under both its name and its C++ type. A duplicate of either is a programming
// mistake and throws instead of joining the asset errors.
TypeBinding& AssetRegistry::Add(const std::string& name, std::type_index type, BindingKind kind) {
  if (byName_.count(name) != 0) throw std::logic_error("asset type name registered twice: " + name);
  if (byType_.count(type) != 0) throw std::logic_error("C++ type registered twice under " + name);
  auto binding = std::make_unique<TypeBinding>();
  binding->name = name;
  binding->type = type;
  binding->kind = kind;
  TypeBinding& ref = *binding;
  // byName_ owns the binding and byType_ only points at it. The binding lives on the heap, so this
  // pointer and the returned reference stay valid while the maps grow.
  byType_[type] = &ref;
  byName_[name] = std::move(binding);
  return ref;
}

const TypeBinding* AssetRegistry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeBinding* AssetRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// Gives the name used in messages: the three types named here first, then a registered name, and
// last a name cut out of the compiler's type name.
std::string AssetRegistry::NameOf(std::type_index type) const {
  if (type == typeid(GameObject)) return "GameObject";
  if (type == typeid(Transform)) return "Transform";
  if (type == typeid(Template)) return "Template";
  if (const TypeBinding* b = Find(type)) return b->name;
  // Readable enough for an unregistered base ("N8platform9ComponentE" -> "Component").
  std::string raw = type.name();
  std::string word;
  std::string last;
  // A number gives the length of the name that follows it. In "N8platform9ComponentE" the 8 yields
  // "platform" and the 9 yields "Component", which overwrites it, so the innermost name remains.
  for (std::size_t i = 0; i < raw.size();) {
    if (std::isdigit(static_cast<unsigned char>(raw[i]))) {
      std::size_t n = 0;
      while (i < raw.size() && std::isdigit(static_cast<unsigned char>(raw[i]))) n = n * 10 + (raw[i++] - '0');
      last = raw.substr(i, n);
      i += n;
    } else {
      ++i;
    }
  }
  // Without a single number in the type name there is nothing to cut out, and the raw name is
  // used.
  return last.empty() ? raw : last;
}

// Created on first use and kept by the binding, so later calls return the same component. It
// stands in for a component of a nested template while checking, when no real object exists. A
// binding that makes no components gives null.
Component* TypeBinding::Prototype() const {
  if (!prototype_ && makeComponent) prototype_ = makeComponent();
  return prototype_.get();
}

// The match is exact, case included; null sends ReadFields to its search for a similar name.
const FieldBinding* TypeBinding::FindField(const std::string& key) const {
  for (const auto& f : fields) {
    if (f.name == key) return &f;
  }
  return nullptr;
}

// ---- templates -------------------------------------------------------------------------------

struct Template::Data {
  // The whole document is kept, because each Instantiate or BuildScene walks it again.
  Json doc;
  bool isScene = false;
  // Stays empty when the root node gives no string as its name, and for a scene.
  std::string rootName;
};

Template::Template() : data_(std::make_unique<Data>()) {}
// Defined here because Data is a complete type only in this file, which the unique_ptr needs to
// destroy it.
Template::~Template() = default;
const std::string& Template::rootName() const { return data_->rootName; }

// Reads the component types from the document, without creating anything. A scene gives an empty
// list, and malformed or unknown components are passed over silently because the check of the
// template reports them.
std::vector<const TypeBinding*> Template::RootComponentTypes() const {
  std::vector<const TypeBinding*> out;
  if (database_ == nullptr || data_->isScene) return out;
  // The test with contains comes first, since the subscript on a non-const document would insert a
  // missing key.
  const Json* root = data_->doc.contains("root") ? &data_->doc["root"] : nullptr;
  if (root == nullptr || !root->is_object() || !root->contains("components")) return out;
  const Json& components = (*root)["components"];
  if (!components.is_array()) return out;
  for (const Json& c : components) {
    if (!c.is_object() || !c.contains("$type") || !c["$type"].is_string()) continue;
    const TypeBinding* b = database_->registry().Find(c["$type"].get<std::string>());
    if (b != nullptr && b->kind == BindingKind::Component) out.push_back(b);
  }
  return out;
}

// ---- the loader: one pass over one file ------------------------------------------------------

struct AssetDatabase::Entry {
  std::string path;
  Json doc;
  // With this and missing both false, the file was found but its text could not be parsed.
  bool parsed = false;
  bool missing = false;
  // Stored before the content has been checked, so a set pointer does not mean the file was free
  // of errors; the error list tells that.
  std::unique_ptr<SettingsAsset> asset;
};

// Serves one walk over one document and works in two modes: checking fills throwaway components
// just to validate the values, building attaches components to new objects. BuildNode must cover
// the whole tree before ApplyFields runs. The ids belong to the loader, so a reference cannot
// reach into another file.
class AssetLoader {
public:
  AssetLoader(AssetDatabase& db, std::string file, bool checking)
      : db_(db), file_(std::move(file)), checking_(checking) {}

  // Errors are collected in the database and not thrown, so one check can report many mistakes.
  void Error(const std::string& pointer, const std::string& message) {
    db_.errors_.push_back(AssetError{file_, pointer, message});
  }

  // The reader keeps a pointer to the value, so the document must outlive it.
  ValueReader Reader(const Json& json, const std::string& pointer) { return ValueReader(&json, pointer, this); }

  // Builds (or, while checking, only walks) the object nodes; refs resolve after every node exists.
  GameObject* BuildNode(const Json& node, const std::string& pointer, Transform* parent) {
    if (!node.is_object()) {
      Error(pointer, "expected an object node, found " + Reader(node, pointer).Describe());
      return nullptr;
    }
    static const std::set<std::string> kKeys = {"name",  "active",     "layer",    "tag", "position", "rotation",
                                                "scale", "components", "children", "$id", "$template"};
    for (auto it = node.begin(); it != node.end(); ++it) {
      // An unknown key is reported, but the node is still walked so that its other mistakes show
      // up too.
      if (kKeys.count(it.key()) == 0) {
        std::string hint;
        // The comparison below is strict, so a hint is at most 2 edits away; on a tie the
        // alphabetically first key stays.
        std::size_t best = 3;
        for (const auto& k : kKeys) {
          const std::size_t d = EditDistance(it.key(), k);
          if (d < best) {
            best = d;
            hint = k;
          }
        }
        Error(pointer + "/" + EscapePointerToken(it.key()),
              "unknown key \"" + it.key() + "\" in an object node" +
                  (hint.empty() ? std::string(" (expected name, active, layer, tag, position, rotation, scale, "
                                              "components, children, $id or $template)")
                                : " (did you mean \"" + hint + "\"?)"));
      }
    }
    // A const document may not be subscripted with a key it lacks, hence the test before the
    // access.
    auto member = [&](const char* key) -> const Json* { return node.contains(key) ? &node[key] : nullptr; };
    auto sub = [&](const char* key) { return pointer + "/" + key; };

    std::string name = "GameObject";
    // A value that is no string is reported and leaves the default name in place.
    if (const Json* v = member("name")) Reader(*v, sub("name")).ReadString(name);

    GameObject* object = nullptr;
    // Gathers what an id on this node will stand for: the object and the components found on it.
    RefTarget self;
    self.isObject = true;
    self.description = "object \"" + name + "\"";

    if (const Json* t = member("$template")) {
      std::string path;
      // Loads the nested file too, and so checks it; a null result has already been reported.
      SettingsAsset* asset = Reader(*t, sub("$template")).ResolveAsset(path);
      auto* nested = dynamic_cast<Template*>(asset);
      if (asset != nullptr && (nested == nullptr || nested->data_->isScene)) {
        Error(sub("$template"), "expected a template, but \"" + path + "\" is not one");
        nested = nullptr;
      }
      // validating_ is the chain of templates now being checked. If A contains B and B contains A,
      // resolving A inside B returns the asset already stored for A, which is still on the chain;
      // dropping it here ends the recursion.
      if (nested != nullptr &&
          std::find(db_.validating_.begin(), db_.validating_.end(), nested) != db_.validating_.end()) {
        Error(sub("$template"), "\"" + path + "\" contains itself through $template");
        nested = nullptr;
      }
      // The extra components and children are still walked below, so mistakes inside them are
      // reported as well.
      if (member("components") != nullptr || member("children") != nullptr) {
        Error(pointer, "a node made from a $template takes no components or children of its own");
      }
      if (nested != nullptr && !nested->data_->isScene) {
        if (!checking_) {
          // The nested template is built by a loader of its own, with its fields already applied
          // on return. Its ids therefore stay separate from those of this file.
          object = &Instantiate(*nested, parent);
          for (const auto& c : object->components()) {
            // The transform is left out, so the id of the node lists just the other components.
            if (c.get() != &object->transform()) self.components.push_back(c.get());
          }
          // Only a name written on this node replaces the one that the template gave its root.
          if (member("name") != nullptr) object->SetName(name);
        } else {
          // No object exists while checking, so the prototypes let a reference to this node be
          // tested against the root's component types.
          for (const TypeBinding* b : nested->RootComponentTypes()) self.components.push_back(b->Prototype());
        }
      }
    } else if (!checking_) {
      object = &GameObject::Create(name, parent);
    }
    // Stays null while checking. The properties below are still read, to report bad values, and
    // set only when there is an object.
    self.object = object;

    if (const Json* v = member("active")) {
      bool active = true;
      if (Reader(*v, sub("active")).ReadBool(active) && object != nullptr) object->SetActive(active);
    }
    if (const Json* v = member("layer")) {
      std::int64_t layer = 0;
      // Both ends are allowed: 31 is accepted, 32 is reported and the object keeps its layer.
      const FieldRange range{0, 31};
      if (Reader(*v, sub("layer")).ReadInt(layer, &range) && object != nullptr) {
        object->SetLayer(static_cast<int>(layer));
      }
    }
    if (const Json* v = member("tag")) {
      std::string tag;
      if (Reader(*v, sub("tag")).ReadString(tag) && object != nullptr) object->SetTag(tag);
    }
    if (const Json* v = member("position")) {
      Vector3 p(0.0f);
      // Fills the vector through a pointer to x, which relies on x, y and z lying next to each
      // other in memory. The position is local, relative to the parent.
      if (Reader(*v, sub("position")).ReadNumbers(&p.x, 3, false) && object != nullptr) {
        object->transform().SetLocalPosition(p);
      }
    }
    if (const Json* v = member("rotation")) {
      Vector3 e(0.0f);
      if (Reader(*v, sub("rotation")).ReadNumbers(&e.x, 3, false) && object != nullptr) {
        object->transform().SetLocalRotation(Quat::Euler(e));
      }
    }
    if (const Json* v = member("scale")) {
      Vector3 s(1.0f);
      if (Reader(*v, sub("scale")).ReadNumbers(&s.x, 3, false) && object != nullptr) {
        object->transform().SetLocalScale(s);
      }
    }

    if (const Json* list = member("components")) {
      if (!list->is_array()) {
        Error(sub("components"),
              "expected an array of components, found " + Reader(*list, sub("components")).Describe());
      } else {
        for (std::size_t i = 0; i < list->size(); ++i) {
          const std::string cp = sub("components") + "/" + std::to_string(i);
          // A component that cannot be made has been reported and is skipped, and the rest of the
          // list goes on.
          Component* c = MakeComponent((*list)[i], cp, object);
          if (c != nullptr) self.components.push_back(c);
        }
      }
    }

    // Every component of the node exists by now, so an object id sees all of them.
    if (const Json* id = member("$id")) AddId(*id, sub("$id"), self);

    if (const Json* list = member("children")) {
      if (!list->is_array()) {
        Error(sub("children"), "expected an array of object nodes, found " + Reader(*list, sub("children")).Describe());
      } else {
        for (std::size_t i = 0; i < list->size(); ++i) {
          // While checking there is no object, so the children get no parent either. The depth
          // limit on parsed documents also bounds this recursion.
          BuildNode((*list)[i], sub("children") + "/" + std::to_string(i), object ? &object->transform() : nullptr);
        }
      }
    }
    return object;
  }

  // Creates the component and queues its fields without reading them, because a field may refer to
  // an id that appears later in the file. Returns null after reporting a node that names no usable
  // type.
  Component* MakeComponent(const Json& node, const std::string& pointer, GameObject* object) {
    if (!node.is_object()) {
      Error(pointer, "expected a component object with \"$type\", found " + Reader(node, pointer).Describe());
      return nullptr;
    }
    if (!node.contains("$type") || !node["$type"].is_string()) {
      Error(pointer, "missing \"$type\" (the component's type name)");
      return nullptr;
    }
    const std::string typeName = node["$type"].get<std::string>();
    const TypeBinding* b = db_.registry().Find(typeName);
    // The name of a registered record or settings asset is refused here as well.
    if (b == nullptr || b->kind != BindingKind::Component) {
      Error(pointer + "/$type", "unknown component type \"" + typeName + "\"");
      return nullptr;
    }
    Component* c = nullptr;
    if (checking_) {
      // The loader owns the throwaway component, which keeps the pointers in the queue and in the
      // ids valid until ApplyFields has run.
      scratch_.push_back(b->makeComponent());
      c = scratch_.back().get();
    } else {
      c = &object->AttachComponent(b->makeComponent(), b->callbacks);
    }
    // Keeps a pointer into the document, which must not change before ApplyFields has run.
    pendingFields_.push_back({&node, pointer, b, c});
    if (node.contains("$id")) {
      RefTarget target;
      target.object = object;
      // An id on a component names that one component, while an id on a node names the object with
      // its components.
      target.components.push_back(c);
      target.description = "component " + typeName;
      AddId(node["$id"], pointer + "/$id", target);
    }
    return c;
  }

  // Objects and components share one set of ids per file.
  void AddId(const Json& id, const std::string& pointer, const RefTarget& target) {
    if (!id.is_string() || id.get<std::string>().empty()) {
      Error(pointer, "expected a non-empty string id, found " + Reader(id, pointer).Describe());
      return;
    }
    const std::string key = id.get<std::string>();
    // The first holder of an id keeps it; the second is reported and not stored.
    if (!ids_.emplace(key, target).second) Error(pointer, "the id \"" + key + "\" is used twice in this file");
  }

  // Second pass: field values, now that every "#id" can be resolved.
  void ApplyFields() {
    // Runs in the order the components were made, so a parent's fields are set before those of its
    // children.
    for (const auto& p : pendingFields_) Reader(*p.json, p.pointer).ReadFields(*p.binding, p.component);
    pendingFields_.clear();
  }

  // The pointer leads into the map, whose elements stay where they are when others are added.
  const RefTarget* Resolve(const std::string& id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : &it->second;
  }

  AssetDatabase& db_;
  std::string file_;
  bool checking_;

private:
  struct PendingFields {
    const Json* json;
    std::string pointer;
    const TypeBinding* binding;
    Component* component;
  };
  std::map<std::string, RefTarget> ids_;
  std::vector<PendingFields> pendingFields_;
  std::vector<std::unique_ptr<Component>> scratch_;
};

// ---- value reader ----------------------------------------------------------------------------

ValueReader::Kind ValueReader::kind() const {
  const Json& j = J(json_);
  switch (j.type()) {
    case Json::value_t::null:
      return Kind::Null;
    case Json::value_t::boolean:
      return Kind::Bool;
    case Json::value_t::number_integer:
    // The library stores whole numbers of 0 and above as unsigned and negative ones as signed;
    // both count as integers here. A value written as 3.0 is a float, which ReadInt still accepts.
    case Json::value_t::number_unsigned:
      return Kind::Integer;
    case Json::value_t::number_float:
      return Kind::Number;
    case Json::value_t::string:
      return Kind::String;
    case Json::value_t::array:
      return Kind::Array;
    case Json::value_t::object:
      return Kind::Object;
    default:
      return Kind::Null;
  }
}

std::string ValueReader::Describe() const {
  const Json& j = J(json_);
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return j.get<bool>() ? "true" : "false";
    case Kind::Integer:
    case Kind::Number:
      return j.dump();
    case Kind::String: {
      std::string s = j.dump();
      // The dumped text includes its quotes. Past 42 characters the first 40 are kept and the
      // closing quote is put back after the dots, which makes 44.
      if (s.size() > 42) s = s.substr(0, 40) + "...\"";
      return "the string " + s;
    }
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  return "a value";
}

void ValueReader::Error(const std::string& message) const { loader_->Error(pointer_, message); }

// Like the other readers of plain values below, writes out only on success, so a bad value leaves
// the caller's default untouched.
bool ValueReader::ReadBool(bool& out) const {
  if (kind() != Kind::Bool) {
    Error("expected true or false, found " + Describe());
    return false;
  }
  out = J(json_).get<bool>();
  return true;
}

bool ValueReader::ReadInt(std::int64_t& out, const FieldRange* range) const {
  const Json& j = J(json_);
  double d = 0;
  if (kind() == Kind::Integer) {
    // Unsigned values take their own path, as the upper half of their range does not fit a signed
    // integer.
    d = j.is_number_unsigned() ? static_cast<double>(j.get<std::uint64_t>())
                               : static_cast<double>(j.get<std::int64_t>());
  } else if (kind() == Kind::Number && std::isfinite(j.get<double>()) &&
             std::floor(j.get<double>()) == j.get<double>()) {
    d = j.get<double>();  // 3.0 is a whole number
  } else {
    Error("expected an integer, found " + Describe());
    return false;
  }
  // Both ends belong to the range, and a null range means no limit.
  if (range != nullptr && (d < range->min || d > range->max)) {
    Error(j.dump() + " is out of range [" + Num(range->min) + ", " + Num(range->max) + "]");
    return false;
  }
  out = j.is_number_unsigned() ? static_cast<std::int64_t>(j.get<std::uint64_t>()) : static_cast<std::int64_t>(d);
  return true;
}

bool ValueReader::ReadDouble(double& out, const FieldRange* range) const {
  // Whole numbers are accepted too, so a file may say 2 for 2.0.
  if (kind() != Kind::Integer && kind() != Kind::Number) {
    Error("expected a number, found " + Describe());
    return false;
  }
  const double d = J(json_).get<double>();
  if (range != nullptr && (d < range->min || d > range->max)) {
    Error(J(json_).dump() + " is out of range [" + Num(range->min) + ", " + Num(range->max) + "]");
    return false;
  }
  out = d;
  return true;
}

bool ValueReader::ReadString(std::string& out) const {
  if (kind() != Kind::String) {
    Error("expected a string, found " + Describe());
    return false;
  }
  out = J(json_).get<std::string>();
  return true;
}

bool ValueReader::ReadNumbers(float* out, int n, bool isColor) const {
  const Json& j = J(json_);
  // A colour may leave out its fourth number, so an array of 3 is accepted even when n is 4.
  const bool sizeOk = j.is_array() && (static_cast<int>(j.size()) == n || (isColor && static_cast<int>(j.size()) == 3));
  bool numbers = sizeOk;
  if (sizeOk) {
    for (const Json& e : j) numbers = numbers && e.is_number();
  }
  if (!numbers) {
    if (isColor) {
      Error("expected a colour: an array of 3 or 4 numbers, found " + Describe());
    } else {
      Error("expected an array of " + std::to_string(n) + " numbers, found " + Describe());
    }
    return false;
  }
  // Reached only once each element is known to be a number, so out is never left half filled. It
  // must have room for n floats.
  for (std::size_t i = 0; i < j.size(); ++i) out[i] = j[i].get<float>();
  // A colour without alpha is opaque: [1, 0, 0] is read as (1, 0, 0, 1).
  if (isColor && j.size() == 3) out[3] = 1.0f;
  return true;
}

bool ValueReader::ExpectArray() const {
  if (kind() == Kind::Array) return true;
  Error("expected an array, found " + Describe());
  return false;
}

// Means something only after ExpectArray has succeeded, because the library gives a plain value
// such as a number the size 1.
std::size_t ValueReader::ArraySize() const { return J(json_).size(); }

// Does not test the index, which must be below ArraySize. The pointer grows by the index, so an
// error names the exact element, as in "/colorKeys/2".
ValueReader ValueReader::Element(std::size_t index) const {
  return ValueReader(&J(json_)[index], pointer_ + "/" + std::to_string(index), loader_);
}

// Goes through the keys of the file and not the fields of the type, so a field the file leaves out
// keeps its value. The object is untyped here and must be of the type that the binding describes.
void ValueReader::ReadFields(const TypeBinding& binding, void* object) const {
  const Json& j = J(json_);
  if (!j.is_object()) {
    Error("expected an object (" + binding.name + "), found " + Describe());
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    // These two keys are handled where the component or asset is created. A plain record has no
    // use for them, so there they count as unknown.
    if (binding.kind != BindingKind::Record && (key == "$type" || key == "$id")) continue;
    const std::string childPointer = pointer_ + "/" + EscapePointerToken(key);
    const FieldBinding* field = binding.FindField(key);
    if (field == nullptr) {
      std::string hint;
      // Longer keys tolerate more typing mistakes: 5 letters allow 2 edits and 12 letters allow 4.
      // The added 1 makes up for the strict comparison below.
      std::size_t best = std::max<std::size_t>(2, key.size() / 3) + 1;
      for (const auto& f : binding.fields) {
        const std::size_t d = EditDistance(key, f.name);
        if (d < best) {
          best = d;
          hint = f.name;
        }
      }
      loader_->Error(childPointer, "unknown key \"" + key + "\" in " + binding.name +
                                       (hint.empty() ? std::string() : " (did you mean \"" + hint + "\"?)"));
      // The unknown key is skipped and the remaining fields are still read.
      continue;
    }
    field->read(ValueReader(&it.value(), childPointer, loader_), object);
  }
}

// Handles just the "#id" form: "#door" looks up "door". Null is reported as an error here, so a
// caller that allows it must deal with it first.
const RefTarget* ValueReader::ResolveRef() const {
  if (kind() != Kind::String || J(json_).get<std::string>().empty() || J(json_).get<std::string>()[0] != '#') {
    Error("expected a reference \"#id\" to an object or component of this file, or null, found " + Describe());
    return nullptr;
  }
  const std::string id = J(json_).get<std::string>().substr(1);
  const RefTarget* target = loader_->Resolve(id);
  if (target == nullptr) Error("\"#" + id + "\" names nothing in this file");
  return target;
}

// Leaves the normalised path in path. A null value is an error here too, so an optional reference
// has to be tested before the call.
SettingsAsset* ValueReader::ResolveAsset(std::string& path) const {
  std::string raw;
  if (kind() != Kind::String) {
    Error("expected an asset path or null, found " + Describe());
    return nullptr;
  }
  raw = J(json_).get<std::string>();
  if (!NormalizeAssetPath(raw, path)) {
    Error("\"" + raw + "\" is not a path inside the assets folder");
    return nullptr;
  }
  if (registry().FindFileLoader(path) != nullptr) {
    // A failing file has reported its own error already.
    return loader_->db_.Load(path);
  }
  // Parsed quietly, so a missing file is reported below at the value that names it, where it can
  // be corrected.
  AssetDatabase::Entry* entry = loader_->db_.Parse(path, true);
  if (entry == nullptr || entry->missing) {
    Error("\"" + path + "\" names no file in the assets folder");
    return nullptr;
  }
  if (!entry->parsed) return nullptr;  // its own syntax error is already reported
  // When two assets name each other, this may return one whose fields are still being read. The
  // pointer is valid, but its values may not be complete yet.
  return loader_->db_.Load(path);
}

// Tests only that the file exists and neither opens nor loads it.
bool ValueReader::CheckFile(std::string& path) const {
  if (kind() != Kind::String) {
    Error("expected a file path or null, found " + Describe());
    return false;
  }
  const std::string raw = J(json_).get<std::string>();
  if (!NormalizeAssetPath(raw, path)) {
    Error("\"" + raw + "\" is not a path inside the assets folder");
    return false;
  }
  std::error_code ec;
  // With an error code passed in, a failed lookup counts as no file and does not throw.
  if (!fs::is_regular_file(fs::path(loader_->db_.root()) / path, ec)) {
    Error("\"" + path + "\" names no file in the assets folder");
    return false;
  }
  return true;
}

const AssetRegistry& ValueReader::registry() const { return loader_->db_.registry(); }
std::string ValueReader::TypeName(std::type_index type) const { return registry().NameOf(type); }
bool ValueReader::checking() const { return loader_->checking_; }

// A range on a curve field bounds its number of keys: a curve that must move says {2, ...}.
void ValueCodec<AnimationCurve>::Read(const ValueReader& r, AnimationCurve& out, const FieldRange* range) {
  std::vector<Keyframe> keys = out.keys();
  ReadValue(r, keys);
  // For a curve the range counts keys and does not limit their values. A curve that is too short
  // is reported but still assigned.
  if (range != nullptr && static_cast<double>(keys.size()) < range->min) {
    r.Error("expected a curve of at least " + std::to_string(static_cast<int>(range->min)) + " keys, found " +
            std::to_string(keys.size()));
  }
  out = AnimationCurve(std::move(keys));
}

void ValueCodec<Gradient>::Read(const ValueReader& r, Gradient& out, const FieldRange*) {
  const TypeBinding* b = r.registry().Find(typeid(GradientData));
  // Starts from the current gradient, and ReadFields touches only the keys present, so a file that
  // gives just the mode keeps the colour and alpha keys.
  GradientData data{out.colorKeys(), out.alphaKeys(), out.mode};
  r.ReadFields(*b, &data);
  out.SetKeys(data.colorKeys, data.alphaKeys);
  out.mode = data.mode;
}

// ---- database --------------------------------------------------------------------------------

AssetDatabase::AssetDatabase(const AssetRegistry& registry, std::string root)
    : registry_(registry), root_(std::move(root)) {}
// Defined here because Entry is complete only in this file, and destroying the entries needs the
// full type.
AssetDatabase::~AssetDatabase() = default;

// Reads a file at most once. The entry is kept even when the file is missing or malformed, so a
// later call finds it and does not report the failure again. The result is never null; the flags
// tell how the parse went.
AssetDatabase::Entry* AssetDatabase::Parse(const std::string& path, bool quietIfMissing) {
  auto it = entries_.find(path);
  if (it != entries_.end()) return it->second.get();
  auto entry = std::make_unique<Entry>();
  entry->path = path;
  Entry& e = *entry;
  entries_[path] = std::move(entry);

  // A folder opens as a stream too; only a file can hold an asset.
  std::error_code ec;
  std::ifstream in;
  // Binary mode leaves the bytes as they are in the file, so the position of an error matches the
  // text on disk.
  if (fs::is_regular_file(fs::path(root_) / path, ec)) in.open(fs::path(root_) / path, std::ios::binary);
  if (!in.is_open()) {
    e.missing = true;
    if (!quietIfMissing) errors_.push_back(AssetError{path, "", "no such file in the assets folder"});
    return &e;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  try {
    // The callback sees the depth as the parser goes down, so the parse stops before a deeper
    // document is built. Returning true keeps the value just read.
    e.doc = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
    e.parsed = true;
  } catch (const TooDeep&) {
    e.doc = Json();
    errors_.push_back(
        AssetError{path, "", "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels"});
  } catch (const Json::exception& error) {
    // A syntax error points at the character the parser stopped on, a number out of range at
    // the number's first digit.
    e.doc = Json();
    ErrorLocator locator;
    // The text is parsed a second time, only after a failure, because the exception for an
    // out-of-range number does not say where it stands.
    Json::sax_parse(text, &locator);
    const bool syntax = dynamic_cast<const Json::parse_error*>(&error) != nullptr;
    // In {"a": 1e999} the parser stops at 11, just past the number. Its token is 5 long, so stop
    // becomes 6 and the loop below arrives at column 7, the digit 1.
    const std::size_t back = syntax ? 1 : locator.token.size();
    // Clamped at both ends, so an error at the very start or at the end of the input stays within
    // the text.
    const std::size_t stop = std::min(locator.position >= back ? locator.position - back : 0, text.size());
    int line = 1;
    int column = 1;
    // Lines and columns count from 1, and a column is a count of bytes.
    for (std::size_t i = 0; i < stop; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    const std::string message = ParserMessage(locator.message.empty() ? error.what() : locator.message);
    errors_.push_back(AssetError{path, "", "invalid JSON: " + message, line, column});
  }
  return &e;
}

// Returns the asset at a path, checking it on the first call and giving back the same object
// afterwards. The database owns it. Null means that the asset could not be made, but a result that
// is not null may still have errors in the list.
SettingsAsset* AssetDatabase::Load(const std::string& rawPath) {
  std::string path;
  if (!NormalizeAssetPath(rawPath, path)) {
    errors_.push_back(AssetError{rawPath, "", "not a path inside the assets folder"});
    return nullptr;
  }
  if (const AssetRegistry::FileLoader* fileLoader = registry_.FindFileLoader(path)) {
    auto it = entries_.find(path);
    // The entry is stored before the loader runs, so a file that failed once gives null again
    // without another attempt or a second report.
    if (it != entries_.end()) return it->second->asset.get();
    auto entry = std::make_unique<Entry>();
    Entry& fe = *entry;
    entries_[path] = std::move(entry);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(root_) / path, ec)) {
      fe.missing = true;
      errors_.push_back(AssetError{path, "", "no such file in the assets folder"});
      return nullptr;
    }
    fe.parsed = true;
    try {
      fe.asset = (*fileLoader)((fs::path(root_) / path).string());
      // The path is set on the asset as soon as the loader has returned one.
      if (fe.asset) fe.asset->assetPath_ = path;
    } catch (const std::exception& error) {
      // Loaders that name the file themselves are not made to say it twice.
      std::string message = error.what();
      // Both spellings are tried: for "fonts/a.ttf" the message "fonts/a.ttf: bad table" becomes
      // "bad table", and the same holds with the root folder in front.
      for (const std::string& prefix : {path + ": ", (fs::path(root_) / path).string() + ": "}) {
        if (message.rfind(prefix, 0) == 0) message = message.substr(prefix.size());
      }
      errors_.push_back(AssetError{path, "", message});
    }
    return fe.asset.get();
  }
  Entry* e = Parse(path, false);
  // Either checked earlier or still being checked further up the call chain; in both cases the
  // stored asset ends the recursion.
  if (e->asset) return e->asset.get();
  // Parse has already reported why.
  if (!e->parsed) return nullptr;
  if (loadNesting_ >= kMaxLoadNesting) {
    errors_.push_back(AssetError{path, "",
                                 "assets name each other more than " + std::to_string(kMaxLoadNesting) +
                                     " deep (through asset fields or $template)"});
    return nullptr;
  }
  ++loadNesting_;
  // Lowers the count again on each way out of this function, the early returns and exceptions
  // included.
  struct Unnest {
    int& n;
    ~Unnest() { --n; }
  } unnest{loadNesting_};

  AssetLoader loader(*this, path, true);
  // Entries live on the heap, so this reference survives nested loads that add entries to the map.
  const Json& doc = e->doc;
  if (!doc.is_object()) {
    loader.Error("", "expected an object with \"$type\", found " + loader.Reader(doc, "").Describe());
    return nullptr;
  }
  if (!doc.contains("$type")) {
    loader.Error("", "missing \"$type\" (the asset's type name)");
    return nullptr;
  }
  std::string typeName;
  if (!loader.Reader(doc["$type"], "/$type").ReadString(typeName)) return nullptr;

  if (typeName == "Template" || typeName == "Scene") {
    auto tmpl = std::make_unique<Template>();
    Template& t = *tmpl;
    t.assetPath_ = path;
    t.database_ = this;
    // The template gets its own copy of the document, which later builds read. The check below
    // walks the copy in the entry.
    t.data_->doc = doc;
    t.data_->isScene = typeName == "Scene";
    // Stored before the walk, so a template that names itself gets this object back and is caught
    // through validating_, where loading it afresh would never end.
    e->asset = std::move(tmpl);
    // Must be on the chain before BuildNode runs; Pop takes it off when the function returns.
    validating_.push_back(&t);
    struct Pop {
      std::vector<const Template*>& v;
      ~Pop() { v.pop_back(); }
    } pop{validating_};
    const char* listKey = t.data_->isScene ? "objects" : "root";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (it.key() != "$type" && it.key() != listKey) {
        loader.Error("/" + EscapePointerToken(it.key()),
                     "unknown key \"" + it.key() + "\" in a " + typeName + " (expected \"" + listKey + "\")");
      }
    }
    if (!doc.contains(listKey)) {
      loader.Error("", std::string("missing \"") + listKey + "\"");
    } else if (t.data_->isScene) {
      const Json& objects = doc["objects"];
      if (!objects.is_array()) {
        loader.Error("/objects",
                     "expected an array of object nodes, found " + loader.Reader(objects, "/objects").Describe());
      } else if (objects.empty()) {
        // An empty scene starts nothing: no core, no game.
        loader.Error("/objects", "expected at least one object node, found an empty array");
      } else {
        for (std::size_t i = 0; i < objects.size(); ++i)
          loader.BuildNode(objects[i], "/objects/" + std::to_string(i), nullptr);
      }
    } else {
      const Json& root = doc["root"];
      // A name of the wrong kind is ignored here, since BuildNode reports it.
      if (root.is_object() && root.contains("name") && root["name"].is_string()) {
        t.data_->rootName = root["name"].get<std::string>();
      }
      loader.BuildNode(root, "/root", nullptr);
    }
    // The whole tree has been walked by now, so the ids of this file are complete.
    loader.ApplyFields();
    return &t;
  }

  const TypeBinding* b = registry_.Find(typeName);
  // Only a settings asset can be a file of its own; the name of a component or record is refused.
  if (b == nullptr || b->kind != BindingKind::Asset) {
    loader.Error("/$type", "unknown asset type \"" + typeName + "\"");
    return nullptr;
  }
  std::unique_ptr<SettingsAsset> asset = b->makeAsset();
  asset->assetPath_ = path;
  SettingsAsset* raw = asset.get();
  // Stored before its fields are read, so assets that name each other resolve.
  e->asset = std::move(asset);
  loader.Reader(doc, "").ReadFields(*b, raw);
  return raw;
}

void AssetDatabase::PreParse(const std::vector<std::pair<std::string, std::string>>& files) {
  // Reading and parsing is most of the check, and the files do not depend on each other: a few
  // workers parse them, largest first, and every file that parses becomes its entry. A file that
  // does not (unreadable, malformed, too deep) is left for Parse, which reports it as before.
  struct Job {
    std::string path;
    std::uintmax_t size = 0;
    Json doc;
    bool parsed = false;
  };
  std::vector<Job> jobs;
  for (const auto& [file, unreadable] : files) {
    // Leaves out files that could not be examined, files already parsed, and files whose own
    // loader reads them.
    if (!unreadable.empty() || entries_.count(file) != 0 || registry_.FindFileLoader(file) != nullptr) continue;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fs::path(root_) / file, ec);
    // A file whose size cannot be read counts as empty and is sorted to the end.
    jobs.push_back(Job{file, ec ? 0 : size, Json(), false});
  }
  // Starting with the large files keeps one of them from being left to a single worker at the end
  // while the others have nothing to do.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.size > b.size; });
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic counter gives out each index once, so no two threads touch the same job and no
    // lock is needed. The vector must not change size while the workers run.
    for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
      Job& job = jobs[i];
      std::ifstream in(fs::path(root_) / job.path, std::ios::binary);
      if (!in.is_open()) continue;
      std::stringstream buffer;
      buffer << in.rdbuf();
      try {
        job.doc = Json::parse(buffer.str(), [](int depth, Json::parse_event_t, Json&) {
          if (depth > kMaxJsonDepth) throw TooDeep{};
          return true;
        });
        job.parsed = true;
      } catch (...) {
        job.doc = Json();
      }
    }
  };
  // The count is 0 when the system cannot tell; raising it to 1 keeps the subtraction below from
  // wrapping around.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The calling thread works as well, so one core and one job are set aside for it: 8 cores with 2
  // jobs start 1 helper, and a single core starts none.
  const std::size_t helpers = std::min<std::size_t>({3, cores - 1, jobs.size() > 1 ? jobs.size() - 1 : 0});
  std::vector<std::thread> workers;
  workers.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) workers.emplace_back(work);
  work();
  // The results may be read only after the workers have finished, which the join guarantees.
  for (std::thread& worker : workers) worker.join();
  // The shared map is changed on the calling thread alone, after the parallel part.
  for (Job& job : jobs) {
    if (!job.parsed) continue;
    auto entry = std::make_unique<Entry>();
    entry->path = job.path;
    entry->doc = std::move(job.doc);
    entry->parsed = true;
    entries_[job.path] = std::move(entry);
  }
}

// Loads each readable .json file below the root, including those that no other asset names. The
// returned list also holds errors from earlier loads.
const std::vector<AssetError>& AssetDatabase::CheckAll() {
  // Path and, for an entry that cannot be read, why.
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    // A link loop or a link to nothing is a broken asset, not a reason to stop looking.
    std::error_code status;
    const bool regular = it->is_regular_file(status);
    // A folder is not regular but gives no error, so it is passed over. An entry whose status
    // cannot be read is kept with the reason.
    if (regular || status) {
      files.emplace_back(it->path().lexically_relative(root_).generic_string(), regular ? "" : status.message());
    }
  }
  // Listing stops at the first folder that cannot be read, and the files found up to then are
  // still checked.
  if (ec) errors_.push_back(AssetError{root_, "", "cannot read the assets folder: " + ec.message()});
  // The system lists folders in no fixed order; sorting makes the errors come out in the same
  // order on each run.
  std::sort(files.begin(), files.end());
  // Only fills in parsed documents ahead of time. The checking itself follows in Load, on this
  // thread.
  PreParse(files);
  for (const auto& [file, unreadable] : files) {
    if (unreadable.empty()) {
      Load(file);
    } else {
      errors_.push_back(AssetError{file, "", "cannot read the file: " + unreadable});
    }
  }
  return errors_;
}

bool AssetDatabase::BuildScene(const std::string& name) {
  const std::string path = "scenes/" + name + ".json";
  SettingsAsset* asset = Load(path);
  auto* scene = dynamic_cast<Template*>(asset);
  // Without an asset the reason is already in the list; only a file that loaded as something else
  // needs a message of its own.
  if (scene == nullptr || !scene->data_->isScene) {
    if (asset != nullptr) errors_.push_back(AssetError{path, "/$type", "expected a Scene"});
  }
  // The whole list counts, so an error left by an earlier load stops this scene too.
  if (!errors_.empty()) {
    // Never run half-configured: a scene with a broken asset anywhere is not built.
    for (const auto& e : errors_) Logger::Log(LogType::Error, "Assets", e.ToString());
    return false;
  }
  AssetLoader loader(*this, path, false);
  // Spans both passes: opened before the first object exists and closed after the fields and
  // references are set.
  ConstructionScope scope;
  // The empty error list guarantees that "objects" is present and is a non-empty array.
  const Json& objects = scene->data_->doc["objects"];
  for (std::size_t i = 0; i < objects.size(); ++i)
    loader.BuildNode(objects[i], "/objects/" + std::to_string(i), nullptr);
  loader.ApplyFields();
  return true;
}

void AssetDatabase::InstallSceneLoader() {
  // The lambda holds this database, which must therefore outlive its use as the scene loader.
  SceneManager::SetFallbackLoader([this](const std::string& name) { return BuildScene(name); });
}

// Builds a new copy of the template's tree and returns its root. A null position leaves the root
// where the template put it. Misuse throws, while a bad field value is added to the database's
// error list.
GameObject& Instantiate(const Template& tmpl, const Vector3* position, const Quaternion* rotation, Transform* parent) {
  if (tmpl.database_ == nullptr || tmpl.data_->isScene || !tmpl.data_->doc.contains("root")) {
    throw std::invalid_argument("Instantiate: \"" + tmpl.assetPath() + "\" is not a loaded template");
  }
  // Checking refuses templates that contain themselves; this guards files that were never checked.
  static int depth = 0;
  // Tested before the guard below raises the count, so a throw here leaves it balanced. The count
  // grows through BuildNode, which calls this function for a nested $template.
  if (depth > kMaxLoadNesting)
    throw std::invalid_argument("Instantiate: \"" + tmpl.assetPath() + "\" nests templates too deeply");
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;
  ConstructionScope scope;
  AssetLoader loader(*tmpl.database_, tmpl.assetPath(), false);
  GameObject* root = loader.BuildNode(tmpl.data_->doc["root"], "/root", nullptr);
  loader.ApplyFields();
  if (root == nullptr) throw std::invalid_argument("Instantiate: \"" + tmpl.assetPath() + "\" has no valid root");
  // The root is attached only after its fields are applied, and the requested position is set
  // after that, so attaching cannot change it.
  if (parent != nullptr) root->transform().SetParent(parent, false);
  if (position != nullptr && rotation != nullptr) {
    root->transform().SetPositionAndRotation(*position, *rotation);
  } else if (position != nullptr) {
    root->transform().SetPosition(*position);
  }
  return *root;
}

GameObject& Instantiate(const Template& tmpl, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  return Instantiate(tmpl, &position, &rotation, parent);
}

GameObject& Instantiate(const Template& tmpl, Transform* parent) { return Instantiate(tmpl, nullptr, nullptr, parent); }

}  // namespace platform
