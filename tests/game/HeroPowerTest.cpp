// SPDX-License-Identifier: MIT
// Hero powers: kills fill the ring around a fielded hero's portrait, a tap on the charged portrait fires the power
// once per charge from the hero's deck, and the power does what its data says; the hero pick and an offer that
// brings a hero in show its four cards with their levels (locked ones dimmed) and its power.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/attacks/HeroSummary.h"
#include "Scripts/battle/HeroPower.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioOut.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/input/InputQueue.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

/// A hero's power object on the fixture's canvas: a portrait with a button and a ring, as the battle HUD has.
HeroPower& AddPower(Battle& b, const std::string& hero, int deckIndex) {
    engine::Scene& s = *b.rt.activeScene();
    engine::GameObject* canvas = nullptr;
    for (engine::GameObject* root : s.Roots())
        if (root->name() == "Canvas") canvas = root;
    engine::GameObject* go = s.CreateObject(hero + "Power", canvas);
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
    engine::GameObject* portrait = s.CreateObject("Portrait", go);
    portrait->AddComponent<engine::RectTransform>()->SetSizeDelta({150, 150});
    portrait->AddComponent<engine::Image>();
    auto* button = portrait->AddComponent<engine::Button>();
    // The long-press test below depends on this half second: it checks after 20 frames (0.33 s)
    // and again after 35 (0.58 s).
    button->longPressSeconds = 0.5f;
    engine::GameObject* info = s.CreateObject("Info", go);
    info->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 150});
    auto* infoText = info->AddComponent<engine::Text>();
    // The scene's sounds, so the power's own can be heard.
    if (!SoundManager::Instance(b.rt)) {
        // A sound manager is made only when the scene has none, so a second call to this helper
        // reuses the first one.
        engine::GameObject* sounds = s.CreateObject("Sounds");
        auto* source = sounds->AddComponent<engine::AudioSource>();
        sounds->AddComponent<SoundManager>()->sfxSource = source;
    }
    // The component is added first and its fields are filled in afterwards. Callers step the
    // runtime only once this function has returned, so the power's first update sees all of them
    // set.
    auto* power = go->AddComponent<HeroPower>();
    power->hero = b.rt.assets().Find<HeroSO>("hero", hero);
    power->gameManager = &b.gm;
    // The deck index must belong to the same hero as the name: the tests pass 2 for the Samurai
    // and 1 for the Wizard.
    power->deck = &b.deck(deckIndex);
    power->portrait = portrait;
    power->button = button;
    // The portrait doubles as the ring, so the lights are looked for among the portrait's
    // children. LitLights counts them there.
    power->ring = portrait;
    power->lights = 8;
    power->info = info;
    power->infoText = infoText;
    return *power;
}

// The hero must exist in the data and have a power, as neither pointer is checked here.
const HeroPowerSO& PowerOf(Battle& b, const std::string& hero) {
    return *b.rt.assets().Find<HeroSO>("hero", hero)->power.get();
}

/// Taps the portrait as a player would; false when it is not on the screen.
bool TapPortrait(Battle& b, HeroPower& power) { return testing_support::Tap(b.rt, *power.portrait.get()); }

// A light counts as lit when its red and green match the power's lit colour; blue and alpha are
// not compared. Children without an image are skipped.
int LitLights(HeroPower& power) {
    int lit = 0;
    for (engine::GameObject* light : power.ring->children())
        if (auto* img = light->GetComponent<engine::Image>(); img && img->color.r == power.lightOn.r &&
                                                              img->color.g == power.lightOn.g)
            ++lit;
    return lit;
}

}  // namespace

TEST(HeroPower, KillsChargeTheRingAndATapFiresOncePerCharge) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(40) + "]}]");
    HeroPower& power = AddPower(b, "Samurai", 2);
    testing_support::Step(*rt);
    EXPECT_FALSE(power.portrait->activeSelf()) << "hidden while the hero is not fielded";
    b.prefs.SetInt("NextLevelIndex", 0);
    PickHero(b, "Wizard");
    testing_support::Step(*rt);
    EXPECT_FALSE(power.IsFielded());
    // The Samurai joins (an offer's tap would do the same): kills before it do not count.
    Kill(b, 2);
    // This is the deck index given to AddPower above. Fielding that deck is what makes the
    // portrait appear, and the two earlier kills must leave the charge at 0.
    b.gm.ActivateDeckAnimatorParent(2);
    testing_support::Step(*rt);
    ASSERT_TRUE(power.IsFielded());
    EXPECT_TRUE(power.portrait->activeSelf());
    EXPECT_EQ(power.charge(), 0);

    const HeroPowerSO& data = PowerOf(b, "Samurai");
    // With fewer than two kills per charge, half of it would round down to 0 and the half-filled
    // ring would test nothing.
    ASSERT_GE(data.chargeKills, 2);
    Kill(b, data.chargeKills / 2);
    testing_support::Step(*rt);
    EXPECT_EQ(power.charge(), data.chargeKills / 2);
    // Integer division rounds the lights down. If a charge took 25 kills, half would be 12 and 12
    // * 8 / 25 gives 3 lights.
    EXPECT_EQ(LitLights(power), data.chargeKills / 2 * 8 / data.chargeKills) << "the ring fills by kills";
    // The tap must land on the portrait, which is on the screen before it is charged. The check
    // that follows then shows that the power itself held back, not that the tap missed.
    ASSERT_TRUE(TapPortrait(b, power));
    EXPECT_EQ(power.firedCount(), 0) << "not charged yet";

    // The missing kills plus three more. With a charge of 25 that is 13 + 3 = 16 on top of 12, or
    // 28 in all, and the charge must still read 25.
    Kill(b, data.chargeKills - data.chargeKills / 2 + 3);
    testing_support::Step(*rt);
    EXPECT_TRUE(power.IsCharged());
    EXPECT_EQ(power.charge(), data.chargeKills) << "the charge stops at full";
    EXPECT_EQ(LitLights(power), 8);

    // Under the pause board the tap reaches nothing, and the power keeps its charge.
    b.gm.PauseBattle();
    testing_support::Step(*rt, 30);
    // Fire is called directly, without going through the button, so the power itself has to refuse
    // while the battle is paused.
    power.Fire();
    EXPECT_EQ(power.firedCount(), 0);
    b.gm.ResumeBattle();
    testing_support::Step(*rt, 30);

    // A long press tells what the power does, and fires nothing.
    const engine::Vec2 at = testing_support::ScreenCenterOf(*rt, *power.portrait.get());
    // Press and release are queued separately so that the hold can be checked partway through, on
    // both sides of the half second.
    rt->input().PushPress(at);
    testing_support::Step(*rt, 20);
    EXPECT_FALSE(power.InfoShowing()) << "a third of a second is no long press yet";
    testing_support::Step(*rt, 15);
    EXPECT_TRUE(power.InfoShowing());
    EXPECT_NE(power.infoText->text.find(data.powerName), std::string::npos);
    EXPECT_NE(power.infoText->text.find(data.EffectText()), std::string::npos);
    // The text shows the current charge before the slash. The power is full at this point, so that
    // number equals the kills needed.
    EXPECT_NE(power.infoText->text.find("(" + std::to_string(data.chargeKills) + "/"), std::string::npos);
    rt->input().PushRelease(at);
    testing_support::Step(*rt);
    EXPECT_EQ(power.firedCount(), 0) << "the release of a long press is no tap";
    // The display time is turned into frames at 60 per second, with two spare frames for rounding.
    testing_support::Step(*rt, static_cast<int>(power.infoSeconds * 60) + 2);
    EXPECT_FALSE(power.InfoShowing()) << "the text goes after its seconds";

    // Other bullets may already be flying, so the test looks for an increase and not for a fixed
    // number.
    const size_t bulletsBefore = rt->activeScene()->FindObjectsOfType<Bullet>().size();
    ASSERT_TRUE(TapPortrait(b, power));
    EXPECT_EQ(power.firedCount(), 1);
    EXPECT_GT(rt->activeScene()->FindObjectsOfType<Bullet>().size(), bulletsBefore) << "the slash is on its way";
    EXPECT_EQ(power.charge(), 0) << "a new charge begins";
    EXPECT_FALSE(power.IsCharged());
    ASSERT_TRUE(TapPortrait(b, power));
    EXPECT_EQ(power.firedCount(), 1) << "once per charge";
    // Its own sound played.
    const auto& played = dynamic_cast<engine::RecordingAudioOut&>(rt->audio()).Played();
    // The recorder holds what was played during the whole run, so the power's sound is searched
    // for by its file name and not expected to be the last entry.
    EXPECT_TRUE(std::any_of(played.begin(), played.end(),
                            [](const auto& p) { return p.clipPath.find("power_slash") != std::string::npos; }));
}

TEST(HeroPower, TheFrostFreezesEveryEnemyForItsSecondsAndHurtsItByItsDamage) {
    auto rt = MakeBattleRuntime();
    // The tough kind is added before the battle loads because the wave's JSON refers to it by
    // name. Its health of 1000 is also what tells it apart from the weak units in the loops below.
    AddTestEnemy(*rt, "tough", 1000);
    Battle b = LoadBattle(*rt, R"([{"waves": [{"enemies": [{"enemy": "enemy:unit", "count": 80},
                                                           {"enemy": "enemy:tough", "count": 3}]}]}])");
    HeroPower& power = AddPower(b, "Wizard", 1);
    PickHero(b, "Wizard");
    const HeroPowerSO& data = PowerOf(b, "Wizard");
    ASSERT_EQ(data.attackType, AttackType::Wizard_Freeze);
    ASSERT_GT(data.effectSeconds, 0.5f);
    ASSERT_LE(data.chargeKills, 80) << "the wave holds enough weak units to charge the frost";
    // Kill the weak units only, until charged; the tough ones walk.
    for (int guard = 0; !power.IsCharged(); ++guard) {
        // The guard counts idle rounds as well as kills, so a wave that stops sending weak units
        // ends in a failure and not in an endless loop.
        ASSERT_LT(guard, 20000) << "never charged";
        std::vector<EnemyBehaviour*> weak;
        for (EnemyBehaviour* e : LiveUnits(b.gm))
            if (e->health < 1000) weak.push_back(e);
        // With no weak unit on the field yet, the loop runs one frame and looks again.
        if (weak.empty()) {
            ClearSpawnLine(b.gm);
            testing_support::Step(*rt);
            continue;
        }
        // One more kill than now is the target, and the loop steps until the battle has counted
        // it. Each kill is thus registered before the charge is tested again.
        const int want = b.gm.totalKills() + 1;
        weak.front()->ApplyDamage(100000);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.totalKills() >= want; }));
        ClearSpawnLine(b.gm);
    }
    std::vector<EnemyBehaviour*> tough;
    ASSERT_TRUE(StepUntil(*rt, [&] {
        // The list is rebuilt on every try, so it ends up holding the units alive in the final
        // frame and no pointers from earlier ones. The wait goes on until all three tough units
        // are out.
        tough.clear();
        for (EnemyBehaviour* e : LiveUnits(b.gm))
            if (e->health >= 1000 - 0) tough.push_back(e);
        return tough.size() == 3;
    }));
    // The units are given a known walking speed, so standing still later can only come from the
    // freeze. At 1 unit per second the walk afterwards is also easy to measure.
    for (EnemyBehaviour* e : tough) e->moveSpeed = 1;
    testing_support::Step(*rt);

    ASSERT_TRUE(TapPortrait(b, power));
    ASSERT_EQ(power.firedCount(), 1);
    std::vector<float> ys;
    for (EnemyBehaviour* e : tough) {
        EXPECT_TRUE(e->IsFrozen());
        // The units were picked at their full 1000 health, so the exact difference is the damage
        // of this one power.
        EXPECT_EQ(e->health, 1000 - data.damage);
        // Heights are stored in the order of the tough list, so the same index pairs a unit with
        // its height in both loops below.
        ys.push_back(e->Owner()->position().y);
    }
    // Frozen: no step down the field for its seconds (less a frame).
    testing_support::Step(*rt, static_cast<int>(data.effectSeconds * 60) - 2);
    for (size_t i = 0; i < tough.size(); ++i) {
        EXPECT_TRUE(tough[i]->IsFrozen());
        EXPECT_FLOAT_EQ(tough[i]->Owner()->position().y, ys[i]);
    }
    // Then they walk on.
    testing_support::Step(*rt, 30);
    // About half a second of walking at speed 1 covers nearly 0.5 units, so a drop of more than
    // 0.1 shows real movement and leaves room for the end of the freeze falling a few frames
    // either way.
    for (size_t i = 0; i < tough.size(); ++i) {
        EXPECT_FALSE(tough[i]->IsFrozen());
        EXPECT_LT(tough[i]->Owner()->position().y, ys[i] - 0.1f);
    }
}

TEST(HeroPower, EveryHeroHasAPowerThatFiresFromItsDataAndSaysWhatItDoes) {
    auto rt = testing_support::MakeGameRuntime(3);
    for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
        const HeroSO* h = rt->assets().Find<HeroSO>("hero", hero);
        ASSERT_NE(h, nullptr);
        const HeroPowerSO* p = h->power.get();
        ASSERT_NE(p, nullptr) << hero;
        EXPECT_FALSE(p->powerName.empty()) << hero;
        EXPECT_NE(p->artwork.get(), nullptr) << hero;
        EXPECT_NE(p->sound.get(), nullptr) << hero;
        const std::string effect = p->EffectText();
        // The number is looked for together with the word after it, so another figure in the text
        // that happens to match the damage does not pass.
        EXPECT_NE(effect.find(std::to_string(p->damage) + " damage"), std::string::npos) << effect;
        EXPECT_EQ(p->ChargeText(), "Charged by " + std::to_string(p->chargeKills) + " kills");
    }
}

TEST(HeroPick, EachHeroShowsItsFourCardsWithTheirLevelsAndItsPower) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    // The levels are stored before the scene loads. The bee gets only a level, being unlocked from
    // the start as its hero's first card, while the cog needs its unlock entry as well.
    p.SetInt("inv_bee_level", 3);
    p.SetInt("inv_cog", 1);
    p.SetInt("inv_cog_level", 2);
    p.SetInt("NextLevelIndex", 7);
    // The real battle scene: its hero pick carries a summary under each slot.
    rt->LoadSceneNow("Game");
    Battle b = CurrentBattle(*rt);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 10));
    testing_support::Step(*rt, 30);
    ASSERT_EQ(b.ui.offeredHeroSummaries.size(), 3u);
    // The levels set above; each hero's first card (data/heroes.json) is unlocked at level 1 on a fresh save, the
    // rest are locked.
    const auto firstCards = HeroCards::LobbyTable(rt->assets());
    // Returns the level text a card should show, or an empty string for a locked one. The bee is
    // tested before the first cards because it is one of them and would otherwise be expected at
    // level 1, not 3.
    auto wantedLevel = [&](const std::string& key) -> std::string {
        if (key == "inv_bee") return "3";
        if (key == "inv_cog") return "2";
        for (const CardKeyList& h : firstCards)
            if (!h.keys.empty() && h.keys[0] == key) return "1";
        return "";
    };
    const char* heroes[] = {"Inventor", "Wizard", "Samurai"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(heroes[i]);
        ASSERT_EQ(b.caption(i), heroes[i]);
        HeroSummary& s = *b.ui.offeredHeroSummaries[i].get();
        EXPECT_TRUE(s.gameObject().activeInHierarchy());
        const HeroSO* hero = rt->assets().Find<HeroSO>("hero", heroes[i]);
        const auto deck = HeroCards::DeckCards(rt->assets(), *hero);  // the pick shows the deck's order
        ASSERT_EQ(deck.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            const std::string want = wantedLevel(HeroCards::KeyOf(rt->assets(), deck[static_cast<size_t>(k)].get()));
            // An empty level text stands for locked, and the card must show it in three ways that
            // agree: no level, the lock switched on, and an image that is partly transparent.
            const bool locked = want.empty();
            EXPECT_EQ(s.cardLevels[k]->text, want) << k;
            EXPECT_EQ(s.cardLocks[k]->gameObject().activeSelf(), locked) << k;
            EXPECT_EQ(s.cardImages[k]->sprite.get(), deck[static_cast<size_t>(k)]->artwork.get()) << k;
            EXPECT_EQ(s.cardImages[k]->color.a < 1.f, locked) << "locked cards are dimmed";
        }
        EXPECT_EQ(s.powerName->text, hero->power->powerName);
        EXPECT_EQ(s.powerIcon->sprite.get(), hero->power->artwork.get());
        EXPECT_NE(s.powerEffect->text.find(hero->power->EffectText()), std::string::npos);
    }
    // An offer that is not a hero shows no summary under it.
    RoguelikeOption cooldown;
    cooldown.type = OptionType::ReduceCooldown;
    cooldown.deckName = "Wizard";
    // Slot 0 was showing the Inventor's summary a moment ago, so the new offer has to switch the
    // old one off and not merely leave it unset.
    b.ui.SetRoguelikeOption(0, cooldown);
    EXPECT_FALSE(b.ui.offeredHeroSummaries[0]->gameObject().activeSelf());
}

TEST(HeroPick, TheLobbysHeroPageTellsTheHerosPower) {
    auto rt = MakeBattleRuntime();
    rt->LoadSceneNow("Lobby");
    testing_support::Step(*rt, 5);
    auto* lobby = rt->activeScene()->FindObjectOfType<LobbyManager>();
    ASSERT_NE(lobby, nullptr);
    for (const char* name : {"Inventor", "Wizard"}) {
        lobby->ShowHeroPage(name);
        testing_support::Step(*rt, 40);
        const HeroPowerSO& power = *rt->assets().Find<HeroSO>("hero", name)->power.get();
        // Without this flag the test would pass when no summary matched, because the checks inside
        // the loop would never run.
        bool shown = false;
        // The scene may hold several summaries, so the right one is found by being active and
        // carrying this power's name. Its effect text must then contain both what the power does
        // and how it is charged.
        for (HeroSummary* s : rt->activeScene()->FindObjectsOfType<HeroSummary>())
            if (s->gameObject().activeInHierarchy() && s->powerName && s->powerName->text == power.powerName) {
                shown = true;
                EXPECT_NE(s->powerEffect->text.find(power.EffectText()), std::string::npos) << name;
                EXPECT_NE(s->powerEffect->text.find(power.ChargeText()), std::string::npos) << name;
            }
        EXPECT_TRUE(shown) << name;
    }
}
