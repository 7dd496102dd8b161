#pragma once
// Field descriptors: one table per component or record type lists its authored fields (JSON name, member).
// The same table reads a field from data, copies it into a clone and remaps references that point inside the clone.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Component;
class TypeRegistry;
class AssetDb;

/// A fault in authored data: which file, where in it (a JSON pointer) and what was expected there.
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string path, std::string expected);
    const std::string file, path, expected;
};

/// What reading a field from data needs: the registry, the assets, and how "#id" references resolve.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    virtual const TypeRegistry& Registry() const = 0;
    virtual const AssetDb& Assets() const = 0;
    /// The object named "#id" in the file being read, or null.
    virtual GameObject* ResolveId(std::string_view id) const = 0;
    /// Throws a DataError for the current file at the current path.
    [[noreturn]] void Fail(const std::string& expected) const;
    std::string file;
    std::string path;  // JSON pointer of the value being read
};

/// What copying a field into a clone needs: the map from source objects to their copies.
class CopyContext {
public:
    std::unordered_map<const Object*, Object*> map;
    /// The copy of a source object, or the object itself when it lies outside the copied tree.
    Object* Remap(Object* o) const {
        if (!o) return nullptr;
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

/// Type-erased access to one member of one class.
class FieldOps {
public:
    virtual ~FieldOps() = default;
    virtual void Read(void* obj, const nlohmann::json& j, ReadContext& ctx) const = 0;
    virtual void Copy(void* dst, const void* src, CopyContext& ctx) const = 0;
};

template <class M, class Enable = void>
struct FieldTraits;  // specialised in FieldTraits.h for the closed set of field types

class FieldTable {
public:
    struct Entry {
        std::string name;
        std::unique_ptr<FieldOps> ops;
    };
    /// Lists an authored field: its JSON name and the member it reads and writes.
    template <class C, class M>
    FieldTable& Add(std::string name, M C::*member);
    const Entry* Find(std::string_view name) const {
        for (auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
};

/// Reads the listed fields of obj from a JSON object; unknown keys are errors (skipKeys are allowed and ignored).
void ReadFields(const FieldTable& table, void* obj, const nlohmann::json& j, ReadContext& ctx,
                std::initializer_list<std::string_view> skipKeys = {});
void CopyFields(const FieldTable& table, void* dst, const void* src, CopyContext& ctx);

}  // namespace engine
