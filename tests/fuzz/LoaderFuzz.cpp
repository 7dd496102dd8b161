// SPDX-License-Identifier: MIT
// Fuzz target over the data loader's entry point: one input becomes one file of a small but complete data folder
// (the first byte picks which file, the rest is its content), and the whole folder is loaded as at start-up.
// Loading may refuse the folder with a DataError; anything else (a crash, another exception, a hang) is a bug.
// The same input's bytes also go through the JSON, SVG, PNG and WAV header readers on their own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Scripts/Registry.h"
#include "engine/audio/AudioSource.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/data/Loader.h"
#include "engine/sdl/ImageFile.h"

namespace fs = std::filesystem;

namespace {

/// The files an input may stand in for, with the content the rest of the folder has.
struct Slot {
    const char* file;
    std::string content;
};

std::string TinyWav() {
    std::string fmt = std::string("fmt ") + std::string("\x10\0\0\0", 4) + std::string("\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0", 16);
    std::string data = std::string("data") + std::string("\x04\0\0\0", 4) + std::string(4, '\0');
    std::string body = "WAVE" + fmt + data;
    std::uint32_t n = static_cast<std::uint32_t>(body.size());
    std::string size{char(n & 255), char((n >> 8) & 255), char((n >> 16) & 255), char(n >> 24)};
    return "RIFF" + size + body;
}

std::vector<Slot>& Slots() {
    static std::vector<Slot> slots = {
        {"cards.json", R"({"bee": {"cardName": "Bee", "artwork": "sprite:card", "fireObject": "template:attack",
            "attackType": "Inventor_Drone", "defaultBaseDmg": 8}, "heal": {"cardName": "Heal", "artwork": "sprite:card"}})"},
        {"heroes.json", R"({"Inventor": {"heroName": "Inventor", "heroImg": "sprite:card", "cardImg": "sprite:card",
            "heroCards": ["card:bee"]}})"},
        {"enemies.json", R"({"goblin": {"health": 60, "attack": 5, "moveSpeed": 0.6, "rewardedGold": 2,
            "template": "template:enemies/goblin"}})"},
        {"levels.json", R"({"campaign": {"levels": [{"waves": [{"enemies": [{"enemy": "enemy:goblin", "count": 2}]},
            {"enemies": [{"enemy": null, "count": 1}], "RoguelikeBool": true, "roguelikeOptions": [{"type": "UpgradeCard"}]}]}]}})"},
        {"templates/enemies/goblin.json", R"({"name": "goblin", "id": "root",
            "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0}],
            "children": [{"name": "body", "tag": "Enemy", "components": [
                {"type": "SpriteRenderer", "sprite": "sprite:card", "size": [0.7, 0.7]},
                {"type": "Collider2D", "shape": "Circle", "radius": 0.24},
                {"type": "EnemyBehaviour", "enemyObject": "#root"}]}]})"},
        {"templates/attack.json", R"({"name": "attack", "position": [0, 1, 0], "rotation": 10, "scale": 1.5,
            "components": [{"type": "SpriteRenderer", "sprite": "sprite:card", "color": [1, 0.5, 0, 1]}]})"},
        {"scenes/build.json", R"({"scenes": ["Loading", "Game"]})"},
        {"scenes/Loading.json", R"({"objects": [{"name": "Loader", "components": [
            {"type": "LoadingScene", "loadDuration": 1.5, "nextSceneName": "Game"}]}]})"},
        {"scenes/Game.json", R"({"objects": [{"name": "Levels", "components": [{"type": "LevelManager",
            "levelSet": "levels:campaign"}]}, {"template": "enemies/goblin", "id": "g", "position": [0, 3],
            "set": {"/body/SpriteRenderer.sortingOrder": 4}}]})"},
        {"art/card.svg", R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="200" height="280"
            viewBox="0 0 200 280"><rect width="10" height="10"/></svg>)"},
        {"audio/click.wav", TinyWav()},
        {"anim/flash.json", R"({"length": 0.5, "frameRate": 30, "loop": false})"},
        {"resources.json", R"({"Sprites/Card": "sprite:card"})"},
    };
    return slots;
}

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

/// The base folder, made once per process in a fresh temporary directory.
const fs::path& Base() {
    static fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "deckguard-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        fs::path d = tmpl;
        for (auto& s : Slots()) Write(d / s.file, s.content);
        std::atexit([] { std::error_code ec; fs::remove_all(Base(), ec); });
        return d;
    }();
    return dir;
}

void LoadFolder() {
    engine::BootOptions boot;
    boot.dataDir = Base().string();
    boot.echoLog = false;
    boot.memoryAnalytics = true;
    auto rt = engine::MakeRuntime(boot, game::RegisterGameTypes);
    try {
        engine::LoadGameData(*rt, boot.dataDir);
    } catch (const engine::DataError& e) {
        // Refused, as it should be: the message names a file.
        if (e.file.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The readers on their own: none may throw anything but a DataError, whatever the bytes.
    try {
        engine::ParseJsonText(bytes, "input.json");
    } catch (const engine::DataError&) {
    }
    engine::ReadSvgHeader(bytes);
    engine::ReadPngHeader(bytes);
    std::istringstream wav(bytes);
    engine::ReadWavHeader(wav);

    // The whole loader, with this input standing in for one file.
    auto& slots = Slots();
    const Slot& slot = slots[data[0] % slots.size()];
    fs::path file = Base() / slot.file;
    Write(file, bytes);
    LoadFolder();
    Write(file, slot.content);
    return 0;
}
