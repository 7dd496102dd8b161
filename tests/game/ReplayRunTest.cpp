// SPDX-License-Identifier: MIT
// Recording a run of the real program and replaying it: the replay reaches the recording's state hash, and a
// replay that cannot be played as recorded (damaged, other data, a folder with a saved game) is refused in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/boot/Boot.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kBinary = DECKGUARD_BINARY;

struct GameRun {
    int code = -1;
    std::string both;  // stdout and stderr
    std::string hash;  // the state-hash digits, empty when none was printed
};

/// Runs the program once, with stdout and stderr together.
GameRun RunOnce(const std::string& args) {
    GameRun r;
    r.code = RunCommand(kBinary + " " + args, &r.both);
    std::smatch m;
    static const std::regex line("(^|\n)state-hash ([0-9a-f]{16})\n");
    if (std::regex_search(r.both, m, line)) r.hash = m[2];
    return r;
}

}  // namespace

TEST(ReplayRunTest, AReplayOfABuiltInPlayerRunReachesItsHash) {
    struct Case {
        const char* what;
        std::string setup;  // run first in the recording's save folder ("" for a fresh save)
        std::string args;
    };
    const Case cases[] = {
        {"a battle", "--headless --scene Lobby --frames 1", "--headless --scene Game --autoplay --seed 7 --frames 3000"},
        {"a climb through the lobby's shop", "", "--headless --scene Lobby --autoplay=climb --seed 3 --frames 4000"},
    };
    for (const Case& c : cases) {
        const std::string dir = TempDir("rec"), again = TempDir("replay");
        const std::string file = dir + "/run.jsonl";
        if (!c.setup.empty()) {
            ASSERT_EQ(RunOnce(c.setup + " --save-dir " + dir).code, 0) << c.what;
        }
        const GameRun recorded = RunOnce(c.args + " --save-dir " + dir + " --record " + file + " --print-state-hash");
        ASSERT_EQ(recorded.code, 0) << c.what << ": " << recorded.both;
        ASSERT_FALSE(recorded.hash.empty()) << c.what;
        // The recording holds the taps the built-in player made, and the hash the run ended with.
        const std::string text = ReadTextFile(file);
        EXPECT_NE(text.find("\"press\""), std::string::npos) << c.what;
        EXPECT_NE(text.find("\"hash\":\"" + recorded.hash + "\""), std::string::npos) << c.what;

        const GameRun replayed = RunOnce("--headless --replay " + file + " --save-dir " + again);
        EXPECT_EQ(replayed.code, 0) << c.what << ": " << replayed.both;
        EXPECT_EQ(replayed.hash, recorded.hash) << c.what;
        // The store it played on was laid into the new folder, and it played on from there.
        EXPECT_TRUE(fs::exists(again + "/progress.db")) << c.what;
    }
}

TEST(ReplayRunTest, AReplayOfABattleAtX2WithPowerTapsReachesItsHash) {
    // A save that plays at x2 with a deck strong enough to charge its hero's power several times; the built-in
    // player taps the power whenever it is charged.
    const std::string dir = TempDir("rec"), again = TempDir("replay");
    ASSERT_EQ(RunOnce("--headless --scene Lobby --frames 1 --save-dir " + dir).code, 0);
    {
        engine::Log log;
        engine::Prefs prefs(log, dir);
        prefs.SetInt("battleSpeed", 2);
        prefs.Save();
    }
    const std::string file = dir + "/run.jsonl";
    const GameRun recorded = RunOnce("--headless --level 8 --cards all=4 --autoplay --seed 11 --frames 2500 --verbose "
                                     "--save-dir " + dir + " --record " + file + " --print-state-hash");
    ASSERT_EQ(recorded.code, 0) << recorded.both;
    ASSERT_FALSE(recorded.hash.empty());
    EXPECT_NE(recorded.both.find("[HeroPower] Inventor fired"), std::string::npos) << "the power was tapped";
    const GameRun replayed = RunOnce("--headless --verbose --replay " + file + " --save-dir " + again);
    EXPECT_EQ(replayed.code, 0) << replayed.both;
    EXPECT_EQ(replayed.hash, recorded.hash);
    // The same taps fired the same powers, at x2 all along.
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(replayed.both, "[HeroPower] Inventor fired"), count(recorded.both, "[HeroPower] Inventor fired"));
}

TEST(ReplayRunTest, AReplayThatCannotBePlayedAsRecordedIsRefusedInOneLine) {
    const std::string dir = TempDir("rec");
    const std::string file = dir + "/run.jsonl";
    ASSERT_EQ(RunOnce("--headless --scene Lobby --autoplay --seed 5 --frames 600 --save-dir " + dir + " --record " +
                      file)
                  .code,
              0);
    const std::string good = ReadTextFile(file);

    // Other data: a copy of the data folder with one file changed by a byte.
    const std::string otherData = TempDir("data") + "/data";
    fs::copy(engine::DefaultDataDir(), otherData, fs::copy_options::recursive);
    {
        std::ofstream(otherData + "/cards.json", std::ios::app) << " ";
    }
    const std::string damaged = dir + "/damaged.jsonl";
    WriteTextFile(damaged, good.substr(0, good.size() / 2) + "\n" + good.substr(good.size() / 2 + 3));
    const std::string withGame = TempDir("saved");
    ASSERT_EQ(RunOnce("--headless --scene Lobby --frames 1 --save-dir " + withGame).code, 0);

    struct Case {
        const char* what;
        std::string args;
        std::string reason;
        std::string saveDir;  // "" for a fresh one
    };
    const Case cases[] = {
        {"other data", "--replay " + file + " --data-dir " + otherData, "it was recorded with other data", ""},
        {"a damaged file", "--replay " + damaged, "cannot replay " + damaged + ": line ", ""},
        {"no file", "--replay " + dir + "/none.jsonl", "none.jsonl: no such file", ""},
        {"a folder with a saved game", "--replay " + file, "already holds a saved game", withGame},
        {"the built-in player as well", "--replay " + file + " --autoplay", "leave out --autoplay", ""},
        {"no save folder", "--replay " + file, "--replay needs --save-dir DIR", "-"},
        {"progress of another start option", "--replay " + file + " --cards all=3", "leave out --level and --cards",
         ""},
    };
    for (const Case& c : cases) {
        const std::string saveDir = c.saveDir.empty() ? TempDir("again") : c.saveDir;
        const GameRun r = RunOnce("--headless " + c.args + (saveDir == "-" ? "" : " --save-dir " + saveDir));
        EXPECT_EQ(r.code, 2) << c.what << ": " << r.both;
        EXPECT_NE(r.both.find(c.reason), std::string::npos) << c.what << ": " << r.both;
        EXPECT_EQ(std::count(r.both.begin(), r.both.end(), '\n'), 1) << c.what << ": " << r.both;
    }
    // A player's saved game was left as it was.
    EXPECT_FALSE(fs::exists(withGame + "/progress.db.corrupt"));
}

TEST(ReplayRunTest, AReplayThatEndsElsewhereSaysSo) {
    const std::string dir = TempDir("rec");
    const std::string file = dir + "/run.jsonl";
    ASSERT_EQ(RunOnce("--headless --scene Lobby --autoplay --seed 5 --frames 900 --save-dir " + dir + " --record " +
                      file)
                  .code,
              0);
    std::string text = ReadTextFile(file);
    // The recording's first tap moved well off any button: the replay plays another game.
    const auto press = text.find("\"press\":[");
    ASSERT_NE(press, std::string::npos);
    const auto release = text.find("\"release\":[", press);
    ASSERT_NE(release, std::string::npos);
    text.replace(text.find('[', release) + 1, text.find(']', release) - text.find('[', release) - 1, "1,1");
    text.replace(text.find('[', press) + 1, text.find(']', press) - text.find('[', press) - 1, "1,1");
    const std::string moved = dir + "/moved.jsonl";
    WriteTextFile(moved, text);
    const GameRun r = RunOnce("--headless --replay " + moved + " --save-dir " + TempDir("again"));
    EXPECT_EQ(r.code, 1) << r.both;
    EXPECT_NE(r.both.find("the replay ended at frame 900 in state-hash"), std::string::npos) << r.both;

    // Cut short (the end line lost): it plays what there is and says so, with nothing to compare against.
    text = ReadTextFile(file);
    text.erase(text.rfind("{\"end\""));
    WriteTextFile(moved, text);
    const GameRun cut = RunOnce("--headless --replay " + moved + " --save-dir " + TempDir("cut"));
    EXPECT_EQ(cut.code, 0) << cut.both;
    EXPECT_NE(cut.both.find("was cut short"), std::string::npos) << cut.both;
    EXPECT_FALSE(cut.hash.empty());
}
