// SPDX-License-Identifier: MIT
// The campaign: which level a level counter plays (past the last one too, stronger with each pass), the battle in
// that repeat, and the shape of the authored campaign: arenas and levels in step, chapters that bring in their own
// kinds and end with a boss, waves a player can see and offers every two or three waves.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Scripts/battle/UIManager.h"
#include "Scripts/enemies/EnemyHealthBar.h"
#include "Scripts/battle/LevelManager.h"
#include "tests/game/BattleFixture.h"
#include "tests/game/EnemyFixtures.h"

namespace {

using namespace battle_test;

TEST(Campaign, ACounterPlaysItsLevelAndPastTheLastTheRepeatInTurnStrongerEachPass) {
    struct Case {
        int repeatLast;
        float step, curve;
        int counter;
        int wantIndex;
        float wantStrength;
    };
    const Case cases[] = {
        {2, 0.5f, 0, 0, 0, 1.f},  {2, 0.5f, 0, 4, 4, 1.f},   // the authored levels as they are
        {2, 0.5f, 0, 5, 3, 1.5f}, {2, 0.5f, 0, 6, 4, 1.5f},  // first pass over the last two
        {2, 0.5f, 0, 7, 3, 2.f},  {2, 0.5f, 0, 10, 4, 2.5f},  // each pass stronger
        {2, 0.3f, 0.05f, 5, 3, 1.35f}, {2, 0.3f, 0.05f, 9, 3, 2.35f},  // the curve: 1 + 0.3 p + 0.05 p^2
        {2, 0.f, 0.1f, 25, 3, 13.1f},                     // pass 11 of a curve alone
        {0, 0.5f, 0, 9, 4, 1.f},                           // no repeat: the last level, as authored
        {9, 0.25f, 0, 5, 0, 1.25f},                        // a repeat longer than the list takes every level
        {2, -1.f, -1.f, 5, 3, 1.f},                        // a negative step or curve never weakens
        {2, 0.5f, 0, -3, 0, 1.f},
    };
    for (const Case& c : cases) {
        game::LevelManager lm;
        lm.levels.resize(5);
        lm.repeatLast = c.repeatLast;
        lm.repeatStrengthStep = c.step;
        lm.repeatStrengthCurve = c.curve;
        const auto choice = lm.LevelFor(c.counter);
        EXPECT_EQ(choice.index, c.wantIndex) << "counter " << c.counter << " repeat " << c.repeatLast;
        EXPECT_FLOAT_EQ(choice.strength, c.wantStrength) << "counter " << c.counter << " repeat " << c.repeatLast;
    }
    game::LevelManager none;
    EXPECT_EQ(none.LevelFor(3).index, 0);
    // The last counter of a steep curve: huge, but a number (the battle holds health and attack to the int range).
    game::LevelManager steep;
    steep.levels.resize(5);
    steep.repeatLast = 1;
    steep.repeatStrengthCurve = 10.f;
    const float top = steep.LevelFor(INT32_MAX).strength;
    EXPECT_TRUE(std::isfinite(top));
    EXPECT_GT(top, 1e18f);
}

// Counter 3 on two levels is one past the first repeat. With repeatLast 1 the index stays at 1,
// and the second pass gives a strength of 1 + 2 * 0.5 = 2, which the unit's health and attack then
// show.
TEST(Campaign, InTheRepeatUnitsAreStrongerTheCaptionCountsOnAndTheWinStaysInTheLastArena) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    p.SetInt("NextLevelIndex", 3);  // two levels, the last one repeating: its second pass
    p.SetInt("Arena_Index", 1);     // the last of the fixture's two arenas, at its last match
    p.SetInt("Arena_Match_Index", 9);
    p.SetInt("battlesTotal", 10);
    const std::string levels = "[{\"waves\": [" + WaveJson(1) + "]}, {\"waves\": [" + WaveJson(2) + "]}]";
    // The last argument starts with a comma because it is a fragment that continues a JSON object,
    // not an object by itself.
    Battle b = LoadBattle(*rt, levels, R"(, "repeatLast": 1, "repeatStrengthStep": 0.5)");
    EXPECT_EQ(b.gm.currentLevelIndex(), 1);
    EXPECT_FLOAT_EQ(b.gm.strength(), 2.f);
    PickHero(b, "Wizard");
    // An assert, because front() on an empty list below would be undefined behaviour.
    ASSERT_TRUE(StepUntil(*rt, [&] { return !LiveUnits(b.gm).empty(); }));
    EXPECT_EQ(LiveUnits(b.gm).front()->health, 20) << "10 health at twice the strength";
    EXPECT_EQ(LiveUnits(b.gm).front()->attack, 10);
    // The caption follows the running counter, 3 + 1, and not the index of the level played, which
    // would read as 2.
    EXPECT_EQ(LabelText(b.ui.levelTxt), "Lvl 4");
    Kill(b, 2);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.winStarted(); }, 30));
    // A default of -1 keeps a missing key apart from a stored 0.
    EXPECT_EQ(p.GetInt("Arena_Index", -1), 1) << "the repeat plays on in the last arena";
    // Match 9 was the arena's last, so the match index wraps to 0 although there is no further
    // arena to move to.
    EXPECT_EQ(p.GetInt("Arena_Match_Index", -1), 0);
    // The counter itself does not wrap; it goes from 3 to 4, which is what makes the next pass
    // stronger.
    EXPECT_EQ(p.GetInt("NextLevelIndex", -1), 4);
}

// ---- The authored campaign -------------------------------------------------------------------------------------

nlohmann::json FindComponent(const nlohmann::json& node, const std::string& type) {
    // Depth-first search: an object whose own type matches wins over anything nested in it. The
    // result is a copy, and members of an object are visited in key order, so with several matches
    // the first by key is returned. A type that is not a string would throw.
    if (node.is_object()) {
        if (node.value("type", "") == type) return node;
        for (auto& [k, v] : node.items())
            if (auto found = FindComponent(v, type); !found.is_null()) return found;
    } else if (node.is_array()) {
        for (auto& v : node)
            if (auto found = FindComponent(v, type); !found.is_null()) return found;
    }
    // Converts to a JSON null, which the recursive calls above read as "not here, try the next
    // branch".
    return nullptr;
}

struct Campaign {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeGameRuntime(1);
    // Uses rt, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    game::LevelSet* set = rt->assets().Find<game::LevelSet>("levels", "campaign");
    nlohmann::json lobby;
    std::vector<int> matchesPerArena;
    std::vector<int> levelOrder;

    Campaign() {
        std::ifstream in(rt->options().dataDir + "/scenes/Lobby.json");
        lobby = FindComponent(nlohmann::json::parse(in), "ArenaProgress");
        matchesPerArena = lobby.at("matchesPerArena").get<std::vector<int>>();
        levelOrder = lobby.at("levelOrderByGlobalMatch").get<std::vector<int>>();
    }
    static bool IsBoss(const game::EnemySO* kind) {
        return kind && kind->enemyTemplate && kind->enemyTemplate.root->GetComponentInChildren<game::EnemyHealthBar>(true);
    }
};

// One level per match, in play order, the repeat in the last arena and a boss ending each arena are checked when
// the data loads (Scripts/CampaignRules.cpp, refused in BadDataTableTest); what is left here is the campaign's design.
TEST(Campaign, EachArenaBringsInItsOwnKindsAndEndsWithItsOwnBoss) {
    Campaign c;
    ASSERT_NE(c.set, nullptr);
    std::set<const game::EnemySO*> seen, bosses;
    int first = 0;
    for (size_t a = 0; a < c.matchesPerArena.size(); ++a) {
        SCOPED_TRACE("arena " + std::to_string(a));
        // Inclusive bounds: arenas of 3 and 2 matches would cover levels 0..2 and then 3..4.
        const int last = first + c.matchesPerArena[a] - 1;
        bool newKind = false;
        for (int i = first; i <= last; ++i) {
            const auto& waves = c.set->levels[i].waves;
            for (size_t w = 0; w < waves.size(); ++w)
                for (const auto& e : waves[w].enemies) {
                    const game::EnemySO* kind = e.enemy.get();
                    const bool bossWave = i == last && w + 1 == waves.size();
                    if (Campaign::IsBoss(kind)) {
                        EXPECT_TRUE(bossWave) << "a boss walks only in the last wave of an arena's last level (level "
                                              << i << ")";
                        EXPECT_EQ(e.count, 1);
                        EXPECT_TRUE(bosses.insert(kind).second) << "every arena has a boss of its own";
                    } else {
                        // The insert has to run for each enemy so that seen stays complete; |=
                        // does not short-circuit as || would. Bosses don't get here, so a new boss
                        // alone does not count as the chapter's new kind.
                        newKind |= seen.insert(kind).second;
                    }
                }
        }
        EXPECT_TRUE(newKind) << "the chapter brings in a kind not met before";
        // The set is cumulative, so after arena index 1 it must hold exactly 2 bosses.
        EXPECT_EQ(bosses.size(), a + 1) << "the arena ends with a boss";
        first = last + 1;
    }
    EXPECT_GE(seen.size(), 10u);
}

// How many units a wave holds and how often offers come is the campaign's tuning (tools/make_levels.py); what
// the board can show is a rule: an offer holds one card per option, at most as many as the board has slots.
TEST(Campaign, EveryOfferFitsTheOfferBoard) {
    Campaign c;
    ASSERT_NE(c.set, nullptr);
    auto rt = testing_support::MakeGameRuntime();
    const engine::Scene* game = rt->ScenePrototype("Game");
    ASSERT_NE(game, nullptr);
    size_t slots = 0;
    for (engine::GameObject* o : game->AllObjects())
        if (auto* ui = o->GetComponent<game::UIManager>()) slots = ui->offeredCardSlots.size();
    ASSERT_GT(slots, 0u);
    for (size_t i = 0; i < c.set->levels.size(); ++i)
        for (const auto& wave : c.set->levels[i].waves)
            if (wave.RoguelikeBool) {
                EXPECT_LE(wave.roguelikeOptions.size(), slots) << "level " << i;
            }
}

// The unit has 400 health and stands still, so the two hits of 100 and 300 give exact fractions:
// 0.75 and then 0.
TEST(EnemyUnit, ABossBarShrinksTowardItsLeftEndWithItsHealthAndGoesAtTheKillingHit) {
    using namespace enemy_fixtures;
    auto rt = Field(Unit("boss", 0.f, 2.f, "goblin_king", {{"health", "400"}, {"moveSpeed", "0"}}));
    testing_support::Step(*rt);
    engine::GameObject* bar = Root(*rt, "boss")->FindChild("health_bar");
    ASSERT_NE(bar, nullptr);
    auto* hb = bar->GetComponent<game::EnemyHealthBar>();
    ASSERT_NE(hb, nullptr);
    engine::GameObject* fill = hb->fill.get();
    ASSERT_NE(fill, nullptr);
    // Taken at full health, as the position that the later shift is measured from.
    const float restX = fill->localPosition().x;
    EXPECT_FLOAT_EQ(fill->localScale().x, 1.f);

    Unit(*rt, "boss")->ApplyDamage(100);
    testing_support::Step(*rt);
    EXPECT_FLOAT_EQ(hb->Shown(), 0.75f);
    EXPECT_FLOAT_EQ(fill->localScale().x, 0.75f);
    // The fill scales about its centre, so losing a quarter of the width would pull in both ends
    // by an eighth. Moving the centre left by that eighth keeps the left end at restX - fullWidth
    // / 2.
    EXPECT_FLOAT_EQ(fill->localPosition().x, restX - 0.25f * hb->fullWidth / 2) << "the left end stays put";

    Unit(*rt, "boss")->ApplyDamage(300);
    testing_support::Step(*rt);
    // The two hits add up to exactly 400, so this also covers health that lands on 0 and not below
    // it.
    EXPECT_FALSE(bar->activeSelf()) << "no bar over a dying boss";
}

}  // namespace
