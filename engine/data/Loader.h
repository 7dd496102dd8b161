// SPDX-License-Identifier: MIT
#pragma once
// Reads and checks every data file once at start-up: asset records, object templates and scenes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/JsonFile.h"

namespace engine {

class Runtime;
class Scene;
class GameObject;

/// Loads data/<asset files>, data/templates/**.json and the scenes of data/scenes/build.json into the runtime.
/// Throws DataError naming the file, the JSON path and what was expected.
void LoadGameData(Runtime& runtime, const std::string& dataDir);

/// How deep objects may nest in a scene or template, counting the objects of template instances.
constexpr int kMaxObjectDepth = 64;
/// The largest scale an object may have on any axis.
constexpr float kMaxObjectScale = 100.f;
/// How many objects one scene or template file may make, counting the objects of template instances.
constexpr int kMaxObjectsPerFile = 100000;

/// Builds the objects of one scene file (a JSON object with "objects": [...]) into an inert scene. Throws DataError.
void BuildSceneFromJson(Runtime& runtime, Scene& scene, const nlohmann::json& sceneJson, const std::string& file);

}  // namespace engine
