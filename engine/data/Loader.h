#pragma once
// Reads and checks every data file once at start-up: asset records, object templates and scenes.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Runtime;
class Scene;
class GameObject;

/// Loads data/<asset files>, data/templates/**.json and the scenes of data/scenes/build.json into the runtime.
/// Throws DataError naming the file, the JSON path and what was expected.
void LoadGameData(Runtime& runtime, const std::string& dataDir);

/// Parses a JSON file; a syntax error becomes a DataError with the line and column.
nlohmann::json ReadJsonFile(const std::string& path, const std::string& displayName);

/// Builds the objects of one scene file (a JSON object with "objects": [...]) into an inert scene. Throws DataError.
void BuildSceneFromJson(Runtime& runtime, Scene& scene, const nlohmann::json& sceneJson, const std::string& file);

}  // namespace engine
