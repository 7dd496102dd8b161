// SPDX-License-Identifier: MIT
#pragma once
// What the program around the game tells the player through the lobby: whether the progress is being kept, and
// whether a new version of the game is ready. The browser page adds this service and keeps it up to date each
// frame; the desktop has none (its store says itself when a save folder cannot be used).
#include <functional>

#include "engine/core/Runtime.h"

namespace engine {

class HostNotices : public Service {
public:
    /// False while the saves do not reach lasting storage (the browser gives the page none, it did not answer, or
    /// copies to it fail): the lobby says so for as long as it holds.
    bool progressKept = true;
    /// A new version of the game has arrived and waits to be started.
    bool newVersionReady = false;
    /// Starts the new version (the page reloads into it, after the saves are kept).
    std::function<void()> applyNewVersion;
};

}  // namespace engine
