// SPDX-License-Identifier: MIT
#pragma once
// The shared test harness: a fresh runtime per test, fixture scenes from JSON text, stepping frames, reading the log.
#include <memory>
#include <string>

#include "engine/boot/Boot.h"
#include "engine/core/Runtime.h"

namespace testing_support {

/// A runtime with the engine's and the game's types registered, log captured (not echoed), seeded, no data loaded,
/// and an empty live scene named "Test".
std::unique_ptr<engine::Runtime> MakeRuntime(uint64_t seed = 1);

/// The same with only the engine's own types (for engine tests that load data of their own).
std::unique_ptr<engine::Runtime> MakeEngineRuntime(uint64_t seed = 1);

/// A runtime with the real data/ folder loaded (every template, record and scene).
std::unique_ptr<engine::Runtime> MakeGameRuntime(uint64_t seed = 1, const std::string& saveDir = "");

/// Builds the objects of a scene JSON text ({"objects": [...]}) and makes it the live scene (woken in listing order).
void LoadFixtureScene(engine::Runtime& rt, const std::string& sceneJson, const std::string& name = "Fixture");

/// A fresh save as the lobby's first visit leaves it (the first card of each hero, arena 0 of ten matches), written
/// by the lobby's own parts in a small scene of their own ("LobbyStart"), the live scene afterwards.
void SeedFirstLobbyVisit(engine::Runtime& rt);

/// Steps n frames.
void Step(engine::Runtime& rt, int frames = 1);

/// A fresh empty folder under the test temp dir.
std::string TempDir(const std::string& name);

/// The whole file as bytes (empty when it cannot be read).
std::string ReadTextFile(const std::string& path);
/// Replaces the file's content with text.
void WriteTextFile(const std::string& path, const std::string& text);

/// Runs a shell command, returns its exit status and fills output with stdout+stderr.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace testing_support
