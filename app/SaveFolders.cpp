// SPDX-License-Identifier: MIT
#include "app/SaveFolders.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/PrivateFolder.h"

namespace app {

namespace fs = std::filesystem;

namespace {

/// The variable's value when it is an absolute path, else empty (the XDG rules say to ignore a relative one).
std::string AbsoluteVariable(const Environment& env, const char* name) {
    const char* value = env(name);
    if (!value || !*value || value[0] != '/') return {};
    return value;
}

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

/// Writes text to path through a temporary file beside it and a rename.
bool WriteWhole(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

/// Moves a file, across file systems too (copied, then removed).
bool MoveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    std::string text;
    if (!ReadWhole(from, text) || !WriteWhole(to, text)) return false;
    fs::remove(from, ec);
    return !ec;
}

}  // namespace

std::optional<SaveFolders> ChooseSaveFolders(const std::string& saveDir, const Environment& env, std::string& error) {
    if (!saveDir.empty()) return SaveFolders{saveDir, saveDir};
    std::string data = AbsoluteVariable(env, "XDG_DATA_HOME");
    std::string state = AbsoluteVariable(env, "XDG_STATE_HOME");
    if (data.empty() || state.empty()) {
        const char* home = env("HOME");
        if (!home || !*home) {
            error = "no save folder: HOME is not set (give --save-dir DIR)";
            return std::nullopt;
        }
        std::error_code ec;
        if (home[0] != '/' || !fs::is_directory(home, ec)) {
            error = std::string("no save folder: HOME (") + home + ") is not a folder (give --save-dir DIR)";
            return std::nullopt;
        }
        if (data.empty()) data = (fs::path(home) / ".local" / "share").string();
        if (state.empty()) state = (fs::path(home) / ".local" / "state").string();
    }
    return SaveFolders{(fs::path(data) / "deckguard").string(), (fs::path(state) / "deckguard").string()};
}

void MoveOldStateFiles(const SaveFolders& folders, engine::Log& log) {
    std::error_code ec;
    if (fs::equivalent(folders.progress, folders.state, ec) || folders.progress == folders.state) return;
    for (const char* name : {"window.json", "analytics.jsonl"}) {
        const fs::path old = fs::path(folders.progress) / name;
        if (!fs::is_regular_file(old, ec)) continue;
        const fs::path now = fs::path(folders.state) / name;
        const std::string what = "[Save] " + old.string() + " -> " + now.string();
        if (!engine::MakePrivateFolder(folders.state, ec)) {
            log.Warning(what + ": cannot make the state folder (" + ec.message() + "); the file stays");
            return;
        }
        bool moved = false;
        if (!fs::exists(now, ec)) {
            moved = MoveFile(old, now);
        } else if (std::string(name) == "window.json") {
            // Both: an older version ran since the move. The newer place is the one the player left.
            const bool oldIsNewer = fs::last_write_time(old, ec) > fs::last_write_time(now, ec);
            moved = oldIsNewer ? MoveFile(old, now) : fs::remove(old, ec);
        } else {
            // Both: the old events came first. Nothing is dropped: the joined file replaces the new one, and only
            // then does the old one go.
            std::string before, after;
            if (ReadWhole(old, before) && ReadWhole(now, after)) {
                if (!before.empty() && before.back() != '\n') before += '\n';
                moved = WriteWhole(now, before + after) && fs::remove(old, ec);
            }
        }
        if (moved) log.Info(what + ": moved");
        else log.Warning(what + ": cannot move it; it stays where it is");
    }
}

}  // namespace app
