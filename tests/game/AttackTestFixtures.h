// SPDX-License-Identifier: MIT
#pragma once
// Small fixture scenes shared by the attack and deck tests: enemy units at chosen places (a dynamic body without
// gravity and a body child with the EnemyBehaviour and a collider tagged "Enemy"), a sound manager, a HUD stub.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/audio/AudioOut.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "tests/support/Harness.h"

namespace attack_fixtures {

struct EnemySpec {
    std::string id;
    engine::Vec3 pos;
    int health = 100000;  // large by default so units survive unless a test wants a kill
};

/// Where the attack tests fire cards from: the deck, below the enemies (world units).
inline const engine::Vec3 kDeck{0, -4, 0};

inline std::string Num(float v) { return std::to_string(v); }

/// One enemy unit: object "unit_<id>" (id "u_<id>") with the body child "body_<id>".
inline std::string EnemyJson(const EnemySpec& e) {
    return R"({"name": "unit_)" + e.id + R"(", "id": "u_)" + e.id + R"(", "position": [)" + Num(e.pos.x) + ", " +
           Num(e.pos.y) + ", " + Num(e.pos.z) +
           R"(], "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0}],
        "children": [{"name": "body_)" + e.id + R"(", "tag": "Enemy", "components": [
            {"type": "EnemyBehaviour", "enemyObject": "#u_)" + e.id + R"(", "moveSpeed": 0, "health": )" + std::to_string(e.health) +
           R"(},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.25}]}]})";
}

/// The sound manager with the deck's two sounds.
inline std::string SoundsJson() {
    return R"({"name": "sounds", "id": "snd", "components": [{"type": "AudioSource"},
        {"type": "SoundManager", "sfxSource": "#snd", "sounds": [
            {"type": "Fire", "clip": "sound:fire"}, {"type": "Card", "clip": "sound:card"}]}]})";
}

/// A scene of the given enemies plus extra objects (JSON texts).
inline std::string SceneJson(const std::vector<EnemySpec>& enemies, const std::vector<std::string>& extra = {}) {
    std::string objs;
    auto add = [&](const std::string& o) { objs += (objs.empty() ? "" : ",\n") + o; };
    add(SoundsJson());
    for (auto& e : enemies) add(EnemyJson(e));
    for (auto& o : extra) add(o);
    return "{\"objects\": [" + objs + "]}";
}

/// A runtime with the real data and a fixture scene of these enemies.
inline std::unique_ptr<engine::Runtime> MakeBattle(const std::vector<EnemySpec>& enemies,
                                                   const std::vector<std::string>& extra = {}, uint64_t seed = 7) {
    auto rt = testing_support::MakeGameRuntime(seed);
    testing_support::LoadFixtureScene(*rt, SceneJson(enemies, extra));
    return rt;
}

inline engine::GameObject* Unit(engine::Runtime& rt, const std::string& id) {
    return rt.activeScene()->FindObject("unit_" + id);
}
inline engine::GameObject* Body(engine::Runtime& rt, const std::string& id) {
    return rt.activeScene()->FindObject("body_" + id);
}
inline game::EnemyBehaviour* Enemy(engine::Runtime& rt, const std::string& id) {
    engine::GameObject* b = Body(rt, id);
    return b ? b->GetComponent<game::EnemyBehaviour>() : nullptr;
}
/// Health of a unit, or -1 once it is gone.
inline int Health(engine::Runtime& rt, const std::string& id) {
    game::EnemyBehaviour* e = Enemy(rt, id);
    return e ? e->health : -1;
}

/// A card of the real data, flying its attack's own volleys: the cap data/cards.json may set on a card's volley
/// belongs to the level rule (CardLevels tests it), not to the attacks.
inline game::CardSO& Card(engine::Runtime& rt, const std::string& key) {
    game::CardSO* c = rt.assets().Find<game::CardSO>("card", key);
    if (!c) throw std::runtime_error("no card " + key);
    c->volleyMaxLevel = 0;
    return *c;
}

/// The attack objects that are not on their way out, in listing order.
inline std::vector<game::Bullet*> LiveBullets(engine::Runtime& rt) {
    std::vector<game::Bullet*> out;
    for (auto* b : rt.activeScene()->FindObjectsOfType<game::Bullet>())
        if (!b->IsDestroying()) out.push_back(b);
    return out;
}

/// Copies an attack template into the scene at a world point without initializing it.
inline game::Bullet* Spawn(engine::Runtime& rt, const std::string& templatePath, engine::Vec3 pos) {
    engine::GameObject* root = rt.assets().FindTemplate(templatePath);
    if (!root) throw std::runtime_error("no template " + templatePath);
    return rt.activeScene()->Instantiate(*root, pos, 0.f)->GetComponent<game::Bullet>();
}

/// The same, armed with a heading, a damage and a speed (world units per second) but running no routine: set up
/// through an attack type outside the twelve, which starts nothing, then given back its own type.
inline game::Bullet* SpawnArmed(engine::Runtime& rt, const std::string& templatePath, engine::Vec3 pos, int damage,
                                engine::Vec3 dir = {0, 1, 0}, float speed = 0.f) {
    game::Bullet* b = Spawn(rt, templatePath, pos);
    const game::AttackType own = b->attackType;
    b->attackType = static_cast<game::AttackType>(99);
    b->Initialize(dir, damage, speed);
    b->attackType = own;
    return b;
}

/// The flight of one projectile of an attack type, as its attack file registers it (to launch a single clone).
inline auto Flight(game::AttackType type) {
    const game::AttackKind* kind = game::AttackKinds::Find(type);
    if (!kind || !kind->flight)
        throw std::runtime_error("no flight for attack " + std::to_string(static_cast<int>(type)));
    return kind->flight;
}

inline engine::RecordingAudioOut& Audio(engine::Runtime& rt) {
    return *dynamic_cast<engine::RecordingAudioOut*>(&rt.audio());
}

/// Counts every attack object seen alive over a run of frames (each is listed by its creation number).
struct BulletCensus {
    std::set<uint64_t> seen;
    void Look(engine::Runtime& rt) {
        for (auto* b : rt.activeScene()->FindObjectsOfType<game::Bullet>()) seen.insert(b->ListingSeq());
    }
    void Run(engine::Runtime& rt, int frames) {
        Look(rt);
        for (int i = 0; i < frames; ++i) {
            testing_support::Step(rt);
            Look(rt);
        }
    }
};

}  // namespace attack_fixtures
