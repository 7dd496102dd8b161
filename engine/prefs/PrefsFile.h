// SPDX-License-Identifier: MIT
#pragma once
// Inside the preferences store: what opening progress.db (PrefsOpen.cpp) and reading back a damaged one
// (PrefsSalvage.cpp) share. Only engine/prefs includes it.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace engine::prefs_file {

namespace fs = std::filesystem;

// How long a save waits for another process (a sqlite3 shell, say) holding the write lock, in milliseconds.
constexpr int kBusyTimeoutMs = 250;

// A prepared statement that finalizes itself; used only while the file is being opened.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return rc == SQLITE_OK; }
    // Steps once; true while a row is ready. After it returns false, rc tells SQLITE_DONE or the error.
    bool Next() {
        rc = sqlite3_step(stmt);
        return rc == SQLITE_ROW;
    }
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
    }
};

inline bool PathTaken(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

/// The name of the first of progress.db and its journals that is there but is not a regular file (a FIFO, a
/// device, a folder: SQLite would block on it or fail), or empty.
inline std::string OddJournalFile(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path p(path + suffix);
        std::error_code ec;
        if (!PathTaken(p)) continue;
        if (!fs::is_regular_file(fs::status(p, ec))) return p.filename().string();
    }
    return {};
}

/// A file: URI for a path, with the characters a URI gives a meaning escaped.
inline std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    if (query && *query) uri += std::string("?") + query;
    return uri;
}

}  // namespace engine::prefs_file
