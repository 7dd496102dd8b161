#pragma once
// Reads and checks every data file once at start-up: asset records, object templates and scenes.
#include <cstddef>
#include <filesystem>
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

/// How deep objects and arrays may nest in a data file; deeper is refused before it can exhaust the stack.
constexpr std::size_t kMaxJsonDepth = 100;
/// How deep objects may nest in a scene or template, counting the objects of template instances.
constexpr int kMaxObjectDepth = 64;
/// How many objects one scene or template file may make, counting the objects of template instances.
constexpr int kMaxObjectsPerFile = 100000;

/// Parses a JSON file; a syntax error becomes a DataError with the line and column, a number too large for a double
/// or nesting deeper than kMaxJsonDepth a DataError at its JSON path; a missing, unreadable or huge file is refused.
nlohmann::json ReadJsonFile(const std::string& path, const std::string& displayName);
/// The files with this extension in a data folder (and its subfolders when recursive), sorted; none when the
/// folder is absent. A folder that cannot be listed is refused with a DataError naming `display`.
std::vector<std::filesystem::path> DataFiles(const std::string& dir, const std::string& extension, bool recursive,
                                             const std::string& display);
/// The same for text already in memory.
nlohmann::json ParseJsonText(const std::string& text, const std::string& displayName);

/// Builds the objects of one scene file (a JSON object with "objects": [...]) into an inert scene. Throws DataError.
void BuildSceneFromJson(Runtime& runtime, Scene& scene, const nlohmann::json& sceneJson, const std::string& file);

}  // namespace engine
