// SPDX-License-Identifier: MIT
#pragma once
// A small battle scene for the battle tests: the controller, the roguelike manager, the HUD's boards, three decks in
// their holders and a test enemy kind whose template is a bare unit (an EnemyBehaviour on the root's child).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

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
    // A count of 0 is written as a wave with no entries (an entry declares at least one unit).
    std::string s = count == 0 ? std::string(R"({"enemies": [])")
                               : R"({"enemies": [{"enemy": "enemy:unit", "count": )" + std::to_string(count) + "}]";
    if (offer) s += R"(, "RoguelikeBool": true, "roguelikeOptions": )" + opts;
    return s + "}";
}

/// The battle scene around the given levels JSON array: a HUD canvas with its labels, bar, three boards, and the
/// pause button with its board. `levelFields` adds fields to the level manager (", \"repeatLast\": 2").
inline std::string BattleScene(const std::string& levels, const std::string& levelFields = "") {
    auto rect = [](const char* pos, const char* size) {
        return std::string(R"({"type": "RectTransform", "anchoredPosition": )") + pos + R"(, "sizeDelta": )" + size + "}";
    };
    auto label = [&](const char* name, const char* id, const char* pos) {
        return std::string(R"({"name": ")") + name + R"(", "id": ")" + id + R"(", "components": [)" +
               rect(pos, "[400, 60]") + R"(, {"type": "Text", "text": "-"}]})";
    };
    auto slot = [&](int i, const char* pos) {
        std::string n = std::to_string(i);
        return R"({"name": "Slot)" + n + R"(", "id": "s)" + n + R"(", "components": [)" + rect(pos, "[200, 280]") +
               R"(, {"type": "Image"}, {"type": "Button"}], "children": [{"name": "Caption", "id": "c)" + n +
               R"(", "components": [)" + rect("[0, -170]", "[240, 50]") + R"(, {"type": "Text"}]}, {"name": "Info", "id": "i)" +
               n + R"(", "components": [)" + rect("[0, -220]", "[240, 40]") + R"(, {"type": "Text"}]}]})";
    };
    return R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Levels", "id": "lm", "components": [{"type": "LevelManager", "levels": )" +
           levels + levelFields + R"(}]},
    {"name": "Enemies", "id": "enemies"},
    {"name": "Area", "id": "area", "components": [{"type": "SpriteRenderer"}]},
    {"name": "HUD", "id": "hud", "components": [{"type": "UIManager", "gameManager": "#gm", "roguelikeManager": "#rm",
        "bgObject": "#area", "coinsTxt": "#coins", "gemsTxt": "#gems", "levelTxt": "#level", "waveTxt": "#wave",
        "slider": "#bar", "healthTxt": "#health", "roguelikeText": "#title",
        "roguelikeBoard": "#board", "winBoard": "#win", "loseBoard": "#lose", "loseSubtitleTxt": "#loseLine", "offeredCardSlots": ["#s0", "#s1", "#s2"],
        "offeredCardSlotTxt": ["#c0", "#c1", "#c2"], "offeredCardSlotInfo": ["#i0", "#i1", "#i2"],
        "emptyOfferedSprite": "sprite:ui/slot_empty", "pauseBoard": "#pause", "pauseButton": "#pauseBtn"}]},
    {"name": "Canvas", "components": [)" +
           rect("[0, 0]", "[1080, 1920]") + R"(, {"type": "Canvas"}], "children": [
        )" + label("Coins", "coins", "[-300, 900]") + ", " + label("Gems", "gems", "[300, 900]") + ", " +
           label("Level", "level", "[0, 900]") + ", " + label("Wave", "wave", "[0, 820]") + ", " +
           label("Health", "health", "[-300, 820]") + R"(,
        {"name": "Bar", "id": "bar", "components": [)" +
           rect("[0, 760]", "[400, 30]") + R"(, {"type": "Slider", "fillRect": "#fill"}], "children": [
            {"name": "Fill", "id": "fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [0, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}]},
        {"name": "Board", "id": "board", "active": false, "components": [)" +
           rect("[0, 0]", "[1080, 1920]") + R"(, {"type": "Image", "color": "#00000080"}], "children": [
            )" + label("Title", "title", "[0, 400]") + ", " + slot(0, "[-300, 0]") + ", " + slot(1, "[0, 0]") + ", " +
           slot(2, "[300, 0]") + R"(]},
        {"name": "Win", "id": "win", "active": false, "components": [)" +
           rect("[0, 0]", "[800, 600]") + R"(, {"type": "Image"}], "children": [
            {"name": "Next", "id": "next", "components": [)" +
           rect("[0, -100]", "[300, 100]") + R"(, {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "#hud", "method": "UIManager.RestartGame"}]}]}]},
        {"name": "Lose", "id": "lose", "active": false, "components": [)" +
           rect("[0, 0]", "[800, 600]") + R"(, {"type": "Image"}], "children": [
            {"name": "Line", "id": "loseLine", "components": [)" + rect("[0, 150]", "[700, 60]") +
           R"(, {"type": "Text", "text": "The fortress has fallen"}]},
            {"name": "Continue", "id": "continue", "components": [)" +
           rect("[0, -100]", "[300, 100]") + R"(, {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "#hud", "method": "UIManager.OnClickContinue"}]}]}]},
        {"name": "PauseButton", "id": "pauseBtn", "components": [)" +
           rect("[450, 880]", "[100, 100]") + R"(, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "#gm", "method": "GameManager.PauseBattle"}]}]},
        {"name": "Pause", "id": "pause", "active": false, "components": [)" +
           rect("[0, 0]", "[1080, 1920]") + R"(, {"type": "Image", "color": "#00000080"}], "children": [
            {"name": "Resume", "id": "resume", "components": [)" +
           rect("[0, 100]", "[300, 100]") + R"(, {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "#gm", "method": "GameManager.ResumeBattle"}]}]},
            {"name": "GiveUp", "id": "giveUp", "components": [)" +
           rect("[0, -100]", "[300, 100]") + R"(, {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "#gm", "method": "GameManager.GiveUpBattle"}]}]}]}]},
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
        "healthUpCard": "card:health_up",
        "SamuraiRSlot": "#samSlot", "InventorSlot": "#invSlot", "SamuraiRSlotParent": "#badges"}]}
]})";
}

/// A runtime with the real data, the test enemy kind and the lobby's first-run card unlocks.
inline std::unique_ptr<engine::Runtime> MakeBattleRuntime(uint64_t seed = 7) {
    auto rt = testing_support::MakeGameRuntime(seed);
    AddTestEnemy(*rt, "unit");
    auto& p = rt->prefs();
    for (const char* k : {"inv_bee", "wiz_dagger", "sam_knife"}) {
        p.SetInt(k, 1);
        p.SetInt(std::string(k) + "_level", 1);
    }
    return rt;
}

/// The text a label of the scene shows.
inline std::string LabelText(const engine::Ref<engine::Text>& label) { return label ? label->text : "<missing>"; }

struct Battle {
    engine::Runtime& rt;
    game::GameManager& gm;
    game::RoguelikeManager& rm;
    game::UIManager& ui;
    engine::Prefs& prefs;
    engine::GameObject& board;

    game::CardDeckAnimator& deck(int i) const { return *gm.cardDeckAnimators[i].get(); }
    engine::GameObject& slot(int i) const { return *ui.offeredCardSlots[i].get(); }
    std::string caption(int i) const { return LabelText(ui.offeredCardSlotTxt[i]); }
    std::string info(int i) const { return LabelText(ui.offeredCardSlotInfo[i]); }
};

/// The battle of the active scene.
inline Battle CurrentBattle(engine::Runtime& rt) {
    engine::Scene& s = *rt.activeScene();
    auto& ui = *s.FindObjectOfType<game::UIManager>(true);
    return Battle{rt,
                  *s.FindObjectOfType<game::GameManager>(true),
                  *s.FindObjectOfType<game::RoguelikeManager>(true),
                  ui,
                  rt.prefs(),
                  *ui.roguelikeBoard.get()};
}

/// Loads the battle scene (the controller wakes and chooses its level).
inline Battle LoadBattle(engine::Runtime& rt, const std::string& levels, const std::string& levelFields = "") {
    testing_support::LoadFixtureScene(rt, BattleScene(levels, levelFields), "Game");
    return CurrentBattle(rt);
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

/// Taps offer slot i with an injected press and release, as a player would.
inline void TapSlot(Battle& b, int i) { ASSERT_TRUE(testing_support::Tap(b.rt, b.slot(i))); }

/// Steps until the offer board has closed and one more frame (the waiter resumes after the board's flag is off).
inline void WaitBoardClosed(Battle& b) {
    ASSERT_TRUE(StepUntil(b.rt, [&] { return !b.board.activeSelf(); }, 120));
    testing_support::Step(b.rt);
}

/// Ends the hero pick by tapping the slot of a hero (0 Inventor, 1 Wizard) and waits for the board to close.
inline void PickHero(Battle& b, const std::string& hero) {
    ASSERT_TRUE(StepUntil(b.rt, [&] { return b.board.activeSelf(); }, 10));
    testing_support::Step(b.rt, 30);  // the board has come in
    int index = hero == "Inventor" ? 0 : hero == "Wizard" ? 1 : 2;
    ASSERT_EQ(b.caption(index), hero);
    TapSlot(b, index);
    WaitBoardClosed(b);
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
