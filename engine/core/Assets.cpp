// SPDX-License-Identifier: MIT
#include "engine/core/Assets.h"

#include "engine/core/GameObject.h"

namespace engine {

// Keeps assets in one table per prefix and looks them up by name or by item. The name list is kept
// apart from the map so that listings follow the order of adding, and each new name must go into
// both. Adding a name again swaps the item but keeps its old place.
void AssetDb::AddUnowned(const std::string& prefix, const std::string& name, void* item) {
    Kind& k = _kinds[prefix];
    k.prefix = prefix;
    if (!k.items.count(name)) k.order.push_back(name);
    k.items[name] = item;
}

const AssetDb::Kind* AssetDb::FindKind(const std::string& prefix) const {
    auto it = _kinds.find(prefix);
    return it == _kinds.end() ? nullptr : &it->second;
}

AssetDb::Kind* AssetDb::FindKind(const std::string& prefix) {
    auto it = _kinds.find(prefix);
    return it == _kinds.end() ? nullptr : &it->second;
}

std::string AssetDb::NameOf(const std::string& prefix, const void* item) const {
    const Kind* k = FindKind(prefix);
    if (!k || !item) return {};
    for (const std::string& n : k->order)
        if (k->items.at(n) == item) return n;
    return {};
}

void* AssetDb::FindRaw(const std::string& prefix, const std::string& name) const {
    // The table is mutable, so this const lookup can still store what the resolver makes.
    auto it = _kinds.find(prefix);
    if (it == _kinds.end()) return nullptr;
    Kind& k = it->second;
    auto item = k.items.find(name);
    if (item != k.items.end()) return item->second;
    if (!k.resolver) return nullptr;
    void* made = k.resolver(name);
    // A null result is not stored, so the next request for that name asks the resolver again.
    if (made) {
        k.items[name] = made;
        k.order.push_back(name);
    }
    return made;
}

GameObject* AssetDb::FindTemplate(const std::string& path) const {
    return static_cast<GameObject*>(FindRaw("template", path));
}

}  // namespace engine
