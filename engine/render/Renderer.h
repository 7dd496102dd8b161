// SPDX-License-Identifier: MIT
#pragma once
// Builds each frame's draw list (world sprites back to front, then the user interface) and hands it to the runtime's
// presenter; without one (headless) the list is built only on request.
#include <functional>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class SpriteRenderer;

/// Where finished frames go: the window, an offscreen surface, a browser canvas (a backend of the runtime).
class Presenter {
public:
    virtual ~Presenter() = default;
    /// Shows one frame's draw list.
    virtual void Present(const DrawList& list) = 0;
    /// Makes a quad's picture ready at the size it would be drawn at now, drawing nothing (art rasterized before
    /// its first frame), or starts making it; false when it cannot take more work now (ask again later). A
    /// presenter with nothing to prepare does nothing.
    /// With now, the picture is ready when the call returns.
    virtual bool Prepare(const QuadCommand& /*quad*/, bool /*now*/ = false) { return true; }
    /// Renders a text label's texture ahead, drawing nothing.
    virtual void PrepareText(const TextCommand& /*text*/) {}
    /// A scene has loaded: pictures neither drawn nor prepared from the next frame on are the gone scene's.
    virtual void MarkSceneStart() {}
    /// Frees the pictures neither drawn nor prepared since the mark (the gone scene's that no scene asks for).
    virtual void FreeUnmarked() {}
};

class Renderer : public Service {
public:
    explicit Renderer(Runtime& rt) : _rt(rt) {}

    /// Adds a painter that appends commands after the world (the user interface, by canvas order).
    void AddOverlayPainter(std::function<void(DrawList&)> painter) { _painters.push_back(std::move(painter)); }
    /// Builds the list every frame even without a presenter (tests read it).
    void SetAlwaysBuild(bool on) { _alwaysBuild = on; }
    /// The last frame's commands.
    const DrawList& LastFrame() const { return _list; }
    /// Builds the current frame's list now.
    const DrawList& BuildNow();
    /// Appends the sprite quads of every sprite renderer under these roots (inactive and see-through ones too) as
    /// the camera would draw them: the pictures an inert copy of a scene, or a template, will show.
    static void AppendSpritePreview(const std::vector<GameObject*>& roots, const Camera& camera, DrawList& list);

    void OnDraw() override;

private:
    void BuildWorld(DrawList& list);
    Runtime& _rt;
    DrawList _list;
    std::vector<std::function<void(DrawList&)>> _painters;
    bool _alwaysBuild = false;
};

}  // namespace engine
