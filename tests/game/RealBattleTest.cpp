// SPDX-License-Identifier: MIT
// The real battle scene from data/, played by the built-in player: the decks fire, units die and pay out their
// coins, the first level is won from a first-run save, and every level plays without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Scripts/AutoPlayer.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/DamageText.h"
#include "Scripts/battle/Level.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/battle/RockBedManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace {

const std::vector<engine::AnalyticsEvent>& Events(engine::Runtime& rt) {
    return dynamic_cast<engine::MemoryAnalytics*>(&rt.analytics())->Events();
}

/// A runtime on the real data whose store holds what the lobby writes on its first start, with the built-in player.
std::unique_ptr<engine::Runtime> FirstRunBattle(uint64_t seed, game::AutoPlayer::Policy policy) {
    auto rt = testing_support::MakeGameRuntime(seed);
    testing_support::SeedFirstLobbyVisit(*rt);
    rt->AddService(std::make_unique<game::AutoPlayer>(*rt, policy));
    return rt;
}

bool Finished(engine::Runtime& rt) {
    const auto& ev = Events(rt);
    return std::any_of(ev.begin(), ev.end(), [](const engine::AnalyticsEvent& e) { return e.name == "game_finished"; });
}

TEST(RealBattle, TheFirstBattleIsWonWithEitherStartingHeroAndThePlayerGoesOnToTheNextLevel) {
    // The player picks the hero (slot 0 Inventor, 1 Wizard); the built-in player then takes the first offer and
    // presses next level on the win board.
    for (int heroSlot : {0, 1}) {
        SCOPED_TRACE("hero slot " + std::to_string(heroSlot));
        auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
        rt->GetService<game::AutoPlayer>()->shopAfterWin = false;  // the win board's next level, not the lobby
        auto& prefs = rt->prefs();
        rt->LoadSceneNow("Game");
        testing_support::Step(*rt, 30);  // the board has come in; the built-in player is still reading it
        auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
        ASSERT_TRUE(testing_support::Tap(*rt, *ui->offeredCardSlots[heroSlot].get()));
        std::set<uint64_t> attacks;
        int goldSteps = 0, lastGold = prefs.GetInt("gold", 0);
        int frames = 0, units = 0;
        for (; frames < 60 * 60 && !Finished(*rt); ++frames) {
            testing_support::Step(*rt);
            if (auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>()) units = gm->totalEnemies();
            for (auto* b : rt->activeScene()->FindObjectsOfType<game::Bullet>()) attacks.insert(b->ListingSeq());
            const int g = prefs.GetInt("gold", 0);
            if (g > lastGold) ++goldSteps;
            lastGold = g;
        }
        ASSERT_TRUE(Finished(*rt)) << "no end after " << frames << " frames";
        EXPECT_TRUE(Events(*rt).back().won);
        EXPECT_EQ(prefs.GetInt(heroSlot == 0 ? "Deck_Inventor_Active" : "Deck_Wizard_Active", 0), 1);
        EXPECT_GT(attacks.size(), 20u) << "the deck fires volleys";
        ASSERT_GT(units, 0);
        EXPECT_GT(goldSteps, 2 * units) << "gold rises coin by coin and kill by kill";
        EXPECT_GT(prefs.GetInt("gold", 0), 30);
        EXPECT_EQ(prefs.GetInt("NextLevelIndex", 0), 1);
        EXPECT_EQ(prefs.GetInt("battlesCompleted", 0), 1);
        EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 0);

        // The win board's next level reloads the battle for the level after the one won (the win raised the
        // counter already).
        auto* before = rt->activeScene();
        for (int i = 0; i < 5 * 60 && rt->activeScene() == before; ++i) testing_support::Step(*rt);
        EXPECT_EQ(rt->activeScene()->name(), "Game");
        EXPECT_EQ(prefs.GetInt("NextLevelIndex", 0), 1);
        EXPECT_EQ(rt->activeScene()->FindObjectOfType<game::GameManager>()->currentLevelIndex(), 1);
    }
}

TEST(RealBattle, AHeroPickOfTwoShowsThemSideBySideInTheMiddleOfTheBoard) {
    auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
    // The first battle offers the Inventor and the Wizard.
    rt->LoadSceneNow("Game");
    testing_support::Step(*rt, 40);
    auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
    ASSERT_TRUE(ui->roguelikeBoard->activeSelf());
    rt->ui().Layout();
    std::vector<float> centres;
    for (auto& slot : ui->offeredCardSlots)
        if (slot->activeInHierarchy()) {
            engine::LogicalRect r = engine::ScreenRectOf(*slot->GetComponent<engine::RectTransform>());
            centres.push_back(r.x + r.w / 2);
        }
    ASSERT_EQ(centres.size(), 2u);
    const engine::LogicalRect board = engine::ScreenRectOf(*ui->roguelikeBoard->GetComponent<engine::RectTransform>());
    EXPECT_NEAR((centres[0] + centres[1]) / 2, board.x + board.w / 2, 1.0f);
    EXPECT_GT(centres[1] - centres[0], board.w / 5) << "apart, not on top of one another";
}

TEST(RealBattle, TheFortressWallReachesBothScreenEdgesEvenAtTheSmallestOfItsHitPulse) {
    auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
    rt->LoadSceneNow("Game");
    testing_support::Step(*rt);
    auto* bed = rt->activeScene()->FindObjectOfType<game::RockBedManager>();
    auto* camera = rt->activeScene()->FindObjectOfType<engine::Camera>();
    ASSERT_TRUE(bed && bed->spriteRenderer && camera);
    const engine::GameObject& wall = bed->gameObject();
    float halfWall = bed->spriteRenderer->DrawSize().x * wall.localScale().x * (1 - bed->scaleAmplitude) / 2;
    float viewLeft = camera->gameObject().position().x - camera->HalfWidth();
    float viewRight = camera->gameObject().position().x + camera->HalfWidth();
    EXPECT_LE(wall.position().x - halfWall, viewLeft) << "grass shows at the left edge while the wall shrinks";
    EXPECT_GE(wall.position().x + halfWall, viewRight) << "grass shows at the right edge while the wall shrinks";
}

TEST(RealBattle, EveryLevelPlaysWithoutErrorsUnderTheRandomPlayer) {
    auto probe = testing_support::MakeGameRuntime(1);
    probe->LoadSceneNow("Game");
    const int levels = static_cast<int>(probe->activeScene()->FindObjectOfType<game::LevelManager>()->levels.size());
    ASSERT_GE(levels, 5);
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        auto rt = FirstRunBattle(100 + level, game::AutoPlayer::Policy::Random);
        rt->prefs().SetInt("NextLevelIndex", level);
        rt->LoadSceneNow("Game");
        std::set<uint64_t> units;
        for (int i = 0; i < 3000 && !Finished(*rt); ++i) {
            testing_support::Step(*rt);
            for (auto* eb : rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>()) units.insert(eb->ListingSeq());
        }
        EXPECT_GE(units.size(), 3u) << "units spawned";
        EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 0);
    }
}

// Every coin the player saw drop and every kill reward reach "gold" before the battle scene goes: on a win (plus
// the 30 of the win) and on a loss with kills in its last two seconds, one of them frozen in its death flash when
// time stops.
TEST(RealBattle, TheGoldLedgerBalancesAtAWinAndAtALoss) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "loss");
        auto rt = FirstRunBattle(3, game::AutoPlayer::Policy::First);
        rt->GetService<game::AutoPlayer>()->shopAfterWin = false;
        auto& prefs = rt->prefs();
        const int goldBefore = prefs.GetInt("gold", 0);
        int rewards = 0;
        engine::Subscription sub = game::EnemyBehaviour::OnEnemyDestroyed(*rt).Subscribe(
            [&](game::EnemyBehaviour& eb) { rewards += eb.rewardGold; });
        std::set<uint64_t> coins;
        rt->LoadSceneNow("Game");
        engine::Scene* battle = rt->activeScene();
        // The scene is told by its controller: a new scene may take the old one's address.
        const engine::Ref<game::GameManager> gm(battle->FindObjectOfType<game::GameManager>());
        auto* ui = battle->FindObjectOfType<game::UIManager>();
        int lossFrame = -1, lateKills = 0, endBoardFrames = 0;
        bool settledOnTheBoard = false;
        for (int frame = 0; frame < 60 * 90 && gm; ++frame) {
            if (!win && lossFrame < 0 && gm->totalKills() >= 2) gm->TakeDamage(1000000);
            if (lossFrame < 0 && gm->loseStarted()) lossFrame = frame;
            // Two late kills: one whose coins fly as time stops, one still in its death flash.
            if (lossFrame >= 0 && (frame == lossFrame + 105 || frame == lossFrame + 119))
                for (auto* eb : battle->FindObjectsOfType<game::EnemyBehaviour>())
                    if (!eb->IsDying()) {
                        eb->ApplyDamage(1000000);
                        ++lateKills;
                        break;
                    }
            testing_support::Step(*rt);
            if (!gm) break;
            int flying = 0;
            for (auto* img : battle->FindObjectsOfType<engine::Image>())
                if (img->gameObject().name() == "CoinFlyUI" && !img->gameObject().IsDestroying()) {
                    coins.insert(img->gameObject().ListingSeq());
                    ++flying;
                }
            // Once time has stopped, the coins still on their way fly home on the real clock: none hangs over
            // the end board, and what has been counted so far is in "gold" before the player taps.
            if (ui->winBoard->activeSelf() || ui->loseBoard->activeSelf()) ++endBoardFrames;
            if (endBoardFrames == 45) {
                settledOnTheBoard = true;
                EXPECT_EQ(flying, 0);
                EXPECT_EQ(prefs.GetInt("gold", 0),
                          goldBefore + static_cast<int>(coins.size()) + rewards + (win ? 30 : 0));
            }
        }
        EXPECT_TRUE(settledOnTheBoard) << "the player read the end board for 45 frames";
        ASSERT_FALSE(gm) << "the built-in player left the battle";
        ASSERT_GE(Events(*rt).size(), 2u);  // the lobby reached after a loss announces its next game
        EXPECT_EQ(Events(*rt)[1].name, "game_finished");
        EXPECT_EQ(Events(*rt)[1].won, win);
        EXPECT_EQ(lateKills, win ? 0 : 2);
        EXPECT_GT(coins.size(), 6u);
        EXPECT_EQ(prefs.GetInt("gold", 0), goldBefore + static_cast<int>(coins.size()) + rewards + (win ? 30 : 0));
        EXPECT_EQ(prefs.PendingCount(), 0) << "saved";
    }
}

/// What the player sees of a battle's progress in one frame.
struct BattleShot {
    int gold = 0, kills = 0;
    bool offer = false, win = false, lose = false;
    bool operator==(const BattleShot&) const = default;
};

void PrintTo(const BattleShot& s, std::ostream* os) {
    *os << "gold " << s.gold << ", kills " << s.kills << (s.offer ? ", offer" : "") << (s.win ? ", win" : "")
        << (s.lose ? ", lose" : "");
}

BattleShot Shot(engine::Runtime& rt) {
    BattleShot s;
    s.gold = rt.prefs().GetInt("gold", 0);
    auto* gm = rt.activeScene()->FindObjectOfType<game::GameManager>();
    auto* ui = rt.activeScene()->FindObjectOfType<game::UIManager>();
    if (gm) s.kills = gm->totalKills();
    if (ui) {
        s.offer = ui->roguelikeBoard->activeSelf();
        s.win = ui->winBoard->activeSelf();
        s.lose = ui->loseBoard->activeSelf();
    }
    return s;
}

/// Plays the first level (seed 5) to its win board and 45 frames past it (while the built-in player still reads it); with pauseAt >= 0 the pause button is
/// tapped in that frame, held for 300 frames (every one of them checked against the frame of the tap), and Resume
/// tapped. Returns what the player saw in every frame.
std::vector<BattleShot> PlayFirstLevel(int pauseAt) {
    auto rt = FirstRunBattle(5, game::AutoPlayer::Policy::First);
    rt->GetService<game::AutoPlayer>()->shopAfterWin = false;
    rt->prefs().SetInt("NextLevelIndex", 0);
    rt->LoadSceneNow("Game");
    const engine::Ref<game::GameManager> gm(rt->activeScene()->FindObjectOfType<game::GameManager>());
    const engine::Ref<game::UIManager> ui(rt->activeScene()->FindObjectOfType<game::UIManager>());
    std::vector<BattleShot> shots;
    int afterWin = 0;
    for (int frame = 1; frame < 60 * 120 && afterWin < 45 && gm; ++frame) {
        if (frame != pauseAt) {
            testing_support::Step(*rt);
        } else {
            EXPECT_TRUE(gm->CanPause()) << "frame " << frame;
            EXPECT_TRUE(testing_support::Tap(*rt, ui->pauseButton->gameObject()));
            const BattleShot held = Shot(*rt);
            EXPECT_TRUE(gm->pauseBoardOpen());
            for (int i = 0; i < 300; ++i) {
                testing_support::Step(*rt);
                if (Shot(*rt) != held || !ui->pauseBoard->activeSelf()) {
                    ADD_FAILURE() << i << " frames into the pause: " << testing::PrintToString(Shot(*rt)) << " after "
                                  << testing::PrintToString(held);
                    break;
                }
            }
            engine::GameObject* resume = ui->pauseBoard->FindDescendant("ResumeButton");
            EXPECT_TRUE(resume && testing_support::Tap(*rt, *resume)) << "no Resume";
        }
        shots.push_back(Shot(*rt));
        if (shots.back().win) ++afterWin;
    }
    return shots;
}

// The pause board stops everything of the battle: a unit killed just before the pause does not finish dying behind
// it, its kill and coins wait, and neither the offer nor the win that its kill would bring opens until Resume.
// After Resume the battle ends as it would have without the pause.
TEST(RealBattle, ThePauseBoardHoldsADyingUnitItsCoinsAndWhatItsKillBringsUntilResume) {
    const std::vector<BattleShot> plain = PlayFirstLevel(-1);
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(plain.back().win);
    // The frames whose kill opens an offer, and the frame of the last kill.
    std::vector<int> kills;
    for (size_t f = 1; f < plain.size(); ++f)
        if (plain[f].kills > plain[f - 1].kills && !plain[f - 1].offer &&
            (plain[f].kills == plain.back().kills ||
             std::any_of(plain.begin() + f, plain.begin() + std::min(plain.size(), f + 30),
                         [](const BattleShot& s) { return s.offer; })))
            kills.push_back(static_cast<int>(f) + 1);  // shots[k] is frame k + 1
    ASSERT_GE(kills.size(), 2u) << "an offer's kill and the last one";
    // Paused in the frame before the kill (its coins have landed) and 20 frames before it (its coins still fly).
    for (int kill : kills)
        for (int before : {1, 20}) {
            SCOPED_TRACE("paused " + std::to_string(before) + " frames before the kill of frame " + std::to_string(kill));
            const std::vector<BattleShot> paused = PlayFirstLevel(kill - before);
            ASSERT_FALSE(paused.empty());
            EXPECT_TRUE(paused.back().win);
            EXPECT_EQ(paused.back().kills, plain.back().kills);
            EXPECT_EQ(paused.back().gold, plain.back().gold) << "nothing earned is lost, nothing paid twice";
        }
}

// Units ease to rest instead of hopping: over a whole battle, no frame moves a unit's body (its bob relative to the
// walking root) further than the walking bob's own largest step, whether it walks, reaches the wall, is hit or dies.
TEST(RealBattle, NoUnitsBodyStepsFurtherInOneFrameThanItsWalkingBob) {
    auto rt = FirstRunBattle(4, game::AutoPlayer::Policy::First);
    rt->GetService<game::AutoPlayer>()->shopAfterWin = false;
    rt->prefs().SetInt("NextLevelIndex", 4);
    rt->LoadSceneNow("Game");
    const engine::Ref<game::GameManager> gm(rt->activeScene()->FindObjectOfType<game::GameManager>());
    struct Seen {
        float y = 0;
        bool attacking = false, hit = false, dying = false;
    };
    std::map<uint64_t, Seen> last;
    // The largest step of each kind of frame, as a share of the unit's own largest walking step, and how many
    // arrivals, hits and deaths began.
    float walking = 0, arriving = 0, hit = 0, dying = 0;
    int arrivals = 0, hits = 0, deaths = 0;
    for (int frame = 0; frame < 60 * 90 && gm && !Finished(*rt); ++frame) {
        testing_support::Step(*rt);
        if (!gm) break;
        std::map<uint64_t, Seen> now;
        for (auto* eb : rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>()) {
            if (eb->gameObject().IsDestroying()) continue;
            const Seen s{eb->gameObject().localPosition().y, eb->IsAttacking(), eb->IsProcessingHit(), eb->IsDying()};
            const uint64_t id = eb->gameObject().ListingSeq();
            now[id] = s;
            auto was = last.find(id);
            if (was == last.end()) continue;
            // A sine half from the bottom to the top over the half time moves at most pi/2 x its height / the
            // half time in a second; the bob that follows a hit runs on the plain half time.
            const float half = std::min(eb->BobHalfTime(), eb->walkBobHalfTime);
            const float ordinary = 1.5708f * 2 * eb->walkBobOffsetY / half / 60.f;
            const float step = std::fabs(s.y - was->second.y) / ordinary;
            if (s.dying) {
                deaths += !was->second.dying;
                dying = std::max(dying, step);
            } else if (s.attacking) {
                arrivals += !was->second.attacking;
                arriving = std::max(arriving, step);
            } else if (s.hit) {
                hits += !was->second.hit;
                hit = std::max(hit, step);
            } else {
                walking = std::max(walking, step);
            }
        }
        last = std::move(now);
    }
    ASSERT_GT(arrivals, 0);
    ASSERT_GT(hits, 0);
    ASSERT_GT(deaths, 0);
    ASSERT_GT(walking, 0.5f);
    EXPECT_LE(walking, 1.02f);
    EXPECT_LE(arriving, 1.02f) << "reaching the wall";
    EXPECT_LE(hit, 1.02f) << "a hit";
    EXPECT_LE(dying, 1.02f) << "dying";
}

/// Measures text wider than the game's font does (0.62 of the em a glyph, the font's widest ordinary glyphs are
/// about that), so a caption that fits here fits on screen.
class WideMeasurer final : public engine::TextMeasurer {
public:
    float LineWidth(std::string_view utf8, float fontSize) const override {
        return 0.62f * fontSize * static_cast<float>(engine::CountCodePoints(utf8));
    }
    float LineHeight(float fontSize) const override { return 1.2f * fontSize; }
};

/// Why a label's text does not fit its box whole ("" when it does): a line too wide, too many lines, or words cut.
std::string Misfit(const engine::Text& label, const engine::TextMeasurer& m) {
    const auto* rect = label.gameObject().GetComponent<engine::RectTransform>();
    const engine::Vec2 box = rect->rect().size();
    const std::vector<std::string>& lines = label.VisibleLines(m, box);
    const float size = label.wrap ? label.fontSize : label.FittedFontSize(m, box.x);
    std::string shown, whole;
    for (const std::string& line : lines) shown += line;
    for (char c : label.text) whole += c == '\n' ? ' ' : c;
    std::erase(shown, ' ');
    std::erase(whole, ' ');
    if (shown != whole) return "cut to \"" + shown + "\"";
    for (const std::string& line : lines)
        if (m.LineWidth(line, size) > box.x + 0.5f)
            return "\"" + line + "\" is " + std::to_string(m.LineWidth(line, size)) + " wide in " +
                   std::to_string(box.x);
    if (static_cast<float>(lines.size()) * m.LineHeight(size) > box.y + 0.5f)
        return std::to_string(lines.size()) + " lines in " + std::to_string(box.y);
    return "";
}

// Every caption an offer slot can show fits its box (wrapped or shrunk), for the longest the data can produce:
// every card at every level it can be offered at, a cooldown, the largest health-up of the levels, every hero.
TEST(RealBattle, EveryOfferCaptionTheDataCanProduceFitsItsBox) {
    auto rt = FirstRunBattle(1, game::AutoPlayer::Policy::First);
    rt->LoadSceneNow("Game");
    testing_support::Step(*rt);
    auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
    const WideMeasurer m;
    std::vector<game::RoguelikeOption> options;
    for (game::CardSO* card : rt->assets().All<game::CardSO>("card")) {
        if (!card->fireObject) continue;  // the health-up card is no card to upgrade
        for (int level = 1; level < 100 && !card->IsMaxed(level); ++level) {
            game::RoguelikeOption o;
            o.type = game::OptionType::UpgradeCard;
            o.targetCard = card;
            o.oldLevel = level;
            o.newLevel = level + 1;
            options.push_back(o);
        }
    }
    int mostHealth = 250;
    for (const game::Level& level : rt->activeScene()->FindObjectOfType<game::LevelManager>()->levels)
        for (const game::Wave& wave : level.waves)
            for (const game::RoguelikeOption& o : wave.roguelikeOptions) mostHealth = std::max(mostHealth, o.healthAmount);
    for (game::OptionType type : {game::OptionType::ReduceCooldown, game::OptionType::HealthUp})
        for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
            game::RoguelikeOption o;
            o.type = type;
            o.deckName = hero;
            o.healthAmount = mostHealth;
            options.push_back(o);
        }
    for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
        game::RoguelikeOption o;
        o.type = game::OptionType::NewHero;
        o.deckName = hero;
        options.push_back(o);
    }
    ASSERT_GT(options.size(), 100u);
    int misfits = 0;
    for (const game::RoguelikeOption& o : options)
        for (int slot = 0; slot < static_cast<int>(ui->offeredCardSlots.size()) && misfits < 5; ++slot) {
            ui->SetRoguelikeOption(slot, o);
            for (const auto* label : {&ui->offeredCardSlotTxt[slot], &ui->offeredCardSlotInfo[slot]}) {
                const std::string why = Misfit(*label->get(), m);
                if (!why.empty()) {
                    ADD_FAILURE() << "\"" << (*label)->text << "\": " << why;
                    ++misfits;
                }
            }
        }
    // The board's title, at the most waves a level has.
    size_t waves = 0;
    for (const game::Level& level : rt->activeScene()->FindObjectOfType<game::LevelManager>()->levels)
        waves = std::max(waves, level.waves.size());
    ui->SetRougelikeText("Wave " + std::to_string(waves) + " complete!\nChoose an option:");
    EXPECT_EQ(Misfit(*ui->roguelikeText.get(), m), "");
}

// Boards and the HUD are drawn above the field and everything in it (attacks, damage numbers); under an end board
// the field holds no attack or damage number frozen in place, and no volley goes on spawning there.
TEST(RealBattle, BoardsLieAboveTheFieldAndTheEndBoardLeavesNothingFrozenOnIt) {
    auto rt = FirstRunBattle(5, game::AutoPlayer::Policy::First);
    rt->GetService<game::AutoPlayer>()->shopAfterWin = false;
    rt->prefs().SetInt("NextLevelIndex", 0);
    auto* renderer = rt->GetService<engine::Renderer>();
    ASSERT_NE(renderer, nullptr);
    rt->LoadSceneNow("Game");
    const engine::Ref<game::UIManager> ui(rt->activeScene()->FindObjectOfType<game::UIManager>());
    const engine::Ref<game::GameManager> gm(rt->activeScene()->FindObjectOfType<game::GameManager>());
    int offerFrames = 0, checkedOffers = 0, endFrames = 0;
    for (int frame = 0; frame < 60 * 120 && ui && endFrames < 45; ++frame) {
        testing_support::Step(*rt);
        if (!ui) break;
        engine::Scene& scene = *rt->activeScene();
        offerFrames = ui->roguelikeBoard->activeSelf() && gm && gm->totalKills() > 0 ? offerFrames + 1 : 0;
        if (offerFrames == 20) {
            // Every attack, unit and damage number is painted before the first board panel.
            const auto& commands = renderer->BuildNow().Commands();
            size_t firstPanel = commands.size(), lastField = 0;
            for (size_t i = 0; i < commands.size(); ++i) {
                if (const auto* q = std::get_if<engine::QuadCommand>(&commands[i])) {
                    if (q->image == "ui/panel" && firstPanel == commands.size()) firstPanel = i;
                    if (q->image.rfind("attacks/", 0) == 0 || q->image.rfind("enemies/", 0) == 0) lastField = i;
                } else if (const auto* t = std::get_if<engine::TextCommand>(&commands[i])) {
                    if (!t->text.empty() && t->text[0] == '-') lastField = i;
                }
            }
            EXPECT_GT(lastField, 0u);
            EXPECT_LT(lastField, firstPanel);
            ++checkedOffers;
        }
        if (ui->winBoard->activeSelf() || ui->loseBoard->activeSelf()) {
            ++endFrames;
            EXPECT_TRUE(scene.FindObjectsOfType<game::Bullet>(true).empty()) << endFrames << " frames into the end board";
            EXPECT_TRUE(scene.FindObjectsOfType<game::DamageText>(true).empty()) << endFrames;
            if (!scene.FindObjectsOfType<game::Bullet>(true).empty()) break;
        }
    }
    EXPECT_GT(checkedOffers, 0);
    EXPECT_EQ(endFrames, 45);
}

}  // namespace
