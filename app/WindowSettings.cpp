// SPDX-License-Identifier: MIT
#include "app/WindowSettings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/PrivateFolder.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Far beyond any desktop, near enough that sums of them stay in range.
constexpr int kMaxCoordinate = 1000000;
// The largest width or height a saved place may have; the smallest is 1.
constexpr int kMaxSide = 16384;

}  // namespace

std::string WindowSettingsPath(const std::string& saveDir) { return (fs::path(saveDir) / "window.json").string(); }

// A missing or unopenable file gives no place without a log line; only contents that do not fit
// are logged.
std::optional<engine::WindowPlace> LoadWindowPlace(const std::string& saveDir, engine::Log& log) {
    const std::string path = WindowSettingsPath(saveDir);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;  // a FIFO would hold the start for good
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, broken text gives a discarded value. That is not an object, so number()
    // refuses it like any other wrong content.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    // Reads one whole number within lo and hi. A fraction such as 10.5 or a quoted "10" is
    // refused, and the range is checked in long long before the value is narrowed to int.
    auto number = [&](const char* key, int lo, int hi, int& out) {
        if (!json.is_object() || !json.contains(key) || !json[key].is_number_integer()) return false;
        const auto v = json[key].get<long long>();
        if (v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    };
    engine::WindowPlace place;
    if (!number("x", -kMaxCoordinate, kMaxCoordinate, place.rect.x) ||
        !number("y", -kMaxCoordinate, kMaxCoordinate, place.rect.y) ||
        !number("width", 1, kMaxSide, place.rect.w) || !number("height", 1, kMaxSide, place.rect.h) ||
        (json.contains("fullscreen") && !json["fullscreen"].is_boolean())) {
        log.Warning("[Window] " + path + " is not a window place; the window opens at its first size");
        return std::nullopt;
    }
    // The key may be absent, which means not fullscreen; a value of another type was refused
    // above.
    place.fullscreen = json.value("fullscreen", false);
    return place;
}

bool SaveWindowPlace(const std::string& saveDir, const engine::WindowPlace& place, engine::Log& log) {
    const std::string path = WindowSettingsPath(saveDir);
    const std::string temp = path + ".tmp";
    // The keys must stay the ones LoadWindowPlace reads, or the next start drops the place.
    nlohmann::ordered_json json = {{"x", place.rect.x},
                                   {"y", place.rect.y},
                                   {"width", place.rect.w},
                                   {"height", place.rect.h},
                                   {"fullscreen", place.fullscreen}};
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, opening the file below fails and
    // is reported there.
    engine::MakePrivateFolder(saveDir, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json.dump() << "\n";
        // Closed before the test because buffered text may reach the disk only now, so a full disk
        // can show up this late.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            log.Warning("[Window] cannot write " + path + "; the window's place is not remembered");
            return false;
        }
    }
    // The temporary file sits in the same folder, so the rename replaces the old file in one step,
    // and only once the new one is complete.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        log.Warning("[Window] cannot write " + path + "; the window's place is not remembered");
        return false;
    }
    return true;
}

}  // namespace app
