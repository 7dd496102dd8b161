// SPDX-License-Identifier: MIT
#pragma once
// A tappable button: a press and a release on it make a click, which runs the methods bound in scene data and then
// the listeners game code added. A non-interactable button keeps taking its taps but ignores them, and looks dimmed.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace engine {

class ReadContext;

/// One authored click target: a method of a component on the target object, e.g. {"target": "#hud", "method":
/// "UIManager.RestartGame"}, with an optional argument text ("argument": "2") for methods that take one.
struct ButtonBinding {
    static void Describe(FieldTable& t);
    Ref<GameObject> target;
    std::string method;
    std::string argument;
    /// A set target must carry the method, and the argument must suit it (checked when the data is read).
    void Check(ReadContext& ctx) const;
};

class Button : public Component {
public:
    static void Describe(FieldTable& t);

    bool interactable = true;
    /// The graphic tinted by the button's state; the graphic on the button's own object when not set.
    Ref<Graphic> targetGraphic;
    /// Methods bound in scene data, run first on each click, in order.
    std::vector<ButtonBinding> onClick;
    /// Multiplies the target graphic while the button is not interactable (the dimmed look).
    Color disabledColor{0.62f, 0.62f, 0.66f, 0.6f};
    /// Multiplies the target graphic while a press on the button is held.
    Color pressedColor{0.8f, 0.8f, 0.84f, 1.f};
    /// A close or back button: the Back key (Escape) taps it while it is the topmost such button a tap can reach.
    bool backKey = false;
    /// A paging button: "Left" or "Right" (empty: none). The arrow key of that side taps it, and so does a swipe
    /// across the screen toward the other side (a swipe to the right shows what lies to the left), while it is the
    /// topmost such button a tap can reach.
    std::string pageKey;
    /// Seconds a press must be held (on the screen's clock) to be a long press; 0: the button has none. A long
    /// press runs the long-press listeners while the finger is still down, and its release is no click.
    float longPressSeconds = 0;

    void Awake() override;

    /// Adds a click listener, run after the bound methods, in the order added.
    void AddListener(std::function<void()> listener);
    /// Adds a click listener that is skipped once `owner` is destroyed (so it never reaches a removed object).
    void AddListener(const Component& owner, std::function<void()> listener);
    /// Removes every listener added by code; the methods bound in scene data stay.
    void RemoveAllListeners();
    /// Number of listeners added by code.
    size_t ListenerCount() const { return _listeners.size(); }

    /// Interactable, enabled, on an active object, and no group above forbids interaction.
    bool IsInteractable() const;
    /// The graphic the state look applies to (targetGraphic, or the first graphic on the object), or null.
    Graphic* TargetGraphic() const;
    /// Runs the click now: bound methods, then listeners. A listener that throws is logged and skipped.
    void Click();
    /// Adds a long-press listener, skipped once `owner` is destroyed.
    void AddLongPressListener(const Component& owner, std::function<void()> listener);
    /// Runs the long-press listeners now (one that throws is logged and skipped).
    void LongPress();

private:
    struct Listener {
        std::function<void()> fn;
        bool owned = false;
        Ref<Component> owner;
    };
    std::vector<Listener> _listeners;
    std::vector<Listener> _longPressListeners;
};

}  // namespace engine
