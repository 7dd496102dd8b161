// SPDX-License-Identifier: MIT
// The SDL platform's window: its events (pointer, touch, keys, focus, closing), its place on the displays and full
// screen.
#include <algorithm>

#include "engine/sdl/PlatformImpl.h"

namespace engine {

/// Notes the window's rectangle while it is neither full screen nor maximised: the place to come back to.
void Platform::Impl::RememberWindowedRect() {
    if (!window) return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return;
    ScreenRect r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    if (r.w <= 0 || r.h <= 0) return;
    windowedRect = r;
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        frameLeft = left;
        frameTop = top;
    }
}

/// Once the window manager has framed the window (it says so with the window's first events): moves, and
/// shrinks where it must, the window so that its title bar and borders are on the display too, not only its
/// inside. Polled with the events until the frame is known, for a few seconds at most (a window manager that
/// draws no frame never tells).
void Platform::Impl::KeepFrameOnScreen() {
    if (frameChecked || !window || ++framePolls > kFramePolls) return;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
        return;
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) {
        frameChecked = true;  // this video driver has no frames
        return;
    }
    if (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0) return;
    frameChecked = true;
    ScreenRect inside;
    SDL_GetWindowPosition(window, &inside.x, &inside.y);
    SDL_GetWindowSize(window, &inside.w, &inside.h);
    const ScreenRect fitted = engine::KeepFrameOnScreen(inside, frame, displays);
    if (fitted == inside) return;
    if (fitted.w != inside.w || fitted.h != inside.h) SDL_SetWindowSize(window, fitted.w, fitted.h);
    SDL_SetWindowPosition(window, fitted.x, fitted.y);
    RememberWindowedRect();
}

bool Platform::Impl::Fullscreen() const { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN); }

bool Platform::Impl::SetFullscreen(bool on) {
    if (!window) return false;
    if (on) RememberWindowedRect();
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log.Warning(std::string("cannot ") + (on ? "go full screen: " : "leave full screen: ") + SDL_GetError());
        return false;
    }
    return true;
}

void Platform::Impl::HandleEvent(const SDL_Event& e, InputQueue& input) {
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (e.key.repeat) break;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
                SetFullscreen(!Fullscreen());
            else if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
                ++backKeys;
            else if (key == SDLK_LEFT || key == SDLK_RIGHT)
                arrowKeys.push_back(key == SDLK_LEFT ? -1 : +1);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    RememberWindowedRect();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    minimized = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focusLost = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focusLost = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                pointer.Press(CurrentViewport(), PointsToPixels(e.button.x, e.button.y), input);
            else
                pointer.Release(CurrentViewport(), PointsToPixels(e.button.x, e.button.y), input);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer.Move(CurrentViewport(), PointsToPixels(e.motion.x, e.motion.y), input);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float steps = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
            pointer.Wheel(CurrentViewport(), PointsToPixels(e.wheel.mouseX, e.wheel.mouseY), steps, input);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // One finger acts as the pointer; touch coordinates are fractions of the window.
            int pw, ph;
            OutputSize(pw, ph);
            Vec2 at{e.tfinger.x * pw, e.tfinger.y * ph};
            if (e.type == SDL_FINGERDOWN) {
                if (fingerDown) break;
                fingerDown = true;
                finger = e.tfinger.fingerId;
                pointer.Press(CurrentViewport(), at, input);
            } else if (fingerDown && e.tfinger.fingerId == finger) {
                if (e.type == SDL_FINGERUP) {
                    fingerDown = false;
                    pointer.Release(CurrentViewport(), at, input);
                } else {
                    pointer.Move(CurrentViewport(), at, input);
                }
            }
            break;
        }
        case SDL_AUDIODEVICEREMOVED:
            if (!e.adevice.iscapture && audio) audio->DeviceLost();
            break;
        default:
            break;
    }
}

bool Platform::PollEvents(InputQueue& input) {
    Impl& m = *_impl;
    if (m.eventsStarted) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) m.HandleEvent(e, input);
        m.KeepFrameOnScreen();
    }
    return !m.quit;
}

void Platform::WaitForEvent(int timeoutMs) {
    if (_impl->eventsStarted) {
        SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 0));
    } else if (timeoutMs > 0) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
    }
}

bool Platform::IsSuspended() const { return _impl->minimized || _impl->focusLost; }

bool Platform::ToggleFullscreen() { return _impl->SetFullscreen(!_impl->Fullscreen()); }

int Platform::TakeArrowKey() {
    if (_impl->arrowKeys.empty()) return 0;
    const int side = _impl->arrowKeys.front();
    _impl->arrowKeys.erase(_impl->arrowKeys.begin());
    return side;
}

bool Platform::TakeBackKey() {
    if (_impl->backKeys == 0) return false;
    --_impl->backKeys;
    return true;
}

bool Platform::IsFullscreen() const { return _impl->Fullscreen(); }

WindowPlace Platform::Place() const {
    if (!_impl->window) return {};
    // A new window is placed by its frame's corner, while SDL reports where its inside is: the place remembered
    // is the frame's, so a window reopens where it was instead of creeping down by its title bar every run.
    ScreenRect r = _impl->windowedRect;
    r.x -= _impl->frameLeft;
    r.y -= _impl->frameTop;
    return {r, _impl->Fullscreen()};
}

}  // namespace engine
