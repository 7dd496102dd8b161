// SPDX-License-Identifier: MIT
// The deck's firing cycle: the stop window and the fire, blocked decks, the cooldown, new card lists and draws.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/battle/CardSlot.h"
#include "tests/game/AttackTestFixtures.h"

using namespace attack_fixtures;
using game::CardDeckAnimator;

namespace {

// Runs a hero's deck inside a small battle, one frame at a time, and checks when its shuffle
// halts, what it fires and how long it waits. MakeDeck builds the battle from the JSON below,
// StepToStop carries it to the next halt, and Played counts sounds from the battle's start. Tests
// mostly follow one order: step to a stop, check sound and bullets, then step through the
// cooldown. Since these counts and the shuffle position carry over within a test, the order of its
// blocks matters. The last test covers CardSlot, which fires on a timer while it has children.
const std::string kHud = R"({"name": "hud", "id": "hud", "components": [{"type": "UIManager", "roguelikeBoard": "#board"}]})";
// The board starts inactive, so a deck fires from its first stop unless a test switches the board
// on.
const std::string kBoard = R"({"name": "board", "id": "board", "active": false})";
// A hero's deck with its four cards, as the battle hands them to it (the deck's order).
std::string DeckJson(const std::string& hero) {
    // Any hero other than inventor or wizard gets the sam_ cards, while the template path below
    // still uses the name passed in. A further hero therefore needs its own branch here.
    const std::string cards = hero == "inventor" ? R"("card:inv_bee", "card:inv_bomb", "card:inv_cog", "card:inv_sword")"
                              : hero == "wizard"
                                  ? R"("card:wiz_dagger", "card:wiz_feather", "card:wiz_ring", "card:wiz_stone")"
                                  : R"("card:sam_arrow", "card:sam_hammer", "card:sam_knife", "card:sam_shuriken")";
    // The first raw string ends inside the template's path, so the hero's name completes it:
    // "wizard" gives battle/deck_wizard. The closing braces after the card list end the "set"
    // block and then the object.
    return R"({"template": "battle/deck_)" + hero + R"(", "id": "deck", "position": [0, -4, 0], "set": {)" +
           R"("CardDeckAnimator.uiManager": "#hud", "CardDeckAnimator.cards": [)" + cards + "]}}";
}

// The runtime owns the scene that both raw pointers lead into, so they hold only as long as rt
// does. Returning a Deck by value is fine because the runtime stays at its heap address.
struct Deck {
    std::unique_ptr<engine::Runtime> rt;
    CardDeckAnimator* deck = nullptr;
    engine::GameObject* board = nullptr;
};

Deck MakeDeck(const std::string& hero = "wizard", uint64_t seed = 7) {
    Deck d;
    d.rt = MakeBattle({{"a", {0, 4}}}, {kHud, kBoard, DeckJson(hero)}, seed);
    d.deck = d.rt->activeScene()->FindObjectOfType<CardDeckAnimator>();
    // Goes through AllObjects because the board is inactive at this point and still has to be
    // found.
    for (auto* g : d.rt->activeScene()->AllObjects())
        if (g->name() == "board") d.board = g;
    return d;
}

// Adds one for each played sound whose clip path contains the given text. The total is never
// reset, so a second shot is expected as 2, not as 1.
int Played(engine::Runtime& rt, const std::string& file) {
    int n = 0;
    for (auto& p : Audio(rt).Played()) n += p.clipPath.find(file) != std::string::npos;
    return n;
}

/// The loop frame (0 .. 35 of the 36-frame shuffle) the deck reads in its next update.
int LoopFrame(const CardDeckAnimator& deck) {
    // Drops the whole loops already played and scales the rest to frames: a normalized time of 1.8
    // leaves 0.8, and 0.8 x 36 = 28.8 gives frame 28.
    float t = deck.cardAnim->GetCurrentState(0).normalizedTime;
    return static_cast<int>(std::floor((t - std::floor(t)) * 36));
}

/// Steps until the deck stops (at most maxFrames); returns the loop frame it stopped at, or -1.
int StepToStop(Deck& d, int maxFrames = 200) {
    // The shuffle runs at 30 frames a second against 60 steps, so a full loop of 36 frames takes
    // 72 steps and 200 steps cover more than two loops. Call this only on a running deck: one that
    // is already paused returns after a single step.
    for (int i = 0; i < maxFrames; ++i) {
        // Read before the step, because this is the position the deck's update will judge;
        // afterwards the animation may have moved on.
        int frame = LoopFrame(*d.deck);
        testing_support::Step(*d.rt);
        if (d.deck->IsAnimPaused()) return frame;
    }
    // The callers' check for at least 28 also fails on -1, so a deck that never stops is caught
    // there.
    return -1;
}

TEST(DeckFiring, StopsInTheWindowFiresCoolsDownAndRampsBackUp) {
    Deck d = MakeDeck();
    ASSERT_NE(d.deck->cardAnim.get(), nullptr);
    ASSERT_NE(d.deck->cardFaceRenderer(), nullptr);
    // The renderer and the deck share one material, which lets the later checks on the deck's
    // material stand for what is on screen.
    EXPECT_EQ(d.deck->cardFaceRenderer()->material.get(), d.deck->GetDeckMaterial());
    EXPECT_EQ(d.deck->pool().size(), 4u);

    // The draw happens in the first update, so the current card is read only after this step. It
    // is kept to compare with the card fired at the stop.
    testing_support::Step(*d.rt);
    const game::CardSO* drawn = d.deck->currentCycleCard();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(d.deck->GetDeckMaterial()->mainTexture.get(), drawn->artwork.get()) << "the drawn card is shown";

    int stopFrame = StepToStop(d);
    EXPECT_GE(stopFrame, 28);
    EXPECT_LE(stopFrame, 30);
    EXPECT_EQ(d.deck->cardAnim->speed, 0.f);
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 1);
    EXPECT_EQ(d.deck->lastFired(), drawn);
    EXPECT_FALSE(LiveBullets(*d.rt).empty()) << "the card's attack is on its way";

    // A pause of the battle holds the cooldown.
    d.rt->time().timeScale = 0;
    // 90 frames is longer than the whole cooldown, so a countdown running on unscaled time would
    // have ended here.
    testing_support::Step(*d.rt, 90);
    EXPECT_TRUE(d.deck->IsAnimPaused());
    d.rt->time().timeScale = 1;

    // One second of cooldown (60 frames, or 61 when the float countdown lands a hair above 0), then the Card sound
    // and the ramp from 0.35 to 1 over 0.2 s.
    int cooldownFrames = 0;
    // The limit of 100 ends the loop if the deck never resumes, and the range check below then
    // fails.
    while (d.deck->IsAnimPaused() && cooldownFrames < 100) {
        testing_support::Step(*d.rt);
        ++cooldownFrames;
    }
    EXPECT_GE(cooldownFrames, 60);
    EXPECT_LE(cooldownFrames, 61);
    EXPECT_TRUE(d.rt->log().Contains(engine::LogLevel::Info, "[CardDeckAnimator] Resuming anim"));
    EXPECT_EQ(Played(*d.rt, "card.wav"), 1);
    // The ramp has its starting speed on the very frame the pause ends. Six frames are 0.1 s, half
    // the ramp, so the next check expects 0.35 + 0.325 = 0.675.
    EXPECT_NEAR(d.deck->cardAnim->speed, 0.35f, 1e-5f);
    testing_support::Step(*d.rt, 6);
    EXPECT_NEAR(d.deck->cardAnim->speed, 0.35f + 0.65f * 0.5f, 1e-3f);
    testing_support::Step(*d.rt, 6);
    EXPECT_NEAR(d.deck->cardAnim->speed, 1.f, 1e-5f);
    // The ramp's end is compared with a tolerance above; one frame later the speed must be exactly
    // 1.
    testing_support::Step(*d.rt);
    EXPECT_EQ(d.deck->cardAnim->speed, 1.f);

    // The next loop draws again and fires again.
    EXPECT_GE(StepToStop(d), 28);
    // Exactly 2 also shows that the rest of the first loop, after the cooldown, fired nothing
    // more.
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 2);
}

// Covers two separate blocks, the visible board and PauseFiring. In both the deck goes on stopping
// and cooling down; only the Fire sound and the attack are left out.
TEST(DeckFiring, NothingIsFiredWhileTheBoardShowsOrFiringIsPausedButTheCardSoundStillPlays) {
    Deck d = MakeDeck();
    d.board->SetActive(true);
    ASSERT_GE(StepToStop(d), 28);
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 0);
    EXPECT_TRUE(LiveBullets(*d.rt).empty());
    EXPECT_EQ(d.deck->lastFired(), nullptr);
    // 61 steps cover the cooldown whether it takes 60 frames or 61.
    testing_support::Step(*d.rt, 61);
    EXPECT_FALSE(d.deck->IsAnimPaused());
    EXPECT_EQ(Played(*d.rt, "card.wav"), 1);

    // The board is hidden again before PauseFiring, so that only the pause can explain the missing
    // shot.
    d.board->SetActive(false);
    d.deck->PauseFiring();
    ASSERT_GE(StepToStop(d), 28);
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 0);
    testing_support::Step(*d.rt, 61);
    EXPECT_EQ(Played(*d.rt, "card.wav"), 2);

    d.deck->ResumeFiring();
    ASSERT_GE(StepToStop(d), 28);
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 1);
    EXPECT_FALSE(LiveBullets(*d.rt).empty());
}

TEST(DeckFiring, ReduceShuffleDelayShortensTheCooldownDownToAFloor) {
    Deck d = MakeDeck();
    d.deck->verboseLogs = true;
    d.deck->ReduceShuffleDelay(20);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.8f);
    EXPECT_TRUE(d.rt->log().Contains(engine::LogLevel::Info, "[CardDeckAnimator] animCooldownSecs=0.8"));
    d.deck->ReduceShuffleDelay(20);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.64f);
    EXPECT_TRUE(d.rt->log().Contains(engine::LogLevel::Info, "[CardDeckAnimator] animCooldownSecs=0.64"));
    // Thirty more cuts would leave about 0.0008 s, so the floor of 0.05 decides the result.
    for (int i = 0; i < 30; ++i) d.deck->ReduceShuffleDelay(20);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.05f);
    d.deck->animCooldownSecs = 1.f;
    // More than 100 percent would give 1 - 1.5 = -0.5 s; the floor keeps the cooldown positive.
    d.deck->ReduceShuffleDelay(150);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.05f);
    d.deck->animCooldownSecs = 0.7f;
    // A negative percentage changes nothing; it does not lengthen the cooldown to 0.91.
    d.deck->ReduceShuffleDelay(-30);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.7f);
    // A cut of 0 still applies the floor, lifting a cooldown that was set below it.
    d.deck->animCooldownSecs = 0.03f;
    d.deck->ReduceShuffleDelay(0);
    EXPECT_FLOAT_EQ(d.deck->animCooldownSecs, 0.05f);

    // The shorter cooldown is what the next stop waits.
    d.deck->animCooldownSecs = 0.5f;
    ASSERT_GE(StepToStop(d), 28);
    // Half a second is 30 frames, plus one for rounding. With the usual second the deck would
    // still be paused here.
    testing_support::Step(*d.rt, 31);
    EXPECT_FALSE(d.deck->IsAnimPaused());
}

// A new list clears the last fired card and shows the card back at once, but draws only in the
// next update. It also lets the current loop fire a second time.
TEST(DeckFiring, ApplyCardsListMidLoopDrawsAgainAndFiresAgainInTheSameLoop) {
    Deck d = MakeDeck();
    d.deck->verboseLogs = true;
    ASSERT_GE(StepToStop(d), 28);
    game::CardSO& stone = Card(*d.rt, "wiz_stone");
    d.deck->ApplyCardsList({&stone});
    EXPECT_EQ(d.deck->pool().size(), 1u);
    EXPECT_EQ(d.deck->lastFired(), nullptr);
    EXPECT_EQ(d.deck->GetDeckMaterial()->mainTexture.get(), d.deck->defaultBackSprite.get()) << "card back shown";
    testing_support::Step(*d.rt);
    EXPECT_EQ(d.deck->currentCycleCard(), &stone);
    EXPECT_EQ(d.deck->GetDeckMaterial()->mainTexture.get(), stone.artwork.get());
    EXPECT_TRUE(d.rt->log().Contains(engine::LogLevel::Info, "[CardDeckAnimator] Cycle 0 start → wiz_stone"));
    EXPECT_TRUE(d.deck->IsAnimPaused()) << "the running cooldown goes on";

    // After the cooldown the animation is still inside the stop window: it stops and fires the new card.
    testing_support::Step(*d.rt, 62);
    EXPECT_TRUE(d.deck->IsAnimPaused());
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 2);
    EXPECT_EQ(d.deck->lastFired(), &stone);
    EXPECT_TRUE(d.rt->log().Contains(engine::LogLevel::Info, "[CardDeckAnimator] Fired: wiz_stone"));

    // An empty list: the card back, a stop and the Fire sound, but no attack.
    d.deck->ApplyCardsList({});
    // Bullets from the two earlier shots may still be flying, so their sequence numbers are noted
    // first. Any number seen during the run but missing here would belong to a new attack.
    BulletCensus before;
    before.Look(*d.rt);
    const int fires = Played(*d.rt, "fire.wav");
    BulletCensus during;
    during.Run(*d.rt, 200);
    EXPECT_GT(Played(*d.rt, "fire.wav"), fires);
    for (uint64_t seq : during.seen) EXPECT_TRUE(before.seen.count(seq)) << "no new attack object";
    EXPECT_EQ(d.deck->GetDeckMaterial()->mainTexture.get(), d.deck->defaultBackSprite.get());
}

TEST(DeckFiring, DrawsAvoidTheCardFiredLastUnlessAllFiveDrawsHitIt) {
    Deck d = MakeDeck();
    game::CardSO& a = Card(*d.rt, "wiz_ring");
    game::CardSO& b = Card(*d.rt, "wiz_stone");
    d.deck->ApplyCardsList({&a, &b});
    // ApplyCardsList has cleared the last fired card, so a real shot is needed before there is one
    // to avoid.
    ASSERT_GE(StepToStop(d), 28);
    const game::CardSO* last = d.deck->lastFired();
    ASSERT_NE(last, nullptr);
    const int draws = 6400;
    int repeats = 0;
    // Picking does not count as firing, so the card to avoid stays the same throughout. With two
    // cards, five draws in a row hit it with chance 1/2^5 = 1/32, about 200 of 6400; the bounds
    // are 100 and 400.
    for (int i = 0; i < draws; ++i) repeats += d.deck->PickRandomCard() == last;
    EXPECT_GT(repeats, draws / 32 / 2);  // about 1 in 32
    EXPECT_LT(repeats, draws / 32 * 2);

    d.deck->avoidImmediateRepeat = false;
    repeats = 0;
    // Without the avoidance a plain draw repeats half the time, about 3200, and the bounds are
    // 2560 and 3840.
    for (int i = 0; i < draws; ++i) repeats += d.deck->PickRandomCard() == last;
    EXPECT_GT(repeats, draws * 4 / 10);
    EXPECT_LT(repeats, draws * 6 / 10);

    d.deck->avoidImmediateRepeat = true;
    d.deck->ApplyCardsList({&a});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(d.deck->PickRandomCard(), &a);
    d.deck->ApplyCardsList({});
    EXPECT_EQ(d.deck->PickRandomCard(), nullptr);
}

TEST(DeckFiring, AFrameThatJumpsOverTheStopWindowGivesNoStopInThatLoop) {
    Deck d = MakeDeck();
    testing_support::Step(*d.rt);
    // Jump the shuffle from frame 20 straight to frame 32 (past the window 28..30).
    d.deck->cardAnim->Advance(20.f / 30.f - static_cast<float>(d.deck->cardAnim->playedTime()));
    // This step lets the deck read a position before the window. It moves the shuffle by half a
    // frame, so the jump of 12 ends near 32.5.
    testing_support::Step(*d.rt);
    d.deck->cardAnim->Advance(12.f / 30.f);
    // Five steps are 2.5 shuffle frames, which stays short of frame 36, so the checks still look
    // at the loop that was jumped.
    for (int i = 0; i < 5; ++i) testing_support::Step(*d.rt);
    EXPECT_FALSE(d.deck->IsAnimPaused());
    EXPECT_EQ(d.deck->cardAnim->speed, 1.f);
    EXPECT_EQ(Played(*d.rt, "fire.wav"), 0);
    EXPECT_GE(StepToStop(d), 28) << "the next loop stops again";
}

TEST(CardSlot, FiresWhileItHoldsAChildAndSwitchesOffWithoutAHero) {
    const std::string slots = R"({"name": "slot", "components": [
            {"type": "CardSlot", "bulletTemplate": "template:attacks/hammer", "fireInterval": 1.0, "heroName": "Samurai"}]},
        {"name": "orphan", "components": [{"type": "CardSlot", "bulletTemplate": "template:attacks/hammer"}]},
        {"name": "card1"}, {"name": "card2"})";
    auto rt = MakeBattle({}, {slots});
    engine::Scene& scene = *rt->activeScene();
    engine::GameObject* slot = scene.FindObject("slot");
    auto* cs = slot->GetComponent<game::CardSlot>();
    bool orphanActive = false;
    for (auto* g : scene.AllObjects())
        if (g->name() == "orphan") orphanActive = g->activeSelf();
    EXPECT_FALSE(orphanActive);

    // Counts the bullets now in the scene. The totals below work as shot counts because the
    // earlier shots are still there at the end.
    auto hammers = [&] { return scene.FindObjectsOfType<game::Bullet>().size(); };
    EXPECT_EQ(hammers(), 0u);
    // Attaching the child fires inside SetParent itself; no step lies between this and the check.
    scene.FindObject("card1")->SetParent(slot);
    EXPECT_TRUE(cs->IsFiring());
    EXPECT_EQ(hammers(), 1u) << "the first shot comes at once";
    scene.FindObject("card2")->SetParent(slot);
    // One step short of the 1.0 s interval. A shot fired on attaching the second child would
    // already show as a second hammer.
    testing_support::Step(*rt, 59);
    EXPECT_EQ(hammers(), 1u) << "a second child starts no second routine";
    testing_support::Step(*rt, 1);
    EXPECT_EQ(hammers(), 2u);
    slot->FindChild("card1")->SetParent(nullptr);
    testing_support::Step(*rt, 60);
    EXPECT_EQ(hammers(), 3u) << "one child left: still firing";
    // Taking away the last child ends the firing at once, and the 120 steps that follow, two full
    // intervals, bring no shot.
    slot->FindChild("card2")->SetParent(nullptr);
    EXPECT_FALSE(cs->IsFiring());
    testing_support::Step(*rt, 120);
    EXPECT_EQ(hammers(), 3u);
}

}  // namespace
