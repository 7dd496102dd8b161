// SPDX-License-Identifier: MIT
#include "Scripts/AutoPlayer.h"

#include <algorithm>

#include "Scripts/shared/CardKeys.h"
#include "Scripts/lobby/ArenaRoad.h"
#include "Scripts/lobby/DailyReward.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/HeroPower.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/lobby/TutorialManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace game {

using engine::GameObject;

namespace {
// The order matters: HeroesToShopFor walks this list, so it fixes the order of the purchase
// options and, through that, which of two equal options wins.
const char* const kHeroes[] = {"Inventor", "Wizard", "Samurai"};

// Gives the hero's place in the lobby's heroSingleBoards, in the same order as kHeroes. A name
// that is neither of the first two counts as the Samurai, so a new hero needs its own case here
// and in CardWidgets.
int HeroPosition(const std::string& hero) { return hero == "Inventor" ? 0 : hero == "Wizard" ? 1 : 2; }

// Returns the shop's own list by reference, so the result must not outlive the shop. Entries line
// up by position with the hero's key list, which is how AffordableCards and NextLobbyTarget find
// the widget for a card.
const std::vector<engine::Ref<UICard>>& CardWidgets(const CardShop& shop, const std::string& hero) {
    if (hero == "Inventor") return shop.inventorCards;
    if (hero == "Wizard") return shop.wizardCards;
    return shop.samuraiCards;
}

bool SamuraiOpen(const LobbyManager& lobby) {
    // The lobby's own rule, not only the button's state (a guided step may leave any button interactable).
    const engine::Button* b = lobby.samuraiButton.get();
    // The stored index must be 7 or more; a store without the entry reads as 0, which keeps the
    // hero closed.
    return b && b->interactable && lobby.runtime().prefs().GetInt(ProgressKeys::PrefNextLevelIndex, 0) > 6;
}
}  // namespace

AutoPlayer::AutoPlayer(engine::Runtime& rt, Policy policy) : _rt(rt), _policy(policy) {}

int AutoPlayer::Gold() const { return _rt.prefs().GetInt(ProgressKeys::PrefGold, 0); }

// The tap totals survive a scene change. _choice itself keeps its old content, which is harmless
// because _hasChoice guards each use of it, and -1 in _goldAtCardTap keeps the new lobby from
// judging a tap made in the old one.
void AutoPlayer::OnSceneLoaded(engine::Scene&) {
    _panel.Reset();
    _tapped.Reset();
    _lobbyTarget.Reset();
    _lobbyPlayPressed = false;
    _shoppingDone = false;
    _hasChoice = false;
    _goldAtCardTap = -1;
    _fruitlessCardTaps = 0;
}

// The manager found in the active scene decides which half runs; a scene with neither is left
// alone.
void AutoPlayer::OnFrameEnd() {
    engine::Scene* scene = _rt.activeScene();
    if (!scene) return;
    if (UIManager* ui = scene->FindObjectOfType<UIManager>()) PlayBattle(*ui);
    if (LobbyManager* lobby = scene->FindObjectOfType<LobbyManager>()) PlayLobby(*lobby);
}

// Must be asked again each frame with the same watch. A new target or a moving one restarts the
// clock and gives false, so with thinkTime at 0.4 a panel first seen still at 10.0 s may be tapped
// from 10.4 s on. Unscaled time is used so that a game paused through its time scale does not stop
// the count.
bool AutoPlayer::StoodStill(Watch& watch, GameObject& target, bool still) {
    const double now = _rt.time().unscaledTime;
    if (watch.target.get() != &target || !still) {
        watch.target = &target;
        watch.stillSince = still ? now : -1;
        return false;
    }
    // The same target was moving when last asked and has just come to rest: its wait starts now.
    if (watch.stillSince < 0) watch.stillSince = now;
    return now - watch.stillSince >= thinkTime;
}

// False means that nothing was queued, and callers then leave their state as it is so that the tap
// is tried again on a later frame.
bool AutoPlayer::TapObject(GameObject& go) {
    auto* rect = go.GetComponent<engine::RectTransform>();
    if (!rect) return false;
    // The rectangle read next depends on the layout, so the layout is brought up to date first.
    _rt.ui().Layout();
    const engine::LogicalRect r = engine::ScreenRectOf(*rect);
    const engine::Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // A player taps what shows: while something still covers the button (a popup on its way out), wait.
    if (const auto* button = go.GetComponent<engine::Button>()) {
        const engine::UiSystem::Hit hit = _rt.ui().Raycast(centre);
        const engine::Button* reached = nullptr;
        // The topmost hit is often a label or picture inside the button, so the search climbs to
        // the nearest ancestor that has a Button. An object without a Button of its own skips this
        // whole test.
        for (GameObject* g = hit.object; g && !reached; g = g->parent()) reached = g->GetComponent<engine::Button>();
        if (reached != button) return false;
    }
    _rt.input().PushPress(centre);
    _rt.input().PushRelease(centre);
    ++_taps;
    return true;
}

// Searches depth first, a parent before its children, and skips the whole subtree of an inactive
// object. A binding may be stored with or without the "UIManager." prefix: asked for
// "UIManager.RestartGame", both that and plain "RestartGame" match. Whether the button is
// interactable is left for the caller to check.
engine::Button* AutoPlayer::FindBoundButton(GameObject& root, const std::string& method, const std::string* argument) {
    if (!root.activeInHierarchy()) return nullptr;
    if (auto* b = root.GetComponent<engine::Button>())
        for (const auto& binding : b->onClick)
            if ((binding.method == method || "UIManager." + binding.method == method) &&
                (!argument || binding.argument == *argument))
                return b;
    for (GameObject* child : root.children())
        if (engine::Button* b = FindBoundButton(*child, method, argument)) return b;
    return nullptr;
}

engine::Button* AutoPlayer::FindBoundButtonInScene(engine::Scene& scene, const std::string& method,
                                                   const std::string* argument) {
    for (GameObject* root : scene.Roots())
        if (engine::Button* b = FindBoundButton(*root, method, argument)) return b;
    return nullptr;
}

// ---- The battle ------------------------------------------------------------------------------------------------

void AutoPlayer::PlayBattle(UIManager& ui) {
    // One tap per showing of a board: wait until the tapped one has closed.
    if (GameObject* tapped = _tapped.get(); tapped && tapped->activeSelf()) return;
    // The tapped board has closed or is gone, so the next showing of the same board counts as a
    // new one.
    _tapped.Reset();
    // Still here means visible with no tween running on the panel object itself; tweens on its
    // children do not hold up the tap.
    auto settled = [this](GameObject& panel) {
        return StoodStill(_panel, panel, panel.activeInHierarchy() && !engine::Tweens::Of(_rt).IsTweening(panel));
    };

    if (GameObject* board = ui.roguelikeBoard.get(); board && board->activeSelf()) {
        if (!settled(*board)) return;
        // Slots that are not visible are left out, so the pick below indexes what is on the screen
        // and not the slot numbers.
        std::vector<GameObject*> shown;
        for (auto& ref : ui.offeredCardSlots)
            if (GameObject* slot = ref.get(); slot && slot->activeInHierarchy()) shown.push_back(slot);
        if (shown.empty()) return;
        const int pick = _policy != Policy::Random ? 0 : _rt.random().Range(0, static_cast<int>(shown.size()));
        // The board is remembered, not the slot, because the guard at the top waits for the whole
        // board to close. It is set only after a successful tap; a covered slot is tried again
        // next frame.
        if (TapObject(*shown[pick])) _tapped = board;
        return;
    }
    struct Choice {
        GameObject* board;
        const char* method;
        bool won;
    };
    // A lost battle is revived with gems when they are there.
    const GameManager* gmNow = ui.gameManager.get();
    // Each part is needed: the game must still allow a gem revive, the gems must cover its price,
    // and the button must be visible. Otherwise the lose board is left through its normal continue
    // button.
    const bool revive = gmNow && gmNow->CanContinueWithGems() &&
                        PlayerRewards::Gems(_rt.prefs()) >= gmNow->continueGemPrice && ui.gemContinueButton &&
                        ui.gemContinueButton->activeInHierarchy();
    // The win board is looked at first; the loop ends with the first board that is showing.
    for (const Choice& c :
         {Choice{ui.winBoard.get(), shopAfterWin ? "UIManager.OnClickContinue" : "UIManager.RestartGame", true},
          Choice{ui.loseBoard.get(), revive ? "UIManager.OnClickGemContinue" : "UIManager.OnClickContinue", false}}) {
        if (!c.board || !c.board->activeSelf()) continue;
        // A player watches the stars land before going on.
        const GameManager* game = ui.gameManager.get();
        // The target number is capped at the star slots the board has, since waiting for more than
        // it can show would never end. Resetting the watch makes the thinking time start after the
        // last star.
        if (c.won && game && ui.starsShown() < std::min<int>(game->stars(), static_cast<int>(ui.winStars.size()))) {
            _panel.Reset();
            return;
        }
        if (!settled(*c.board)) return;
        engine::Button* b = FindBoundButton(*c.board, c.method);
        if (!b || !TapObject(b->gameObject())) return;
        _tapped = c.board;
        const GameManager* gm = ui.scene().FindObjectOfType<GameManager>();
        // The stored level index counts from 0, so index 4 is logged as level 5; level 0 in the
        // log means that no GameManager was found.
        _rt.log().Info(std::string("[AutoPlayer] ") + (c.won ? "Won" : "Lost") + " level " +
                       std::to_string(gm ? gm->currentLevelIndex() + 1 : 0) + " at frame " +
                       std::to_string(_rt.time().frameCount));
        return;
    }
    _panel.Reset();
    // No board: a charged power is fired as soon as an enemy stands within its reach, one tap a frame.
    const GameManager* gm = ui.gameManager.get();
    // Powers are left alone while the battle cannot be paused or its time stands still.
    if (!gm || !gm->CanPause() || _rt.time().timeScale <= 0) return;
    for (HeroPower* power : ui.scene().FindObjectsOfType<HeroPower>()) {
        engine::Button* b = power->button.get();
        if (!b || !b->gameObject().activeInHierarchy() || !power->IsCharged() || !power->EnemyWithinReach()) continue;
        if (TapObject(b->gameObject())) return;
    }
}

// ---- The lobby -------------------------------------------------------------------------------------------------

std::vector<std::string> AutoPlayer::HeroesToShopFor(const LobbyManager& lobby) const {
    // A hero that is not open is skipped before its deck flag is read, so a flag left in the store
    // cannot send the player to a closed page.
    std::vector<std::string> open, fielded;
    const engine::Prefs& prefs = lobby.runtime().prefs();
    for (const char* hero : kHeroes) {
        if (std::string(hero) == "Samurai" && !SamuraiOpen(lobby)) continue;
        open.push_back(hero);
        if (prefs.GetInt(std::string("Deck_") + hero + "_Active", 0) == 1) fielded.push_back(hero);
    }
    return fielded.empty() || _policy == Policy::Spread ? open : fielded;
}

// Keys and widgets are paired by position and the shorter list sets the limit. Prices are checked
// one at a time against the whole purse: with 100 gold, cards at 60 and 70 are both listed though
// just one can be bought, so the list has to be rebuilt after each purchase.
std::vector<AutoPlayer::Purchase> AutoPlayer::AffordableCards(const CardShop& shop,
                                                              const std::vector<std::string>& heroes) {
    std::vector<Purchase> out;
    const engine::Prefs& prefs = shop.runtime().prefs();
    const int gold = shop.Coins();
    for (const std::string& hero : heroes) {
        const std::vector<std::string>* keys = CardKeys::Find(shop.cardPrefKeys, hero);
        if (!keys) continue;
        const auto& widgets = CardWidgets(shop, hero);
        for (size_t i = 0; i < keys->size() && i < widgets.size(); ++i) {
            const UICard* widget = widgets[i].get();
            if (!widget || !widget->upgradeBtn.get()) continue;  // shown, but sold nowhere
            // The same reading the hero page draws its buttons from.
            const std::string& key = (*keys)[i];
            const int level = CardKeys::GetLevel(prefs, key, 0);
            // An unlocked card at level 0 still counts as locked, and is priced as an unlock.
            const bool usable = CardKeys::IsUnlocked(prefs, key) && level > 0;
            if (usable && (shop.IsMaxedCard(key, level) || shop.IsHeldCard(hero, level))) continue;  // not sold
            // A locked card counts at the level it would join at.
            Purchase p{hero, static_cast<int>(i), 0, !usable, usable ? level : shop.JoinLevel(hero)};
            p.price = usable ? shop.GetUpgradePrice(level) : shop.GetUnlockPrice(hero, static_cast<int>(i));
            if (p.price <= gold) out.push_back(p);
        }
    }
    return out;
}

// Picks one target per frame by priority: daily reward, open chest, tutorial step, a chest to
// open, then shopping and play. The target is tapped once its page has rested for thinkTime.
void AutoPlayer::PlayLobby(LobbyManager& lobby) {
    // The battle was started; nothing more is tapped until a scene load clears the flag.
    if (_lobbyPlayPressed) return;
    GameObject* target = nullptr;
    bool isPlay = false, isCard = false;
    DailyReward* daily = lobby.scene().FindObjectOfType<DailyReward>();
    ArenaRoad* road = lobby.scene().FindObjectOfType<ArenaRoad>();
    if (engine::Button* claim = daily && daily->Showing() ? daily->claimButton.get() : nullptr) {
        // The day's reward first: its board covers the lobby.
        target = &claim->gameObject();
    } else if (engine::Button* chest = road && road->ChestShowing() ? road->chestButton.get() : nullptr) {
        // A chest being opened: tap through it.
        target = &chest->gameObject();
    } else if (TutorialManager* tutorial = TutorialManager::Instance(_rt); tutorial && tutorial->IsGuiding()) {
        // Between two steps no hand shows: wait for the next one.
        if (engine::Button* marked = tutorial->MarkedButton()) {
            target = &marked->gameObject();
            // A step may mark the play button itself.
            isPlay = FindBoundButton(*target, "ArenaProgress.OnClickStartButton") == marked;
        }
    } else {
        target = road ? ChestToOpen(lobby, *road) : nullptr;
        if (!target) target = NextLobbyTarget(lobby, isPlay, isCard);
    }
    if (!target) return;
    // The target may pulse by itself; what matters is that its page has stopped moving.
    bool still = target->activeInHierarchy();
    // Stops at the first ancestor that has a tween running; the target's own tween is left out on
    // purpose.
    for (GameObject* g = target->parent(); g && still; g = g->parent()) still = !engine::Tweens::Of(_rt).IsTweening(*g);
    if (!StoodStill(_lobbyTarget, *target, still)) return;
    if (!TapObject(*target)) return;
    // Read the next target afresh: the tap changes the page.
    _lobbyTarget.Reset();
    if (isPlay) _lobbyPlayPressed = true;
    if (isCard) {
        // The tap is only queued at this point, so this is the gold before the purchase.
        // NextLobbyTarget compares against it to learn whether the card was bought.
        _goldAtCardTap = Gold();
        ++_purchaseTaps;
    }
}

GameObject* AutoPlayer::ChestToOpen(LobbyManager& lobby, ArenaRoad& road) {
    const int shown = road.ShownArena();
    if (shown < 0) return nullptr;
    // Gives the object at that path only when it can be pressed now; a missing, greyed out or
    // hidden button gives null and the next choice is tried.
    auto button = [](GameObject* board, const char* path) -> GameObject* {
        GameObject* go = board ? board->FindPath(path) : nullptr;
        const engine::Button* b = go ? go->GetComponent<engine::Button>() : nullptr;
        return b && b->interactable && go->activeInHierarchy() ? go : nullptr;
    };
    const ArenaProgress* progress = lobby.scene().FindObjectOfType<ArenaProgress>();
    if (!progress || shown >= static_cast<int>(progress->arenaBoards.size())) return nullptr;
    GameObject* board = progress->arenaBoards[shown].get();
    if (road.BossChestReady(shown))
        if (GameObject* chest = button(board, "Road/BossChest")) return chest;
    // A boss chest left on an earlier arena's road: go back to it.
    for (int a = 0; a < shown; ++a)
        if (road.BossChestReady(a))
            if (GameObject* earlier = button(board, "Earlier")) return earlier;
    // A star chest earned, or one bought at once with gems while a revive stays affordable.
    const int gems = PlayerRewards::Gems(_rt.prefs());
    // With an opening price of 20 and the default reserve of 10, 30 gems open the chest at once
    // and 29 do not.
    if (road.StarChestsReady() > 0 || gems >= road.openNowGemPrice + gemReserve)
        if (GameObject* star = button(board, "StarChest")) return star;
    return nullptr;
}

GameObject* AutoPlayer::NextLobbyTarget(LobbyManager& lobby, bool& isPlay, bool& isCard) {
    engine::Scene& scene = lobby.scene();
    if (_goldAtCardTap >= 0) {
        // The card button's tap has been handled by now: did it buy? A button that takes taps and buys nothing
        // (twice in a row) ends the shopping rather than tapping it forever.
        const bool bought = Gold() < _goldAtCardTap || _choice.price <= 0;
        _fruitlessCardTaps = bought ? 0 : _fruitlessCardTaps + 1;
        if (_fruitlessCardTaps >= 2) _shoppingDone = true;
        _goldAtCardTap = -1;
        // Dropping the choice forces a new list, read with the gold and levels left after the tap.
        _hasChoice = false;
    }
    const CardShop* shop = scene.FindObjectOfType<CardShop>();
    // Ending the shopping here also protects the uses of shop below, which are reached only while
    // _shoppingDone is false.
    if (!shop) _shoppingDone = true;
    if (!_shoppingDone && !_hasChoice) {
        std::vector<Purchase> options = AffordableCards(*shop, HeroesToShopFor(lobby));
        if (options.empty()) {
            _shoppingDone = true;
        } else {
            size_t pick = 0;
            if (_policy == Policy::First) {
                // The strict comparison keeps the earlier card on equal prices: 50, 30, 30 picks
                // the second.
                for (size_t i = 1; i < options.size(); ++i)
                    if (options[i].price < options[pick].price) pick = i;
            } else if (_policy == Policy::Spread) {
                // Level comes before price: a level 1 card at 90 is chosen over a level 2 card at
                // 40.
                for (size_t i = 1; i < options.size(); ++i)
                    if (options[i].level < options[pick].level ||
                        (options[i].level == options[pick].level && options[i].price < options[pick].price))
                        pick = i;
            } else {
                pick = static_cast<size_t>(_rt.random().Range(0, static_cast<int>(options.size())));
            }
            _choice = options[pick];
            _hasChoice = true;

        }
    }
    if (!_shoppingDone) {
        const int pos = HeroPosition(_choice.hero);
        GameObject* page =
            pos < static_cast<int>(lobby.heroSingleBoards.size()) ? lobby.heroSingleBoards[pos].get() : nullptr;
        // Walks one page per tap toward the chosen card: from the heroes tab to the hero's page to
        // the card button. A step whose button is missing or greyed out ends the shopping for this
        // scene, so the player goes on to the battle instead of waiting.
        if (page && page->activeInHierarchy()) {
            // The index was checked against this list when AffordableCards built the choice.
            const UICard* widget = CardWidgets(*shop, _choice.hero)[_choice.index].get();
            GameObject* button = widget ? widget->upgradeBtn.get() : nullptr;
            const engine::Button* b = button ? button->GetComponent<engine::Button>() : nullptr;
            if (b && b->interactable && button->activeInHierarchy()) {
                isCard = true;
                return button;
            }
            // The page does not sell it after all (greyed out): leave the rest for another visit.
            _shoppingDone = true;
        } else if (GameObject* heroes = lobby.heroesBoard.get(); heroes && heroes->activeInHierarchy()) {
            engine::Button* open = FindBoundButtonInScene(scene, "LobbyManager.ShowHeroPage", &_choice.hero);
            if (open && open->interactable) return &open->gameObject();
            _shoppingDone = true;
        } else if (engine::Button* tab = FindBoundButtonInScene(scene, "LobbyManager.ShowHeroes")) {
            return &tab->gameObject();
        } else {
            _shoppingDone = true;
        }
    }
    // Reached in the same call that ends the shopping. If the play button is not on the visible
    // page, the battle tab is the way to it.
    if (engine::Button* play = FindBoundButtonInScene(scene, "ArenaProgress.OnClickStartButton")) {
        isPlay = true;
        return &play->gameObject();
    }
    if (engine::Button* tab = FindBoundButtonInScene(scene, "LobbyManager.ShowBattle")) return &tab->gameObject();
    return nullptr;
}

}  // namespace game
