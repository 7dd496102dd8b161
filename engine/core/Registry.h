// SPDX-License-Identifier: MIT
#pragma once
// The explicit list of every component, record, enumeration and asset kind the data files may name.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Assets.h"

namespace engine {

class Component;
class Runtime;

/// What the engine knows of one registered component or record type.
struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    /// Its place in the registry's list (0, 1, ... in registration order), for tables indexed by type.
    size_t index = 0;
    FieldTable fields;
    bool isComponent = false;
    /// False for a component type that leaves Update (LateUpdate) as Component's empty one: the scene's passes skip
    /// its components.
    bool runsUpdate = true, runsLateUpdate = true;
    std::function<Component*()> makeComponent;            // components
    std::function<bool(const Component*)> isInstance;      // dynamic type test (components)
    /// What a type checks once all its fields are read (a level with no waves, an enemy kind without a
    /// template): a `void Check(ReadContext&) const` member, when the type has one. Takes the object as the
    /// field descriptors do (a component by its Component*).
    std::function<void(const void*, ReadContext&)> check;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
};

class TypeRegistry {
public:
    TypeRegistry();
    /// Registers a component type under its data name. Its static Describe lists the authored fields.
    template <class T>
    TypeInfo& RegisterComponent(std::string name) {
        auto& info = Make(std::move(name), typeid(T));
        info.isComponent = true;
        // A type whose hook cannot be seen from here (not public, overloaded) counts as having one.
        info.runsUpdate = !requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; };
        info.runsLateUpdate = !requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; };
        info.makeComponent = [] { return static_cast<Component*>(new T()); };
        info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        Component::Describe(info.fields);
        T::Describe(info.fields);
        if constexpr (requires(const T& t, ReadContext& c) { t.Check(c); })
            info.check = [](const void* p, ReadContext& c) {
                static_cast<const T*>(static_cast<const Component*>(p))->Check(c);
            };
        return info;
    }
    /// Registers a plain record (nested in fields, or a data asset's type).
    template <class T>
    TypeInfo& RegisterRecord(std::string name) {
        auto& info = Make(std::move(name), typeid(T));
        T::Describe(info.fields);
        if constexpr (requires(const T& t, ReadContext& c) { t.Check(c); })
            info.check = [](const void* p, ReadContext& c) { static_cast<const T*>(p)->Check(c); };
        return info;
    }
    /// Registers an enumeration read by name.
    template <class E>
    void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values) {
        EnumInfo info{std::move(name), {}};
        for (auto& [n, v] : values) info.values.push_back({n, static_cast<int>(v)});
        _enums[typeid(E)] = std::move(info);
    }

    /// Declares a data file of named records: data/<file> is an object from name to fields, read as "prefix:name".
    /// A record with an OnLoaded() member has it called once every record is read.
    template <class T>
    void RegisterAssetFile(std::string prefix, std::string file) {
        AssetFile f;
        f.prefix = std::move(prefix);
        f.file = std::move(file);
        f.type = typeid(T);
        f.make = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
        if constexpr (requires(T& t) { t.OnLoaded(); }) f.onLoaded = [](void* p) { static_cast<T*>(p)->OnLoaded(); };
        std::string pre = f.prefix;
        f.declare = [pre](AssetDb& db) { db.DeclareKind<T>(pre); };
        _assetFiles.push_back(std::move(f));
    }
    struct AssetFile {
        std::string prefix, file;
        std::type_index type = typeid(void);
        std::function<std::shared_ptr<void>()> make;
        std::function<void(void*)> onLoaded;
        std::function<void(AssetDb&)> declare;
    };
    const std::vector<AssetFile>& AssetFiles() const { return _assetFiles; }

    /// A rule across data files, checked once everything has loaded (the game's campaign against its lobby's
    /// arenas, say): it throws a DataError naming the file, the place and what was expected. `dataDir` is the
    /// folder the data was read from, for the file names.
    using DataCheck = std::function<void(const Runtime& runtime, const std::string& dataDir)>;
    void AddDataCheck(DataCheck check) { _dataChecks.push_back(std::move(check)); }
    const std::vector<DataCheck>& DataChecks() const { return _dataChecks; }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index t) const {
        auto it = _byType.find(t);
        return it == _byType.end() ? nullptr : it->second;
    }
    template <class T>
    const TypeInfo* Of() const { return Find(typeid(T)); }
    const EnumInfo* Enum(std::type_index t) const {
        auto it = _enums.find(t);
        return it == _enums.end() ? nullptr : &it->second;
    }
    /// Every registered component type whose instances are also T (T itself included), for per-type queries.
    const std::vector<const TypeInfo*>& Derived(const TypeInfo& base) const;
    const std::vector<std::unique_ptr<TypeInfo>>& All() const { return _types; }
    /// Moves on with every type registered (what Find and Derived answer may change then).
    uint64_t Version() const { return _types.size(); }

private:
    TypeInfo& Make(std::string name, std::type_index t);
    std::vector<AssetFile> _assetFiles;
    std::vector<DataCheck> _dataChecks;
    std::vector<std::unique_ptr<TypeInfo>> _types;
    std::unordered_map<std::string, TypeInfo*> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
    std::unordered_map<std::type_index, EnumInfo> _enums;
    mutable std::unordered_map<const TypeInfo*, std::vector<const TypeInfo*>> _derived;
};

}  // namespace engine
