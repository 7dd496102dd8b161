// SPDX-License-Identifier: MIT
#pragma once
// Makes the pictures of the scenes ready before they are drawn: the art of a scene's first frame, of the panels and
// boards it opens later, of the other scenes it may load next and of the templates it spawns (enemies, attacks) is
// rasterized at its drawn size ahead of time, a little each frame, so a scene switch or a board that opens does not
// stall a frame on rasterizing art.
//
// At start-up the first scene's own pictures are prepared at once, before its first frame. After each scene load,
// in each frame's spare time after it is shown (at most budgetSeconds a frame, none in the scene's first two
// frames, which carry its load): first what the other scenes show at their start (in build order from the one after
// the live scene), then what the live scene and the other scenes keep hidden at their start, then the templates'
// sprites, then the sprites of the same art size as one drawn (what the game swaps in: another arena's field, another
// card's art; one bigger than a quarter of the screen at a quarter of its size each way). The live scene is worked
// out as it is after its load (its scripts have picked their pictures). Once that is done, the pictures of the gone
// scene that no scene asked for (a sprite its scripts swapped in, sizes it no longer draws) are freed. What is
// prepared is worked out on inert copies of the scenes' prototypes, laid out as at their first frame; the live
// scene and the game's state are never touched. Only a presenter that draws pictures does any work (a window, the
// browser page): headless runs prepare nothing.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"

namespace engine {

struct Sprite;

class PicturePreparer : public Service {
public:
    explicit PicturePreparer(Runtime& rt) : _rt(rt) {}

    /// Real seconds a frame spends preparing at most (a picture started is finished first).
    double budgetSeconds = 0.004;

    void OnSceneLoaded(Scene& scene) override;
    void OnDraw() override;

    /// Pictures and scene previews still waiting to be prepared.
    size_t Pending() const { return _tasks.size() + _soon.size() + _later.size(); }
    /// Prepares everything still waiting now, whatever the budget (tests, a loading screen that waits).
    void Finish();

private:
    struct Task {
        std::string scene;       // a scene to preview; empty: the templates
        bool hiddenOnly = false;  // the live scene: its start was drawn already
    };
    /// Runs one step of the work; false when nothing is left.
    bool Work();
    void Preview(const Task& task);

    Runtime& _rt;
    std::deque<Task> _tasks;        // previews still to work out
    std::deque<DrawCommand> _soon;   // what scenes show at their start (pictures and labels)
    std::deque<DrawCommand> _later;  // hidden parts, templates, pictures of the same size
    bool _drawnOnce = false;
    int _restFrames = 0;  // frames after a scene load that prepare nothing
    bool _freePending = false;  // the gone scene's unasked pictures are freed once the work is done
    std::vector<std::string> _cameraScenes;  // previewed scenes with a camera, for the templates' sprites
    std::map<std::pair<float, float>, std::vector<const Sprite*>> _bySize;  // the game's sprites by art size
};

}  // namespace engine
