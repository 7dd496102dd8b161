// SPDX-License-Identifier: MIT
#include "engine/core/Registry.h"

#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"

namespace engine {

// Owns the registered types in registration order and finds them by name or C++ type through
// pointers into that list. Which component types derive from a base is worked out on first request
// and kept until another type is registered.
TypeRegistry::TypeRegistry() = default;

TypeInfo& TypeRegistry::Make(std::string name, std::type_index t) {
    if (_byName.count(name)) throw std::logic_error("type registered twice: " + name);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = t;
    info->index = _types.size();
    TypeInfo* raw = info.get();
    _types.push_back(std::move(info));
    _byName[raw->name] = raw;
    _byType[t] = raw;
    // The new type may belong in lists already worked out. References handed out by Derived end
    // here too.
    _derived.clear();
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = _byName.find(std::string(name));
    return it == _byName.end() ? nullptr : it->second;
}

const std::vector<const TypeInfo*>& TypeRegistry::Derived(const TypeInfo& base) const {
    auto it = _derived.find(&base);
    if (it != _derived.end()) return it->second;
    std::vector<const TypeInfo*> out;
    for (auto& t : _types) {
        if (!t->isComponent) continue;
        if (t.get() == &base) {
            out.push_back(t.get());
            continue;
        }
        // The type test needs a live object, so a throwaway component is constructed for it.
        std::unique_ptr<Component> sample(t->makeComponent());
        if (base.isInstance && base.isInstance(sample.get())) out.push_back(t.get());
    }
    return _derived[&base] = std::move(out);
}

}  // namespace engine
