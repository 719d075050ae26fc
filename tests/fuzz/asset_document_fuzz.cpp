// The asset loader on hostile documents: settings assets and template trees with every kind of
// field, references and nested templates. Loading may report errors; it must never crash,
// hang or run out of stack.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The gap between 0 and 7 keeps an enumerator's number different from its place in the list.
enum class Mood { Calm = 0, Angry = 7 };

struct Stat {
  std::string label;
  int amount = 1;
  std::vector<float> weights;
};

// Holds one field for each kind of value under test; next points at the same type, so documents
// can form chains or loops.
class Tuning : public SettingsAsset {
public:
  float speed = 1.0f;
  std::int64_t count = 0;
  bool loud = false;
  Mood mood = Mood::Calm;
  Color tint;
  Vector3 offset;
  Quaternion turn;
  std::vector<Stat> stats;
  AnimationCurve curve;
  Gradient colors;
  AssetRef<Tuning> next;
  FileRef picture;
};

// The template side: references to a transform, a component and an object, plus links out to an
// asset and to another template.
class Mover : public Component {
public:
  float speed = 1.0f;
  Ref<Transform> target;
  Ref<Mover> buddy;
  Ref<GameObject> head;
  AssetRef<Tuning> settings;
  TemplateRef<Mover> spawn;
};

// Built on the first call and then reused. The three files give references in an input something
// real to resolve to, and the process id keeps parallel fuzzing processes out of each other's
// folder.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("chompton-fuzz-assets-" + std::to_string(::getpid()));
    fs::create_directories(f / "sub");
    // The stream is a temporary, so the file is flushed and closed by the end of the statement.
    std::ofstream(f / "tmpl.json") << R"({"$type": "Template", "root": {"components": [{"$type": "Mover"}]}})";
    std::ofstream(f / "plain.json") << R"({"$type": "Tuning", "speed": 2})";
    std::ofstream(f / "picture.png") << "png";
    return f;
  }();
  return folder;
}

// Built once and shared by all inputs. It lives on the heap behind a static pointer, so no
// destructor runs for it at exit.
AssetRegistry& Registry() {
  static AssetRegistry* registry = [] {
    auto* r = new AssetRegistry();
    r->Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    // The declared ranges, 0 to 10 here and 0 to 100 for speed, let an input hold numbers outside
    // them.
    r->Record<Stat>("Stat")
        .Field("label", &Stat::label)
        .Field("amount", &Stat::amount, FieldRange{0, 10})
        .Field("weights", &Stat::weights);
    r->Asset<Tuning>("Tuning")
        .Field("speed", &Tuning::speed, FieldRange{0, 100})
        .Field("count", &Tuning::count)
        .Field("loud", &Tuning::loud)
        .Field("mood", &Tuning::mood)
        .Field("tint", &Tuning::tint)
        .Field("offset", &Tuning::offset)
        .Field("turn", &Tuning::turn)
        .Field("stats", &Tuning::stats)
        .Field("curve", &Tuning::curve)
        .Field("colors", &Tuning::colors)
        .Field("next", &Tuning::next)
        .Field("picture", &Tuning::picture);
    r->Component<Mover>("Mover")
        .Field("speed", &Mover::speed)
        .Field("target", &Mover::target)
        .Field("buddy", &Mover::buddy)
        .Field("head", &Mover::head)
        .Field("settings", &Mover::settings)
        .Field("spawn", &Mover::spawn);
    return r;
  }();
  return *registry;
}

}  // namespace

// Builds the folder and the registry up front, so that the first input does not pay for them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QuietLogs();
  Folder();
  Registry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // Truncating drops the tail of a longer earlier input, and the enclosing block closes the file
    // before the database reads it.
    std::ofstream out(Folder() / "f.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A new database per input, so that loaded assets and errors do not carry over from the one
  // before.
  AssetDatabase db(Registry(), Folder().string());
  SettingsAsset* asset = db.Load("f.json");
  // A file that loads without errors is a usable asset of a known kind.
  if (db.ok() && asset == nullptr) __builtin_trap();
  // Refusing a document is fine, but a report without a file or a message counts as a failure.
  for (const auto& error : db.errors()) {
    if (error.file.empty() || error.message.empty()) __builtin_trap();
  }
  return 0;
}
