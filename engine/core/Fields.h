// SPDX-License-Identifier: MIT
#pragma once
// Field descriptors: one table per component or record type lists its authored fields (JSON name, member).
// The same table reads a field from data, copies it into a clone and remaps references that point inside the clone.
#include <cmath>
#include <memory>
#include <optional>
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

/// What a check of a file's header found: fine, or the place that is wrong and what was expected there.
struct HeaderCheck {
    bool ok = false;
    std::string place;     // "/svg/@width", "/fmt/channels", "/" ...
    std::string expected;
    /// A refusal of type H (a header record deriving from HeaderCheck).
    template <class H>
    static H Refuse(std::string place, std::string expected) {
        H h;
        h.place = std::move(place);
        h.expected = std::move(expected);
        return h;
    }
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
    /// Throws a DataError for the member `key` of the value at the current path.
    [[noreturn]] void FailAt(std::string_view key, const std::string& expected);
    /// Fails unless `name` is a scene of the build list (when the list is known).
    void CheckSceneName(const std::string& name) const;

    /// One member or element entered while reading, left again when it goes. The path's text is put together only
    /// when an error needs it, so reading deep data costs no string building.
    class Step {
    public:
        explicit Step(ReadContext& c) : _c(c) {}
        ~Step() { _c._steps.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        ReadContext& _c;
    };
    /// Enters a member; `key` must outlive the step (a JSON key or a literal).
    [[nodiscard]] Step Enter(std::string_view key) {
        _steps.push_back({key, 0});
        return Step(*this);
    }
    /// Enters an element of an array.
    [[nodiscard]] Step Enter(std::size_t index) {
        _steps.push_back({{}, index + 1});
        return Step(*this);
    }
    /// The JSON pointer of the value being read: where the reading started and the steps entered since.
    std::string Path() const;
    /// Starts reading at `node` inside the document `root`; its pointer is searched for only when an error needs it.
    void StartAt(const nlohmann::json& root, const nlohmann::json& node) {
        _root = &root;
        _node = &node;
        path.clear();
    }

    std::string file;
    std::string path;  // JSON pointer where the reading started, when no document is given (StartAt)
    const std::vector<std::string>* sceneNames = nullptr;  // the build list, once it is read

private:
    const nlohmann::json* _root = nullptr;
    const nlohmann::json* _node = nullptr;
    struct Segment {
        std::string_view key;
        std::size_t index;  // 0 for a member, else the element's index + 1
    };
    std::vector<Segment> _steps;
};

/// The numbers a field accepts. It is written next to the field in its class's Describe, so a designer who needs a
/// value outside it changes it in one place.
struct NumberRange {
    double low = -HUGE_VAL, high = HUGE_VAL;
    bool lowOpen = false;  // "above low" rather than "at least low"
    bool Contains(double v) const { return (lowOpen ? v > low : v >= low) && v <= high; }
    /// "from 1 to 1000", "above 0 and at most 20", "of at least 0", ...
    std::string Text() const;
};

/// A number as a designer wrote it: whole numbers without a decimal point.
std::string NumberText(double v);

/// The JSON pointer of `target` inside `root` ("" for the root itself, or when it is not inside it). Searches the
/// document, so it is meant for error messages only.
std::string JsonPointerTo(const nlohmann::json& root, const nlohmann::json* target);
/// `base` with one more member: the key escaped as a JSON pointer wants it.
std::string JsonPointerChild(const std::string& base, std::string_view key);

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
    /// Whether the member is a number or a list of numbers, the only kind a range applies to.
    virtual bool HoldsNumbers() const = 0;
    /// Whether the member is a string, the only kind that can name a scene.
    virtual bool HoldsText() const = 0;
    std::string name;
    std::optional<NumberRange> range;  // checked on every read, template overrides included
    bool sceneName = false;            // the string names a scene of the build list
};

/// Builder returned by FieldTable::Add: the checks written next to a field's description.
class FieldSpec {
public:
    explicit FieldSpec(FieldOps& ops) : _ops(ops) {}
    /// The value (each value, for a list) is at least `low`.
    FieldSpec& AtLeast(double low);
    /// The value is greater than `low`.
    FieldSpec& Above(double low);
    /// The value is at most `high`.
    FieldSpec& AtMost(double high);
    /// The value lies in [low, high].
    FieldSpec& Range(double low, double high) { return AtLeast(low).AtMost(high); }
    /// The string is the name of a scene in the build list.
    FieldSpec& SceneName();

private:
    NumberRange& Numbers();
    FieldOps& _ops;
};

template <class M, class Enable = void>
struct FieldTraits;  // specialised in FieldTraits.h for the closed set of field types

class FieldTable {
public:
    struct Entry {
        std::string name;
        std::unique_ptr<FieldOps> ops;
    };
    /// Lists an authored field: its JSON name and the member it reads and writes; the result takes its checks
    /// (`.AtLeast(0)`, `.Range(1, 1000)`, ...).
    template <class C, class M>
    FieldSpec Add(std::string name, M C::*member);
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
