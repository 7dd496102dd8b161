// SPDX-License-Identifier: MIT
#include "Scripts/lobby/ArenaRoad.h"
#include "Scripts/attacks/HeroCards.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Scripts/shared/CardKeys.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/lobby/LobbyEvents.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;

// Draws each arena's road of stops and pays out the boss and star chests. Start wires the taps on
// every board, Update redraws when another board becomes visible, and Draw derives all states from
// ArenaProgress, the prefs and the stars won. Opening a chest first marks it as opened, then Pay
// stores and saves the rewards, and only then does StartOpening show them; TapChest merely reveals
// what has been paid already. While the chest board is up, ChestShowing holds back further
// openings, replays and browsing.
void ChestKind::Describe(engine::FieldTable& t) {
    t.Add("name", &ChestKind::name);
    t.Add("goldMin", &ChestKind::goldMin);
    t.Add("goldMax", &ChestKind::goldMax);
    t.Add("goldPerArena", &ChestKind::goldPerArena);
    t.Add("gemsMin", &ChestKind::gemsMin);
    t.Add("gemsMax", &ChestKind::gemsMax);
    t.Add("cardLevels", &ChestKind::cardLevels);
}

void ArenaRoad::Describe(engine::FieldTable& t) {
    t.Add("progress", &ArenaRoad::progress);
    t.Add("chestKinds", &ArenaRoad::chestKinds);
    t.Add("starsPerChest", &ArenaRoad::starsPerChest);
    t.Add("openNowGemPrice", &ArenaRoad::openNowGemPrice);
    t.Add("chestBoard", &ArenaRoad::chestBoard);
    t.Add("chestImage", &ArenaRoad::chestImage);
    t.Add("chestTitle", &ArenaRoad::chestTitle);
    t.Add("chestItem", &ArenaRoad::chestItem);
    t.Add("chestHint", &ArenaRoad::chestHint);
    t.Add("chestButton", &ArenaRoad::chestButton);
    t.Add("chestClosedSprite", &ArenaRoad::chestClosedSprite);
    t.Add("chestOpenSprite", &ArenaRoad::chestOpenSprite);
}

namespace {
// kLit and kUnlit colour the stars; a stop takes kCurrent, kWon, kLit or kLocked, and the boss
// chest kLit or kLocked.
const engine::Color kLit = engine::Color::Bytes(255, 255, 255, 255);
const engine::Color kUnlit = engine::Color::Bytes(60, 66, 100, 255);
const engine::Color kLocked = engine::Color::Bytes(90, 98, 140, 255);
const engine::Color kWon = engine::Color::Bytes(120, 220, 140, 255);
const engine::Color kCurrent = engine::Color::Bytes(255, 213, 74, 255);

std::vector<int> OpenedBossChests(const engine::Prefs& p) {
    std::vector<int> out;
    // Exceptions are switched off for the parse, so damaged text gives a discarded value that is
    // not an array, and the result is an empty list.
    const nlohmann::json j = nlohmann::json::parse(p.GetString(ArenaRoad::PrefBossChestsOpened, "[]"), nullptr, false);
    if (j.is_array())
        for (const auto& v : j)
            if (v.is_number_integer()) out.push_back(v.get<int>());
    return out;
}

// Returns null for a missing root, path or component, so callers can test one pointer and boards
// may lack parts.
template <class T>
T* On(GameObject* root, const char* path) {
    GameObject* go = root ? root->FindPath(path) : nullptr;
    return go ? go->GetComponent<T>() : nullptr;
}

// Calls SetActive only on a real change, so a redraw does not switch objects that are already in
// the wanted state.
void Activate(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

void ArenaRoad::Start() {
    if (GameObject* b = chestBoard.get()) b->SetActive(false);
    if (engine::Button* tap = chestButton.get()) tap->AddListener(*this, [this] { TapChest(); });
    // Every board's stops, chest and star chest answer taps by their place on the road.
    const ArenaProgress* l = progress.get();
    if (!l) return;
    for (int a = 0; a < static_cast<int>(l->arenaBoards.size()); ++a) {
        GameObject* board = l->arenaBoards[a].get();
        if (!board) continue;
        // A board without an entry in matchesPerArena gets 0, which makes LayOutStops leave its
        // drawn stops as they are.
        const int matches = a < static_cast<int>(l->matchesPerArena.size()) ? l->matchesPerArena[a] : 0;
        // Has to run before the loop below, which counts the stops again: copies made later would
        // have no listener.
        LayOutStops(*board, matches);
        for (int m = 0; m < StopCount(*board); ++m)
            if (auto* b = On<engine::Button>(board, ("Road/Stop" + std::to_string(m)).c_str()))
                b->AddListener(*this, [this, a, m] { ReplayStop(a, m); });
        if (auto* b = On<engine::Button>(board, "Road/BossChest")) b->AddListener(*this, [this, a] { OpenBossChest(a); });
        // The star chest takes no arena: stars are counted over all levels, so each board opens
        // the same chest.
        if (auto* b = On<engine::Button>(board, "StarChest")) b->AddListener(*this, [this] { OpenStarChest(); });
        if (auto* b = On<engine::Button>(board, "Earlier")) b->AddListener(*this, [this] { Browse(-1); });
        if (auto* b = On<engine::Button>(board, "Later")) b->AddListener(*this, [this] { Browse(+1); });
    }
}

// Counts Stop0, Stop1 and so on up to the first missing name, so a gap in the numbering hides the
// stops after it.
int ArenaRoad::StopCount(const GameObject& board) {
    int n = 0;
    while (board.FindPath("Road/Stop" + std::to_string(n))) ++n;
    return n;
}

void ArenaRoad::LayOutStops(GameObject& board, int matches) {
    // The board is drawn with a road of stops, the last one the boss's; an arena of more matches than it shows gets
    // copies of the stop before the boss's, the boss's stays the last, and the stops are spread again evenly over
    // the road's length, keeping its zig-zag.
    const int drawn = StopCount(board);
    GameObject* road = board.FindPath("Road");
    // Two drawn stops are the least that give a first, a model for the copies and a last. Past
    // this check matches is at least 3, so the division by matches - 1 below is never by zero.
    if (!road || drawn < 2 || matches <= drawn) return;
    auto* first = board.FindPath("Road/Stop0")->GetComponent<engine::RectTransform>();
    auto* second = board.FindPath("Road/Stop1")->GetComponent<engine::RectTransform>();
    auto* last = board.FindPath("Road/Stop" + std::to_string(drawn - 1))->GetComponent<engine::RectTransform>();
    if (!first || !second || !last) return;
    // Both ends are read before the spreading loop moves any stop.
    const engine::Vec2 from = first->anchoredPosition(), to = last->anchoredPosition();
    const float ys[2] = {first->anchoredPosition().y, second->anchoredPosition().y};
    GameObject& model = *board.FindPath("Road/Stop" + std::to_string(drawn - 2));
    // The boss's stop is renamed first to free its old name for a copy. With 5 drawn stops and 8
    // matches, Stop4 becomes Stop7, and copies of Stop3 become Stop4, Stop5 and Stop6.
    last->gameObject().SetName("Stop" + std::to_string(matches - 1));
    for (int m = drawn - 1; m < matches - 1; ++m) {
        GameObject* copy = scene().Instantiate(model, road);
        copy->SetName("Stop" + std::to_string(m));
    }
    // Spaces the stops evenly in x and alternates the heights of the first two. With ends at x 0
    // and 700 and 8 matches, stop 3 lands at x 300 with the second stop's height. The boss's stop
    // also takes its height from this pattern, not from its drawn place.
    for (int m = 0; m < matches; ++m)
        if (auto* rt = board.FindPath("Road/Stop" + std::to_string(m))->GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition({from.x + (to.x - from.x) * static_cast<float>(m) / static_cast<float>(matches - 1),
                                     ys[m % 2]});
}

// Draws once per change of the visible arena instead of every frame. With no board visible the
// value is -1, which is remembered too, so coming back to the same board draws it afresh.
void ArenaRoad::Update() {
    const int shown = ShownArena();
    if (shown != _drawn) {
        _drawn = shown;
        if (shown >= 0) Draw(shown);
    }
}

GameObject* ArenaRoad::Board(int arena) const {
    const ArenaProgress* l = progress.get();
    if (!l || arena < 0 || arena >= static_cast<int>(l->arenaBoards.size())) return nullptr;
    return l->arenaBoards[arena].get();
}

int ArenaRoad::ShownArena() const {
    const ArenaProgress* l = progress.get();
    if (!l) return -1;
    // activeInHierarchy also demands active parents, so a board that is switched on under a hidden
    // page does not count as shown.
    for (int a = 0; a < static_cast<int>(l->arenaBoards.size()); ++a)
        if (const GameObject* b = l->arenaBoards[a].get(); b && b->activeInHierarchy()) return a;
    return -1;
}

// Gives the level index behind each stop of an arena. With matchesPerArena {3, 5}, arena 1 starts
// at global match 3, so its stops look up entries 3 to 7 of the level order.
std::vector<int> ArenaRoad::StopLevels(int arena) const {
    std::vector<int> out;
    ArenaProgress* l = progress.get();
    if (!l || arena < 0) return out;
    int first = 0;
    for (int a = 0; a < arena && a < static_cast<int>(l->matchesPerArena.size()); ++a)
        first += std::max(0, l->matchesPerArena[a]);
    const auto& order = l->levelOrderByGlobalMatch;
    for (int m = 0; m < l->MatchesTotalForArena(arena); ++m) {
        const int g = first + m;
        // Beyond the end of the order the last entry repeats, as in ComputeAndStoreNextLevelIndex.
        // Without an order the global match number is the level.
        out.push_back(order.empty() ? g : std::max(0, order[std::min<size_t>(g, order.size() - 1)]));
    }
    return out;
}

bool ArenaRoad::BossChestOpened(int arena) const {
    const std::vector<int> opened = OpenedBossChests(runtime().prefs());
    return std::find(opened.begin(), opened.end(), arena) != opened.end();
}

// The last stop is the boss's, so at least one star on its level is what earns the chest. An arena
// without stops has none to give.
bool ArenaRoad::BossChestReady(int arena) const {
    const std::vector<int> stops = StopLevels(arena);
    return !stops.empty() && !BossChestOpened(arena) && PlayerRewards::BestStars(runtime().prefs(), stops.back()) > 0;
}

// Chests earned minus chests opened. With 10 stars per chest, 34 stars and 2 opened, 3 - 2 = 1 is
// ready. Chests bought early can push the opened count past the earned one, and the result then
// stays at 0.
int ArenaRoad::StarChestsReady() const {
    const engine::Prefs& p = runtime().prefs();
    const int per = std::max(1, starsPerChest);
    return std::max(0, PlayerRewards::TotalStars(p) / per - std::max(0, p.GetInt(PrefStarChestsOpened, 0)));
}

// Stars left after paying for the opened chests. With 10 per chest and 34 stars, 3 opened chests
// leave 4. After a fourth is bought early the difference is -6, shown as 0, and it starts to rise
// once the total passes 40.
int ArenaRoad::StarsTowardNextChest() const {
    const engine::Prefs& p = runtime().prefs();
    const int per = std::max(1, starsPerChest);
    const long long toward =
        PlayerRewards::TotalStars(p) - static_cast<long long>(std::max(0, p.GetInt(PrefStarChestsOpened, 0))) * per;
    return static_cast<int>(std::clamp<long long>(toward, 0, per));
}

// Brings one board in line with the stored progress. It only sets what is visible and what can be
// tapped, and stores no progress of its own apart from the reset that ArenaIndex may make.
void ArenaRoad::Draw(int arena) {
    GameObject* board = Board(arena);
    ArenaProgress* l = progress.get();
    if (!board || !l) return;
    const engine::Prefs& p = runtime().prefs();
    const std::vector<int> levels = StopLevels(arena);
    const std::vector<int> best = PlayerRewards::LevelStars(p);
    const int reachedArena = l->ArenaIndex();
    const int reachedMatch = l->MatchIndex();
    for (int m = 0, n = StopCount(*board); m < n; ++m) {
        GameObject* stop = board->FindPath("Road/Stop" + std::to_string(m));
        if (!stop) continue;
        // A board may be drawn with more stops than the arena has matches; the surplus ones are
        // hidden.
        const bool exists = m < static_cast<int>(levels.size());
        Activate(stop, exists);
        if (!exists) continue;
        const int level = levels[m];
        // The list of best stars can be shorter than the level index, which means no stars for
        // that level.
        const int stars = level < static_cast<int>(best.size()) ? best[level] : 0;
        const bool current = arena == reachedArena && m == reachedMatch;
        const bool reached = arena < reachedArena || (arena == reachedArena && m <= reachedMatch);
        if (auto* t = On<engine::Text>(stop, "Number")) t->text = std::to_string(level + 1);
        // The first match wins: the current stop keeps its own colour even when its level already
        // has stars, and a won stop is green whether or not the stored progress still reaches it.
        if (auto* img = stop->GetComponent<engine::Image>())
            img->color = current ? kCurrent : stars > 0 ? kWon : reached ? kLit : kLocked;
        for (int s = 0; s < 3; ++s)
            if (auto* img = On<engine::Image>(stop, ("Star" + std::to_string(s)).c_str()))
                img->color = s < stars ? kLit : kUnlit;
        Activate(stop->FindPath("Current"), current);
        // A won stop replays its level for more stars.
        if (auto* b = stop->GetComponent<engine::Button>()) b->interactable = stars > 0;
    }
    // The boss chest has three looks: open sprite once opened, lit and closed when ready, darkened
    // and closed before that. It can be tapped only when ready.
    if (GameObject* chest = board->FindPath("Road/BossChest")) {
        const bool opened = BossChestOpened(arena), ready = BossChestReady(arena);
        if (auto* img = chest->GetComponent<engine::Image>()) {
            img->sprite = opened ? chestOpenSprite.get() : chestClosedSprite.get();
            img->color = ready || opened ? kLit : kLocked;
        }
        if (auto* b = chest->GetComponent<engine::Button>()) b->interactable = ready;
        Activate(chest->FindPath("Ready"), ready);
    }
    if (GameObject* star = board->FindPath("StarChest")) {
        const int ready = StarChestsReady();
        // Shows "OPEN" while a chest is waiting, otherwise the progress, such as "4/10".
        if (auto* t = On<engine::Text>(star, "Count"))
            t->text = ready > 0 ? "OPEN" : std::to_string(StarsTowardNextChest()) + "/" + std::to_string(std::max(1, starsPerChest));
        if (auto* t = On<engine::Text>(star, "Price/Text")) t->text = std::to_string(std::max(0, openNowGemPrice));
        // The gem price appears only when no earned chest is waiting, which matches OpenStarChest:
        // it charges gems in just that case.
        Activate(star->FindPath("Price"), ready == 0);
        Activate(star->FindPath("Ready"), ready > 0);
    }
    Activate(board->FindPath("Earlier"), arena > 0);
    // Browsing forward ends at the reached arena, the same limit that Browse applies.
    Activate(board->FindPath("Later"), arena < reachedArena);
}

// The pointer leads into chestKinds, so it holds only while that list is unchanged. If a name
// occurs twice, the first entry is used.
const ChestKind* ArenaRoad::Kind(const std::string& name) const {
    for (const ChestKind& k : chestKinds)
        if (k.name == name) return &k;
    return nullptr;
}

// Rolls the rewards, adds them to the prefs at once and returns one text line for each reward.
// Callers must have checked and recorded the opening beforehand, since nothing here asks whether
// the chest was due.
ArenaRoad::Content ArenaRoad::Pay(const ChestKind& kind, int arena, const std::string& title) {
    auto& rng = runtime().random();
    auto& p = runtime().prefs();
    Content c;
    c.title = title;
    // The + 1 makes the maximum itself a possible result. With 50 to 100 gold, 20 more per arena
    // and arena 2, the chest holds 90 to 140.
    const int gold = engine::SaturatingAdd(rng.Range(std::max(0, kind.goldMin), std::max(kind.goldMin, kind.goldMax) + 1),
                                           std::max(0, kind.goldPerArena) * std::max(0, arena));
    const int gems = rng.Range(std::max(0, kind.gemsMin), std::max(kind.gemsMin, kind.gemsMax) + 1);
    if (gold > 0) {
        // The addition saturates, so a purse near the int limit stays at the limit instead of
        // wrapping to a negative amount.
        p.SetInt(PrefGold, std::max(0, engine::SaturatingAdd(std::max(0, p.GetInt(PrefGold, 0)), gold)));
        c.lines.push_back("+" + std::to_string(gold) + " gold");
    }
    if (gems > 0) {
        PlayerRewards::AddGems(p, gems);
        c.lines.push_back("+" + std::to_string(gems) + (gems == 1 ? " gem" : " gems"));
    }
    // The candidates are collected anew for every level, because the level just given may have
    // taken a card to its maximum. The same card can be drawn more than once.
    for (int k = 0; k < kind.cardLevels; ++k) {
        // An unlocked card that can still go up, drawn at random.
        std::vector<std::string> open;
        const CardShop* shop = scene().FindObjectOfType<CardShop>();
        for (const CardKeyList& hero : HeroCards::LobbyTable(runtime().assets()))
            for (const std::string& key : hero.keys) {
                const int level = CardKeys::GetLevel(p, key, 0);
                if (CardKeys::IsUnlocked(p, key) && level > 0 &&
                    !(shop && (shop->IsMaxedCard(key, level) || shop->IsHeldCard(hero.hero, level))))
                    open.push_back(key);
            }
        // With no card left to raise, the remaining card levels are dropped and nothing replaces
        // them.
        if (open.empty()) break;
        const std::string& key = open[static_cast<size_t>(rng.Range(0, static_cast<int>(open.size())))];
        const int level = CardKeys::GetLevel(p, key, 0) + 1;
        CardKeys::SetLevel(p, key, level);
        const CardSO* card = runtime().assets().Find<CardSO>("card", key);
        c.lines.push_back((card && !card->cardName.empty() ? card->cardName : key) + " level " + std::to_string(level));
    }
    // Guarantees at least one line, so the first tap in TapChest always has something to show.
    if (c.lines.empty()) c.lines.push_back("Empty!");
    // One save covers the gold, gems and card levels as well as the opened mark that the caller
    // set just before.
    p.Save();
    runtime().log().Info("[ArenaRoad] " + title + " opened: " + std::to_string(gold) + " gold, " +
                         std::to_string(gems) + " gems, " + std::to_string(c.lines.size()) + " lines");
    return c;
}

bool ArenaRoad::OpenBossChest(int arena) {
    if (ChestShowing() || !BossChestReady(arena)) return false;
    const ChestKind* kind = Kind("boss");
    // The kind is looked up before anything is stored, so a missing "boss" entry does not use up
    // the chest.
    if (!kind) {
        runtime().log().Error("[ArenaRoad] No chest kind \"boss\" in chestKinds");
        return false;
    }
    auto& p = runtime().prefs();
    std::vector<int> opened = OpenedBossChests(p);
    opened.push_back(arena);
    // The mark is written before Pay, whose save then stores it together with the rewards.
    p.SetString(PrefBossChestsOpened, nlohmann::json(opened).dump());
    StartOpening(Pay(*kind, arena, "Arena " + std::to_string(arena + 1) + " chest"));
    return true;
}

// Opens an earned chest for free or, when none is waiting, one paid for with gems. The kind is
// checked first so that no gems are taken for a chest that cannot be paid out.
bool ArenaRoad::OpenStarChest() {
    if (ChestShowing()) return false;
    const ChestKind* kind = Kind("star");
    if (!kind) {
        runtime().log().Error("[ArenaRoad] No chest kind \"star\" in chestKinds");
        return false;
    }
    auto& p = runtime().prefs();
    if (StarChestsReady() == 0) {
        // Not earned yet: gems open it at once, and the stars then count toward the one after it.
        const int price = std::max(0, openNowGemPrice);
        if (PlayerRewards::Gems(p) < price) {
            if (LobbyMessages* m = LobbyMessages::In(scene()))
                m->ShowMessage("Not enough gems: " + std::to_string(price) + " open it now", LobbyMessages::redWarn);
            return false;
        }
        PlayerRewards::AddGems(p, -price);
        runtime().log().Info("[ArenaRoad] Star chest bought for " + std::to_string(price) + " gems");
    }
    // Counts bought chests like earned ones. With 10 stars per chest, 34 stars and 3 opened,
    // buying makes it 4, and the next free chest comes at 50 stars.
    p.SetInt(PrefStarChestsOpened, engine::SaturatingAdd(std::max(0, p.GetInt(PrefStarChestsOpened, 0)), 1));
    // Arena 0 makes the goldPerArena share zero, so a star chest pays the same range on every
    // board.
    StartOpening(Pay(*kind, 0, "Star chest"));
    return true;
}

void ArenaRoad::ReplayStop(int arena, int match) {
    if (ChestShowing()) return;
    const std::vector<int> levels = StopLevels(arena);
    if (match < 0 || match >= static_cast<int>(levels.size())) return;
    const int level = levels[match];
    auto& p = runtime().prefs();
    if (PlayerRewards::BestStars(p, level) <= 0) return;  // only a won level is replayed
    // The level is stored and saved before the usual battle start, which passes no level itself.
    p.SetInt(PrefReplayLevel, level);
    p.Save();
    runtime().log().Info("[ArenaRoad] Replaying level " + std::to_string(level + 1));
    if (ArenaProgress* l = progress.get()) l->OnClickStartButton();
}

// The board's own active flag doubles as the lock for the whole road. Without a chest board
// nothing counts as showing, and chests pay out without a reveal.
bool ArenaRoad::ChestShowing() const {
    const GameObject* b = chestBoard.get();
    return b && b->activeSelf();
}

void ArenaRoad::StartOpening(Content content) {
    _opening = std::move(content);
    _step = 0;
    // The rewards are already in the prefs, so listeners are told now, even when there is no board
    // to show them on.
    runtime().ClassEvent<LobbyEvents::CurrencyChanged>().Invoke();
    GameObject* board = chestBoard.get();
    if (!board) return;
    board->SetActive(true);
    if (auto* t = chestTitle.get()) t->text = _opening.title;
    if (auto* t = chestItem.get()) t->text = "";
    if (auto* t = chestHint.get()) t->text = "Tap to open";
    if (engine::Image* img = chestImage.get()) {
        img->sprite = chestClosedSprite.get();
        GameObject& chest = img->gameObject();
        auto& tweens = engine::Tweens::Of(*this);
        // Stops animations left from an earlier chest, which would otherwise work against the new
        // starting scale and rotation.
        tweens.Cancel(chest);
        chest.SetLocalScale({0.4f, 0.4f, 1});
        tweens.Scale(chest, {1, 1, 1}, 0.35f).SetEase(engine::Ease::OutBack);
        chest.SetLocalRotation(0);
        // The delay equals the length of the scaling, so the wobble begins when the chest has
        // reached full size.
        tweens.RotateZ(chest, 6, 0.12f).SetDelay(0.35f).PingPong();
    }
    SoundManager::PlayThrough(runtime(), SoundType::NewCard);
}

void ArenaRoad::TapChest() {
    if (!ChestShowing()) return;
    ++_step;
    const int lines = static_cast<int>(_opening.lines.size());
    if (_step == 1 && chestImage) {
        engine::Image* img = chestImage.get();
        GameObject& chest = img->gameObject();
        auto& tweens = engine::Tweens::Of(*this);
        tweens.Cancel(chest);
        // The wobble may have been stopped in mid-tilt, so the chest is set upright by hand.
        chest.SetLocalRotation(0);
        img->sprite = chestOpenSprite.get();
        chest.SetLocalScale({1.25f, 1.25f, 1});
        tweens.Scale(chest, {1, 1, 1}, 0.3f).SetEase(engine::Ease::OutBounce);
        SoundManager::PlayThrough(runtime(), SoundType::ChestOpen);
    } else if (_step <= lines) {
        SoundManager::PlayThrough(runtime(), SoundType::Reward);
    }
    if (_step <= lines) {
        if (engine::Text* t = chestItem.get()) {
            t->text = _opening.lines[_step - 1];
            GameObject& line = t->gameObject();
            // A quick tap can arrive while the previous line is still growing; that animation is
            // ended before the new one starts.
            engine::Tweens::Of(*this).Cancel(line);
            line.SetLocalScale({0.6f, 0.6f, 1});
            engine::Tweens::Of(*this).Scale(line, {1, 1, 1}, 0.25f).SetEase(engine::Ease::OutBack);
        }
        if (engine::Text* t = chestHint.get()) t->text = _step < lines ? "Tap for more" : "Tap to close";
        return;
    }
    if (GameObject* b = chestBoard.get()) b->SetActive(false);
    MarkDirty();
    runtime().ClassEvent<LobbyEvents::CurrencyChanged>().Invoke();
}

// Changes only which board is visible, not the stored arena. Update then sees another arena and
// draws it.
void ArenaRoad::Browse(int step) {
    ArenaProgress* l = progress.get();
    const int shown = ShownArena();
    if (!l || shown < 0 || ChestShowing()) return;
    // With arena 2 reached and board 2 shown, +1 clamps back to 2, and the check below ends the
    // call without a sound.
    const int target = std::clamp(shown + step, 0, std::max(0, l->ArenaIndex()));
    if (target == shown || !Board(target)) return;
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    // The other boards are hidden first, because ShownArena reports the lowest visible one and
    // would otherwise still find an earlier board.
    for (auto& ref : l->arenaBoards)
        if (GameObject* b = ref.get(); b && b->activeSelf()) b->SetActive(false);
    if (LobbyMessages* m = LobbyMessages::In(scene())) m->PopOpen(Board(target));
    else Board(target)->SetActive(true);
}

}  // namespace game
