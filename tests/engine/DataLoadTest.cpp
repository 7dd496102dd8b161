// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/FieldTraits.h"
#include "engine/data/Loader.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Follows game data from JSON to live objects: records become structs, template files become inert
// object trees, and scenes place instances of them with fields overridden. Small types list their
// JSON keys in Describe, and SetUp registers them by name before anything loads, because the files
// refer to them by those names. The error test breaks one file of this valid set at a time and
// inspects the DataError. The last tests run the built game as a child process and judge it by
// exit code, output and saved values.
enum class Kind { Small = 0, Big = 1 };

struct Stats {
    static void Describe(FieldTable& t) {
        t.Add("power", &Stats::power);
        t.Add("kind", &Stats::kind);
    }
    int power = 1;
    Kind kind = Kind::Small;
};

/// A data asset with a hook that runs once it is read.
struct Monster {
    // A key that isn't listed here is an error: "hp" in the cases below is refused at /goblin/hp.
    static void Describe(FieldTable& t) {
        t.Add("health", &Monster::health);
        t.Add("body", &Monster::body);
        t.Add("stats", &Monster::stats);
    }
    void OnLoaded() { loaded = true; }
    int health = 100;
    TemplateRef body;
    Stats stats;
    // Left out of Describe, so a file can't set it; true means that the hook ran.
    bool loaded = false;
};

// Has one field of each kind the loader must convert: plain text, a reference to a component, an
// asset and a colour.
class Label : public Component {
public:
    static void Describe(FieldTable& t) {
        t.Add("text", &Label::text);
        t.Add("target", &Label::target);
        t.Add("monster", &Label::monster);
        t.Add("tint", &Label::tint);
    }
    std::string text;
    // Written as "#id" in the files. The id names an object, and the reference ends up at the
    // Label on that object.
    Ref<Label> target;
    Asset<Monster> monster;
    Color tint;
};

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before a loader reads it.
    std::ofstream(p) << text;
}

class DataLoad : public ::testing::Test {
protected:
    // The error test also calls this itself, once for each case, so it has to build everything
    // anew: all files written again and a fresh runtime with its own registrations.
    void SetUp() override {
        dir = testing_support::TempDir("data");
        rt = testing_support::MakeEngineRuntime(1);
        auto& r = rt->registry();
        r.RegisterComponent<Label>("Label");
        r.RegisterRecord<Stats>("Stats");
        r.RegisterRecord<Monster>("Monster");
        // These names are the only values a file may use, and an error for another value lists
        // them.
        r.RegisterEnum<Kind>("Kind", {{"Small", Kind::Small}, {"Big", Kind::Big}});
        // Ties the kind "monster" to its file; a field then refers to an entry as
        // "monster:goblin".
        r.RegisterAssetFile<Monster>("monster", "monsters.json");
        Write(dir / "monsters.json",
              R"({"goblin": {"health": 30, "body": "template:units/row", "stats": {"power": 4, "kind": "Big"}}})");
        // Ids and names do different jobs here: references use the ids "self" and "cap", while
        // lookups in code and the override paths use the names "row" and "caption".
        Write(dir / "templates/units/row.json", R"({"name": "row", "id": "self",
            "components": [{"type": "Label", "text": "row", "target": "#self", "tint": "#ff0000"}],
            "children": [{"name": "caption", "id": "cap", "components": [{"type": "Label", "text": "cap"}]}]})");
        // A template inside a template. The inner row gets the id "left" but no name, so it keeps
        // the name "row".
        Write(dir / "templates/units/pair.json", R"({"name": "pair", "children": [{"template": "units/row", "id": "left"}]})");
        Write(dir / "scenes/build.json", R"({"scenes": ["Main"]})");
        // The hud points to "#r2", which comes later in the list, so references can be resolved
        // only once all objects exist. In "set", a plain key such as "Label.text" changes the
        // instance's root, and a leading "/caption/" goes to the child of that name.
        Write(dir / "scenes/Main.json", R"({"objects": [
            {"name": "hud", "id": "hud", "components": [{"type": "Label", "text": "hud", "target": "#r2", "monster": "monster:goblin"}]},
            {"template": "units/row", "id": "r1", "name": "first", "position": [0, 1],
             "set": {"Label.text": "one", "/caption/Label.text": "first caption", "/caption/Label.target": "#hud"}},
            {"template": "units/row", "id": "r2", "name": "second"},
            {"template": "units/pair", "id": "p", "name": "pair"},
            {"name": "pointers", "components": [{"type": "Label", "target": "#r1/cap"}, {"type": "Label", "target": "#p/left/cap"}]}
        ]})");
    }
    fs::path dir;
    std::unique_ptr<Runtime> rt;
};

TEST_F(DataLoad, RecordsTemplatesAndInstancesWithOverrides) {
    LoadGameData(*rt, dir.string());
    Monster* m = rt->assets().Find<Monster>("monster", "goblin");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->health, 30);
    EXPECT_EQ(m->stats.power, 4);
    EXPECT_EQ(m->stats.kind, Kind::Big);
    EXPECT_TRUE(m->loaded);
    ASSERT_TRUE(m->body);
    EXPECT_EQ(m->body.root->name(), "row");
    // The template's own tree stays inert; only the instances made from it belong to the scene.
    EXPECT_TRUE(m->body.root->IsInert());

    ASSERT_TRUE(rt->LoadSceneNow("Main"));
    Scene& s = *rt->activeScene();
    GameObject* first = s.FindObject("first");
    GameObject* second = s.FindObject("second");
    GameObject* hud = s.FindObject("hud");
    ASSERT_TRUE(first && second && hud);
    EXPECT_EQ(first->GetComponent<Label>()->text, "one");
    EXPECT_EQ(first->FindChild("caption")->GetComponent<Label>()->text, "first caption");
    // An override written in the scene resolves its "#hud" among the scene's ids, though the field
    // sits inside the instance.
    EXPECT_EQ(first->FindChild("caption")->GetComponent<Label>()->target.get(), hud->GetComponent<Label>());
    // The second instance has no overrides and still shows the template's texts, so the first
    // one's changes didn't reach the template.
    EXPECT_EQ(second->GetComponent<Label>()->text, "row");
    EXPECT_EQ(second->FindChild("caption")->GetComponent<Label>()->text, "cap");
    // "#self" inside the template names each instance's own root; "#r2" in the scene names the second instance.
    EXPECT_EQ(first->GetComponent<Label>()->target.get(), first->GetComponent<Label>());
    EXPECT_EQ(second->GetComponent<Label>()->target.get(), second->GetComponent<Label>());
    EXPECT_EQ(hud->GetComponent<Label>()->target.get(), second->GetComponent<Label>());
    // The field points to the same record that the asset lookup returned, not to a copy.
    EXPECT_EQ(hud->GetComponent<Label>()->monster.get(), m);
    // "#r1/cap" names the object with id "cap" inside the instance "r1", and the ids go on down nested instances.
    auto pointers = s.FindObject("pointers")->GetComponents<Label>();
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0]->target.get(), first->FindChild("caption")->GetComponent<Label>());
    // Looked up by names, row then caption, while the reference used the ids left then cap.
    EXPECT_EQ(pointers[1]->target.get(), s.FindObject("pair")->FindPath("row/caption")->GetComponent<Label>());
    EXPECT_FLOAT_EQ(first->GetComponent<Label>()->tint.g, 0.f);
    EXPECT_FLOAT_EQ(first->position().y, 1.f);
}

TEST_F(DataLoad, ErrorsNameTheFileThePathAndTheExpectation) {
    // `text` replaces one file of the valid set. An empty wantPath skips the path check, as for
    // the syntax error, where the message gives the line instead.
    struct Case {
        std::string file, text, wantFile, wantPath, wantExpected;
    };
    // Paths are JSON Pointers, in which a slash inside a key is written ~1: the key
    // "/nope/Label.text" becomes ~1nope~1Label.text. A slash in a reference separates an
    // instance's id from an id inside it, so an id may not contain one. An id inside a template
    // can't be reached from the scene on its own: "#cap" fails even though the scene has a row.
    std::vector<Case> cases = {
        {"monsters.json", R"({"goblin": {"health": "lots"}})", "monsters.json", "/goblin/health", "an integer"},
        {"monsters.json", R"({"goblin": {"stats": {"kind": "Huge"}}})", "monsters.json", "/goblin/stats/kind", "Small, Big"},
        {"monsters.json", R"({"goblin": {"hp": 3}})", "monsters.json", "/goblin/hp", "known field"},
        {"monsters.json", "{\"goblin\": {\n  \"health\": 3,,\n}}", "monsters.json", "", "line 2"},
        {"scenes/Main.json", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})", "Main.json",
         "/objects/0/components/0/type", "known component type"},
        {"scenes/Main.json", R"({"objects": [{"name": "a", "components": [{"type": "Label", "target": "#ghost"}]}]})",
         "Main.json", "/objects/0/components/0/target", "id \"ghost\""},
        {"scenes/Main.json", R"({"objects": [{"template": "units/row", "id": "r", "name": "a"},
            {"name": "b", "components": [{"type": "Label", "target": "#r/ghost"}]}]})", "Main.json", "/objects/1/components/0/target", "id \"r/ghost\""},
        {"scenes/Main.json", R"({"objects": [{"template": "units/row"},
            {"name": "b", "components": [{"type": "Label", "target": "#cap"}]}]})", "Main.json", "/objects/1/components/0/target", "id \"cap\""},
        {"scenes/Main.json", R"({"objects": [{"name": "a", "id": "r/cap"}]})", "Main.json", "/objects/0/id", "without '/'"},
        {"scenes/Main.json", R"({"objects": [{"template": "units/row", "set": {"/nope/Label.text": "x"}}]})",
         "Main.json", "/objects/0/set/~1nope~1Label.text", "child path"},
        {"scenes/Main.json", R"({"objects": [{"name": "a", "components": [{"type": "Label", "monster": "monster:orc"}]}]})",
         "Main.json", "/objects/0/components/0/monster", "\"orc\" was not found"},
        {"templates/units/row.json", R"({"name": "row", "colour": 1})", "row.json", "/colour", "known object key"},
    };
    for (auto& c : cases) {
        // Restores the valid files and the runtime, so only this case's file is broken and nothing
        // loaded by the case before is left.
        SetUp();
        Write(dir / c.file, c.text);
        try {
            // Mistakes in a scene are raised here as well, without the scene being loaded.
            LoadGameData(*rt, dir.string());
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the other cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const DataError& e) {
            std::string what = e.what();
            EXPECT_NE(e.file.find(c.wantFile), std::string::npos) << what;
            if (!c.wantPath.empty()) {
                EXPECT_EQ(e.path, c.wantPath) << what;
            }
            EXPECT_NE(what.find(c.wantExpected), std::string::npos) << what;
        }
    }
}

TEST(CommandLine, HeadlessFramesUnknownFlagAndBrokenData) {
    using testing_support::RunCommand;
    std::string save = testing_support::TempDir("save");
    std::string out;
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --headless --frames 120 --save-dir " + save, &out), 0) << out;
    // Exit code 2 stands for a bad command line here and for broken data below; 0 is a normal end.
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --no-such-flag", &out), 2);
    EXPECT_NE(out.find("Try 'deckguard --help'."), std::string::npos) << out;
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --frames many", &out), 2);
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --autoplay=sometimes", &out), 2);
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --headless --frames 5 --autoplay=climb --save-dir " + save, &out), 0)
        << out;
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --version", &out), 0);

    // A copy of the real data with one broken file.
    std::string data = testing_support::TempDir("brokendata");
    // Works on a copy, because the next step overwrites a scene file.
    fs::copy(DECKGUARD_DATA_DIR, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Opening the stream empties the file first; the new text never closes its array, so it can't
    // be parsed.
    std::ofstream(fs::path(data) / "scenes" / "Lobby.json") << "{ \"objects\": [ }";
    EXPECT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --headless --frames 1 --save-dir " + save + " --data-dir " + data, &out), 2);
    EXPECT_NE(out.find("Lobby.json"), std::string::npos) << out;
    // One newline means that the whole report is a single line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(CommandLine, QuittingKeepsWritesTheSceneHadNotSavedYet) {
    // The guided tour marks its start without saving; a quit right after keeps the mark. The Samurai popup, left
    // open by the quit, is not marked as seen: it shows again next time.
    for (int level : {1, 7}) {
        std::string save = testing_support::TempDir("quitsave");
        {
            engine::Log log;
            log.SetEcho(false);
            // Lives in an inner block so that the store is closed before the game starts on the
            // same folder; the game won't share it with another user.
            engine::Prefs prefs(log, save);
            // Level 1 leads to the guided tour and level 7 to the Samurai popup.
            prefs.SetInt("NextLevelIndex", level);
            prefs.Save();
        }
        std::string out;
        ASSERT_EQ(testing_support::RunCommand(std::string(DECKGUARD_BINARY) + " --headless --scene Lobby --frames 5 --save-dir " + save, &out), 0)
            << out;
        engine::Log log;
        log.SetEcho(false);
        // Opened only after the game has ended, so it reads what the quit left on disk.
        engine::Prefs prefs(log, save);
        if (level == 1) EXPECT_EQ(prefs.GetInt("TutorialStart"), 1);
        else EXPECT_FALSE(prefs.HasKey("SamuraiOpenLevel"));
    }
}

}  // namespace
