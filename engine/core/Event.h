// SPDX-License-Identifier: MIT
#pragma once
// A class-wide event: a list of listeners; subscribing gives a token that unsubscribes when it goes.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

/// Unsubscribes its listener when destroyed or reset. Safe to outlive the event.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<void> state, std::function<void()> remove) : _state(std::move(state)), _remove(std::move(remove)) {}
    Subscription(Subscription&& o) noexcept { *this = std::move(o); }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            _state = std::move(o._state);
            _remove = std::move(o._remove);
            o._remove = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset() {
        if (_remove && !_state.expired()) _remove();
        _remove = nullptr;
        _state.reset();
    }
    bool Active() const { return _remove && !_state.expired(); }

private:
    std::weak_ptr<void> _state;
    std::function<void()> _remove;
};

template <class... Args>
class Event {
public:
    explicit Event(Log* log = nullptr) : _state(std::make_shared<State>()) { _state->log = log; }

    /// Adds a listener; keep the token as long as the listener should hear the event.
    [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> fn) {
        uint64_t id = ++_state->nextId;
        _state->listeners.push_back({id, std::move(fn)});
        std::weak_ptr<State> weak = _state;
        return Subscription(std::weak_ptr<void>(_state), [weak, id] {
            if (auto s = weak.lock()) {
                for (auto& l : s->listeners)
                    if (l.id == id) l.fn = nullptr;
                std::erase_if(s->listeners, [](const Listener& l) { return !l.fn; });
            }
        });
    }
    /// Calls every listener in subscription order; one that throws is logged and skipped.
    void Invoke(Args... args) {
        auto snapshot = _state->listeners;
        for (auto& l : snapshot) {
            if (!l.fn || !StillSubscribed(l.id)) continue;
            try {
                l.fn(args...);
            } catch (const std::exception& e) {
                if (_state->log) _state->log->Warning(std::string("event listener threw: ") + e.what());
            } catch (...) {
                if (_state->log) _state->log->Warning("event listener threw");
            }
        }
    }
    size_t ListenerCount() const { return _state->listeners.size(); }

private:
    struct Listener {
        uint64_t id;
        std::function<void(Args...)> fn;
    };
    struct State {
        Log* log = nullptr;
        uint64_t nextId = 0;
        std::vector<Listener> listeners;
    };
    bool StillSubscribed(uint64_t id) const {
        for (auto& l : _state->listeners)
            if (l.id == id) return true;
        return false;
    }
    std::shared_ptr<State> _state;
};

}  // namespace engine
