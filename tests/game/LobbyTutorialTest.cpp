// SPDX-License-Identifier: MIT
// The lobby tutorial: the guided visit after the first battle, the Samurai popup at level index 7, and the built-in
// player walking the lobby into the battle.
#include <gtest/gtest.h>

#include "Scripts/AutoPlayer.h"
#include "engine/audio/AudioOut.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

namespace {

// The index is the tutorial step: kStepButtons[i] is the button to press at step i and
// kStepHands[i] the hand that points at it, so both arrays must keep the same order and length.
// The last pair names arena 0's board only, so tests that show another arena or another hero's
// card use their own names.
const char* kStepButtons[] = {"tabHeroes", "heroesBoard/heroBtnInventor", "tabRanking", "tabBattle", "arena0/play"};
const char* kStepHands[] = {"hand0", "heroesBoard/hand1", "hand2", "hand3", "arena0/battleHand"};

/// Which hands show, and which step canvases are raised above the backdrop.
struct Steps {
    // Each hand's own active flag, in step order; a hand on a closed board still counts as shown
    // here.
    std::vector<bool> hands;
    // Each step button's canvas order: 6 while raised, 1 at rest.
    std::vector<int> orders;
    bool operator==(const Steps&) const = default;
};

// Reads all five steps every time, so a hand left showing or a canvas left raised by an earlier
// step fails the comparison too. GetComponent's result is used unchecked: each object in
// kStepButtons needs a Canvas of its own.
Steps Read(const Lobby& l) {
    Steps s;
    for (int i = 0; i < 5; ++i) {
        s.hands.push_back(l.Id(kStepHands[i]).activeSelf());
        s.orders.push_back(l.Id(kStepButtons[i]).GetComponent<engine::Canvas>()->sortingOrder);
    }
    return s;
}

/// Hand `step` shown and its canvas raised (-1: none).
Steps Only(int step) {
    // No index equals -1, so that value gives five hidden hands and five orders of 1. Only(1)
    // gives the orders 1, 6, 1, 1, 1 with just the second hand shown.
    Steps s;
    for (int i = 0; i < 5; ++i) {
        s.hands.push_back(i == step);
        s.orders.push_back(i == step ? 6 : 1);
    }
    return s;
}

// gtest prints a failed comparison through this. Only(0) comes out as "H6 -1 -1 -1 -1", where the
// dash means a hidden hand and is not a minus sign.
std::ostream& operator<<(std::ostream& os, const Steps& s) {
    for (size_t i = 0; i < s.hands.size(); ++i) os << (s.hands[i] ? "H" : "-") << s.orders[i] << " ";
    return os;
}

}  // namespace

// The popup takes precedence: from level index 7 on it shows until SamuraiOpenLevel is written,
// whether or not the tour was finished. Otherwise the tour shows from index 1 on until
// TutorialFinish is written. The two never show in the same visit.
TEST(LobbyTutorial, EachShowsAtTheFirstVisitFromItsLevelOnUntilSeen) {
    enum Shows { None, Tour, Popup };
    struct Case {
        const char* name;
        int nextLevel;  // -1: never written
        bool finished, samuraiSeen;
        Shows shows;
    };
    const Case cases[] = {
        {"fresh install", -1, false, false, None},
        {"before the first win", 0, false, false, None},
        {"after the first win", 1, false, false, Tour},
        {"first visit after chaining battles", 2, false, false, Tour},
        {"tour finished", 1, true, false, None},
        {"tour finished, later level", 5, true, false, None},
        {"the Samurai's level", 7, false, false, Popup},
        {"past the Samurai's level", 8, false, false, Popup},
        {"past it, tour finished", 8, true, false, Popup},
        {"popup seen, tour never finished", 8, false, true, Tour},
        {"both seen", 9, true, true, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lobby l([&](engine::Prefs& p) {
            // A false field leaves its key out instead of writing 0, so the rows also cover how
            // the lobby treats missing keys.
            if (c.nextLevel >= 0) p.SetInt("NextLevelIndex", c.nextLevel);
            if (c.finished) p.SetInt("TutorialFinish", 1);
            if (c.samuraiSeen) p.SetInt("SamuraiOpenLevel", 1);
        });
        EXPECT_EQ(l.Id("backdrop").activeSelf(), c.shows != None);
        EXPECT_EQ(l.Id("popupCanvas/samuraiCard").activeSelf(), c.shows == Popup);
        // The popup uses the same backdrop as the tour but raises no step button and shows no
        // hand.
        EXPECT_EQ(Read(l), Only(c.shows == Tour ? 0 : -1));
        EXPECT_EQ(l.prefs().HasKey("TutorialStart"), c.shows == Tour);
        EXPECT_EQ(l.prefs().GetInt("SamuraiOpenLevel", 0), c.samuraiSeen ? 1 : 0) << "written when it closes";
        // True for the popup as well as for the tour, so it cannot be used to tell them apart.
        EXPECT_EQ(l.tutorial()->IsGuiding(), c.shows != None);
        // A missing level index counts as 0: the fresh install row has -1, and max(0, -1) makes
        // the expected text "Current Level: 0".
        EXPECT_TRUE(
            l.rt->log().Contains(engine::LogLevel::Info, "Current Level: " + std::to_string(std::max(0, c.nextLevel))));
    }
}

// Goes through real taps, not direct calls, so it also proves that the raised canvas order lets
// the marked button, and no other step's button, receive input over the backdrop.
TEST(LobbyTutorial, GuidedVisitWalksFiveStepsAndEndsForGood) {
    Lobby l([](engine::Prefs& p) { p.SetInt("NextLevelIndex", 1); });
    engine::GameObject& backdrop = l.Id("backdrop");
    auto* backdropImage = backdrop.GetComponent<engine::Image>();
    // Kept because step 2 overwrites the colour with clear black and must put exactly this value
    // back afterwards.
    const engine::Color own = backdropImage->color;
    EXPECT_GT(own.a, 0.5f);
    EXPECT_TRUE(backdrop.activeSelf());
    EXPECT_EQ(l.prefs().GetInt("TutorialStart", 0), 1);
    EXPECT_EQ(Read(l), Only(0));

    // A button that is not marked lies under the backdrop: the tap does nothing.
    l.Tap("tabRanking");
    EXPECT_FALSE(l.Id("rankingBoard").activeSelf());
    EXPECT_EQ(Read(l), Only(0));

    l.Tap("tabHeroes");  // the marked button works as usual and moves the tutorial on
    EXPECT_TRUE(l.Id("heroesBoard").activeSelf());
    EXPECT_EQ(Read(l), Only(1));
    // One tap leaves both lines in the log; the wordings differ, so each needs its own check.
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Clicked button 0"));
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Button 0 clicked"));
    l.Seconds(0.4f);
    l.Tap("heroesBoard/heroBtnInventor");
    EXPECT_TRUE(l.Id("pageInventor").activeSelf());
    EXPECT_EQ(Read(l), Only(2));

    // Step 2: the backdrop turns clear (still taking taps) for 2 s, then hand 3 shows.
    l.Tap("tabRanking");
    EXPECT_TRUE(backdrop.activeSelf());
    EXPECT_EQ(backdropImage->color, engine::Color(0, 0, 0, 0));
    // Only the hands are compared during the wait; the canvas orders are checked again once step 3
    // is marked.
    EXPECT_EQ(Read(l).hands, Only(-1).hands);
    EXPECT_EQ(l.tutorial()->MarkedButton(), nullptr);
    // 1.9 s is still inside the 2 s wait; the next 0.15 s brings the total to 2.05 s, just past
    // its end.
    l.Seconds(1.9f);
    EXPECT_EQ(backdropImage->color.a, 0);
    l.Seconds(0.15f);
    EXPECT_EQ(backdropImage->color, own);
    EXPECT_EQ(Read(l), Only(3));
    EXPECT_EQ(l.tutorial()->MarkedButton(), l.Id("tabBattle").GetComponent<engine::Button>());

    l.Tap("tabBattle");
    EXPECT_EQ(Read(l), Only(4));
    l.Tap("arena0/play");
    // The last press ends the tour at once: the backdrop goes and TutorialFinish is written before
    // the scene changes to the battle.
    EXPECT_FALSE(backdrop.activeSelf());
    EXPECT_EQ(Read(l), Only(-1));
    EXPECT_EQ(l.prefs().GetInt("TutorialFinish", 0), 1);
    EXPECT_FALSE(l.tutorial()->IsGuiding());
    l.Seconds(0.75f);
    EXPECT_EQ(l.rt->activeScene()->name(), "Game");

    l.Enter();  // back from the battle with the same level index: nothing shows again
    EXPECT_FALSE(l.Id("backdrop").activeSelf());
    EXPECT_EQ(Read(l), Only(-1));
}

TEST(LobbyTutorial, StepsOutOfOrderAndAnUnfinishedVisitStartsOver) {
    Lobby l([](engine::Prefs& p) { p.SetInt("NextLevelIndex", 1); });
    // Called directly, since a tap could not reach this button under the backdrop. A press of step
    // n hides hand n and shows hand n + 1, so hand 4 appears while hand 0, never pressed, stays.
    l.tutorial()->OnHandButtonClick(3);  // any step may be pressed while the tutorial runs
    EXPECT_EQ(Read(l).hands, (std::vector<bool>{true, false, false, false, true}));
    l.tutorial()->OnHandButtonClick(9);  // no such step: nothing to show or hide
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Button 9 clicked"));
    // An unknown step is logged but must not count as the last one and finish the tour.
    EXPECT_EQ(l.prefs().GetInt("TutorialFinish", 0), 0);

    l.Enter();  // left unfinished: shown again from step 0
    EXPECT_TRUE(l.Id("backdrop").activeSelf());
    EXPECT_EQ(Read(l), Only(0));
    // Step 4 finishes the tour whatever was pressed before it; steps 0 to 3 were not pressed in
    // this visit.
    l.tutorial()->OnHandButtonClick(4);
    EXPECT_EQ(l.prefs().GetInt("TutorialFinish", 0), 1);
    // While the tour ran, this press would have shown hand 1.
    l.tutorial()->OnHandButtonClick(0);  // finished: presses no longer do anything
    EXPECT_EQ(Read(l), Only(-1));
}

// The first press of step 2 sets the moment when hand 3 shows; a repeated press must neither push
// that moment back nor queue a second one.
TEST(LobbyTutorial, ASecondPressDuringStepTwosWaitDoesNotComeBackLater) {
    Lobby l([](engine::Prefs& p) { p.SetInt("NextLevelIndex", 1); });
    l.tutorial()->OnHandButtonClick(0);
    l.tutorial()->OnHandButtonClick(1);
    l.tutorial()->OnHandButtonClick(2);
    l.Seconds(0.5f);
    l.tutorial()->OnHandButtonClick(2);  // pressed again while the clear backdrop waits
    // Now 2.1 s after the first press but only 1.6 s after the second. Had the second press
    // restarted the wait, hand 3 would not show before 2.5 s and the next check would fail.
    l.Seconds(1.6f);
    EXPECT_EQ(Read(l), Only(3));
    l.tutorial()->OnHandButtonClick(3);
    // A wait of the second press's own would end 0.4 s into this stretch and bring hand 3 back
    // over step 4.
    l.Seconds(2.f);  // long past the second press's would-be wait
    EXPECT_EQ(Read(l), Only(4));
}

TEST(LobbyTutorial, SamuraiPopupShowsOnceAndCloses) {
    Lobby l([](engine::Prefs& p) { p.SetInt("NextLevelIndex", 7); });
    engine::GameObject& popup = l.Id("popupCanvas/samuraiCard");
    EXPECT_TRUE(popup.activeSelf());
    EXPECT_TRUE(l.Id("backdrop").activeSelf());
    EXPECT_GT(l.Id("backdrop").GetComponent<engine::Image>()->color.a, 0.5f);
    EXPECT_EQ(Read(l), Only(-1));
    EXPECT_FALSE(l.prefs().HasKey("SamuraiOpenLevel")) << "not seen until the player closes it";
    EXPECT_FALSE(l.prefs().HasKey("TutorialStart"));
    // The cast result is used unchecked, so the fixture's runtime must have a RecordingAudioOut as
    // its audio output.
    auto* out = dynamic_cast<engine::RecordingAudioOut*>(&l.rt->audio());
    bool newCard = false;
    for (auto& p : out->Played()) newCard |= p.clipPath.find("new_card.wav") != std::string::npos;
    EXPECT_TRUE(newCard);
    EXPECT_LT(popup.localScale().x, 0.2f);  // bouncing in from 0
    // By now the bounce has settled at its final scale of 1.77, and the close button can be
    // tapped.
    l.Seconds(1.05f);
    EXPECT_NEAR(popup.localScale().x, 1.77f, 1e-3f);

    l.Tap("popupCanvas/samuraiClose");
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Got Samurai Card"));
    EXPECT_EQ(l.prefs().GetInt("SamuraiOpenLevel", 0), 1);
    // The key must be saved at the moment of closing; a value still pending could be lost if the
    // player quits here.
    EXPECT_EQ(l.prefs().PendingCount(), 0) << "saved";
    EXPECT_FALSE(l.Id("backdrop").activeSelf());
    // The backdrop goes at once, but the card stays active until its shrinking ends, about a
    // second later.
    EXPECT_TRUE(popup.activeSelf());  // shrinking
    l.Seconds(1.05f);
    EXPECT_FALSE(popup.activeSelf());
    EXPECT_FALSE(l.tutorial()->IsGuiding());

    // The popup shows once; the guided visit, never finished, comes at the next visit instead.
    l.Enter();
    EXPECT_FALSE(l.Id("popupCanvas/samuraiCard").activeSelf());
    EXPECT_EQ(Read(l), Only(0));
    // Finishes the tour too, so with both keys written the next visit shows neither.
    l.tutorial()->OnHandButtonClick(4);
    l.Enter();
    EXPECT_FALSE(l.Id("popupCanvas/samuraiCard").activeSelf());
    EXPECT_FALSE(l.Id("backdrop").activeSelf());
}

TEST(LobbyTutorial, ASamuraiPopupLeftOpenWhenThePlayerQuitsShowsAgainAtTheNextStart) {
    // Both lobbies use this directory, so the second one starts from the prefs the first one left
    // there.
    const std::string dir = testing_support::TempDir("samurai");
    {
        Lobby l([](engine::Prefs& p) { p.SetInt("NextLevelIndex", 7); }, dir);
        EXPECT_TRUE(l.Id("popupCanvas/samuraiCard").activeSelf());
        l.Seconds(0.5f);
        // Saving here makes the check meaningful: if opening the popup had already marked it as
        // seen, that mark would reach the disk and the second lobby would not show it.
        l.rt->prefs().Save();  // whatever the lobby has saved by the time the player quits
    }
    // Seeds nothing, so level index 7 has to come from the saved prefs.
    Lobby again({}, dir);
    EXPECT_TRUE(again.Id("popupCanvas/samuraiCard").activeSelf()) << "never closed, so never seen";
    again.Seconds(1.05f);
    again.Tap("popupCanvas/samuraiClose");
    EXPECT_EQ(again.prefs().GetInt("SamuraiOpenLevel", 0), 1);
    EXPECT_EQ(again.prefs().PendingCount(), 0) << "saved when it closes";
}

// Neither the tour nor the popup may lock the player out of the settings, and using them must not
// advance or end either one.
TEST(LobbyTutorial, TheSettingsStayReachableAboveTheBackdropOfTheTourAndOfThePopup) {
    for (int level : {1, 7}) {
        SCOPED_TRACE(level == 1 ? "the tour" : "the Samurai popup");
        Lobby l([&](engine::Prefs& p) { p.SetInt("NextLevelIndex", level); });
        ASSERT_TRUE(l.Id("backdrop").activeSelf());
        const Steps before = Read(l);
        // Long enough for the popup to finish bouncing in; the tour case just waits along.
        l.Seconds(1.05f);
        ASSERT_TRUE(l.Tap("settingsButton"));
        l.Seconds(0.3f);
        ASSERT_TRUE(l.Id("settingsPanel/settingsBoard").activeSelf()) << "the gear is above the backdrop";
        ASSERT_TRUE(l.Tap("settingsPanel/musicSwitch"));
        // The default of -1 tells a key that was never written from a switch turned off, which is
        // stored as 0.
        EXPECT_EQ(l.prefs().GetInt("musicOn", -1), 0);
        ASSERT_TRUE(l.Tap("settingsPanel/soundSwitch"));
        EXPECT_EQ(l.prefs().GetInt("soundOn", -1), 0);
        // Back (Escape) reaches the panel's close button over the backdrop.
        auto at = l.rt->ui().BackKeyPoint();
        ASSERT_TRUE(at.has_value());
        testing_support::TapAt(*l.rt, *at);
        l.Seconds(0.5f);
        EXPECT_FALSE(l.Id("settingsPanel/settingsBoard").activeSelf());
        EXPECT_TRUE(l.Id("backdrop").activeSelf()) << "and the tutorial waits where it was";
        EXPECT_EQ(Read(l), before);
        EXPECT_TRUE(l.tutorial()->IsGuiding());
    }
}

// Arena_Index decides which board the last hand and the raised play button are on. Read() looks at
// arena 0 alone, so the names are built here for each arena.
TEST(LobbyTutorial, TheLastStepMarksTheBattleButtonOfTheArenaOnShow) {
    for (int arena : {0, 1, 4}) {
        SCOPED_TRACE(arena);
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("NextLevelIndex", 1);
            p.SetInt("Arena_Index", arena);
        });
        const std::string board = "arena" + std::to_string(arena);
        const std::string play = board + "/play";
        const std::string hand = board + "/battleHand";
        // No time passes between these presses, so step 3 is pressed while step 2's wait is still
        // running.
        for (int step = 0; step < 4; ++step) l.tutorial()->OnHandButtonClick(step);
        l.Seconds(2.1f);  // step 2's wait
        l.Tap("tabBattle");
        EXPECT_TRUE(l.Id(board).activeInHierarchy());
        // Checked in the hierarchy, because a hand active on a hidden board would pass activeSelf
        // without being visible.
        EXPECT_TRUE(l.Id(hand).activeInHierarchy());
        EXPECT_EQ(l.Id(play).GetComponent<engine::Canvas>()->sortingOrder, 6);
        EXPECT_EQ(l.tutorial()->MarkedButton(), l.Id(play).GetComponent<engine::Button>());
        l.Seconds(0.5f);
        EXPECT_TRUE(l.Tap(play));  // raised above the backdrop, it takes the tap
        EXPECT_EQ(l.prefs().GetInt("TutorialFinish", 0), 1);
        EXPECT_FALSE(l.Id("backdrop").activeSelf());
        EXPECT_FALSE(l.Id(hand).activeSelf());
        EXPECT_EQ(l.Id(play).GetComponent<engine::Canvas>()->sortingOrder, 1);
        l.Seconds(0.75f);
        EXPECT_EQ(l.rt->activeScene()->name(), "Game");
    }
}

TEST(LobbyTutorial, OneControllerPerScene) {
    auto rt = testing_support::MakeGameRuntime(1);
    testing_support::LoadFixtureScene(*rt, R"({"objects": [
        {"name": "first", "components": [{"type": "TutorialManager"}]},
        {"name": "second", "components": [{"type": "TutorialManager"}]}]})");
    // The controller on the first object stays the instance, and the second object is marked for
    // destruction. It can still be found here because no frame has run since the load.
    EXPECT_EQ(&game::TutorialManager::Instance(*rt)->gameObject(), rt->activeScene()->FindObject("first"));
    EXPECT_TRUE(rt->activeScene()->FindObject("second")->IsDestroying());
    testing_support::Step(*rt);  // a controller without a backdrop or steps starts quietly
    // Nothing is asserted: the call only has to return with no panel to switch on.
    rt->activeScene()->FindObjectOfType<game::TutorialManager>()->PanelActive(true);
}

TEST(LobbyAutoplay, FollowsTheTutorialOrClosesThePopupThenStartsTheBattle) {
    for (int level : {1, 7}) {
        SCOPED_TRACE(level);
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("NextLevelIndex", level);
            p.SetInt("Arena_Index", 1);  // the last step's button is on arena 1's board
        });
        // The runtime owns the service; the reference is kept to read its tap count after the
        // lobby is gone.
        auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::First));
        int frames = 0;
        // The frame limit turns a player stuck in the lobby into a failed assertion below instead
        // of an endless loop.
        while (l.rt->activeScene()->name() == "Lobby" && frames < 1200) {
            l.rt->Step();
            ++frames;
        }
        ASSERT_EQ(l.rt->activeScene()->name(), "Game");
        if (level == 1) {
            for (int i = 0; i < 5; ++i)
                EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Button " + std::to_string(i) + " clicked"));
            EXPECT_EQ(l.prefs().GetInt("TutorialFinish", 0), 1);
            EXPECT_EQ(player.tapCount(), 5);  // the last step is the play button: pressed once
        } else {
            EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Got Samurai Card"));
            // One tap closes the popup and one starts the battle. The unfinished tour does not
            // start within the same visit, or more taps would be needed.
            EXPECT_EQ(player.tapCount(), 2);
        }
    }
}

// Step 1 can point at a hero other than the Inventor. With 60 gold the Inventor's upgrade is
// affordable at card level 1 but not at level 5, so the Wizard's is chosen; with 10 gold neither
// is, and the step falls back to the Inventor.
TEST(LobbyTutorial, TheHeroesStepPointsAtTheFirstAffordableUpgrade) {
    struct Case {
        const char* what;
        int invLevel, gold;
        const char* hand;    // the step's hand that shows
        const char* button;  // and the button raised above the backdrop
    };
    const Case cases[] = {
        {"the Inventor's first card is affordable", 1, 60, "heroesBoard/hand1", "heroesBoard/heroBtnInventor"},
        {"only the Wizard's is", 5, 60, "heroesBoard/hand1Wizard", "heroesBoard/heroBtnWizard"},
        {"none is: the Inventor's, as always", 5, 10, "heroesBoard/hand1", "heroesBoard/heroBtnInventor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("NextLevelIndex", 1);
            p.SetInt("inv_bee", 1);
            p.SetInt("inv_bee_level", c.invLevel);
            p.SetInt("gold", c.gold);
        });
        ASSERT_TRUE(l.Tap("tabHeroes"));
        l.Seconds(0.5f);
        // Exactly one of the three hands may show, so a leftover default hand fails as well.
        for (const char* hand : {"heroesBoard/hand1", "heroesBoard/hand1Wizard", "heroesBoard/hand1Samurai"})
            EXPECT_EQ(l.Id(hand).activeSelf(), std::string(hand) == c.hand) << hand;
        EXPECT_EQ(l.Id(c.button).GetComponent<engine::Canvas>()->sortingOrder, 6);
        // Pressing the button that was chosen must advance the tour, even when it is not the
        // Inventor's.
        ASSERT_TRUE(l.Tap(c.button));
        l.Seconds(0.5f);
        EXPECT_TRUE(l.Id("hand2").activeSelf()) << "the tour goes on from the hero's page";
    }
}
