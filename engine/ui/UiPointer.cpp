// SPDX-License-Identifier: MIT
// The user interface: the frame's pointer events as presses, clicks, long presses, swipes, drags, wheel turns and
// slider moves, and the glide of scroll views.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/input/InputQueue.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FindUp.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

namespace engine {

// Turns queued pointer events into clicks, scrolling and slider values. OnInput lays out, passes
// the events in order to HandleEvent, then checks for a long press and lets StepScrolling move the
// scroll views. A press remembers the button, scroll view and slider it landed on, and later moves
// and the release work from those references. DragTo sums the content's travel in _frameDrag,
// which StepScrolling turns into the speed of the glide after release. ResetPointer forgets all of
// this at a new press or a scene load.
void UiSystem::ResetPointer() {
    _down = false;
    _dragging = false;
    _pressButton.Reset();
    _pressScroll.Reset();
    _pressSlider.Reset();
    _frameDrag = 0;
    _longPressed = false;
}

// A press begun in the old scene ends here: with _down cleared, its release is ignored and cannot
// click in the new one.
void UiSystem::OnSceneLoaded(Scene&) {
    ResetPointer();
    _dirty = true;
}

void UiSystem::OnInput() {
    std::vector<PointerEvent> events;
    events = _rt.input().Drain();
    if (!events.empty() || NeedsLayout()) Layout();
    for (auto& e : events) HandleEvent(e);
    // A press held long enough on a button that has a long press.
    if (_down && !_dragging && !_longPressed)
        if (Button* b = _pressButton.get();
            b && b->longPressSeconds > 0 && b->IsInteractable() &&
            _rt.time().frameTime - _pressFrameTime >= static_cast<double>(b->longPressSeconds)) {
            // Fires once per press, and makes the release skip both the swipe and the click.
            _longPressed = true;
            b->LongPress();
            _dirty = true;
        }
    // Runs after the events, so this frame's drag travel is already in _frameDrag.
    StepScrolling(_rt.time().unscaledDeltaTime);
}

void UiSystem::HandleEvent(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::Press: {
            ResetPointer();
            Hit hit = Raycast(e.position);
            _down = true;
            _pressPos = e.position;
            _pressFrameTime = _rt.time().frameTime;
            _longPressed = false;
            // _down and _pressPos are already set, so a swipe may start on empty space.
            if (!hit) return;
            _pressButton = FindUp<Button>(hit.object);
            _pressScroll = FindUp<ScrollRect>(hit.object);
            Slider* slider = FindUp<Slider>(hit.object);
            if (slider && slider->interactable && slider->IsActiveAndEnabled()) {
                _pressSlider = slider;
                SlideTo(*slider, e.position);
            }
            if (ScrollRect* sr = _pressScroll.get()) sr->StopMovement();
            return;
        }
        case PointerEvent::Kind::Move: {
            if (!_down) return;
            // A held slider takes the move, so a list around it does not scroll along.
            if (Slider* s = _pressSlider.get()) {
                SlideTo(*s, e.position);
                return;
            }
            ScrollRect* sr = _pressScroll.get();
            if (!sr || !sr->content) return;
            if (!_dragging) {
                // Smaller wobbles leave the press a click. Once past the threshold, travel counts
                // from the press point, so the content catches up with the pointer at once.
                if (Vec2::Distance(e.position, _pressPos) < dragThreshold) return;
                _dragging = true;
                RectTransform* c = sr->content.get();
                GameObject* parent = c->gameObject().parent();
                Canvas* canvas = CanvasOf(c->gameObject());
                Affine parentWorld = parent ? parent->WorldMatrix() : Affine{};
                Affine toScreen = (canvas ? canvas->rootCanvas()->WorldToScreen() : Affine{}) * parentWorld;
                // Maps screen points into the space of the content's parent, where its anchored
                // position is measured. It is fixed at the start of the drag, together with the
                // start position.
                _dragScreenToParent = toScreen.Inverse();
                _dragStartAnchored = c->anchoredPosition();
                _dragStartLocalY = _dragScreenToParent.Apply({_pressPos.x, _pressPos.y, 0}).y;
            }
            DragTo(e.position);
            return;
        }
        case PointerEvent::Kind::Release: {
            if (!_down) return;
            bool wasDrag = _dragging;
            Ref<Button> pressed = _pressButton;
            Ref<ScrollRect> scroll = _pressScroll;
            _down = false;
            _dragging = false;
            _pressSlider.Reset();
            // A swipe sideways (not on a scroll view) pages, when a paging button shows; it is no click.
            const Vec2 move{e.position.x - _pressPos.x, e.position.y - _pressPos.y};
            // The move must be more than twice as wide as it is high: 120 across and 50 down
            // passes (120 > 100), 120 across and 70 down does not (120 < 140). Without a reachable
            // paging button the release goes on to the click test.
            if (!wasDrag && !_longPressed && !scroll && std::fabs(move.x) >= swipeDistance &&
                std::fabs(move.x) > 2 * std::fabs(move.y))
                if (auto at = PageKeyPoint(move.x > 0 ? "Left" : "Right")) {
                    Hit hit = Raycast(*at);
                    if (Button* b = hit ? FindUp<Button>(hit.object) : nullptr) {
                        b->Click();
                        _dirty = true;
                    }
                    _pressButton.Reset();
                    _pressScroll.Reset();
                    return;
                }
            if (!wasDrag && !_longPressed) {
                Hit hit = Raycast(e.position);
                Button* b = hit ? FindUp<Button>(hit.object) : nullptr;
                // The release must reach the button that was pressed; sliding off it before
                // letting go cancels the click.
                if (b && pressed == b && b->IsInteractable()) {
                    b->Click();
                    _dirty = true;
                }
            } else if (ScrollRect* sr = scroll.get(); sr && !sr->inertia) {
                // With inertia the speed is kept instead, and StepScrolling lets the list glide
                // on.
                sr->StopMovement();
            }
            _pressButton.Reset();
            _pressScroll.Reset();
            return;
        }
        case PointerEvent::Kind::Wheel: {
            Hit hit = Raycast(e.position);
            ScrollRect* sr = hit ? FindUp<ScrollRect>(hit.object) : nullptr;
            if (!sr || e.wheel == 0) return;
            sr->StopMovement();
            // A turn up (away from the player) brings the top of the list into view.
            sr->ScrollBy(-e.wheel * sr->scrollSensitivity);
            _dirty = true;
            return;
        }
    }
}

void UiSystem::DragTo(Vec2 p) {
    ScrollRect* sr = _pressScroll.get();
    RectTransform* c = sr ? sr->content.get() : nullptr;
    if (!c) return;
    float y = _dragScreenToParent.Apply({p.x, p.y, 0}).y;
    float before = c->anchoredPosition().y;
    // Computed from the start of the drag rather than added step by step, so travel cut off by
    // Clamp does not shift the content against the pointer when it comes back.
    c->SetAnchoredPosition({c->anchoredPosition().x, _dragStartAnchored.y + (y - _dragStartLocalY)});
    sr->Clamp();
    // Measured after Clamp: if the pointer asks for 30 and the bounds allow 12, only 12 counts
    // towards the speed.
    _frameDrag += c->anchoredPosition().y - before;
    _dirty = true;
}

void UiSystem::SlideTo(Slider& slider, Vec2 p) {
    RectTransform* area = nullptr;
    // The fill's parent serves as the track; without one, the slider's own rectangle does.
    if (RectTransform* f = slider.fillRect.get())
        if (GameObject* fp = f->gameObject().parent()) area = fp->GetComponent<RectTransform>();
    if (!area) area = slider.GetComponent<RectTransform>();
    if (!area) return;
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(*area, p, EventCameraOf(area->gameObject()), local)) return;
    UiRect r = area->rect();
    if (r.width <= 0) return;
    // With a left edge of -100 and a width of 200, a local x of 50 gives 0.75. Points beyond the
    // track give values below 0 or above 1.
    slider.SetNormalizedValue((local.x - r.x) / r.width);
    _dirty = true;
}

void UiSystem::StepScrolling(float dt) {
    Scene* scene = _rt.activeScene();
    // Also guards the division by dt below; drag travel stays in _frameDrag until a frame with
    // time in it.
    if (!scene || dt <= 0) return;
    ScrollRect* dragged = _dragging ? _pressScroll.get() : nullptr;
    if (dragged) {
        float v = _frameDrag / dt;
        // Moves the speed part of the way to this frame's: at dt 0.02 the share is 0.2, so a
        // steady 500 gives 100, then 180. A pointer held still pulls it back towards 0, so pausing
        // before release weakens the glide.
        dragged->_velocity += (v - dragged->_velocity) * std::min(1.f, dt * 10.f);
        _frameDrag = 0;
    }
    for (auto* sr : scene->FindObjectsOfType<ScrollRect>()) {
        if (sr == dragged || sr->_velocity == 0) continue;
        if (!sr->enabled() || !sr->inertia || !sr->content) {
            sr->_velocity = 0;
            continue;
        }
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.25, one step
        // of 1 second and two of 0.5 both leave a quarter.
        sr->_velocity *= Pow(std::clamp(sr->decelerationRate, 0.f, 1.f), dt);
        // The decay alone would only creep towards zero, marking the layout dirty each frame.
        if (std::fabs(sr->_velocity) < 1.f) {
            sr->_velocity = 0;
            continue;
        }
        float want = sr->_velocity * dt;
        float before = sr->content->anchoredPosition().y;
        sr->ScrollBy(want);
        float moved = sr->content->anchoredPosition().y - before;
        if (std::fabs(moved - want) > 1e-3f) sr->_velocity = 0;  // ran into an end
        _dirty = true;
    }
}

}  // namespace engine
