// SPDX-License-Identifier: MIT
#include "engine/ui/ButtonMethods.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace engine {

namespace {
// Keeps one process-wide table of bindable methods and matches a binding's text against it. Add
// fills the table, which is created on first use; Resolve splits the text into type and method
// name, walks the target's components for a matching entry, and has ArgumentFits check the
// argument before handing back the component and entry. Error texts are phrased to follow the word
// "expected".
std::vector<ButtonMethods::Method>& Table() {
    static std::vector<ButtonMethods::Method> table;
    return table;
}

bool ArgumentFits(ButtonMethods::Arg arg, const std::string& a, std::string& why) {
    switch (arg) {
        case ButtonMethods::Arg::None:
            if (a.empty()) return true;
            why = "no argument (the method takes none)";
            return false;
        case ButtonMethods::Arg::Int: {
            int v = 0;
            auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
            // The whole text must be consumed: "2" passes, "2x" stops at the x, and a number too
            // large for int sets ec. The std::stoi in the registered call therefore receives only
            // text it can convert.
            if (!a.empty() && ec == std::errc() && p == a.data() + a.size()) return true;
            why = "an integer argument such as \"2\"";
            return false;
        }
        case ButtonMethods::Arg::Float: {
            char* end = nullptr;
            std::strtof(a.c_str(), &end);
            if (!a.empty() && end == a.c_str() + a.size()) return true;
            why = "a number argument such as \"0.5\"";
            return false;
        }
        case ButtonMethods::Arg::Bool:
            if (a == "true" || a == "false") return true;
            why = "an argument \"true\" or \"false\"";
            return false;
        case ButtonMethods::Arg::String:
            return true;
    }
    return false;
}
}  // namespace

// Growing the table can move its entries, so a Method pointer obtained from Resolve must not be
// kept across a registration.
void ButtonMethods::Add(Method m) {
    for (auto& e : Table())
        if (e.type == m.type && e.name == m.name) {
            e = std::move(m);
            return;
        }
    Table().push_back(std::move(m));
}

const std::vector<ButtonMethods::Method>& ButtonMethods::All() { return Table(); }

bool ButtonMethods::Resolve(const TypeRegistry& types, const GameObject& target, const std::string& method,
                            const std::string& argument, Component*& component, const Method*& found,
                            std::string& error) {
    component = nullptr;
    found = nullptr;
    std::string typeName, name = method;
    // Splits at the last dot, so "UIManager.RestartGame" gives "UIManager" and "RestartGame".
    // Without a dot typeName stays empty, info stays null, and every component of the target is
    // considered.
    if (auto dot = method.rfind('.'); dot != std::string::npos) {
        typeName = method.substr(0, dot);
        name = method.substr(dot + 1);
    }
    if (name.empty()) {
        error = "a method name such as \"UIManager.RestartGame\"";
        return false;
    }
    const TypeInfo* info = nullptr;
    if (!typeName.empty()) {
        info = types.Find(typeName);
        if (!info || !info->isComponent) {
            error = "a known component type before the method name (\"" + typeName + "\" is not one)";
            return false;
        }
    }
    bool sawComponent = false;
    for (auto& c : target.components()) {
        if (info && !info->isInstance(c.get())) continue;
        sawComponent = true;
        // Prefer the entry registered on the component's own type, then one on a base it derives from.
        const Method* best = nullptr;
        for (auto& m : Table()) {
            if (m.name != name || !m.isInstance(*c)) continue;
            const Component& candidate = *c;
            // The first match stands until an entry for the component's exact type replaces it.
            // With a base entry registered before the derived one, the derived entry takes over;
            // in the reverse order the base entry cannot displace it.
            if (!best || m.type == std::type_index(typeid(candidate))) best = &m;
        }
        if (!best) continue;
        // An unsuitable argument ends the search with the error already filled in; later
        // components are not tried.
        if (!ArgumentFits(best->arg, argument, error)) return false;
        component = c.get();
        found = best;
        return true;
    }
    if (info && !sawComponent)
        error = "a target carrying a " + typeName + " (" + target.name() + " has none)";
    else
        error = "a method registered for buttons (\"" + method + "\" is not one on " + target.name() + ")";
    return false;
}

}  // namespace engine
