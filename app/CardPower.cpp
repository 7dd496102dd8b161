// SPDX-License-Identifier: MIT
#include "app/CardPower.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/Level.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/Registry.h"
#include "Scripts/battle/UIManager.h"
#include "engine/boot/Boot.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {

// The fixture: the same field, fortress and decks as every battle; one enemy kind at a rate that rises.
constexpr const char* kEnemyKind = "orc";  // a middle kind: neither a swarm nor a heavy
constexpr int kStreamUnits = 5000;         // more than any card kills before the fortress falls
constexpr double kStartRate = 0.4;         // units a second at the start
constexpr double kRateRise = 0.01;         // units a second gained each second...
constexpr double kTopRate = 0.6;           // ...up to this, well below what the spawn line lets through
constexpr double kStartHealth = 0.05;      // share of the kind's health the first units have
constexpr double kHealthRise = 0.015;      // share of the kind's health each unit gains per second of the battle
constexpr int kFortressHealth = 400;      // a few strikes that slip through do not end it: being overrun does
constexpr double kGiveUpSeconds = 600;     // a fortress still standing then counts as held this long
constexpr int kLevels = 20;
constexpr int kLevelIndex = 7;  // a level index at which every hero may be picked, at the enemies' own strength


struct Options {
    std::string dataDir, chart;
    int jobs = 0;
    int seeds = 12;
    int seed = 1;
    int firstLevel = 1, lastLevel = 20;
    std::vector<std::string> keys;   // every card key of the heroes (data/heroes.json), in the lobby's order
    std::vector<std::string> asked;  // --cards, as given
    std::vector<int> cards;          // indexes into keys
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "deckguard: card-power: %s\n", why.c_str());
    return 2;
}

bool ReadInt(const char* s, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || !*s || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

/// The hero whose deck holds a card, and the card's position in the lobby's list.
bool HeroOf(const engine::AssetDb& assets, const std::string& key, std::string& hero, int& index) {
    for (const game::CardKeyList& list : game::HeroCards::LobbyTable(assets))
        for (size_t i = 0; i < list.keys.size(); ++i)
            if (list.keys[i] == key) {
                hero = list.hero;
                index = static_cast<int>(i);
                return true;
            }
    return false;
}

std::unique_ptr<engine::Runtime> LoadedRuntime(const std::string& dataDir, uint64_t seed) {
    engine::BootOptions o;
    o.seed = seed;
    o.dataDir = dataDir;
    o.echoLog = false;
    o.memoryAnalytics = true;
    auto rt = engine::MakeRuntime(o, game::RegisterGameTypes);
    rt->log().SetEchoLevel(engine::LogLevel::Error);
    engine::LoadGameData(*rt, rt->options().dataDir);
    return rt;
}

struct Held {
    double seconds = 0;
    double damage = 0;  // health taken from the enemies
};

bool TapCentre(engine::Runtime& rt, engine::GameObject& go) {
    auto* rect = go.GetComponent<engine::RectTransform>();
    if (!rect) return false;
    rt.ui().Layout();
    const engine::LogicalRect r = engine::ScreenRectOf(*rect);
    const engine::Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    rt.input().PushPress(centre);
    rt.input().PushRelease(centre);
    return true;
}

/// One battle of the fixture: the card alone at a level, in a fresh runtime of its own.
Held HoldOnce(const std::string& dataDir, const std::string& cardKey, int level, uint64_t seed) {
    auto rt = LoadedRuntime(dataDir, seed);
    std::string hero;
    int index = 0;
    HeroOf(rt->assets(), cardKey, hero, index);
    engine::Prefs& p = rt->prefs();
    for (const game::CardKeyList& list : game::HeroCards::LobbyTable(rt->assets()))
        for (const std::string& k : list.keys) {
            game::CardKeys::SetUnlocked(p, k, k == cardKey);
            game::CardKeys::SetLevel(p, k, k == cardKey ? level : 0);
        }
    p.SetInt(game::ProgressKeys::PrefNextLevelIndex, kLevelIndex);
    // The card alone, without its deck's lead rule (its three locked partners would hold it at the lead).
    if (auto* heroSO = rt->assets().Find<game::HeroSO>("hero", hero)) heroSO->cardLead = 0;
    rt->LoadSceneNow("Game");
    engine::Scene& scene = *rt->activeScene();
    auto* gm = scene.FindObjectOfType<game::GameManager>(true);
    auto* lm = scene.FindObjectOfType<game::LevelManager>(true);
    auto* ui = scene.FindObjectOfType<game::UIManager>(true);
    game::EnemySO* kind = rt->assets().Find<game::EnemySO>("enemy", kEnemyKind);
    if (!gm || !lm || !ui || !kind) return {};
    game::Wave stream;
    stream.enemies.push_back({kind, kStreamUnits});
    game::Level fixture;
    fixture.waves = {stream};
    lm->levels.assign(std::max<size_t>(lm->levels.size(), kLevelIndex + 1), fixture);

    // The hero pick: the card's hero, once the board has come in.
    int boardFrames = 0;
    bool picked = false;
    for (int frame = 0; frame < 600 && !picked; ++frame) {
        rt->Step();
        engine::GameObject* board = ui->roguelikeBoard.get();
        if (!board || !board->activeSelf()) continue;
        if (++boardFrames < 30) continue;
        for (size_t i = 0; i < ui->offeredCardSlots.size() && i < ui->offeredCardSlotTxt.size(); ++i) {
            engine::Text* caption = ui->offeredCardSlotTxt[i].get();
            engine::GameObject* slot = ui->offeredCardSlots[i].get();
            if (caption && slot && caption->text == hero && TapCentre(*rt, *slot)) picked = true;
        }
        if (!picked) return {};
    }
    // The pressure rises for good: more units a second up to a rate the spawn line always lets through, and
    // every unit stronger than the one before, so no card holds for ever (a card that hits many at once gains
    // nothing from a crowd that only grows).
    const int baseHealth = kind->health;
    gm->health = kFortressHealth;
    Held held;
    double elapsed = 0;
    bool running = false;
    std::map<const game::EnemyBehaviour*, engine::Ref<game::EnemyBehaviour>> seen;
    double spawnedHealth = 0;
    auto live = [&](const std::function<void(game::EnemyBehaviour&)>& f) {
        if (engine::GameObject* parent = gm->enemyParent.get())
            for (engine::GameObject* wave : parent->children())
                for (engine::GameObject* unit : wave->children())
                    if (auto* eb = unit->GetComponentInChildren<game::EnemyBehaviour>(true)) f(*eb);
    };
    while (elapsed < kGiveUpSeconds) {
        if (gm->totalEnemies() > 0) running = true;
        if (running) {
            gm->checkInterval = static_cast<float>(1.0 / std::min(kTopRate, kStartRate + kRateRise * elapsed));
            kind->health =
                std::max(1, static_cast<int>(std::lround(baseHealth * (kStartHealth + kHealthRise * elapsed))));
        }
        rt->Step();
        if (running) elapsed += rt->time().deltaTime;
        // A removed unit's memory may hold the next one: forget the gone before looking for the new.
        for (auto it = seen.begin(); it != seen.end();) it = it->second.get() ? std::next(it) : seen.erase(it);
        live([&](game::EnemyBehaviour& eb) {
            if (seen.emplace(&eb, engine::Ref<game::EnemyBehaviour>(&eb)).second) spawnedHealth += eb.health;
        });
        if (gm->health <= 0) break;
    }
    held.seconds = elapsed;
    double left = 0;
    live([&](game::EnemyBehaviour& eb) { left += std::max(0, eb.health); });
    held.damage = spawnedHealth - left;
    return held;
}

struct Job {
    int card = 0;
    int level = 1;
    int seed = 1;
};

/// Plays jobs i with i % workers == w, writing "i seconds damage" lines to fd.
void Work(const Options& o, const std::vector<Job>& jobs, int w, int workers, int fd) {
    for (size_t i = static_cast<size_t>(w); i < jobs.size(); i += static_cast<size_t>(workers)) {
        const Job& j = jobs[i];
        Held h;
        try {
            h = HoldOnce(o.dataDir, o.keys[static_cast<size_t>(j.card)], j.level, static_cast<uint64_t>(j.seed));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "deckguard: card-power: %s\n", e.what());
            _exit(3);
        }
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%zu %.4f %.1f\n", i, h.seconds, h.damage);
        for (int off = 0; off < n;) {
            const ssize_t put = write(fd, line + off, static_cast<size_t>(n - off));
            if (put <= 0) _exit(4);
            off += static_cast<int>(put);
        }
    }
}

/// Every job played by forked workers; false when one failed. Results by job index.
bool PlayAll(const Options& o, const std::vector<Job>& jobs, std::vector<Held>& out) {
    out.assign(jobs.size(), Held{});
    const int workers = std::max(1, std::min<int>(o.jobs, static_cast<int>(jobs.size())));
    std::vector<pid_t> pids;
    std::vector<int> fds;
    std::fflush(nullptr);
    for (int w = 0; w < workers; ++w) {
        int pipeFd[2];
        if (pipe(pipeFd) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(pipeFd[0]);
            for (int fd : fds) close(fd);
            Work(o, jobs, w, workers, pipeFd[1]);
            close(pipeFd[1]);
            _exit(0);
        }
        close(pipeFd[1]);
        pids.push_back(pid);
        fds.push_back(pipeFd[0]);
    }
    bool ok = true;
    std::vector<std::string> texts(fds.size());
    // Each worker writes little; reading them one after the other never blocks one for long.
    for (size_t w = 0; w < fds.size(); ++w) {
        char buf[4096];
        ssize_t got;
        while ((got = read(fds[w], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0) texts[w].append(buf, static_cast<size_t>(got));
        close(fds[w]);
    }
    for (pid_t pid : pids) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    std::vector<bool> seen(jobs.size(), false);
    for (const std::string& text : texts) {
        std::istringstream in(text);
        size_t i;
        Held h;
        while (in >> i >> h.seconds >> h.damage)
            if (i < out.size()) {
                out[i] = h;
                seen[i] = true;
            }
    }
    for (bool s : seen) ok = ok && s;
    return ok;
}

std::string Num(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

bool CardPower::Asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--card-power") == 0) return true;
    return false;
}

int CardPower::Main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& to) {
            if (i + 1 >= argc) return false;
            to = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--card-power") continue;
        if (a == "--data-dir") {
            if (!value(o.dataDir)) return Fail("--data-dir needs a folder");
        } else if (a == "--chart") {
            if (!value(o.chart)) return Fail("--chart needs a file");
        } else if (a == "--jobs") {
            if (!value(v) || !ReadInt(v.c_str(), 1, 1024, o.jobs)) return Fail("--jobs takes a count from 1 to 1024");
        } else if (a == "--levels") {
            if (!value(v)) return Fail("--levels needs A-B");
            const size_t dash = v.find('-');
            const std::string a1 = dash == std::string::npos ? v : v.substr(0, dash);
            const std::string b1 = dash == std::string::npos ? v : v.substr(dash + 1);
            if (!ReadInt(a1.c_str(), 1, kLevels, o.firstLevel) || !ReadInt(b1.c_str(), 1, kLevels, o.lastLevel) ||
                o.firstLevel > o.lastLevel)
                return Fail("--levels takes A-B with 1 <= A <= B <= " + std::to_string(kLevels));
        } else if (a == "--cards") {
            if (!value(v)) return Fail("--cards needs a list of card keys");
            std::stringstream list(v);
            std::string key;
            while (std::getline(list, key, ',')) o.asked.push_back(key);
            if (o.asked.empty()) return Fail("--cards needs a list of card keys");
        } else if (a == "--seed") {
            if (!value(v) || !ReadInt(v.c_str(), 0, 1000000000, o.seed)) return Fail("--seed takes a number from 0");
        } else if (a == "--seeds") {
            if (!value(v) || !ReadInt(v.c_str(), 1, 100, o.seeds)) return Fail("--seeds takes a count from 1 to 100");
        } else {
            return Fail("unknown option " + a + " (--card-power takes --chart, --seeds, --seed, --jobs and --data-dir)");
        }
    }
    if (o.jobs <= 0) o.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

    // The card records and the lobby's prices, read once.
    std::unique_ptr<engine::Runtime> rt;
    try {
        rt = LoadedRuntime(o.dataDir, 1);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "deckguard: bad data: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "deckguard: bad data: %s\n", e.what());
        return 2;
    }
    o.dataDir = rt->options().dataDir;
    rt->LoadSceneNow("Lobby");
    auto* lobby = rt->activeScene()->FindObjectOfType<game::CardShop>(true);
    if (!lobby) return Fail("the lobby scene has no CardShop, so the prices are unknown");
    lobby->EnsurePriceArrays();

    o.keys = game::HeroCards::AllKeys(rt->assets());
    for (const std::string& key : o.asked) {
        const auto at = std::find(o.keys.begin(), o.keys.end(), key);
        if (at == o.keys.end()) return Fail("unknown card " + key);
        o.cards.push_back(static_cast<int>(at - o.keys.begin()));
    }
    if (o.cards.empty())
        for (size_t c = 0; c < o.keys.size(); ++c) o.cards.push_back(static_cast<int>(c));
    std::vector<Job> jobs;
    for (int c : o.cards)
        for (int level = o.firstLevel; level <= o.lastLevel; ++level)
            for (int seed = o.seed; seed < o.seed + o.seeds; ++seed) jobs.push_back({c, level, seed});
    std::vector<Held> held;
    if (!PlayAll(o, jobs, held)) {
        std::fprintf(stderr, "deckguard: card-power: a battle process failed\n");
        return 1;
    }

    std::vector<CardPowerRow> rows;
    for (int c : o.cards) {
        const std::string& key = o.keys[static_cast<size_t>(c)];
        const game::CardSO* card = rt->assets().Find<game::CardSO>("card", key);
        std::string hero;
        int index = 0;
        HeroOf(rt->assets(), key, hero, index);
        long long gold = card ? lobby->GetUnlockPrice(hero, index) : 0;
        for (int level = 1; level <= o.lastLevel; ++level) {
            if (level > 1) gold += lobby->UpgradeCost(level - 1);
            if (level < o.firstLevel) continue;
            CardPowerRow row;
            row.card = key;
            row.level = level;
            row.goldSpent = gold;
            if (card) {
                row.volley = game::Bullet::VolleySize(card->attackType,
                                                      game::Bullet::ChainCountForLevel(card->VolleyLevel(level)));
                row.damagePerHit = card->DamageAtLevel(level);
            }
            double seconds = 0, damage = 0;
            for (size_t j = 0; j < jobs.size(); ++j)
                if (jobs[j].card == c && jobs[j].level == level) {
                    seconds += held[j].seconds;
                    damage += held[j].seconds > 0 ? held[j].damage / held[j].seconds : 0;
                }
            row.holdSeconds = seconds / o.seeds;
            row.damagePerSecond = damage / o.seeds;
            rows.push_back(row);
        }
    }
    std::fputs(Csv(rows).c_str(), stdout);
    std::fflush(stdout);
    if (!o.chart.empty()) {
        std::ofstream f(o.chart, std::ios::binary);
        f << Chart(rows, "each card alone, " + std::to_string(o.seeds) + " seeds a level; a stream of " +
                             kEnemyKind + "s from " + Num(kStartRate, 2) + " to " + Num(kTopRate, 2) +
                             " a second, their health from " + Num(kStartHealth * 100, 0) + " % of the kind's, " +
                             Num(kHealthRise * 100, 1) + " % more each second");
        if (!f) return Fail("cannot write " + o.chart);
    }
    return 0;
}

}  // namespace app
