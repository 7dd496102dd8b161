// SPDX-License-Identifier: MIT
#pragma once
// The user-interface service: lays out every canvas of the live scene, paints them after the world, finds the
// topmost element under a point, and turns the frame's pointer events into clicks, drags, scrolls and slider moves.
//
// Frame order: in the input step the layout runs (when something it reads changed, or events wait: only the
// rectangles that moved, with their children, when nothing else changed), then each queued press, move, release and
// wheel turn is handled in order (a click's listeners run at once, and the layout is redone before the next event);
// scroll views glide after the events. In the draw step the layout runs again and the canvases are painted by sorting order, then
// hierarchy order, each object after its parent and before its later siblings.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Button;
class Canvas;
class Graphic;
class ScrollRect;
class Slider;
struct PointerEvent;

class UiSystem : public Service {
public:
    /// Hooks the painter into the runtime's Renderer (add the Renderer first).
    explicit UiSystem(Runtime& rt);

    /// Moves a pointer this many logical pixels from its press before a scroll view takes it as a drag.
    float dragThreshold = 12.f;
    /// The smallest tap area of a button, logical pixels each way: a thumb's 48 CSS pixels on a phone 360 CSS pixels
    /// wide. A button drawn smaller takes taps around its picture up to this size, where they fall on no other
    /// button and nothing drawn above it; 0 keeps every tap area to its picture.
    float minTouchSize = 144.f;

    /// Resolves every rectangle of the live scene's canvases now (also run in the input and draw steps when
    /// something it reads changed).
    void Layout();
    /// True when something the layout reads changed since the last one (the scene's noted changes, the fields of
    /// canvases, groups, layout groups, sliders and scroll views, a canvas camera's place): the input and draw
    /// steps lay out only then (and once more after, so a layout that settles in two passes still does).
    bool NeedsLayout() const;
    /// Layouts run so far (tests: a frame where nothing moved lays out nothing).
    uint64_t LayoutCount() const { return _layouts; }
    /// Layouts so far that laid out every canvas (the others redid only the rectangles that moved, with their
    /// children).
    uint64_t WholeLayoutCount() const { return _wholeLayouts; }
    /// Tests: after each partial layout, lay out everything as well and count where the two differ (a drawn
    /// object's place, size, alpha, tap blocking or clip, or a transform the whole layout had to write).
    bool checkPartialLayouts = false;
    uint64_t PartialLayoutMismatches() const { return _mismatches; }
    /// Lays out and appends every canvas's draw commands.
    void Paint(DrawList& list);

    /// The topmost element that catches taps at a logical screen point.
    struct Hit {
        GameObject* object = nullptr;
        Component* element = nullptr;  ///< the image, label or scroll view that caught it
        explicit operator bool() const { return object != nullptr; }
    };
    /// Finds the topmost element catching taps at a logical screen point (from the current layout); failing a
    /// button there, the nearest button whose tap area (minTouchSize) holds the point and lies above what was hit.
    Hit Raycast(Vec2 screenPoint);

    /// A button a tap can reach, and how far taps through its middle still reach it, logical pixels.
    struct TapTarget {
        GameObject* object = nullptr;
        Vec2 center;
        float width = 0, height = 0;
    };
    /// Every enabled button on screen whose middle a tap reaches (one under a board's backdrop is not), with the
    /// reach of taps across and along it, probed every 2 pixels up to 400 each way from the middle.
    std::vector<TapTarget> TapTargets();
    /// Handles one pointer event now, as the input step does.
    void HandleEvent(const PointerEvent& event);
    /// True between a handled press and its release.
    bool IsPointerDown() const { return _down; }
    /// The button a held press is on (null when none, or when the press turned into a drag).
    Button* PressedButton() const;
    /// Where the Back key taps: the middle of the topmost interactable back-key button (Button::backKey) that a tap
    /// there would reach (one under a board's backdrop would not); none when no such button shows.
    std::optional<Vec2> BackKeyPoint();
    /// Where an arrow key taps: the middle of the topmost interactable paging button of that side ("Left" or
    /// "Right", Button::pageKey) that a tap there would reach.
    std::optional<Vec2> PageKeyPoint(const std::string& side);
    /// Logical pixels a press must travel sideways (and twice as far as up or down) to be a swipe.
    float swipeDistance = 140.f;

    /// Lays out the canvases of a scene that is not the live one (an inert copy of a scene, which answers no
    /// queries) as at its first frame, and appends the draw commands of its graphics: those shown at the start to
    /// shown, those of inactive objects and disabled graphics (panels, boards) to hidden. The live scene's layout
    /// is left as it was.
    void PaintPreview(Scene& scene, DrawList& shown, DrawList& hidden);

    /// The objects drawn this frame, in paint order (from the last layout).
    std::vector<GameObject*> DrawOrder() const;

    void OnInput() override;
    void OnSceneLoaded(Scene&) override;

private:
    /// The middle of the topmost interactable button that wants the key and that a tap there would reach.
    std::optional<Vec2> KeyPoint(const std::function<bool(const Button&)>& wants);
    struct Node {
        GameObject* go = nullptr;
        RectTransform* rt = nullptr;
        Affine toScreen;
        UiRect rect;
        float alpha = 1;
        bool blocks = true;
        std::optional<LogicalRect> clip;
        uint32_t elemBegin = 0, elemEnd = 0;  // the node's graphics and scroll views in _elements
        bool shown = true;                    // false only in a preview, for an object that starts inactive
        uint32_t visited = 0;                 // its entry in _visited
    };
    /// A graphic or a scroll view on a drawn object, in component order.
    struct Element {
        Component* c = nullptr;
        Graphic* graphic = nullptr;  // null for a scroll view
    };
    /// What the layout needs to know of a component type (decided once per type).
    enum KindBits : uint32_t {
        kRect = 1, kLayoutGroup = 2, kSlider = 4, kGroup = 8, kCanvas = 16, kMask = 32, kScroll = 64, kGraphic = 128
    };
    static constexpr uint32_t kUnknownKind = ~0u;
    uint32_t KindOf(const Component& c);
    struct Batch {
        Canvas* canvas = nullptr;
        int order = 0;
        size_t visit = 0;
        std::vector<Node> nodes;
    };
    struct Inherited {
        float alpha = 1;
        bool blocks = true;
        bool active = true;
        bool shown = true;
        std::optional<LogicalRect> clip;
        size_t batch = 0;
    };
    /// What the last whole layout passed to an object it visited (drawn or not), so that a rectangle that moved can
    /// be laid out again with its children alone.
    struct Visited {
        GameObject* go = nullptr;
        UiRect parentRect;
        Affine parentScreen;
        Inherited in;
        int32_t node = -1;  // its node in _order, -1 when not drawn
        bool root = false;  // a root canvas (placed by the layout on the screen)
    };
    void LayoutPass();
    /// checkPartialLayouts: lays out everything and counts a mismatch when that changed anything.
    void CheckPartialLayout(Scene& scene);
    /// Lays out again only the moved rectangles (and what depends on them), and leaves in moved where it started;
    /// false when that cannot be done and the caller must lay out everything.
    bool RelayoutMoved(std::vector<GameObject*>& moved);
    /// Where a moved rectangle's relayout must start: the object, or the nearest ancestor whose own layout places
    /// it (a layout group or a slider); null when it is under no canvas, none when only a whole layout will do.
    std::optional<GameObject*> RelayoutRoot(GameObject* go);
    void LayoutCanvas(Canvas& canvas);
    void Visit(GameObject& go, const UiRect& parentRect, const Affine& parentScreen, Inherited in, bool isRoot);
    void EnsureLayout();
    /// Something the layout reads changed since the last layout.
    bool Changed() const;
    /// Hashes of the public fields the layout reads, which change without a setter: the sliders' values apart.
    struct Signature {
        uint64_t fields = 0, sliders = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature FieldSignature(const Scene& scene) const;
    /// Adds the sliders whose value moved since the last layout; false when the sliders are not those it saw.
    bool MovedSliders(const Scene& scene, std::vector<GameObject*>& moved) const;
    void StepScrolling(float dt);
    void DragTo(Vec2 screenPoint);
    void SlideTo(Slider& slider, Vec2 screenPoint);
    void ResetPointer();

    Runtime& _rt;
    std::vector<Batch> _batches;
    std::vector<Node> _order;  // every batch's nodes in paint order
    std::vector<Element> _elements;
    std::vector<uint32_t> _kinds;  // by TypeInfo::index; kUnknownKind where not decided yet
    std::unordered_set<const GameObject*> _clippers;
    std::vector<Visited> _visited;
    /// Each visited object's entry in _visited (open addressing: the layout looks objects up often).
    struct VisitIndex {
        struct Slot {
            const GameObject* go = nullptr;
            uint32_t visit = 0;
        };
        std::vector<Slot> slots;  // a power of two long, at most half full
        size_t used = 0;
        void Clear();
        void Put(const GameObject* go, uint32_t visit);
        const uint32_t* Find(const GameObject* go) const;
        static size_t Home(const GameObject* go, size_t mask);
    };
    VisitIndex _visitedOf;
    bool _relayout = false;         // Visit lays out again what the last layout made, in place
    bool _relayoutFailed = false;   // ... and found the tree not as it was
    std::vector<GameObject*> _settleRoots;  // what the last partial layout redid (settled by the next)
    bool _settleWhole = true;               // the last layout was a whole one
    size_t _visit = 0;
    bool _dirty = true;
    bool _preview = false;
    const Scene* _seenScene = nullptr;  // what the last layout saw
    uint64_t _seenChanges = 0;
    Signature _seenSignature;
    std::vector<std::pair<const Slider*, float>> _sliderValues;  // each slider's value at the last layout
    int _settle = 0;       // layouts still to run after the last change
    uint64_t _layouts = 0;
    uint64_t _wholeLayouts = 0;
    uint64_t _mismatches = 0;  // laying out an inert copy: every object counts, inactive ones as not shown

    // The pointer.
    bool _down = false;
    bool _dragging = false;
    Vec2 _pressPos{};
    Ref<Button> _pressButton;
    double _pressFrameTime = 0;  // the screen's clock when the press came (for a long press)
    bool _longPressed = false;   // the press held has been a long press: its release is no click
    Ref<ScrollRect> _pressScroll;
    Ref<Slider> _pressSlider;
    Vec2 _dragStartAnchored{};
    float _dragStartLocalY = 0;
    Affine _dragScreenToParent;
    float _frameDrag = 0;  // content movement during this frame's events, parent pixels
};

}  // namespace engine
