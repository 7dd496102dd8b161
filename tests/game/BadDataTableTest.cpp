// Hostile or mistaken data folders: each copy of data/ with one fault must be refused at start-up with one error
// naming the file, the place in it and what was expected, never crash, hang or load a game that cannot play.
// (tests/scripts/bad_data_table.py runs a longer table through the real program.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/data/Loader.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

using Setup = std::function<void(const fs::path& data)>;

/// Replaces the first `from` in a data file with `to` (the case fails when `from` is not there).
Setup Replace(std::string file, std::string from, std::string to) {
    return [=](const fs::path& d) {
        std::string text = ReadText(d / file);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        WriteText(d / file, text.replace(at, from.size(), to));
    };
}

/// Replaces the first match of a pattern in a data file (the case fails when nothing matches), so a case names
/// the field it breaks, not today's value of it. "$01" in the replacement is the pattern's first group.
Setup ReplaceMatch(std::string file, std::string pattern, std::string to) {
    return [=](const fs::path& d) {
        const std::string text = ReadText(d / file);
        const std::regex re(pattern);
        ASSERT_TRUE(std::regex_search(text, re)) << pattern << " not in " << file;
        WriteText(d / file, std::regex_replace(text, re, to, std::regex_constants::format_first_only));
    };
}

/// A field of the goblin's entry in enemies.json set to `value`, whatever it holds today.
Setup GoblinField(const std::string& field, const std::string& value) {
    return ReplaceMatch("enemies.json", R"(("goblin": \{[^}]*")" + field + R"(": )[-0-9.e]+)", "$01" + value);
}

Setup Write(std::string file, std::string text) {
    return [=](const fs::path& d) { WriteText(d / file, text); };
}

std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "deep", "children": [)";
    s += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

std::string Svg(const std::string& attributes) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + attributes + R"(><rect width="5" height="5"/></svg>)";
}

/// The first count of the first level set to `value`.
Setup FirstCount(const std::string& value) { return ReplaceMatch("levels.json", R"(("count": )\d+)", "$01" + value); }

struct Case {
    const char* name;
    Setup setup;
    const char* file;      // the file the error names (its end)
    const char* place;     // its place in the file ("" for the file as a whole)
    const char* expected;  // a part of what it says was expected
};

TEST(BadData, EveryFaultStopsTheStartNamingFilePlaceAndExpectation) {
    const char* deep = "/children/0/children/0/children/0/children/0/... (100 levels deep)";
    const std::vector<Case> cases = {
        // Crashes and hangs.
        {"a double overflow", GoblinField("moveSpeed", "1e400"), "enemies.json",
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
        {"a count of 2,147,483,647", FirstCount("2147483647"), "levels.json",
         "/campaign/levels/0/waves/0/enemies/0/count", "a count from 1 to 1000, not 2147483647"},
        {"counts whose sum passes a wave's limit",
         ReplaceMatch("levels.json", R"("enemies": \[\{"enemy": "enemy:goblin", "count": \d+\}\])",
                 R"("enemies": [)" + [] {
                     std::string s;
                     for (int i = 0; i < 11; ++i) s += std::string(i ? ", " : "") + R"({"enemy": "enemy:goblin", "count": 1000})";
                     return s;
                 }() + "]"),
         "levels.json", "/campaign/levels/0/waves/0/enemies", "at most 10000 units in a wave, not 11000"},
        {"a whole float past 32 bits", Replace("cards.json", R"("defaultBaseDmg": 8)", R"("defaultBaseDmg": 3000000000.0)"),
         "cards.json", "/inv_bee/defaultBaseDmg", "a 32-bit integer"},
        {"a whole float count that would wrap", FirstCount("10000000000.0"),
         "levels.json", "/campaign/levels/0/waves/0/enemies/0/count", "a 32-bit integer"},
        {"a float past the float range", GoblinField("moveSpeed", "1e39"),
         "enemies.json", "/goblin/moveSpeed", "a finite number that fits a float"},
        {"a non-finite rotation", Replace("scenes/Loading.json", "[0, 0, -10]", "[0, 0, -10], \"rotation\": -1e39"),
         "scenes/Loading.json", "/objects/0/rotation", "a finite number"},
        {"an empty level list", Write("levels.json", R"({"campaign": {"levels": []}})"), "levels.json",
         "/campaign/levels", "at least one level"},
        {"an offer wave with no options",
         Replace("levels.json",
                 R"("RoguelikeBool": true,
            "roguelikeOptions": [{"type": "UpgradeCard"}, {"type": "UpgradeCard"}, {"type": "ReduceCooldown"}])",
                 R"("RoguelikeBool": true, "roguelikeOptions": [])"),
         "levels.json", "/campaign/levels/0/waves/1/roguelikeOptions", "at least one option"},
        {"an enemy kind without a template",
         ReplaceMatch("enemies.json", R"(("goblin": \{[^}]*"rewardedGold": \d+), "template": "template:enemies/goblin")",
                      "$1"),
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
        {"an enemy's health 0", GoblinField("health", "0"), "enemies.json",
         "/goblin/health", "a health above 0, not 0"},
        {"an enemy's speed past 20", GoblinField("moveSpeed", "20.5"),
         "enemies.json", "/goblin/moveSpeed", "a moveSpeed above 0 and at most 20, not 20.5"},
        {"a negative attack", GoblinField("attack", "-1"), "enemies.json",
         "/goblin/attack", "an attack of at least 0"},
        {"a negative gold reward", GoblinField("rewardedGold", "-2"),
         "enemies.json", "/goblin/rewardedGold", "of at least 0"},
        {"a card's damage past a million", Replace("cards.json", R"("defaultBaseDmg": 8)", R"("defaultBaseDmg": 1000001)"),
         "cards.json", "/inv_bee/defaultBaseDmg", "a defaultBaseDmg from 0 to 1000000"},
        {"a count of 0", FirstCount("0"), "levels.json",
         "/campaign/levels/0/waves/0/enemies/0/count", "a count from 1 to 1000, not 0"},
        {"a negative unlock price", ReplaceMatch("scenes/Lobby.json", R"(("wizardUnlockPrices": \[0, \d+, )\d+)", "$1-250"),
         "scenes/Lobby.json", "/wizardUnlockPrices/2", "each entry of wizardUnlockPrices of at least 0, not -250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path data = testing_support::TempDir("data");
        fs::copy(DECKGUARD_DATA_DIR, data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        c.setup(data);
        auto rt = testing_support::MakeRuntime(1);
        try {
            engine::LoadGameData(*rt, data.string());
            ADD_FAILURE() << "loaded";
        } catch (const engine::DataError& e) {
            std::string file = fs::path(e.file).lexically_relative(data).generic_string();
            EXPECT_EQ(file, c.file) << e.what();
            if (*c.place) {
                EXPECT_NE(e.path.find(c.place), std::string::npos) << e.what();
            } else {
                EXPECT_EQ(e.path, "") << e.what();
            }
            EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
        fs::remove_all(data);
    }
}

TEST(BadData, WhatMayStayLoads) {
    // An explicit null enemy is skipped at spawn (and still counts); a template nested within the limits and a wave
    // of exactly 10,000 units are fine.
    fs::path data = testing_support::TempDir("data");
    fs::copy(DECKGUARD_DATA_DIR, data, fs::copy_options::recursive);
    WriteText(data / "templates/deep.json", Nested(40));
    std::string wave = R"({"enemies": [{"enemy": null, "count": 1}, {"enemy": "enemy:goblin", "count": 999})";
    for (int i = 0; i < 9; ++i) wave += R"(, {"enemy": "enemy:goblin", "count": 1000})";
    WriteText(data / "levels.json", R"({"campaign": {"levels": [{"waves": [)" + wave + "]}]}]}}");
    auto rt = testing_support::MakeRuntime(1);
    EXPECT_NO_THROW(engine::LoadGameData(*rt, data.string()));
}

}  // namespace
