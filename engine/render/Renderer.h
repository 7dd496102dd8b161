#pragma once
// Builds each frame's draw list (world sprites back to front, then the user interface) and hands it to the presenter.
#include <functional>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"

namespace engine {

class Renderer : public Service {
public:
    explicit Renderer(Runtime& rt) : _rt(rt) {}

    /// Adds a painter that appends commands after the world (the user interface, by canvas order).
    void AddOverlayPainter(std::function<void(DrawList&)> painter) { _painters.push_back(std::move(painter)); }
    /// Where finished frames go (the window or the offscreen surface); none means the list is built only on request.
    void SetPresenter(std::function<void(const DrawList&)> present) { _present = std::move(present); }
    /// Builds the list every frame even without a presenter (tests read it).
    void SetAlwaysBuild(bool on) { _alwaysBuild = on; }
    /// The last frame's commands.
    const DrawList& LastFrame() const { return _list; }
    /// Builds the current frame's list now.
    const DrawList& BuildNow();

    void OnDraw() override;

private:
    void BuildWorld(DrawList& list);
    Runtime& _rt;
    DrawList _list;
    std::vector<std::function<void(DrawList&)>> _painters;
    std::function<void(const DrawList&)> _present;
    bool _alwaysBuild = false;
};

}  // namespace engine
