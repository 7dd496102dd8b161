#pragma once
// A small battle scene for the battle tests: the controller, the roguelike manager, the HUD's boards, three decks in
// their holders and a test enemy kind whose template is a bare unit (an EnemyBehaviour on the root's child).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Scripts/CardDeckAnimator.h"
#include "Scripts/EnemyBehaviour.h"
#include "Scripts/EnemySO.h"
#include "Scripts/GameManager.h"
#include "Scripts/RoguelikeManager.h"
#include "Scripts/UIManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

namespace battle_test {

/// Adds the enemy kind "enemy:<name>" whose template is a bare unit; moveSpeed 0 keeps it where it spawned.
inline game::EnemySO* AddTestEnemy(engine::Runtime& rt, const std::string& name, int health = 10, int gold = 2) {
    engine::GameObject* root = rt.templates().CreateObject("test_" + name);
    engine::GameObject* body = rt.templates().CreateObject("Body", root);
    body->AddComponent<game::EnemyBehaviour>();
    auto rec = std::make_unique<game::EnemySO>();
    rec->health = health;
    rec->attack = 5;
    rec->moveSpeed = 0;
    rec->rewardedGold = gold;
    rec->enemyTemplate.root = root;
    rec->enemyTemplate.path = "test/" + name;
    return rt.assets().Add("enemy", name, std::move(rec));
}

/// A wave of `count` test units, marked for an offer when `offer` is set (with three UpgradeCard slots).
inline std::string WaveJson(int count, bool offer = false, const std::string& options = "") {
    std::string opts = options.empty() ? R"([{"type": "UpgradeCard"}, {"type": "UpgradeCard"}, {"type": "ReduceCooldown"}])"
                                       : options;
    std::string s = R"({"enemies": [{"enemy": "enemy:unit", "count": )" + std::to_string(count) + "}]";
    if (offer) s += R"(, "RoguelikeBool": true, "roguelikeOptions": )" + opts;
    return s + "}";
}

/// The battle scene around the given levels JSON array.
inline std::string BattleScene(const std::string& levels) {
    return R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Levels", "id": "lm", "components": [{"type": "LevelManager", "levels": )" +
           levels + R"(}]},
    {"name": "Enemies", "id": "enemies"},
    {"name": "Area", "id": "area", "components": [{"type": "SpriteRenderer"}]},
    {"name": "HUD", "id": "hud", "components": [{"type": "UIManager", "gameManager": "#gm", "roguelikeManager": "#rm",
        "roguelikeBoard": "#board", "winBoard": "#win", "loseBoard": "#lose", "offeredCardSlots": ["#s0", "#s1", "#s2"],
        "emptyOfferedSprite": "sprite:ui/slot_empty"}],
     "children": [
        {"name": "Board", "id": "board", "active": false, "children": [
            {"name": "Slot0", "id": "s0"}, {"name": "Slot1", "id": "s1"}, {"name": "Slot2", "id": "s2"}]},
        {"name": "Win", "id": "win", "active": false},
        {"name": "Lose", "id": "lose", "active": false}]},
    {"name": "Decks", "children": [
        {"name": "InventorHolder", "children": [{"name": "InventorDeck", "id": "dInv",
            "components": [{"type": "CardDeckAnimator", "deckType": "Inventor"}]}]},
        {"name": "WizardHolder", "children": [{"name": "WizardDeck", "id": "dWiz",
            "components": [{"type": "CardDeckAnimator", "deckType": "Wizard"}]}]},
        {"name": "SamuraiHolder", "children": [{"name": "SamuraiDeck", "id": "dSam",
            "components": [{"type": "CardDeckAnimator", "deckType": "Samurai"}]}]}]},
    {"name": "Badges", "id": "badges", "children": [
        {"name": "InventorBadge", "id": "invSlot"}, {"name": "SamuraiBadge", "id": "samSlot"}]},
    {"name": "Game", "id": "gm", "components": [{"type": "GameManager", "levelManager": "#lm", "uIManager": "#hud",
        "roguelikeManager": "#rm", "cardDeckAnimators": ["#dInv", "#dWiz", "#dSam"], "enemyParent": "#enemies",
        "AreaImage": "#area", "_areaSprites": ["sprite:field/arena_0", "sprite:field/arena_1"]}]},
    {"name": "Roguelike", "id": "rm", "components": [{"type": "RoguelikeManager", "uiManager": "#hud",
        "cardDeckAnimators": ["#dInv", "#dWiz", "#dSam"],
        "inventorSO": "hero:Inventor", "wizardSO": "hero:Wizard", "samuraiSO": "hero:Samurai",
        "inventorCards": ["card:inv_bee", "card:inv_bomb", "card:inv_cog", "card:inv_sword"],
        "wizardCards": ["card:wiz_dagger", "card:wiz_feather", "card:wiz_ring", "card:wiz_stone"],
        "samuraiCards": ["card:sam_arrow", "card:sam_hammer", "card:sam_knife", "card:sam_shuriken"],
        "healthUpCard": "card:health_up",
        "SamuraiRSlot": "#samSlot", "InventorSlot": "#invSlot", "SamuraiRSlotParent": "#badges"}]}
]})";
}

/// A runtime with the real data, the test enemy kind and the lobby's first-run card unlocks.
inline std::unique_ptr<engine::Runtime> MakeBattleRuntime(uint64_t seed = 7) {
    auto rt = testing_support::MakeGameRuntime(seed);
    AddTestEnemy(*rt, "unit");
    auto& p = *rt->Get<engine::Prefs>();
    for (const char* k : {"inv_bee", "wiz_dagger", "sam_knife"}) {
        p.SetInt(k, 1);
        p.SetInt(std::string(k) + "_level", 1);
    }
    return rt;
}

struct Battle {
    engine::Runtime& rt;
    game::GameManager& gm;
    game::RoguelikeManager& rm;
    game::UIManager& ui;
    engine::Prefs& prefs;
    engine::GameObject& board;

    game::CardDeckAnimator& deck(int i) const { return *gm.cardDeckAnimators[i].get(); }
};

/// Loads the battle scene (the controller wakes and chooses its level).
inline Battle LoadBattle(engine::Runtime& rt, const std::string& levels) {
    testing_support::LoadFixtureScene(rt, BattleScene(levels), "Game");
    engine::Scene& s = *rt.activeScene();
    auto& ui = *s.FindObjectOfType<game::UIManager>(true);
    return Battle{rt,
                  *s.FindObjectOfType<game::GameManager>(true),
                  *s.FindObjectOfType<game::RoguelikeManager>(true),
                  ui,
                  *rt.Get<engine::Prefs>(),
                  *ui.roguelikeBoard.get()};
}

/// Steps frames until cond holds (at most `limit` frames); true when it held.
template <class F>
bool StepUntil(engine::Runtime& rt, F cond, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
        if (cond()) return true;
        rt.Step();
    }
    return cond();
}

/// Every unit of the battle (the grandchildren of the enemy parent) that is not dying yet.
inline std::vector<game::EnemyBehaviour*> LiveUnits(game::GameManager& gm) {
    std::vector<game::EnemyBehaviour*> out;
    for (auto* wave : gm.enemyParent->children())
        for (auto* unit : wave->children())
            if (auto* eb = unit->GetComponentInChildren<game::EnemyBehaviour>(true);
                eb && !eb->IsDying() && !unit->IsDestroying())
                out.push_back(eb);
    return out;
}

/// Moves every unit off the spawn line (as walking would), so the next spawn points are free.
inline void ClearSpawnLine(game::GameManager& gm) {
    for (auto* wave : gm.enemyParent->children())
        for (auto* unit : wave->children()) {
            engine::Vec3 p = unit->position();
            if (p.y > gm.enemySpawnY - 1) unit->SetPosition({p.x, gm.enemySpawnY - 2, p.z});
        }
}

/// Every unit root in spawn order (wave by wave, then child order).
inline std::vector<engine::GameObject*> UnitRoots(game::GameManager& gm) {
    std::vector<engine::GameObject*> out;
    for (auto* wave : gm.enemyParent->children())
        for (auto* unit : wave->children()) out.push_back(unit);
    return out;
}

/// Ends the hero pick by choosing a hero and steps until the board has closed.
inline void PickHero(Battle& b, const std::string& hero) {
    ASSERT_TRUE(StepUntil(b.rt, [&] { return b.board.activeSelf(); }, 10));
    b.ui.OnOfferedCardClicked(hero);
    ASSERT_TRUE(StepUntil(b.rt, [&] { return !b.board.activeSelf(); }, 120));
    testing_support::Step(b.rt);
}

/// Kills n live units through ApplyDamage and steps until the controller has counted them.
inline void Kill(Battle& b, int n) {
    const int want = b.gm.totalKills() + n;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(StepUntil(b.rt, [&] { return !LiveUnits(b.gm).empty(); })) << "no unit to kill";
        LiveUnits(b.gm).front()->ApplyDamage(100000);
    }
    ASSERT_TRUE(StepUntil(b.rt, [&] { return b.gm.totalKills() >= want; })) << "kills not counted";
}

}  // namespace battle_test
