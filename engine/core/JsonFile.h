// SPDX-License-Identifier: MIT
#pragma once
// Reading the data folder's JSON files and listing its files, with every fault a DataError naming the file, the
// JSON path and what was expected.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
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

/// The data files one process has read, kept so that later loads of the same data skip reading and parsing them
/// (the balance simulator's workers build a fresh runtime for every battle from data parsed once). While a memo's
/// Scope is open on a thread, ReadJsonFile hands out a copy of what it parsed the first time for each path. Only
/// documents that parsed are kept; the files must not change while the memo lives.
class JsonFileMemo {
public:
    JsonFileMemo();
    ~JsonFileMemo();
    JsonFileMemo(const JsonFileMemo&) = delete;
    JsonFileMemo& operator=(const JsonFileMemo&) = delete;

    /// Opens the memo for ReadJsonFile on this thread until the scope closes.
    class Scope {
    public:
        explicit Scope(JsonFileMemo& memo);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JsonFileMemo* _previous;
    };

    /// The memo open on this thread, or null.
    static JsonFileMemo* Current();
    /// True the first time this check (a name: "art:<folder>") is asked for under this memo: checks of files that
    /// passed once (art and sound headers) are not repeated for every battle.
    bool FirstCheck(const std::string& what) { return _checked.insert(what).second; }

private:
    friend nlohmann::json ReadJsonFile(const std::string& path, const std::string& displayName);
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> _files;
    std::set<std::string> _checked;
};

}  // namespace engine
