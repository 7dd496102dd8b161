// SPDX-License-Identifier: MIT
#include "engine/ui/Button.h"

#include <exception>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/ButtonMethods.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

// Loads a button's settings from scene data and runs its clicks and long presses. Check resolves a
// binding that has a target while the data is read; Click resolves it again through ButtonMethods,
// invokes it, then moves on to the listeners added in code. Click and long-press listeners live in
// separate lists, and an exception from one handler is logged so the next still runs.
void ButtonBinding::Describe(FieldTable& t) {
    t.Add("target", &ButtonBinding::target);
    t.Add("method", &ButtonBinding::method);
    t.Add("argument", &ButtonBinding::argument);
}

void ButtonBinding::Check(ReadContext& ctx) const {
    GameObject* go = target.get();
    if (!go) {
        // Without a target there is nothing to resolve against, so only an empty method name is
        // refused here.
        if (method.empty()) ctx.Fail("a \"method\" to call on the target");
        return;  // an explicit null target is logged and skipped when clicked
    }
    Component* c = nullptr;
    const ButtonMethods::Method* m = nullptr;
    std::string error;
    if (!ButtonMethods::Resolve(ctx.Registry(), *go, method, argument, c, m, error)) ctx.Fail(error);
}

void Button::Describe(FieldTable& t) {
    t.Add("interactable", &Button::interactable);
    t.Add("targetGraphic", &Button::targetGraphic);
    t.Add("onClick", &Button::onClick);
    t.Add("disabledColor", &Button::disabledColor);
    t.Add("pressedColor", &Button::pressedColor);
    t.Add("backKey", &Button::backKey);
    t.Add("pageKey", &Button::pageKey);
    t.Add("longPressSeconds", &Button::longPressSeconds).AtLeast(0);
}

void Button::AddLongPressListener(const Component& owner, std::function<void()> listener) {
    if (listener)
        _longPressListeners.push_back({std::move(listener), true, Ref<Component>(const_cast<Component*>(&owner))});
}

void Button::LongPress() {
    const std::string who = gameObject().name();
    // Runs over a copy, so a listener that adds another does not disturb the loop; the new one
    // waits for the next long press.
    std::vector<Listener> listeners = _longPressListeners;
    for (const Listener& l : listeners) {
        // Tested just before each call, so an owner lost to an earlier listener in this same pass
        // counts too.
        if (l.owned && !l.owner.get()) continue;
        try {
            l.fn();
        } catch (const std::exception& e) {
            runtime().log().Error("[Button] " + who + ": long-press handler failed: " + e.what());
        } catch (...) {
            runtime().log().Error("[Button] " + who + ": long-press handler failed");
        }
    }
}

void Button::Awake() {
    if (targetGraphic.IsNull())
        if (auto* g = gameObject().GetComponent<Graphic>()) targetGraphic = g;
}

void Button::AddListener(std::function<void()> listener) {
    if (listener) _listeners.push_back({std::move(listener), false, {}});
}

void Button::AddListener(const Component& owner, std::function<void()> listener) {
    if (listener) _listeners.push_back({std::move(listener), true, Ref<Component>(const_cast<Component*>(&owner))});
}

// A click already under way runs on its own copy, so clearing takes effect from the next click.
void Button::RemoveAllListeners() { _listeners.clear(); }

bool Button::IsInteractable() const {
    return interactable && enabled() && gameObject().activeInHierarchy() && GroupsAllowInteraction(gameObject());
}

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    // Falls back only when no graphic was set; a reference that is set but no longer resolves
    // gives null instead of another graphic.
    return targetGraphic.IsNull() ? gameObject().GetComponent<Graphic>() : nullptr;
}

void Button::Click() {
    // Fetched before the first handler, because the logging below still needs both if a handler
    // destroys this button.
    Runtime& rt = runtime();
    const std::string who = gameObject().name();
    // Copies: a handler may rebind the button, remove its listeners or destroy it.
    std::vector<ButtonBinding> bindings = onClick;
    std::vector<Listener> listeners = _listeners;
    auto guarded = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            rt.log().Error("[Button] " + who + ": click handler failed: " + e.what());
        } catch (...) {
            rt.log().Error("[Button] " + who + ": click handler failed");
        }
    };
    for (auto& b : bindings) {
        GameObject* go = b.target.get();
        if (!go) {
            rt.log().Error("[Button] " + who + ": the target of \"" + b.method + "\" is missing");
            continue;
        }
        Component* c = nullptr;
        const ButtonMethods::Method* m = nullptr;
        std::string error;
        // Resolved for each binding on each click, so components added or removed since loading,
        // or by the previous binding, are taken into account.
        if (!ButtonMethods::Resolve(rt.registry(), *go, b.method, b.argument, c, m, error)) {
            rt.log().Error("[Button] " + who + ": cannot call \"" + b.method + "\": expected " + error);
            continue;
        }
        guarded([&] { m->invoke(*c, b.argument); });
    }
    for (auto& l : listeners) {
        if (l.owned && !l.owner) continue;
        guarded(l.fn);
    }
}

}  // namespace engine
