#pragma once
// Reading the data folder's JSON files and listing its files, with every fault a DataError naming the file, the
// JSON path and what was expected.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

/// How deep objects and arrays may nest in a data file; deeper is refused before it can exhaust the stack.
constexpr std::size_t kMaxJsonDepth = 100;
/// Parses a JSON file; a syntax error becomes a DataError with the line and column, a number too large for a double
/// or nesting deeper than kMaxJsonDepth a DataError at its JSON path; a missing, unreadable or huge file is refused.
nlohmann::json ReadJsonFile(const std::string& path, const std::string& displayName);
/// The same for text already in memory.
nlohmann::json ParseJsonText(const std::string& text, const std::string& displayName);
/// The files with this extension in a data folder (and its subfolders when recursive), sorted; none when the
/// folder is absent. A folder that cannot be listed is refused with a DataError naming `display`.
std::vector<std::filesystem::path> DataFiles(const std::string& dir, const std::string& extension, bool recursive,
                                             const std::string& display);

}  // namespace engine
