// SPDX-License-Identifier: MIT
// The lobby's pages, arena and match progress, the announced level, floating messages and the play button.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/lobby/LeaderboardManager.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/game/LobbyFixture.h"

using game::LobbyManager;
using game::LobbyMessages;
using lobby_test::Lobby;

namespace {

/// The lobby's parts alone with a gold label, one progress label and three arena boards,
/// on a seeded store.
struct ProgressFixture {
    // The initializer runs before the constructor's body, so prefs() already works on the body's
    // first line.
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeGameRuntime(1);

    // Both matches and levelOrder are pasted into the scene as JSON text, so each must be a valid
    // array such as "[3, 5]". The arena and match go into the store before the scene loads, so the
    // components meet them as progress left by an earlier session.
    ProgressFixture(const std::string& matches, int arena, int match, const std::string& levelOrder = "[]") {
        auto& p = prefs();
        p.SetInt("Arena_Index", arena);
        p.SetInt("Arena_Match_Index", match);
        testing_support::LoadUiFixture(*rt, R"({"objects": [
            {"name": "canvas", "id": "canvas", "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]},
                {"type": "Canvas"}], "children": [
                {"name": "gold", "id": "gold", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                {"name": "label", "id": "label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                {"name": "b0", "id": "b0", "components": [{"type": "RectTransform"}]},
                {"name": "b1", "id": "b1", "components": [{"type": "RectTransform"}]},
                {"name": "b2", "id": "b2", "components": [{"type": "RectTransform"}]}]},
            {"name": "lobby", "components": [{"type": "ArenaProgress", "matchesPerArena": )" +
                                                matches + R"(, "levelOrderByGlobalMatch": )" + levelOrder + R"(,
                "areaTxt": ["#label"], "arenaBoards": ["#b0", "#b1", "#b2"]},
                {"type": "CardShop", "coinsTxt": "#gold", "inventorUnlockPrices": [0, 0, 0, 0],
                 "wizardUnlockPrices": [0, 0, 0, 0], "samuraiUnlockPrices": [0, 0, 0, 0], "upgradePriceBase": 0},
                {"type": "LobbyManager"},
                {"type": "LobbyMessages", "messageTemplate": "template:lobby/message", "canvas": "#canvas"}]}]})");
        // Runs the first frame, in which the components start; the tests read the label and the
        // boards only after it.
        testing_support::Step(*rt);
    }
    engine::Prefs& prefs() const { return rt->prefs(); }
    game::ArenaProgress& progress() const { return *rt->activeScene()->FindObjectOfType<game::ArenaProgress>(); }
    game::CardShop& shop() const { return *rt->activeScene()->FindObjectOfType<game::CardShop>(); }
    game::LobbyMessages& messages() const { return *rt->activeScene()->FindObjectOfType<game::LobbyMessages>(); }
    std::string Label() const { return testing_support::FindById(*rt, "label")->GetComponent<engine::Text>()->text; }
    // The index goes straight into the array of three ids, so i must be 0, 1 or 2.
    bool BoardShown(int i) const {
        const char* ids[] = {"b0", "b1", "b2"};
        return testing_support::FindById(*rt, ids[i])->activeSelf();
    }
    // The default of -1 keeps a missing key apart from a stored 0.
    std::pair<int, int> Stored() const {
        return {prefs().GetInt("Arena_Index", -1), prefs().GetInt("Arena_Match_Index", -1)};
    }
    // Each match overwrites the text, so the last live message in the scene's order wins. Messages
    // already being destroyed are skipped, and the result is an empty string when none is left.
    std::string LastMessage() const {
        std::string text;
        for (engine::GameObject* go : rt->activeScene()->AllObjects())
            if (go->name() == "message" && !go->IsDestroying())
                text = go->GetComponentInChildren<engine::Text>(true)->text;
        return text;
    }
};

}  // namespace

// Each case starts from stored progress, advances once and compares the store, the label, the
// boards and the log. Indexes count from 0 and the label from 1: with "[3, 5]" at arena 0, match 2
// the label reads "3/3", and advancing gives arena 1, match 0 and "1/5". The completed count then
// is 3, the matches of the arena left behind, while the total is 5, those of the new arena alone.
TEST(LobbyProgress, AdvanceAcrossArenaBoundaries) {
    struct Case {
        const char* matches;
        int arena, match;
        const char* labelBefore;
        std::pair<int, int> after;
        int completed, total;
        const char* labelAfter;
        // Null when the advance stays inside its arena, where neither of the two lines below may
        // be logged.
        const char* logLine;
    };
    const char* next = "[LobbyManager] Advancing to the next arena.";
    const char* loop = "[LobbyManager] Reached the final arena and match. Looping back to the first arena.";
    for (const Case& c : {
             // In the last case the empty arena reads "1/1" on the label, yet it adds nothing to
             // the completed count, which stays 0 after the move to arena 1.
             Case{"[3, 5]", 0, 2, "3/3", {1, 0}, 3, 5, "1/5", next},
             Case{"[3, 5]", 1, 4, "5/5", {0, 0}, 0, 3, "1/3", loop},
             Case{"[3, 5]", 0, 0, "1/3", {0, 1}, 1, 3, "2/3", nullptr},
             Case{"[10]", 0, 25, "10/10", {0, 0}, 0, 10, "1/10", loop},  // a stored match past the arena reads as its
                                                                         // last
             Case{"[0, 5]", 0, 0, "1/1", {1, 0}, 0, 5, "1/5", next},     // an arena of 0 matches counts as one
         }) {
        ProgressFixture f(c.matches, c.arena, c.match);
        SCOPED_TRACE(std::string(c.matches) + " " + std::to_string(c.arena) + "," + std::to_string(c.match));
        EXPECT_EQ(f.Label(), c.labelBefore);
        EXPECT_TRUE(f.BoardShown(c.arena));
        // Drops what was logged while the scene started, so the checks below see only lines from
        // this advance.
        f.rt->log().ClearCaptured();
        f.progress().OnClickAdvanceMatch();
        EXPECT_EQ(f.Stored(), c.after);
        EXPECT_EQ(f.prefs().GetInt("battlesCompleted", -1), c.completed);
        EXPECT_EQ(f.prefs().GetInt("battlesTotal", -1), c.total);
        // Nothing may be left pending: the advance has to save what it wrote.
        EXPECT_EQ(f.prefs().PendingCount(), 0);
        EXPECT_EQ(f.Label(), c.labelAfter);
        EXPECT_EQ(f.LastMessage(), "Progress advanced");
        // All three boards are checked although the lists name one or two arenas, so a board
        // without an arena must stay hidden too.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.BoardShown(i), i == c.after.first) << i;
        if (c.logLine) {
            EXPECT_TRUE(f.rt->log().Contains(engine::LogLevel::Info, c.logLine));
        }
        // The two bools add up to a count: 1 means that only the expected line was logged, 0 that
        // neither was.
        EXPECT_EQ(
            f.rt->log().Contains(engine::LogLevel::Info, next) + f.rt->log().Contains(engine::LogLevel::Info, loop),
            c.logLine ? 1 : 0);
    }
    // The line names the next index before it wraps: from match 2 it says 3, one past the last
    // index of a three-match arena, although the progress then moves on to arena 1.
    ProgressFixture f("[3, 5]", 0, 2);
    f.progress().AdvanceMatchProgress();
    EXPECT_TRUE(f.rt->log().Contains(engine::LogLevel::Info,
                                     "[LobbyManager] Advancing match progress: Arena 0 Match 2 -> 3 (of 3)"));
}

TEST(LobbyProgress, SettersClampAndResetKeepsEverythingElse) {
    ProgressFixture f("[3, 5]", 1, 3);
    f.prefs().SetInt("gold", 77);
    f.prefs().SetInt("NextLevelIndex", 4);
    auto& lobby = f.progress();
    // Both values are past the end: arena 9 becomes 1, the last of two, and match 99 becomes 4,
    // the last of that arena's five.
    lobby.SetProgress(9, 99);
    EXPECT_EQ(f.Stored(), (std::pair<int, int>{1, 4}));
    lobby.SetMatchIndex(-3);
    EXPECT_EQ(f.Stored(), (std::pair<int, int>{1, 0}));
    lobby.SetArenaIndex(-2);
    EXPECT_EQ(f.Stored().first, 0);

    // Moves off the first arena again, so that the reset has an arena, a match and a board to
    // change.
    lobby.SetProgress(1, 3);
    lobby.OnClickResetProgress();
    EXPECT_EQ(f.Stored(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(f.prefs().GetInt("battlesCompleted", -1), 0);
    // The total returns to the first arena's three matches, while the gold and the level index set
    // above must survive.
    EXPECT_EQ(f.prefs().GetInt("battlesTotal", -1), 3);
    EXPECT_EQ(f.prefs().GetInt("gold", 0), 77);
    EXPECT_EQ(f.prefs().GetInt("NextLevelIndex", 0), 4);
    EXPECT_EQ(f.prefs().PendingCount(), 0);
    EXPECT_EQ(f.Label(), "1/3");
    EXPECT_EQ(f.LastMessage(), "Progress reset");
    EXPECT_TRUE(f.BoardShown(0));
    EXPECT_FALSE(f.BoardShown(1));
}

// The level comes from the table at the global match, which counts the matches of the earlier
// arenas too. Arena 1, match 2 of "[3, 5]" is 3 + 2 = 5; with the table cut to three entries that
// is past its end, so the last one left, 13, is used. In the last case the global match is 3,
// whose entry is set to -4 and gives level 0.
TEST(LobbyProgress, AnnouncedLevel) {
    struct Case {
        const char* matches;
        int arena, match;
        const char* order;
        int level;
        bool negativeLast = false;  // data refuses a negative entry; one set at run time still gives level 0
        int cutTo = -1;             // data refuses a table short of the matches; one cut at run time to this length
    };
    // Eight entries, one for each of the 3 + 5 matches, because the scene's data may not hold a
    // shorter table.
    const char* kEight = "[11, 8, 13, 1, 2, 3, 4, 9]";
    for (const Case& c : {Case{"[3, 5]", 1, 2, kEight, 13, false, 3},  // global match 5 is past the table: its last
                          Case{"[3, 5]", 0, 1, kEight, 8}, Case{"[10]", 0, 2, "[]", 2},  // no table: the match
                          Case{"[3, 5]", 1, 0, "[0, 0, 0, 9, 0, 0, 0, 0]", 0, true, 4}}) {
        ProgressFixture f(c.matches, c.arena, c.match, c.order);
        // The cut has to come before the negative entry is set. The other way round, -4 would land
        // on index 7 and be cut off, and the last case would read the 9 at index 3.
        if (c.cutTo >= 0) f.progress().levelOrderByGlobalMatch.resize(static_cast<size_t>(c.cutTo));
        if (c.negativeLast) f.progress().levelOrderByGlobalMatch.back() = -4;
        EXPECT_EQ(f.progress().ComputeAndStoreNextLevelIndex(), c.level) << c.order;
        f.progress().OnClickPlay();
        // Levels count from 0 in the data and from 1 for the player: level 13 is announced as
        // "Starting Level 14".
        EXPECT_EQ(f.LastMessage(), "Starting Level " + std::to_string(c.level + 1));
        EXPECT_EQ(f.Stored(), (std::pair<int, int>{c.arena, c.match}));  // nothing stored
        EXPECT_EQ(f.rt->activeScene()->name(), "Fixture");
    }
}

TEST(LobbyMessages, TextIsOneLineAtTheCentreOfTheGoldCanvas) {
    ProgressFixture f("[10]", 0, 0);
    auto& lobby = f.messages();
    lobby.ShowMessage("two\nwords\tand\r\nmore", LobbyMessages::greenOK);
    engine::GameObject* msg = f.rt->activeScene()->FindObject("message");
    ASSERT_NE(msg, nullptr);
    auto* label = msg->GetComponentInChildren<engine::Text>(true);
    // Each line break or tab becomes one space and runs are not merged, so "\r\n" leaves two
    // spaces before "more".
    EXPECT_EQ(label->text, "two words and  more");
    EXPECT_EQ(label->color, LobbyMessages::greenOK);
    EXPECT_FALSE(label->wrap);
    EXPECT_EQ(label->maxVisibleLines, 1);
    EXPECT_EQ(label->outlineColor, LobbyMessages::whiteShadow);
    // No hero page is open here, so the message hangs on the canvas; with one open it goes under
    // that page, as PopTweenLimitsAndPageSwitching checks.
    EXPECT_EQ(msg->parent(), testing_support::FindById(*f.rt, "canvas"));
    auto* rect = msg->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rect->anchoredPosition().x, 0);
    EXPECT_EQ(rect->anchoredPosition().y, 0);

    // An amount of 0 drops the number and the bullet, which is how a free unlock shows its label
    // alone.
    EXPECT_EQ(LobbyMessages::TransactionText("Level Up!", 0), "Level Up!");
    EXPECT_EQ(LobbyMessages::TransactionText("Level Up!", 200), "+200  \u2022  Level Up!");
    EXPECT_EQ(LobbyMessages::TransactionText("Unlocked!", -150), "-150  \u2022  Unlocked!");
    // INT_MIN has no positive counterpart in int, so building this text by negating the amount
    // would overflow.
    EXPECT_EQ(LobbyMessages::TransactionText("x", INT_MIN), "-2147483648  \u2022  x");

    // A negative amount is stored as 0; the default of -1 below shows that the key was really
    // written.
    f.shop().SetCoins(-5);
    EXPECT_EQ(f.prefs().GetInt("gold", -1), 0);
    EXPECT_EQ(testing_support::FindById(*f.rt, "gold")->GetComponent<engine::Text>()->text, "0");

    // Without a template the call must log a warning and return instead of failing.
    lobby.messageTemplate = {};
    lobby.ShowMessage("lost", LobbyMessages::redWarn);
    EXPECT_TRUE(f.rt->log().Contains(engine::LogLevel::Warning, "message template is not assigned"));
}

TEST(LobbyMessages, ASaveThatCannotBeWrittenIsToldOncePerRun) {
    const std::string dir = testing_support::TempDir("lobby_unsaved");
    // The temporary stream closes at the end of this statement, so the file exists before the
    // lobby starts. A path that runs through a plain file cannot be made into a folder, which is
    // what makes saving fail.
    std::ofstream(dir + "/file") << "a file where the save folder should be";
    Lobby l({}, dir + "/file/saves");
    EXPECT_EQ(l.Messages(), std::vector<std::string>{"Progress will not be saved"});
    auto* label = l.rt->activeScene()->FindObject("message")->GetComponentInChildren<engine::Text>(true);
    EXPECT_EQ(label->color, LobbyMessages::redWarn);
    // The scene is loaded anew on the same runtime, so the fact that the player was told has to
    // outlive the scene's objects.
    l.Enter();  // back from a battle: the player has been told
    EXPECT_TRUE(l.Messages().empty());

    Lobby saving;  // memory only by choice, as in tests: nothing to tell
    EXPECT_TRUE(saving.Messages().empty());
}

// A message lives for its fade-in, its hold and a fade-out of 0.35 s: 0.15 + 0.9 + 0.35 = 1.4 s. A
// negative hold counts as none, which leaves the 0.35 s alone.
TEST(LobbyMessages, FadeTimes) {
    struct Case {
        float fadeIn, hold;
        float alphaAfterOneFrame;  // < 0: the fade-out has begun at once
        float end;                 // seconds until the message is removed
    };
    for (Case c : {Case{0, 0.9f, 1, 0.9f + 0.35f}, Case{0, -1, -1, 0.35f}, Case{0.15f, 0.9f, 1.f / 60 / 0.15f, 1.4f}}) {
        SCOPED_TRACE(std::to_string(c.fadeIn) + " " + std::to_string(c.hold));
        ProgressFixture f("[10]", 0, 0);
        f.messages().messageFadeIn = c.fadeIn;
        f.messages().messageHold = c.hold;
        f.messages().ShowMessage("hi", LobbyMessages::greenOK);
        engine::GameObject* msg = f.rt->activeScene()->FindObject("message");
        auto* group = msg->GetComponent<engine::CanvasGroup>();
        // Even with a fade-in of 0 the message starts invisible and slightly small; the first
        // frame brings it to full alpha.
        EXPECT_EQ(group->alpha, 0);
        EXPECT_FLOAT_EQ(msg->localScale().x, 0.96f);
        testing_support::Step(*f.rt);
        // One frame of a 0.35 s fade-out takes off roughly 0.05, so the alpha is already below 1
        // but still above 0.9.
        if (c.alphaAfterOneFrame < 0) {
            EXPECT_GT(group->alpha, 0.9f);
            EXPECT_LT(group->alpha, 1.f);
        } else {
            EXPECT_NEAR(group->alpha, c.alphaAfterOneFrame, 1e-3f);
            // The scale grows from 0.96 to 1 in step with the alpha: after one frame of 0.15 s the
            // alpha is about 0.11 and the scale about 0.964.
            EXPECT_NEAR(msg->localScale().x, 0.96f + 0.04f * c.alphaAfterOneFrame, 1e-4f);
        }
        // The -1 stands for the frame already run, so this stops about 0.1 s before the end. The
        // twelve frames below are 0.2 s and carry it about 0.1 s past the end. The message is
        // looked up by name each time because msg no longer points to a live object once it is
        // removed.
        testing_support::Step(*f.rt, static_cast<int>((c.end - 0.1f) * 60) - 1);
        EXPECT_NE(f.rt->activeScene()->FindObject("message"), nullptr);
        testing_support::Step(*f.rt, 12);
        EXPECT_EQ(f.rt->activeScene()->FindObject("message"), nullptr);
    }
}

TEST(LobbyPages, PopTweenLimitsAndPageSwitching) {
    struct Case {
        float start, peak;
        float firstScale, maxScale;
    };
    // The second case gives limits that are too low: a start of 0 is raised to 0.01, and a peak of
    // 0.5 to 1, so the board never overshoots its final size.
    for (Case c : {Case{0.9f, 1.12f, 0.9f, 1.12f}, Case{0, 0.5f, 0.01f, 1.f}}) {
        ProgressFixture f("[10]", 0, 0);
        f.messages().popStartScale = c.start;
        f.messages().popPeakScale = c.peak;
        engine::GameObject* board = testing_support::FindById(*f.rt, "b2");
        // Hidden first, to show that PopOpen itself switches the board on.
        board->SetActive(false);
        f.messages().PopOpen(board);
        EXPECT_TRUE(board->activeSelf());
        EXPECT_FLOAT_EQ(board->localScale().x, c.firstScale);
        float maxScale = 0;
        // Thirty frames are half a second, enough for the tween to end at exactly 1. The peak is
        // sampled once a frame and can fall between two samples, hence the tolerance below.
        for (int i = 0; i < 30; ++i) {
            testing_support::Step(*f.rt);
            maxScale = std::max(maxScale, board->localScale().x);
        }
        EXPECT_NEAR(maxScale, c.maxScale, 0.01f);
        EXPECT_FLOAT_EQ(board->localScale().x, 1.f);
    }

    Lobby l;
    auto color = [&](const char* id) { return l.Id(id).GetComponent<engine::Image>()->color; };
    EXPECT_EQ(color("tabBattle"), LobbyManager::focusedColor);
    l.Tap("tabRanking");
    EXPECT_TRUE(l.Id("rankingBoard").activeSelf());
    // The ranking page shows the leaderboard, filled since the lobby started.
    auto* board = l.rt->activeScene()->FindObjectOfType<game::LeaderboardManager>();
    ASSERT_NE(board, nullptr);
    // True only if every parent is active as well, so the list has to sit inside the page just
    // opened.
    EXPECT_TRUE(board->content.get()->activeInHierarchy());
    EXPECT_GE(board->YouRank(), 51);
    EXPECT_FALSE(l.Id("arena0").activeSelf());
    EXPECT_EQ(color("tabRanking"), LobbyManager::focusedColor);
    EXPECT_EQ(color("tabBattle"), LobbyManager::normalColor);
    l.Tap("tabHeroes");
    EXPECT_FALSE(l.Id("rankingBoard").activeSelf());
    EXPECT_TRUE(l.Id("heroesBoard").activeSelf());
    l.Seconds(0.4f);
    l.Tap("heroesBoard/heroBtnWizard");
    EXPECT_FALSE(l.Id("heroesBoard").activeSelf());
    EXPECT_TRUE(l.Id("pageWizard").activeSelf());
    EXPECT_EQ(l.lobby().ActivePage(), l.Id("pageWizard").GetComponent<engine::RectTransform>());
    // A hero's page belongs to the heroes tab, which keeps its focus colour while the page is
    // open.
    EXPECT_EQ(color("tabHeroes"), LobbyManager::focusedColor);
    l.messages().ShowMessage("on the page", LobbyMessages::greenOK);
    EXPECT_EQ(l.rt->activeScene()->FindObject("message")->parent(), &l.Id("pageWizard"));
    l.Tap("tabBattle");
    EXPECT_FALSE(l.Id("pageWizard").activeSelf());
    EXPECT_TRUE(l.Id("arena0").activeSelf());
    // Leaving for another tab must clear the active page too, or later messages would go under a
    // hidden page.
    EXPECT_EQ(l.lobby().ActivePage(), nullptr);
}

TEST(LobbyPages, PlayButtonBlocksTapsAndLoadsTheBattleAfterItsDelay) {
    Lobby l;
    ASSERT_TRUE(l.Tap("arena0/play"));
    engine::GameObject& backdrop = l.Id("backdrop");
    EXPECT_TRUE(backdrop.activeSelf());
    // Fully transparent, yet it has to catch taps, so that no other page can be opened while the
    // battle is pending.
    EXPECT_EQ(backdrop.GetComponent<engine::Image>()->color.a, 0);
    l.Tap("tabHeroes");  // the clear backdrop takes the tap
    EXPECT_FALSE(l.Id("heroesBoard").activeSelf());
    // The two steps bracket the delay: still in the lobby after 38 frames, in the battle after 42.
    // A change to the play delay has to move both counts.
    testing_support::Step(*l.rt, 38);
    EXPECT_EQ(l.rt->activeScene()->name(), "Lobby");
    testing_support::Step(*l.rt, 4);
    EXPECT_EQ(l.rt->activeScene()->name(), "Game");
}
