// SPDX-License-Identifier: MIT
#pragma once
// The runtime's backends on the SDL platform: a window's real clock, presenter and sound device, and the fonts'
// text metrics (an offscreen surface gives only the metrics: it is drawn into once, for a screenshot at exit).
#include <memory>

#include "engine/core/Backends.h"

namespace engine {

class Platform;

/// Fills the backends from the platform, which becomes their owner: it lives as long as the runtime they are
/// plugged into. The slots an offscreen platform leaves empty keep their headless defaults.
Backends PlatformBackends(std::shared_ptr<Platform> platform);

}  // namespace engine
