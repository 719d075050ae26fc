/*
 * Writes small JSON files into a scratch folder, opens an AssetDatabase over that folder and
 * checks the objects, references and error texts that come out. Register describes the test types
 * to an AssetRegistry, and a database needs both that registry and the folder path. The fixture
 * makes a fresh registry and folder for each test, and a test writes its files before the call
 * that reads them. Loaded templates become live objects through Instantiate, and scenes through
 * BuildScene or the installed scene loader. Errors turns what a database collected into strings,
 * so that whole lists can be compared.
 */
#include "platform/assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The value 7 differs from the position of Angry in the list, so storing the index 1 instead of
// the registered value would fail the comparison.
enum class Mood { Calm = 0, Angry = 7 };

// Both defaults differ from the empty string and zero, so an array element written as {} can be
// told apart from one that was blanked.
struct Stat {
  std::string label = "none";
  int amount = 1;
};

// The initial values double as the expected results for keys a file leaves out: with no "count" in
// the JSON, count has to remain 3. Changing one here changes what the tests below must expect.
class TuningSettings : public SettingsAsset {
public:
  float speed = 2.5f;
  int count = 3;
  bool loud = true;
  Mood mood = Mood::Calm;
  Color tint = Colors::Green;
  std::vector<Stat> stats;
  AnimationCurve curve;
  AnimationCurve easing;  // must move: at least two keys
  // Refers to its own type, so two files can name each other and form a cycle.
  AssetRef<TuningSettings> next;
};

// Has one field for each kind of reference: to a component, to an object, to an asset and to a
// template. The last two fields are records of what Awake saw; Register leaves them out, so a file
// cannot set them.
class Mover : public Component {
public:
  void Awake() override {
    // Samples the reference at the moment Awake runs. If references were filled in afterwards,
    // this would stay false even though target looks right later.
    awakeSawTarget = static_cast<bool>(target);
    ++awakes;
  }
  float speed = 1.0f;
  Ref<Transform> target;
  Ref<Mover> buddy;
  Ref<GameObject> head;
  AssetRef<TuningSettings> settings;
  TemplateRef<Mover> spawn;
  bool awakeSawTarget = false;
  int awakes = 0;
};

// Has no fields. It serves as a component that is neither a Transform nor a Mover, which gives a
// reference something of the wrong type to name.
class Marker : public Component {};

// The strings given here are the names used in the JSON and quoted in error messages, so renaming
// one breaks the files and expected texts below. The order of the enum entries also shows: a bad
// mood is answered with "expected one of Calm, Angry".
void Register(AssetRegistry& r) {
  r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
  // The range applies to elements inside an array too: an amount of -1 in the first element is
  // reported at /stats/0/amount.
  r.Record<Stat>("Stat").Field("label", &Stat::label).Field("amount", &Stat::amount, FieldRange{0, 10});
  // A FieldRange limits the value of a number but the number of keys of a curve. For easing, {2,
  // 1000} means that a curve with one key is refused with "at least 2 keys, found 1", whatever the
  // key holds.
  r.Asset<TuningSettings>("TuningSettings")
      .Field("speed", &TuningSettings::speed, FieldRange{0, 100})
      .Field("count", &TuningSettings::count)
      .Field("loud", &TuningSettings::loud)
      .Field("mood", &TuningSettings::mood)
      .Field("tint", &TuningSettings::tint)
      .Field("stats", &TuningSettings::stats)
      .Field("curve", &TuningSettings::curve)
      .Field("easing", &TuningSettings::easing, FieldRange{2, 1000})
      .Field("next", &TuningSettings::next);
  r.Component<Mover>("Mover")
      .Field("speed", &Mover::speed, FieldRange{0, 100})
      .Field("target", &Mover::target)
      .Field("buddy", &Mover::buddy)
      .Field("head", &Mover::head)
      .Field("settings", &Mover::settings)
      .Field("spawn", &Mover::spawn);
  r.Component<Marker>("Marker");
}

// GoogleTest builds a new fixture object for each test, so the file loader and component that one
// test adds to registry_ do not reach the others.
class AssetsTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id and test name keep test processes running side by side out of each other's
    // folders. Removing the folder first clears what an interrupted run with the same id may have
    // left.
    root_ = fs::temp_directory_path() / ("chompton-assets-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    Register(registry_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  // Takes a path relative to the scratch folder and makes its parent folders, so
  // "scenes/town.json" needs no preparation. Writing the same path again replaces the content.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file by the time a database opens it.
    std::ofstream(root_ / path) << text;
  }
  std::vector<std::string> Errors(AssetDatabase& db) {
    std::vector<std::string> out;
    for (const auto& e : db.errors()) out.push_back(e.ToString());
    return out;
  }
  AssetRegistry registry_;
  fs::path root_;
};

// Loads one file that sets some fields and omits others. The two files name each other, so the
// load also has to end in spite of the cycle.
TEST_F(AssetsTest, SettingsAssetReadsEveryKindOfFieldAndKeepsDefaultsForMissingKeys) {
  Write("a.json", R"({"$type": "TuningSettings", "speed": 7, "mood": "Angry", "tint": [1, 0, 0],
    "stats": [{"label": "bite", "amount": 4}, {}], "curve": [{"time": 0, "value": 1}, {"time": 1, "value": 3}],
    "next": "b.json"})");
  Write("b.json", R"({"$type": "TuningSettings", "next": "a.json"})");
  AssetDatabase db(registry_, root_.string());
  auto* a = db.Load<TuningSettings>("a.json");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(db.ok()) << ::testing::PrintToString(Errors(db));
  EXPECT_FLOAT_EQ(a->speed, 7.0f);
  EXPECT_EQ(a->count, 3);  // missing key: the default of a new asset
  EXPECT_TRUE(a->loud);
  EXPECT_EQ(a->mood, Mood::Angry);
  // The file gives three numbers, [1, 0, 0], and the missing fourth one, alpha, becomes 1.
  EXPECT_EQ(a->tint, Color(1, 0, 0, 1));
  ASSERT_EQ(a->stats.size(), 2u);
  EXPECT_EQ(a->stats[0].label, "bite");
  EXPECT_EQ(a->stats[1].label, "none");
  EXPECT_FLOAT_EQ(a->curve.Evaluate(1.0f), 3.0f);
  // Assets that name each other resolve both ways.
  ASSERT_TRUE(a->next);
  // Follows a.json to b.json and back. Comparing pointers shows that the cycle leads to the same
  // object and not to a second copy of a.json.
  EXPECT_EQ(a->next->next.Get(), a);
  EXPECT_EQ(a->next.path(), "b.json");
}

// A template is a pattern: references inside it must lead into the copy being made, while
// references to other assets stay shared between copies.
TEST_F(AssetsTest, InstantiateGivesAFreshTreeWhoseReferencesPointAtTheNewCopies) {
  Write("settings.json", R"({"$type": "TuningSettings"})");
  // "#head" is used for both a Transform and a GameObject field, so the type of the field decides
  // what an id yields. The file also names itself through spawn. That is allowed for an asset
  // field, whereas a $template that leads back to its own file is an error.
  Write("dino.json", R"({"$type": "Template", "root": {
    "name": "Dino", "$id": "dino", "position": [1, 2, 3],
    "components": [{"$type": "Mover", "$id": "mover", "speed": 5, "target": "#head", "buddy": "#dino",
                    "head": "#head", "settings": "settings.json", "spawn": "dino.json"}],
    "children": [{"name": "Head", "$id": "head", "position": [0, 1, 0], "components": [{"$type": "Marker"}]}]}})");
  AssetDatabase db(registry_, root_.string());
  auto* tmpl = db.Load<Template>("dino.json");
  ASSERT_NE(tmpl, nullptr);
  // Load can return an object although errors were collected, so the pointer check above does not
  // replace this one.
  ASSERT_TRUE(db.ok()) << ::testing::PrintToString(Errors(db));

  // The first copy is given a place and the second is not, to show that an explicit position
  // replaces the root's [1, 2, 3] and that leaving it out keeps it.
  GameObject& first = Instantiate(*tmpl, Vector3(10, 0, 0), Quat::Identity);
  GameObject& second = Instantiate(*tmpl);
  auto* m1 = first.GetComponent<Mover>();
  auto* m2 = second.GetComponent<Mover>();
  ASSERT_TRUE(m1 && m2);
  EXPECT_NE(m1, m2);
  // Each copy is compared with the Head found in its own tree. A reference still leading to the
  // template or to the other copy would fail here.
  EXPECT_EQ(m1->target.Get(), first.transform().Find("Head"));
  EXPECT_EQ(m2->target.Get(), second.transform().Find("Head"));
  EXPECT_EQ(m1->buddy.Get(), m1);  // an object id read as a component reference finds its component
  EXPECT_EQ(m1->head.Get(), &first.transform().Find("Head")->gameObject());
  // Loading the path again returns the object the reference already holds, so the database hands
  // out one instance per file.
  EXPECT_EQ(m1->settings.Get(), db.Load<TuningSettings>("settings.json"));
  EXPECT_EQ(m1->spawn.Get(), tmpl);
  EXPECT_FLOAT_EQ(m1->speed, 5.0f);
  // Awake ran once, after the whole tree (and its references) existed.
  EXPECT_TRUE(m1->awakeSawTarget);
  EXPECT_EQ(m1->awakes, 1);
  EXPECT_EQ(first.transform().position(), Vector3(10, 0, 0));
  EXPECT_EQ(second.transform().position(), Vector3(1, 2, 3));
  // Head sits at local [0, 1, 0] under a root at (10, 0, 0) without rotation, which gives (10, 1,
  // 0) in the world.
  EXPECT_EQ(first.transform().Find("Head")->position(), Vector3(10, 1, 0));

  // Instantiating a TemplateRef<Mover> returns the Mover on the new root instead of the
  // GameObject. The reference came from a copy, yet it leads to the original template, so the
  // third tree has its own Head as well.
  Mover& third = Instantiate(m1->spawn, Vector3(0), Quat::Identity);
  EXPECT_EQ(third.target.Get(), third.transform().Find("Head"));
}

// A refers to "#b", which comes later in the list, so references can be resolved only once the
// objects of the scene are known. B is inactive, which must not hide it from the reference.
TEST_F(AssetsTest, SceneLoaderBuildsScenesFromTheScenesFolder) {
  Write("scenes/town.json", R"({"$type": "Scene", "objects": [
    {"name": "A", "components": [{"$type": "Mover", "target": "#b"}]},
    {"name": "B", "$id": "b", "active": false}]})");
  AssetDatabase db(registry_, root_.string());
  // From here on SceneManager can turn the name "town" into scenes/town.json of this database.
  db.InstallSceneLoader();
  SceneManager::LoadSceneImmediate("town");
  GameObject* a = GameObject::Find("A");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->GetComponent<Mover>()->target);
  EXPECT_FALSE(a->GetComponent<Mover>()->target->gameObject().activeSelf());
  EXPECT_EQ(SceneManager::GetActiveScene().objectCount(), 2u);
  // The loader works for db, which is destroyed at the end of this body, while SceneManager's
  // setting outlives it. Without this line a later test could call into a database that is gone.
  SceneManager::SetFallbackLoader(nullptr);
}

// Every broken file gives exactly one message naming the file, the JSON pointer and what was expected.
TEST_F(AssetsTest, BrokenAssetFilesGiveExactMessages) {
  // text becomes the whole of f.json and message is the whole expected error. Syntax errors carry
  // line and column, counted from 1, in place of a pointer: in the second line of the "1 2}" case,
  // two spaces, the key, the colon and "1 " take up 13 columns, so the stray 2 is at 2:14.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"$type": "TuningSettings", "sped": 3})",
       R"(f.json: /sped: unknown key "sped" in TuningSettings (did you mean "speed"?))"},
      {R"({"$type": "TuningSettings", "speed": "fast"})",
       R"(f.json: /speed: expected a number, found the string "fast")"},
      {R"({"$type": "TuningSettings", "count": 2.5})", R"(f.json: /count: expected an integer, found 2.5)"},
      {R"({"$type": "TuningSettings", "loud": 1})", R"(f.json: /loud: expected true or false, found 1)"},
      {R"({"$type": "TuningSettings", "speed": 101})", R"(f.json: /speed: 101 is out of range [0, 100])"},
      {R"({"$type": "TuningSettings", "stats": [{"amount": -1}]})",
       R"(f.json: /stats/0/amount: -1 is out of range [0, 10])"},
      {R"({"$type": "TuningSettings", "mood": "Sad"})",
       R"(f.json: /mood: "Sad" is not a Mood (expected one of Calm, Angry))"},
      {R"({"$type": "TuningSettings", "tint": [1, 0]})",
       R"(f.json: /tint: expected a colour: an array of 3 or 4 numbers, found an array)"},
      {R"({"$type": "TuningSettings", "next": "nowhere.json"})",
       R"(f.json: /next: "nowhere.json" names no file in the assets folder)"},
      {R"({"$type": "TuningSettings", "next": "sub"})", R"(f.json: /next: "sub" names no file in the assets folder)"},
      {R"({"$type": "TuningSettings", "next": "../secret.json"})",
       R"(f.json: /next: "../secret.json" is not a path inside the assets folder)"},
      {R"({"$type": "TuningSettings", "next": "tmpl.json"})",
       R"(f.json: /next: expected a TuningSettings asset, but "tmpl.json" is a Template)"},
      {R"({"$type": "Tuning"})", R"(f.json: /$type: unknown asset type "Tuning")"},
      {R"({"speed": 1})", R"(f.json: missing "$type" (the asset's type name))"},
      {"{\"$type\": \"TuningSettings\",\n  \"speed\": 1,\n}",
       "f.json:3:1: invalid JSON: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"{\"$type\": \"TuningSettings\",\n  \"speed\": 1 2}",
       "f.json:2:14: invalid JSON: syntax error while parsing object - unexpected number literal; expected '}'"},
      {R"({"$type": "Template", "root": {"components": [{"$type": "Mover", "target": "#nobody"}]}})",
       R"(f.json: /root/components/0/target: "#nobody" names nothing in this file)"},
      {R"({"$type": "Template", "root": {"$id": "x", "components": [{"$type": "Mover", "buddy": "#x"}],
          "children": [{"$id": "m", "components": [{"$type": "Mover", "buddy": "#m", "target": "#mk"},
                                                   {"$type": "Marker", "$id": "mk"}]}]}})",
       R"(f.json: /root/children/0/components/0/target: expected a reference to a Transform, but it names component Marker)"},
      {R"({"$type": "Template", "root": {"components": [{"$type": "Mover", "target": "head"}]}})",
       R"(f.json: /root/components/0/target: expected a reference "#id" to an object or component of this file, or null, found the string "head")"},
      {R"({"$type": "Template", "root": {"components": [{"$type": "Jumper"}]}})",
       R"(f.json: /root/components/0/$type: unknown component type "Jumper")"},
      {R"({"$type": "Template", "root": {"nmae": "x"}})",
       R"(f.json: /root/nmae: unknown key "nmae" in an object node (did you mean "name"?))"},
      {R"({"$type": "Template", "root": {"components": [{"$type": "Mover", "spawn": "plain.json"}]}})",
       R"(f.json: /root/components/0/spawn: expected a template whose root has a Mover, but "plain.json" has none)"},
      {R"({"$type": "Template", "root": {"children": [{"$template": "f.json"}]}})",
       R"(f.json: /root/children/0/$template: "f.json" contains itself through $template)"},
      {R"({"$type": "Template", "root": {"layer": 40}})", R"(f.json: /root/layer: 40 is out of range [0, 31])"},
      // Numbers beyond a double are refused like any other JSON error, with their place.
      {"{\"$type\": \"TuningSettings\",\n  \"speed\": 1e999}",
       "f.json:2:12: invalid JSON: number overflow parsing '1e999'"},
      {"2e5626333333285262}", "f.json:1:1: invalid JSON: number overflow parsing '2e5626333333285262'"},
      {R"({"$type": "TuningSettings", "easing": [{"time": 0, "value": 1}]})",
       R"(f.json: /easing: expected a curve of at least 2 keys, found 1)"},
      {R"({"$type": "Scene", "objects": []})",
       R"(f.json: /objects: expected at least one object node, found an empty array)"},
  };
  // Each case starts from an empty folder with the same helpers: tmpl.json is a Template where a
  // TuningSettings is wanted, plain.json has a root without a Mover, and "sub" exists but is a
  // folder, not a file.
  for (const auto& c : cases) {
    fs::remove_all(root_);
    Write("tmpl.json", R"({"$type": "Template", "root": {"components": [{"$type": "Mover"}]}})");
    Write("plain.json", R"({"$type": "Template", "root": {"name": "Plain"}})");
    fs::create_directories(root_ / "sub");
    Write("f.json", c.text);
    // A new database for each case keeps earlier errors and loaded assets out of the comparison.
    AssetDatabase db(registry_, root_.string());
    db.Load("f.json");
    // Comparing the whole list also catches a second message that merely follows from the first.
    EXPECT_EQ(Errors(db), std::vector<std::string>{c.message}) << c.text;
  }
}

// one.json holds three mistakes (a range, a type and an unknown key) and sub/two.json one, which
// makes four. Checking therefore goes on after a bad field as well as after a bad file.
TEST_F(AssetsTest, CheckAllReportsEveryErrorOfEveryFileAtOnce) {
  Write("one.json", R"({"$type": "TuningSettings", "speed": -1, "count": "x", "extra": 1})");
  Write("sub/two.json", "{oops");
  Write("sub/fine.json", R"({"$type": "TuningSettings"})");
  AssetDatabase db(registry_, root_.string());
  const auto& errors = db.CheckAll();
  ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(Errors(db));
  EXPECT_EQ(errors[0].file, "one.json");
  EXPECT_EQ(errors[3].file, "sub/two.json");
  EXPECT_EQ(errors[3].line, 1);
  // In "{oops" the brace is column 1, and the first character that cannot follow it is column 2.
  EXPECT_EQ(errors[3].column, 2);
}

// Documents and chains of assets deep enough to exhaust the stack are refused with a message.
TEST_F(AssetsTest, NestingBeyondTheLimitsIsAnErrorInsteadOfACrash) {
  std::string children;
  // Each round opens an object and an array, so the document nests about 24,000 levels deep
  // against a limit of 128. The closing loop must run equally often, or the text would fail for
  // its syntax instead.
  for (int i = 0; i < 12000; ++i) children += R"({"children": [)";
  children += "{}";
  for (int i = 0; i < 12000; ++i) children += "]}";
  Write("deep.json", R"({"$type": "Template", "root": )" + children + "}");
  // A chain of templates, each holding the next.
  for (int i = 0; i < 40; ++i) {
    // File i holds file i + 1, so 0 to 39 form the links and chain/40.json ends them.
    Write("chain/" + std::to_string(i) + ".json",
          R"({"$type": "Template", "root": {"children": [{"$template": "chain/)" + std::to_string(i + 1) +
              R"(.json"}]}})");
  }
  // Completes the chain, so its length is the one thing wrong with it.
  Write("chain/40.json", R"({"$type": "Template", "root": {}})");
  AssetDatabase db(registry_, root_.string());
  EXPECT_EQ(db.Load("deep.json"), nullptr);
  // Load follows just what the named file needs, so the chain lying in the same folder adds
  // nothing to this list.
  EXPECT_EQ(Errors(db), std::vector<std::string>{"deep.json: arrays and objects nest deeper than 128 levels"});

  AssetDatabase chain(registry_, root_.string());
  chain.Load("chain/0.json");
  ASSERT_FALSE(chain.ok());
  // Files 0 to 31 make 32 levels, so chain/32.json is the first one refused. Only the first
  // message is compared.
  EXPECT_EQ(chain.errors().front().ToString(),
            "chain/32.json: assets name each other more than 32 deep (through asset fields or $template)");
}

// A link loop or a link to nothing among the files is reported; the other files are still checked.
TEST_F(AssetsTest, CheckAllReportsUnreadableLinksAndGoesOn) {
  Write("good.json", R"({"$type": "TuningSettings", "speed": -1})");
  // The link targets are relative and resolve within the scratch folder: loop1 and loop2 lead to
  // each other, and gone.json is never written.
  fs::create_symlink("loop2.json", root_ / "loop1.json");
  fs::create_symlink("loop1.json", root_ / "loop2.json");
  fs::create_symlink("gone.json", root_ / "dangling.json");
  AssetDatabase db(registry_, root_.string());
  std::vector<std::string> errors;
  for (const auto& e : db.CheckAll()) errors.push_back(e.ToString());
  // The list is in order of file name, so good.json, between unreadable links, shows that checking
  // went on. The endings of the link messages are the operating system's own error texts.
  EXPECT_EQ(errors, (std::vector<std::string>{"dangling.json: cannot read the file: No such file or directory",
                                              "good.json: /speed: -1 is out of range [0, 100]",
                                              "loop1.json: cannot read the file: Too many levels of symbolic links",
                                              "loop2.json: cannot read the file: Too many levels of symbolic links"}));
}

// The mistake is in an asset the scene refers to, not in the scene file. It must still stop the
// build before any object exists, so that no half-built scene is left, and the log must name the
// file at fault.
TEST_F(AssetsTest, ASceneWithABrokenAssetIsNotBuilt) {
  Write("scenes/main.json", R"({"$type": "Scene", "objects": [{"name": "A", "components": [
    {"$type": "Mover", "settings": "bad.json"}]}]})");
  Write("bad.json", R"({"$type": "TuningSettings", "speed": "x"})");
  AssetDatabase db(registry_, root_.string());
  EXPECT_FALSE(db.BuildScene("main"));
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_TRUE(Logged("bad.json: /speed: expected a number"));
}

// Not registered as an asset type: instances come from the file loader below, so there is no
// "$type" name for it.
class ForeignAsset : public SettingsAsset {
public:
  std::string text;
};

class Holder : public Component {
public:
  std::string fromForeign;
};

// Files in a format of their own are read by their room's loader; its failure is reported like any other.
TEST_F(AssetsTest, FileLoadersReadForeignFormatsAndCustomFieldsTakeValuesOutOfThem) {
  // Ties one exact path to a loader, which receives the full path and returns the finished asset.
  // A thrown exception counts as a failed load, and its text becomes the error message unchanged,
  // so the loader itself has to put the file name in it.
  registry_.File("core/core.json", [](const std::string& full) -> std::unique_ptr<SettingsAsset> {
    std::ifstream in(full);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("bad") != std::string::npos) throw std::runtime_error("core/core.json: /x: wrong");
    auto asset = std::make_unique<ForeignAsset>();
    asset->text = text;
    return asset;
  });
  // A custom key is read by a function instead of being tied to a member. This one resolves the
  // value as an asset reference and copies the text out, leaving the string empty if the reference
  // did not resolve.
  registry_.Component<Holder>("Holder").Custom("source", [](const ValueReader& r, Holder& h) {
    AssetRef<ForeignAsset> ref;
    ReadValue(r, ref);
    if (ref) h.fromForeign = ref->text;
  });
  // This text would be a syntax error to the JSON reader, so a clean CheckAll shows that the
  // loader was used for it.
  Write("core/core.json", "plain, not even JSON");
  Write("t.json",
        R"({"$type": "Template", "root": {"components": [{"$type": "Holder", "source": "core/core.json"}]}})");
  AssetDatabase db(registry_, root_.string());
  auto* tmpl = db.Load<Template>("t.json");
  ASSERT_TRUE(db.CheckAll().empty()) << ::testing::PrintToString(Errors(db));
  EXPECT_EQ(Instantiate(*tmpl).GetComponent<Holder>()->fromForeign, "plain, not even JSON");

  Write("core/core.json", "bad");
  // A second database reads the changed file afresh. t.json still refers to the failed asset, yet
  // the failure is listed once.
  AssetDatabase broken(registry_, root_.string());
  broken.CheckAll();
  EXPECT_EQ(Errors(broken), std::vector<std::string>{"core/core.json: /x: wrong"});
}

}  // namespace
