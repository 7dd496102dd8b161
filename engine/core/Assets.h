// SPDX-License-Identifier: MIT
#pragma once
// Data assets shared by every scene (cards, heroes, enemies, sprites, clips, sounds, templates), named "kind:name".
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

/// A plain pointer to an asset: assets live for the whole run.
template <class T>
struct Asset {
    T* ptr = nullptr;
    Asset() = default;
    Asset(T* p) : ptr(p) {}
    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const Asset&) const = default;
};

/// A reference to an object template: an inert prototype tree to instantiate.
struct TemplateRef {
    GameObject* root = nullptr;
    std::string path;
    explicit operator bool() const { return root != nullptr; }
    bool operator==(const TemplateRef& o) const { return root == o.root; }
};

/// Every asset kind by its prefix ("card", "sprite", ...), each a table from name to item.
class AssetDb {
public:
    struct Kind {
        std::string prefix;
        std::type_index type = typeid(void);
        std::unordered_map<std::string, void*> items;
        std::vector<std::string> order;  // names in the order they were added
        /// Optional: makes an item on first use (files under data/ found by name).
        std::function<void*(const std::string& name)> resolver;
    };

    /// Declares a kind whose items have C++ type T.
    template <class T>
    Kind& DeclareKind(const std::string& prefix) {
        Kind& k = _kinds[prefix];
        k.prefix = prefix;
        k.type = typeid(T);
        return k;
    }
    /// Adds an item the database owns.
    template <class T>
    T* Add(const std::string& prefix, const std::string& name, std::unique_ptr<T> item) {
        T* p = item.get();
        _owned.push_back(std::shared_ptr<void>(std::move(item)));
        AddUnowned(prefix, name, p);
        return p;
    }
    void AddUnowned(const std::string& prefix, const std::string& name, void* item);
    /// Takes ownership of something that backs items (for example a decoded file).
    void Keep(std::shared_ptr<void> p) { _owned.push_back(std::move(p)); }

    const Kind* FindKind(const std::string& prefix) const;
    Kind* FindKind(const std::string& prefix);
    void* FindRaw(const std::string& prefix, const std::string& name) const;
    template <class T>
    T* Find(const std::string& prefix, const std::string& name) const {
        const Kind* k = FindKind(prefix);
        if (!k || k->type != typeid(T)) return nullptr;
        return static_cast<T*>(FindRaw(prefix, name));
    }
    /// Every item of a kind in the order added.
    template <class T>
    std::vector<T*> All(const std::string& prefix) const {
        std::vector<T*> out;
        const Kind* k = FindKind(prefix);
        if (!k || k->type != typeid(T)) return out;
        for (auto& n : k->order) out.push_back(static_cast<T*>(k->items.at(n)));
        return out;
    }
    /// The name an item of a kind was added under ("inv_bee" for the card "card:inv_bee"), or "" when it is none
    /// of that kind's items.
    std::string NameOf(const std::string& prefix, const void* item) const;
    /// The root of a loaded template, or null.
    GameObject* FindTemplate(const std::string& path) const;

private:
    mutable std::unordered_map<std::string, Kind> _kinds;
    std::vector<std::shared_ptr<void>> _owned;
};

}  // namespace engine
