// SPDX-License-Identifier: MIT
#include "engine/web/WebPage.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/analytics/Analytics.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostNotices.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Letterbox.h"
#include "engine/sdl/Platform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

/// The page's callbacks come from the browser with no context of their own: this is what they reach.
struct PageState {
    WebFrame frame;
    Runtime* runtime = nullptr;
    Platform* platform = nullptr;
    bool stopped = false;
    bool hidden = false;          // the tab is hidden: the loop is paused
    std::vector<double> frameMs;  // the current scene's frame times, oldest first (at most kKeptFrames)
    std::string frameScene;       // the scene they belong to
    std::string reply;            // the last answer handed to the page (its pointer stays valid until the next)
};

constexpr size_t kKeptFrames = 100000;  // over 25 minutes at 60 frames a second

PageState& State() {
    static PageState state;
    return state;
}

void Stop() {
    State().stopped = true;
    emscripten_cancel_main_loop();
}

void OnAnimationFrame() {
    PageState& s = State();
    if (s.stopped || s.hidden || !s.frame) return;
    try {
        if (!s.frame()) Stop();
    } catch (const std::exception& e) {
        Stop();
        WebPage::ShowError(std::string("deckguard: ") + e.what());
    } catch (...) {
        Stop();
        WebPage::ShowError("deckguard: the game stopped on an unknown error");
    }
}

}  // namespace

// In engine/web/library.js.
extern "C" void deckguard_page_error(const char* line);
extern "C" void deckguard_store_written();
extern "C" int deckguard_store_kept();
extern "C" int deckguard_page_has_webgl();
extern "C" int deckguard_store_failing();
extern "C" void deckguard_store_battle_won();
extern "C" int deckguard_page_version_waiting();
extern "C" void deckguard_page_apply_update();

std::unique_ptr<Platform> WebPage::CreatePlatform(Log& log) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    PlatformOptions options;
    options.window = true;
    options.width = std::max(1, static_cast<int>(cssWidth));
    options.height = std::max(1, static_cast<int>(cssHeight));
    options.dataDir = WebPaths::data;
    options.fontPath = WebPaths::font;
    options.audio = true;
    // Without WebGL, SDL draws with its software renderer into a frame the size of the window in CSS pixels, which
    // would fill only part of a high-density canvas: the canvas then keeps one pixel per CSS pixel.
    options.highDensity = deckguard_page_has_webgl() != 0;
    if (!options.highDensity) log.Warning("the browser gives no WebGL: drawing in software at one pixel per CSS pixel");
    return Platform::Create(options, log);
}

bool WebPage::PrepareSaveDir(Log& log) {
    std::error_code ec;
    std::filesystem::create_directories(WebPaths::save, ec);
    if (ec) {
        log.Error(std::string("cannot make the save folder ") + WebPaths::save + ": " + ec.message());
        return false;
    }
    return true;
}

void WebPage::KeepSaves(Runtime& runtime) {
    auto& notices = runtime.AddService(std::make_unique<HostNotices>());
    notices.applyNewVersion = [&runtime] {
        runtime.prefs().Save();
        deckguard_page_apply_update();
    };
    Prefs& prefs = runtime.prefs();
    if (!prefs.IsPersistent() || !deckguard_store_kept()) {
        // The lobby says it for as long as it holds (UpdateNotices).
        runtime.log().Warning("this browser keeps no storage for the page: progress lasts until the page closes");
        notices.progressKept = false;
        return;
    }
    prefs.onSaved = deckguard_store_written;
    if (auto* queue = dynamic_cast<JsonLinesAnalytics*>(&runtime.analytics())) {
        queue->onWritten = deckguard_store_written;
        queue->onFinished = [](bool won) {
            if (won) deckguard_store_battle_won();
        };
    }
}

void WebPage::UpdateNotices(Runtime& runtime) {
    HostNotices* notices = runtime.GetService<HostNotices>();
    if (!notices) return;
    notices->progressKept = runtime.prefs().IsPersistent() && deckguard_store_kept() && !deckguard_store_failing();
    notices->newVersionReady = deckguard_page_version_waiting() != 0;
}

void WebPage::SetHidden(bool hidden) {
    PageState& s = State();
    if (hidden == s.hidden) return;
    s.hidden = hidden;
    if (s.stopped || !s.frame) return;
    if (hidden) {
        emscripten_pause_main_loop();
        // A hidden tab may be closed without another word: what the game has written goes to the store now (the
        // page then copies the store to lasting storage).
        if (s.runtime) s.runtime->prefs().Save();
    } else {
        if (s.runtime) s.runtime->clock().Resume();
        emscripten_resume_main_loop();
    }
}

void WebPage::RunFrames(WebFrame frame) {
    State().frame = std::move(frame);
    // 0 frames a second: the browser's requestAnimationFrame paces the loop. The last argument keeps main from
    // returning into the runtime's exit; the page lives on.
    emscripten_set_main_loop(OnAnimationFrame, 0, 1);
}

void WebPage::ShowError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    deckguard_page_error(line.c_str());
}

void WebPage::Attach(Runtime& runtime, Platform& platform) {
    State().runtime = &runtime;
    State().platform = &platform;
}

void WebPage::NoteFrameTime(double milliseconds) {
    PageState& s = State();
    const Scene* scene = s.runtime ? s.runtime->activeScene() : nullptr;
    const std::string name = scene ? scene->name() : "";
    if (name != s.frameScene) {
        s.frameScene = name;
        s.frameMs.clear();
    }
    if (s.frameMs.size() < kKeptFrames) s.frameMs.push_back(milliseconds);
}

}  // namespace engine

// What the page may ask (Module.ccall from index.html and the browser test). ------------------------------------

extern "C" {

/// The active scene's name, or "" before the first scene (and after an error).
EMSCRIPTEN_KEEPALIVE const char* deckguard_scene() {
    engine::PageState& s = engine::State();
    s.reply = !s.stopped && s.runtime && s.runtime->activeScene() ? s.runtime->activeScene()->name() : "";
    return s.reply.c_str();
}

/// The tab was hidden (1) or shown (0): from engine/web/page.js.
EMSCRIPTEN_KEEPALIVE void deckguard_page_hidden(int hidden) { engine::WebPage::SetHidden(hidden != 0); }

/// 1 while the game waits: the tab is hidden or the page has lost focus.
EMSCRIPTEN_KEEPALIVE int deckguard_suspended() {
    const engine::PageState& s = engine::State();
    return s.hidden || (s.platform && s.platform->IsSuspended()) ? 1 : 0;
}

/// A saved key as the game reads it: "i:" and the int's digits, "s:" and the string, or "" when it is absent.
EMSCRIPTEN_KEEPALIVE const char* deckguard_pref(const char* key) {
    engine::PageState& s = engine::State();
    s.reply.clear();
    if (!s.runtime || !key) return s.reply.c_str();
    const engine::Prefs& prefs = s.runtime->prefs();
    for (const engine::Prefs::Row& row : prefs.Rows())
        if (row.key == key) s.reply = row.isText ? "s:" + row.textValue : "i:" + std::to_string(row.intValue);
    return s.reply.c_str();
}

/// Frames run so far.
EMSCRIPTEN_KEEPALIVE double deckguard_frames() {
    const engine::PageState& s = engine::State();
    return s.runtime ? static_cast<double>(s.runtime->time().frameCount) : 0;
}

/// A frame time of the current scene so far, milliseconds (step and drawing): the quantile q of them (1 the
/// slowest, 0.5 the median); 0 before its first frame.
EMSCRIPTEN_KEEPALIVE double deckguard_frame_ms(double q) {
    std::vector<double> times = engine::State().frameMs;
    if (times.empty()) return 0;
    const double at = std::clamp(q, 0.0, 1.0) * static_cast<double>(times.size() - 1);
    auto nth = times.begin() + static_cast<std::ptrdiff_t>(at + 0.5);
    std::nth_element(times.begin(), nth, times.end());
    return *nth;
}

/// Where the first object with this name that is active on screen sits: "x y" in CSS pixels from the canvas's
/// top-left corner (the centre of its rectangle), or "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* deckguard_locate(const char* name) {
    engine::PageState& s = engine::State();
    s.reply.clear();
    engine::Scene* scene = s.runtime ? s.runtime->activeScene() : nullptr;
    if (!scene || !s.platform || !name) return s.reply.c_str();
    for (engine::GameObject* go : scene->AllObjects()) {
        if (go->name() != name || !go->activeInHierarchy() || go->IsDestroying()) continue;
        auto* rect = go->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        s.runtime->ui().Layout();
        const engine::LogicalRect r = engine::ScreenRectOf(*rect);
        const engine::Viewport v = engine::ComputeLetterbox(s.platform->PixelWidth(), s.platform->PixelHeight());
        const engine::Vec2 pixel = engine::LogicalToWindow(v, {r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
        const double sx = v.windowWidth > 0 ? cssWidth / v.windowWidth : 1;
        const double sy = v.windowHeight > 0 ? cssHeight / v.windowHeight : 1;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %.1f", pixel.x * sx, pixel.y * sy);
        s.reply = text;
        break;
    }
    return s.reply.c_str();
}

}  // extern "C"
