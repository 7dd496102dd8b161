// SPDX-License-Identifier: MIT
#pragma once
// The table of component methods that scene data may bind to buttons ("onClick": [{"target": "#hud", "method":
// "UIManager.RestartGame"}]). The game fills it once, next to its type list, e.g.
// `ButtonMethods::Register<UIManager>("RestartGame", &UIManager::RestartGame)`.
//
// Like the type list it holds only code (member function pointers), never game state, so one table serves every
// runtime; registering the same name on the same type again replaces the entry.
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class GameObject;
class TypeRegistry;

class ButtonMethods {
public:
    /// The argument a method takes; an authored binding's "argument" text is read as this.
    enum class Arg { None, Int, Float, Bool, String };

    struct Method {
        std::type_index type = typeid(void);
        std::string name;
        Arg arg = Arg::None;
        std::function<bool(const Component&)> isInstance;
        std::function<void(Component&, const std::string&)> invoke;
    };

    /// Registers a method without arguments (any return value is ignored).
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)()) {
        Add(Make<T>(name, Arg::None, [m](T& t, const std::string&) { (t.*m)(); }));
    }
    /// Registers a method taking an int (the binding's argument "3").
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)(int)) {
        Add(Make<T>(name, Arg::Int, [m](T& t, const std::string& a) { (t.*m)(std::stoi(a)); }));
    }
    /// Registers a method taking a float (the binding's argument "0.5").
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)(float)) {
        Add(Make<T>(name, Arg::Float, [m](T& t, const std::string& a) { (t.*m)(std::stof(a)); }));
    }
    /// Registers a method taking a bool (the binding's argument "true" or "false").
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)(bool)) {
        Add(Make<T>(name, Arg::Bool, [m](T& t, const std::string& a) { (t.*m)(a == "true"); }));
    }
    /// Registers a method taking a string (the binding's argument as written).
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)(const std::string&)) {
        Add(Make<T>(name, Arg::String, [m](T& t, const std::string& a) { (t.*m)(a); }));
    }
    /// Registers a method taking a string by value.
    template <class T, class R>
    static void Register(const std::string& name, R (T::*m)(std::string)) {
        Add(Make<T>(name, Arg::String, [m](T& t, const std::string& a) { (t.*m)(a); }));
    }

    /// Finds the method a binding names on a target object: "Type.Method" (Type as the data names it) or just
    /// "Method" (the first component of the target that has it). Also checks that the argument text suits the
    /// method. On failure returns false and says why in `error`.
    static bool Resolve(const TypeRegistry& types, const GameObject& target, const std::string& method,
                        const std::string& argument, Component*& component, const Method*& found, std::string& error);
    /// Every registered method, in registration order.
    static const std::vector<Method>& All();

private:
    template <class T, class F>
    static Method Make(const std::string& name, Arg arg, F f) {
        Method m;
        m.type = typeid(T);
        m.name = name;
        m.arg = arg;
        m.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        m.invoke = [f](Component& c, const std::string& a) { f(dynamic_cast<T&>(c), a); };
        return m;
    }
    static void Add(Method m);
};

}  // namespace engine
