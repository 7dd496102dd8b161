// SPDX-License-Identifier: MIT
// Hostile or mistaken data folders: each copy of data/ with one fault must be refused at start-up with one error
// naming the file, the place in it and what was expected, never crash, hang or load a game that cannot play.
// (tests/scripts/bad_data_table.py runs a longer table through the real program.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/data/Loader.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file unchanged. A file that can't be opened gives an empty string, which then
// shows up in the callers: Replace doesn't find its text, and the JSON parse in Set and Remove
// throws.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the missing folders and replaces any earlier content. Binary mode keeps the bytes as
// given, which the WAV cases with their zero bytes need.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

using Setup = std::function<void(const fs::path& data)>;

// Declared ahead because OneArenaOfLevels, just below, builds on it.
Setup Set(std::string file, std::string pointer, std::string raw);

/// The lobby counts one arena of n matches, played in order (for a campaign of the test's own).
Setup OneArenaOfLevels(int n) {
    // For n = 3 this writes matchesPerArena [3] and levelOrderByGlobalMatch [0, 1, 2]. Both fields
    // are set together because the loader checks the one against the other.
    return [n](const fs::path& d) {
        std::string order;
        for (int i = 0; i < n; ++i) order += (i ? ", " : "") + std::to_string(i);
        Set("scenes/Lobby.json", "/component:ArenaProgress/matchesPerArena", "[" + std::to_string(n) + "]")(d);
        Set("scenes/Lobby.json", "/component:ArenaProgress/levelOrderByGlobalMatch", "[" + order + "]")(d);
    };
}

/// A campaign of its own, one arena of two levels (`first`, `second`: their waves), counted by the lobby.
Setup TwoLevelArena(const std::string& first, const std::string& second, int repeatLast = 2) {
    // The arguments are captured by copy, since the setup runs later, when ExpectEachRefused has
    // made the case's data folder.
    return [=](const fs::path& d) {
        std::ofstream(d / "levels.json", std::ios::trunc)
            << R"({"campaign": {"repeatLast": )" << repeatLast << R"(, "levels": [{"waves": [)" << first
            << R"(]}, {"waves": [)" << second << "]}]}}";
        // The lobby must count the same two levels, or the load would be refused for the mismatch
        // and not for the fault the case is about.
        OneArenaOfLevels(2)(d);
    };
}

// One wave each, to be placed in a level by TwoLevelArena. kGoblins has no boss and kBoss has
// exactly one, so goblins first and boss second is the order the arena rule accepts; the cases
// break the rule by using the same wave twice.
const std::string kGoblins = R"({"enemies": [{"enemy": "enemy:goblin", "count": 3}]})";
const std::string kBoss = R"({"enemies": [{"enemy": "enemy:goblin_king", "count": 1}, {"enemy": "enemy:goblin", "count": 2}]})";

/// Replaces the first `from` in a data file with `to` (the case fails when `from` is not there).
Setup Replace(std::string file, std::string from, std::string to) {
    return [=](const fs::path& d) {
        std::string text = ReadText(d / file);
        auto at = text.find(from);
        // A failed ASSERT leaves just this lambda: the file stays as it was, and ExpectEachRefused
        // still goes on to load the folder.
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        WriteText(d / file, text.replace(at, from.size(), to));
    };
}

/// The JSON pointer itself, or with a leading "/component:Type" resolved to that component's place in a scene file.
std::string Resolve(const nlohmann::ordered_json& j, const std::string& file, std::string place) {
    // A plain JSON pointer passes through untouched.
    if (place.rfind("/component:", 0) != 0) return place;
    // The prefix "/component:" is 11 characters long, so the type runs from there to the next
    // slash. "/component:ArenaProgress/matchesPerArena" splits into the type "ArenaProgress" and
    // the rest "/matchesPerArena". A field must follow the type: with no second slash, the next
    // line would throw.
    const std::string type = place.substr(11, place.find('/', 1) - 11);
    place = place.substr(place.find('/', 1));
    const auto& objects = j.at("objects");
    // Looks through the scene's top-level objects in file order and takes the first match;
    // components of child objects are not searched. A match in object 2, component 0 gives
    // "/objects/2/components/0/matchesPerArena".
    for (size_t o = 0; o < objects.size(); ++o) {
        if (!objects[o].contains("components")) continue;
        const auto& comps = objects[o].at("components");
        for (size_t c = 0; c < comps.size(); ++c)
            if (comps[c].value("type", "") == type)
                return "/objects/" + std::to_string(o) + "/components/" + std::to_string(c) + place;
    }
    // Marks the test as failed but doesn't stop it; the caller goes on with the pointer stripped
    // of its component part.
    ADD_FAILURE() << "no " << type << " in " << file;
    return place;
}

/// Sets the value at a JSON pointer of a data file to raw JSON text (which may be no valid JSON value at all, such as
/// 1e400): the case then never depends on the shipped tuning, only on the place it breaks. An empty pointer part
/// "component:Type" stands for the first component of that type in a scene file.
Setup Set(std::string file, std::string pointer, std::string raw) {
    // A value such as 1e400 can't be held by the JSON library, so it can't be assigned directly. A
    // marker string is stored at the place instead, the document is written out as text, and the
    // marker is then swapped for the raw text.
    return [=](const fs::path& d) {
        // The ordered type keeps the keys in the order of the file, so the rewritten file differs
        // from the shipped one in layout and in the one value.
        auto j = nlohmann::ordered_json::parse(ReadText(d / file));
        const std::string place = Resolve(j, file, pointer);
        const std::string mark = "\u0001raw\u0001";
        // Indexing by pointer creates an object member that isn't there yet, so a case can also
        // add a field the shipped data leaves out.
        j[nlohmann::ordered_json::json_pointer(place)] = mark;
        std::string text = j.dump(2);
        // Writing JSON puts quotes around the marker and escapes its control characters, so the
        // search has to use the marker's written form and not the marker itself. Because the
        // quotes are part of what is replaced, the raw text stands as a bare value: "moveSpeed":
        // 1e400.
        const std::string quoted = nlohmann::ordered_json(mark).dump();
        auto at = text.find(quoted);
        ASSERT_NE(at, std::string::npos) << place << " in " << file;
        WriteText(d / file, text.replace(at, quoted.size(), raw));
    };
}

/// Removes the member at a JSON pointer of a data file ("component:Type" as for Set).
Setup Remove(std::string file, std::string pointer) {
    // Erasing goes through the parent: "/goblin/template" becomes the parent "/goblin" and the key
    // "template". The last part must name a member of an object, since an array can't be erased
    // from by key.
    return [=](const fs::path& d) {
        auto j = nlohmann::ordered_json::parse(ReadText(d / file));
        const nlohmann::ordered_json::json_pointer p(Resolve(j, file, pointer));
        j[p.parent_pointer()].erase(p.back());
        WriteText(d / file, j.dump(2));
    };
}

// Replaces the whole file, or adds a new one, as the templates/deep.json cases do.
Setup Write(std::string file, std::string text) {
    return [=](const fs::path& d) { WriteText(d / file, text); };
}

// Builds the text in two loops without recursion, so 100,000 levels are no strain on the test
// itself. Each step opens an object and an array, which makes two levels of JSON nesting: a depth
// of 40 gives 81 levels with the leaf, while 50 would give 101 and pass the loader's limit of 100.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "deep", "children": [)";
    s += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// The attributes go into the root tag as they are. The body is one plain rectangle, so a refusal
// can be put down to the attributes.
std::string Svg(const std::string& attributes) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + attributes + R"(><rect width="5" height="5"/></svg>)";
}

// The first enemy group of the first wave, shared by the cases that break a count.
const char* kFirstCount = "/campaign/levels/0/waves/0/enemies/0/count";

// One row of the tables: setup spoils a fresh copy of the data, and the other fields say which
// error must come back. The file is compared in full, as a path relative to the data folder, while
// place and expected need only be contained in the error's texts. An empty place demands an empty
// path in the error.
struct Case {
    const char* name;
    Setup setup;
    const char* file;      // the file the error names (its end)
    const char* place;     // its place in the file ("" for the file as a whole)
    const char* expected;  // a part of what it says was expected
};

// Each case's data folder is refused at load: the file as written, the place in it, what was expected, one line.
void ExpectEachRefused(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so a fault can't leak into the next case or into the
        // shipped data. Links are copied as links.
        fs::path data = testing_support::TempDir("data");
        fs::copy(DECKGUARD_DATA_DIR, data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        c.setup(data);
        // A new runtime for each case, so nothing that a refused load registered before it stopped
        // is carried over.
        auto rt = testing_support::MakeRuntime(1);
        try {
            engine::LoadGameData(*rt, data.string());
            // Reached when the load accepted the folder, which fails the case. An exception other
            // than DataError isn't caught here and ends the whole test.
            ADD_FAILURE() << "loaded";
        } catch (const engine::DataError& e) {
            // The temporary folder's name differs from run to run, so the path is made relative
            // before the comparison. An error about the data folder as a whole comes out as ".",
            // which the total size case expects.
            std::string file = fs::path(e.file).lexically_relative(data).generic_string();
            EXPECT_EQ(file, c.file) << e.what();
            if (*c.place) {
                EXPECT_NE(e.path.find(c.place), std::string::npos) << e.what();
            } else {
                EXPECT_EQ(e.path, "") << e.what();
            }
            EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.what();
            // The message must stay on one line even when it quotes the broken input.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
        fs::remove_all(data);
    }
}

// Each row holds one fault, and where a fault touches linked data the setup adjusts the rest to
// match, so that the load stops at the intended check and not at an earlier one.
TEST(BadData, EveryFaultStopsTheStartNamingFilePlaceAndExpectation) {
    // The loader shortens a very deep place, so both nesting cases expect the same text although
    // one is twenty times as deep as the other.
    const char* deep = "/children/0/children/0/children/0/children/0/... (100 levels deep)";
    const std::vector<Case> cases = {
        // Crashes and hangs.
        {"a double overflow", Set("enemies.json", "/goblin/moveSpeed", "1e400"), "enemies.json",
         "/goblin/moveSpeed", "a number that fits a double"},
        {"a negative double overflow in a scene", Replace("scenes/Loading.json", "[0, 0, -10]", "[0, -1e400, -10]"),
         "scenes/Loading.json", "/objects/0/position/1", "fits a double"},
        {"svg width \".\"", Write("art/cards/inv_bee.svg", Svg(R"(width="." height="280")")), "art/cards/inv_bee.svg",
         "/svg/@width", "a width that is a number"},
        {"svg 60-digit width", Write("art/cards/inv_bee.svg", Svg("width=\"" + std::string(60, '9') + "\" height=\"2\"")),
         "art/cards/inv_bee.svg", "/svg/@width", "above 0 and at most 16384"},
        {"svg viewBox \"0 0 . .\"", Write("art/cards/inv_bee.svg", Svg(R"(viewBox="0 0 . .")")), "art/cards/inv_bee.svg",
         "/svg/@viewBox", "four numbers"},
        {"a template that is a symlink to itself",
         [](const fs::path& d) { fs::create_symlink("loop.json", d / "templates/attacks/loop.json"); },
         "templates/attacks/loop.json", "", "a readable file"},
        {"a template nested 100,000 children deep", Write("templates/deep.json", Nested(100000)), "templates/deep.json",
         deep, "at most 100 levels of nested objects and arrays"},
        {"a template nested 5,000 children deep", Write("templates/deep.json", Nested(5000)), "templates/deep.json", deep,
         "at most 100 levels"},
        // Data that loads but can never play.
        {"a count of 2,147,483,647", Set("levels.json", kFirstCount, "2147483647"), "levels.json",
         "/campaign/levels/0/waves/0/enemies/0/count", "a count from 1 to 1000, not 2147483647"},
        {"counts whose sum passes a wave's limit",
         Set("levels.json", "/campaign/levels/0/waves/0/enemies", [] {
             std::string s;
             // Eleven groups of 1000 make 11000 units. Each group is within its own limit of 1000,
             // so it's the wave's limit of 10000 that refuses them.
             for (int i = 0; i < 11; ++i) s += std::string(i ? ", " : "[") + R"({"enemy": "enemy:goblin", "count": 1000})";
             return s + "]";
         }()),
         "levels.json", "/campaign/levels/0/waves/0/enemies", "at most 10000 units in a wave, not 11000"},
        {"a whole float past 32 bits", Set("cards.json", "/inv_bee/defaultBaseDmg", "3000000000.0"),
         "cards.json", "/inv_bee/defaultBaseDmg", "a 32-bit integer"},
        {"a whole float count that would wrap", Set("levels.json", kFirstCount, "10000000000.0"),
         "levels.json", "/campaign/levels/0/waves/0/enemies/0/count", "a 32-bit integer"},
        {"a float past the float range", Set("enemies.json", "/goblin/moveSpeed", "1e39"),
         "enemies.json", "/goblin/moveSpeed", "a finite number that fits a float"},
        {"a non-finite rotation", Replace("scenes/Loading.json", "[0, 0, -10]", "[0, 0, -10], \"rotation\": -1e39"),
         "scenes/Loading.json", "/objects/0/rotation", "a finite number"},
        {"an empty level list", Write("levels.json", R"({"campaign": {"levels": []}})"), "levels.json",
         "/campaign/levels", "at least one level"},
        {"an offer wave with no options",
         [](const fs::path& d) {
             // Both edits are needed: the first makes the wave an offer, the second leaves the
             // offer with nothing to choose. Each Set reads the file again, so the second keeps
             // the first one's change.
             Set("levels.json", "/campaign/levels/0/waves/0/RoguelikeBool", "true")(d);
             Set("levels.json", "/campaign/levels/0/waves/0/roguelikeOptions", "[]")(d);
         },
         "levels.json", "/campaign/levels/0/waves/0/roguelikeOptions", "at least one option"},
        {"an offer after a level's last wave",
         Write("levels.json", R"({"campaign": {"levels": [{"waves": [{"enemies": [{"enemy": "enemy:goblin", "count": 1}]},
             {"enemies": [{"enemy": "enemy:goblin", "count": 1}], "RoguelikeBool": true,
              "roguelikeOptions": [{"type": "NewHero"}]}]}]}})"),
         "levels.json", "/campaign/levels/0/waves", "no offer after the last wave (RoguelikeBool on wave 1)"},
        {"an enemy kind without a template",
         Remove("enemies.json", "/goblin/template"),
         "enemies.json", "/goblin/template", "an enemy template"},
        {"a loading scene whose next scene is not built",
         Replace("scenes/Loading.json", R"("nextSceneName": "Lobby")", R"("nextSceneName": "Shop")"),
         "scenes/Loading.json", "/objects/1/components/0/nextSceneName", "a scene of the build list (Loading, Lobby, Game)"},
        {"a build list with no scenes", Write("scenes/build.json", R"({"scenes": []})"), "scenes/build.json", "/scenes",
         "at least one scene"},
        {"an svg whose root is not <svg>", Write("art/cards/inv_bee.svg", "<html/>"), "art/cards/inv_bee.svg", "/",
         "an <svg> root element"},
        {"a wav that is not RIFF", Write("audio/click.wav", "ID3 and then some mp3 frames"), "audio/click.wav", "/RIFF",
         "a RIFF header of type WAVE"},
        {"a wav with no channels",
         Write("audio/click.wav", std::string("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0data\x04\0\0\0\0\0\0\0", 48)),
         "audio/click.wav", "/fmt/channels", "1 to 8 channels, not 0"},
        // Ranges, as written next to each field.
        {"an enemy's health 0", Set("enemies.json", "/goblin/health", "0"), "enemies.json",
         "/goblin/health", "a health above 0 and at most 10000000, not 0"},
        {"an enemy's speed past 20", Set("enemies.json", "/goblin/moveSpeed", "20.5"),
         "enemies.json", "/goblin/moveSpeed", "a moveSpeed above 0 and at most 20, not 20.5"},
        {"a negative attack", Set("enemies.json", "/goblin/attack", "-1"), "enemies.json",
         "/goblin/attack", "an attack of at least 0"},
        {"a negative gold reward", Set("enemies.json", "/goblin/rewardedGold", "-2"),
         "enemies.json", "/goblin/rewardedGold", "of at least 0"},
        {"a card's damage past a million", Set("cards.json", "/inv_bee/defaultBaseDmg", "1000001"),
         "cards.json", "/inv_bee/defaultBaseDmg", "a defaultBaseDmg from 0 to 1000000"},
        {"a count of 0", Set("levels.json", kFirstCount, "0"), "levels.json",
         "/campaign/levels/0/waves/0/enemies/0/count", "a count from 1 to 1000, not 0"},
        {"a negative unlock price", Set("scenes/Lobby.json", "/component:CardShop/wizardUnlockPrices",
                                             "[0, 150, -250, 350]"),
         "scenes/Lobby.json", "/wizardUnlockPrices/2", "each entry of wizardUnlockPrices of at least 0, not -250"},
        // Data that would load and play wrong.
        {"five unlock prices for a hero of four cards",
         Set("scenes/Lobby.json", "/component:CardShop/inventorUnlockPrices", "[0, 100, 200, 300, 400]"),
         "scenes/Lobby.json", "/inventorUnlockPrices", "4 unlock prices, one per card of the hero (the first is free: 4 cards of the Inventor"},
        {"three unlock prices", Set("scenes/Lobby.json", "/component:CardShop/samuraiUnlockPrices", "[0, 100, 200]"),
         "scenes/Lobby.json", "/samuraiUnlockPrices", "not 3"},
        {"a shop without its upgrade price", Remove("scenes/Lobby.json", "/component:CardShop/upgradePriceBase"),
         "scenes/Lobby.json", "/upgradePriceBase", "the gold per level of an upgrade, 0 or more (missing)"},
        {"a lobby without arenas", Remove("scenes/Lobby.json", "/component:ArenaProgress/matchesPerArena"),
         "scenes/Lobby.json", "/matchesPerArena", "the matches of each arena, one arena or more (missing)"},
        {"a level order one match short of the arenas'",
         [](const fs::path& d) {
             // The order is shortened from whatever the shipped file holds, so the case still
             // works when the number of arenas or matches changes.
             auto j = nlohmann::ordered_json::parse(ReadText(d / "scenes/Lobby.json"));
             // A std::function, captured by reference, lets the lambda call itself while it
             // searches the scene for the object that holds the level order.
             std::function<bool(nlohmann::ordered_json&)> cut = [&](nlohmann::ordered_json& v) {
                 if (v.is_object() && v.contains("levelOrderByGlobalMatch")) {
                     auto& order = v["levelOrderByGlobalMatch"];
                     // Adds up the matches of the arenas and then drops entries from the end until
                     // one too few is left. Arenas of 2 and 3 matches make 5, so 4 entries remain.
                     // An order that is already shorter is left alone.
                     long long matches = 0;
                     for (auto& m : v.at("matchesPerArena")) matches += m.get<int>();
                     while (static_cast<long long>(order.size()) >= matches) order.erase(order.size() - 1);
                     // Ends the search at the first object found; the callers pass the true
                     // straight up without visiting further children.
                     return true;
                 }
                 if (v.is_object() || v.is_array())
                     for (auto& child : v)
                         if (cut(child)) return true;
                 return false;
             };
             // Without this check a renamed field would leave the scene unchanged, and the case
             // would fail later with a less telling message.
             ASSERT_TRUE(cut(j));
             WriteText(d / "scenes/Lobby.json", j.dump(2));
         },
         "scenes/Lobby.json", "/levelOrderByGlobalMatch", "a level for each of the arenas'"},
        // The campaign against the lobby's arenas.
        {"one level more than the arenas' matches",
         [](const fs::path& d) {
             // The order of the two calls matters. TwoLevelArena also sets the lobby to two
             // matches, and the next call lowers that to one, leaving two levels for a single
             // match. The other way round, the lobby would end up matching again.
             TwoLevelArena(kGoblins, kBoss)(d);
             OneArenaOfLevels(1)(d);
         },
         "levels.json", "/campaign/levels", "one level per match of the lobby's arenas, 1 (matchesPerArena 1 in"},
        {"matches played out of order",
         [](const fs::path& d) {
             TwoLevelArena(kGoblins, kBoss)(d);
             // Has to follow TwoLevelArena, which writes the order [0, 1] itself. The reversed
             // order has the right length and the right levels, so just the sequence is at fault.
             Set("scenes/Lobby.json", "/component:ArenaProgress/levelOrderByGlobalMatch", "[1, 0]")(d);
         },
         "scenes/Lobby.json", "/levelOrderByGlobalMatch/0", "the levels in play order (match 0 plays level 0), not 1"},
        {"a repeat longer than the last arena", TwoLevelArena(kGoblins, kBoss, 1), "levels.json",
         "/campaign/repeatLast", "the last arena's 2 levels"},
        {"a boss before the arena's end", TwoLevelArena(kBoss, kBoss), "levels.json",
         "/campaign/levels/0/waves/0/enemies/0", "no boss here: a boss walks only in the last wave of an arena's last level"},
        {"an arena that ends without its boss", TwoLevelArena(kGoblins, kGoblins), "levels.json",
         "/campaign/levels/1/waves/0/enemies", "one boss unit (a kind whose unit has a health bar) ending arena 0, not 0"},
        {"an attack type by number", Set("cards.json", "/inv_bee/attackType", "13"), "cards.json",
         "/inv_bee/attackType", "one of the names of AttackType"},
        {"an attack type past the twelve names", Set("cards.json", "/inv_bee/attackType", "\"Inventor_Laser\""),
         "cards.json", "/inv_bee/attackType", "one of the names of AttackType"},
    };
    ExpectEachRefused(cases);
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a loader
// that opened the file before checking its kind would hang the test.
Setup Fifo(std::string file) {
    return [=](const fs::path& d) {
        // mkfifo fails when the path exists, so the shipped file goes first. Removing a file that
        // isn't there is no error, which the new templates/attacks/fifo.json relies on.
        fs::remove(d / file);
        ASSERT_EQ(::mkfifo((d / file).c_str(), 0644), 0);
    };
}

std::string Circles(int n) {
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width="280" height="280">)";
    for (int i = 0; i < n; ++i) s += "\n<circle cx=\"" + std::to_string(i % 280) + "\" cy=\"9\" r=\"200\"/>";
    return s + "\n</svg>";
}

// Folders that loaded into a game that could not play (or hung the start): each is refused in one line.
TEST(BadData, DataThatCouldNeverPlayIsRefusedWithItsPlace) {
    // The battle scene, named once for the many rows that spoil it.
    const char* gm = "scenes/Game.json";
    const std::vector<Case> cases = {
        {"a FIFO named like a sound", Fifo("audio/click.wav"), "audio/click.wav", "", "a regular file"},
        {"a FIFO named like a picture", Fifo("art/cards/inv_bee.svg"), "art/cards/inv_bee.svg", "", "a regular file"},
        {"a FIFO named like a template", Fifo("templates/attacks/fifo.json"), "templates/attacks/fifo.json", "",
         "a regular file"},
        {"a fortress with health 0", Replace(gm, R"("health": 100)", R"("health": 0)"), gm, "/health",
         "a health above 0 and at most 1000000, not 0"},
        {"a fortress with health -100", Replace(gm, R"("health": 100)", R"("health": -100)"), gm, "/health",
         "above 0"},
        {"a check interval of 1e30", Replace(gm, R"("checkInterval": 1.0)", R"("checkInterval": 1e30)"), gm,
         "/checkInterval", "above 0 and at most 60"},
        {"a spawn line at 1e30", Replace(gm, R"("enemySpawnY": 3.5)", R"("enemySpawnY": 1e30)"), gm, "/enemySpawnY",
         "from -10 to 10"},
        {"a loading bar of 1e30 s", Set("scenes/Loading.json", "/component:LoadingScene/loadDuration", "1e30"),
         "scenes/Loading.json", "/loadDuration", "from 0 to 60"},
        {"a full bar held 1e30 s", Set("scenes/Loading.json", "/component:LoadingScene/fullHoldSeconds", "1e30"),
         "scenes/Loading.json", "/fullHoldSeconds", "from 0 to 60"},
        {"a loading scene that loads itself",
         Replace("scenes/Loading.json", R"("nextSceneName": "Lobby")", R"("nextSceneName": "Loading")"),
         "scenes/Loading.json", "/nextSceneName", "a scene other than Loading itself"},
        {"a kind that cannot be killed nor hurt",
         [](const fs::path& d) {
             // Both values are written, but the error must name the health, as 2147483647 is above
             // the limit of 10000000 that holds for every kind.
             Set("enemies.json", "/rat/health", "2147483647")(d);
             Set("enemies.json", "/rat/attack", "0")(d);
         },
         "enemies.json", "/rat/health", "at most 10000000"},
        {"a harmless kind with a boss's health",
         [](const fs::path& d) {
             // 50000 is allowed for a kind that can hurt the player. Together with attack 0 the
             // lower limit of 10000 applies, so it's the pair of values that is refused.
             Set("enemies.json", "/rat/health", "50000")(d);
             Set("enemies.json", "/rat/attack", "0")(d);
         },
         "enemies.json", "/rat/health", "at most 10000 for a kind with attack 0"},
        {"a collider radius of 1e30", Replace("templates/enemies/yeti.json", R"("radius": 0.396)", R"("radius": 1e30)"),
         "templates/enemies/yeti.json", "/radius", "from 0 to 20"},
        {"a scale of 1e30", Replace("templates/enemies/yeti.json", R"("components")", R"("scale": [1e30, 1e30, 1], "components")"),
         "templates/enemies/yeti.json", "/scale", "a scale of at most 100 either way"},
        {"a unit's wind-up of 1e30 s",
         Replace("templates/enemies/goblin_king.json", R"("windupTime": 0.42)", R"("windupTime": 1e30)"),
         "templates/enemies/goblin_king.json", "/windupTime", "from 0 to 60"},
        {"a deck's cooldown of 1e30 s",
         Replace("templates/battle/deck.json", R"("animCooldownSecs": 1.0)", R"("animCooldownSecs": 1e30)"),
         "templates/battle/deck.json", "/animCooldownSecs", "from 0 to 60"},
        {"a camera of size 0", Replace(gm, R"("orthographicSize": 5)", R"("orthographicSize": 0)"), gm,
         "/orthographicSize", "above 0"},
        {"an svg of 10,000 circles", Write("art/cards/inv_bee.svg", Circles(10000)), "art/cards/inv_bee.svg",
         "/svg (line 1001)", "at most 1000 elements in one picture"},
        {"an svg with a broken body",
         Write("art/cards/inv_bee.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><g><rect width="1" height="1"/></svg>)"),
         "art/cards/inv_bee.svg", "/svg (line 1)", "</g> (to close the <g> of line 1) before </svg>"},
        {"an svg attribute without quotes",
         Write("art/cards/inv_bee.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect width=1/></svg>)"),
         "art/cards/inv_bee.svg", "/svg (line 1)", "a quoted attribute value"},
        {"a data folder past its total size",
         [](const fs::path& d) {
             // Five files of 60 MB make 300 MB, above the limit of 256 MB; four would make 240 MB
             // and leave the outcome to the size of the shipped data.
             for (int i = 0; i < 5; ++i) {
                 const fs::path big = d / ("templates/big" + std::to_string(i) + ".json");
                 std::ofstream(big) << "{}";
                 // Lengthens the two-byte file to 60 MB without writing the content.
                 fs::resize_file(big, 60u << 20);  // sparse: the size counts, the disk stays free
             }
         },
         ".", "", "a data folder of at most 256 MB in all"},
        {"a key given twice", Replace("enemies.json", "{", R"({"rat": {"health": 1},)"), "enemies.json", "/rat",
         "each key once in an object (\"rat\" is given twice)"},
        {"a template through a link",
         [](const fs::path& d) {
             // The link's target lies beside the data folder and is no valid JSON. The expected
             // error shows that the link is followed and its content parsed, while the file named
             // is the link inside the folder. The target's name is built from the data folder's
             // own name, so it belongs to this case.
             WriteText(d.parent_path() / (d.filename().string() + "-elsewhere.json"), "{ not json");
             fs::create_symlink(d.parent_path() / (d.filename().string() + "-elsewhere.json"), d / "templates/linked.json");
         },
         "templates/linked.json", "", "valid JSON"},
    };
    ExpectEachRefused(cases);
}

// The counterpart of the tables above: values right at or just inside the limits must load, so
// that a check made too strict is noticed as well.
TEST(BadData, WhatMayStayLoads) {
    // An explicit null enemy is skipped at spawn (and still counts); a template nested within the limits and a wave
    // of exactly 10,000 units are fine (a campaign of one arena of one level, ending with its boss).
    fs::path data = testing_support::TempDir("data");
    fs::copy(DECKGUARD_DATA_DIR, data, fs::copy_options::recursive);
    // 40 nested children make 81 levels of objects and arrays, within the limit of 100.
    WriteText(data / "templates/deep.json", Nested(40));
    // The first three groups hold 1 + 1 + 998 = 1000 units, with the null enemy counted. The nine
    // groups of 1000 added by the loop bring the wave to exactly 10000, where one more unit would
    // be refused. The text is left open here, and the brackets are closed where levels.json is
    // written.
    std::string wave = R"({"enemies": [{"enemy": null, "count": 1}, {"enemy": "enemy:goblin_king", "count": 1},)"
                       R"( {"enemy": "enemy:goblin", "count": 998})";
    for (int i = 0; i < 9; ++i) wave += R"(, {"enemy": "enemy:goblin", "count": 1000})";
    // repeatLast is 1 because the only arena has one level, and a longer or shorter repeat would
    // not fit it. The goblin king is the one boss that the arena's last wave must have.
    WriteText(data / "levels.json", R"({"campaign": {"repeatLast": 1, "levels": [{"waves": [)" + wave + "]}]}]}}");
    // The shipped lobby counts its own campaign, so it has to be set to one match, or the load
    // would be refused for the number of levels.
    OneArenaOfLevels(1)(data);
    auto rt = testing_support::MakeRuntime(1);
    EXPECT_NO_THROW(engine::LoadGameData(*rt, data.string()));
}

}  // namespace
