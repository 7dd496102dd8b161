// SPDX-License-Identifier: MIT
#pragma once
// Small battle-field fixtures for the enemy and fortress tests: the real unit and fortress templates, a camera and a
// sound manager, built into a scene from JSON text.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/audio/AudioOut.h"
#include "engine/core/Runtime.h"
#include "tests/support/Harness.h"

namespace enemy_fixtures {

/// A camera and a sound manager that knows the two enemy sounds.
inline std::string Basics() {
    return R"({"name": "camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "sounds", "id": "sfx", "components": [{"type": "AudioSource"},
            {"type": "SoundManager", "sfxSource": "#sfx", "sounds": [
                {"type": "EnemyDamage", "clip": "sound:enemy_damage"},
                {"type": "EnemyKill", "clip": "sound:enemy_kill"}]}]})";
}

/// Overrides of a unit's EnemyBehaviour fields: {"moveSpeed", "2"} sets "/body/EnemyBehaviour.moveSpeed" to 2.
using Overrides = std::vector<std::pair<std::string, std::string>>;

/// An instance of a unit template ("goblin") named `name` at (x, y) with overrides of its behaviour.
inline std::string Unit(const std::string& name, float x, float y, const std::string& kind = "goblin",
                        const Overrides& set = {}) {
    std::string json = R"({"template": "enemies/)" + kind + R"(", "name": ")" + name + R"(", "position": [)" +
                       std::to_string(x) + ", " + std::to_string(y) + "]";
    if (!set.empty()) {
        json += R"(, "set": {)";
        for (size_t i = 0; i < set.size(); ++i)
            json += (i ? ", " : "") + std::string(R"("/body/EnemyBehaviour.)") + set[i].first + "\": " + set[i].second;
        json += "}";
    }
    return json + "}";
}

/// The fortress template at its authored place.
inline std::string Fortress() { return R"({"template": "battle/fortress", "id": "fortress"})"; }

/// A runtime with the real data and a scene of these objects (comma-separated JSON objects) after the basics.
inline std::unique_ptr<engine::Runtime> Field(const std::string& objects, uint64_t seed = 7) {
    auto rt = testing_support::MakeGameRuntime(seed);
    std::string list = Basics();
    if (!objects.empty()) list += ", " + objects;
    testing_support::LoadFixtureScene(*rt, R"({"objects": [)" + list + "]}");
    return rt;
}

/// The unit root named `name` (null when gone).
inline engine::GameObject* Root(engine::Runtime& rt, const std::string& name) {
    return rt.activeScene()->FindObject(name);
}

/// The behaviour on the unit named `name` (null when gone).
inline game::EnemyBehaviour* Unit(engine::Runtime& rt, const std::string& name) {
    engine::GameObject* root = Root(rt, name);
    engine::GameObject* body = root ? root->FindChild("body") : nullptr;
    return body ? body->GetComponent<game::EnemyBehaviour>() : nullptr;
}

/// The recorder every headless run plays its sounds into.
inline engine::RecordingAudioOut& Sounds(engine::Runtime& rt) {
    return *dynamic_cast<engine::RecordingAudioOut*>(&rt.audio());
}

/// How many times a sound file (by its name, "enemy_kill") was played.
inline int Played(engine::Runtime& rt, const std::string& name) {
    int n = 0;
    for (auto& p : Sounds(rt).Played())
        if (p.clipPath.find(name + ".wav") != std::string::npos) ++n;
    return n;
}

}  // namespace enemy_fixtures
