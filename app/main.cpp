// Deckguard: the command line. Runs the game in a window, or headless for tests, simulation and benchmarks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "Scripts/Registry.h"
#include "engine/core/Boot.h"
#include "engine/core/Fields.h"
#include "engine/data/Loader.h"

namespace {

const char* kUsage =
    "usage: deckguard [options]\n"
    "  --scene NAME           first scene (default Loading)\n"
    "  --headless             no window and no sound device; fixed 1/60 s frames as fast as the machine runs\n"
    "  --frames N             quit after N frames\n"
    "  --seed N               seed of the random streams\n"
    "  --save-dir DIR         where progress is saved (default $XDG_DATA_HOME/deckguard or ~/.local/share/deckguard)\n"
    "  --data-dir DIR         the game's data folder (default: the one it was built with)\n"
    "  --autoplay[=first|random]  a built-in player taps through every board\n"
    "  --screenshot FILE      write a PNG of the last frame on exit\n"
    "  --font FILE            TrueType font for every text\n"
    "  --log FILE             also append the log to FILE\n"
    "  --help                 this text\n"
    "  --version              the version\n";

struct Options {
    std::string scene = "Loading";
    bool headless = false;
    std::optional<long long> frames;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string saveDir;
    std::string dataDir;
    std::string autoplay;
    std::string screenshot;
    std::string font;
    std::string logFile;
};

std::string DefaultSaveDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/deckguard";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/deckguard";
    return "deckguard-save";
}

bool ParseNumber(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

/// Parses argv; returns an exit code when the program should stop at once.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "deckguard: %s\n%s", why.c_str(), kUsage);
        return std::optional<int>(2);
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool hasInline = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        auto next = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("deckguard %s\n", DECKGUARD_VERSION);
            return 0;
        } else if (a == "--headless" && !hasInline) {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = hasInline ? value : "first";
            if (o.autoplay != "first" && o.autoplay != "random") return bad("--autoplay takes first or random");
        } else if (a == "--scene" || a == "--save-dir" || a == "--data-dir" || a == "--screenshot" || a == "--font" ||
                   a == "--log") {
            std::string v;
            if (!next(v) || v.empty()) return bad(a + " needs a value");
            if (a == "--scene") o.scene = v;
            else if (a == "--save-dir") o.saveDir = v;
            else if (a == "--data-dir") o.dataDir = v;
            else if (a == "--screenshot") o.screenshot = v;
            else if (a == "--font") o.font = v;
            else o.logFile = v;
        } else if (a == "--frames" || a == "--seed") {
            std::string v;
            long long n = 0;
            if (!next(v) || !ParseNumber(v, n) || n < 0) return bad(a + " needs a whole number of at least 0");
            if (a == "--frames") o.frames = n;
            else {
                o.seed = static_cast<uint64_t>(n);
                o.seedGiven = true;
            }
        } else {
            return bad("unknown option " + std::string(argv[i]));
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto code = Parse(argc, argv, o)) return *code;
    if (o.saveDir.empty()) o.saveDir = DefaultSaveDir();

    engine::BootOptions boot;
    boot.seed = o.seed;
    boot.dataDir = o.dataDir;
    boot.saveDir = o.saveDir;
    auto rt = engine::MakeRuntime(boot, game::RegisterGameTypes);
    if (!o.logFile.empty() && !rt->log().OpenFile(o.logFile)) {
        std::fprintf(stderr, "deckguard: cannot open log file %s\n", o.logFile.c_str());
        return 2;
    }
    try {
        engine::LoadGameData(*rt, rt->options().dataDir);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "deckguard: bad data: %s\n", e.what());
        return 2;
    }
    if (!rt->LoadSceneNow(o.scene)) {
        std::fprintf(stderr, "deckguard: unknown scene %s\n", o.scene.c_str());
        return 2;
    }
    long long frame = 0;
    while (!rt->QuitRequested()) {
        if (o.frames && frame >= *o.frames) break;
        rt->Step();
        ++frame;
        if (!o.headless && !o.frames && frame > 600) break;  // no window yet: stop after ten seconds
    }
    if (rt->onSceneChange) rt->onSceneChange();
    return 0;
}
