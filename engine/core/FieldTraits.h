// SPDX-License-Identifier: MIT
#pragma once
// How each field type is read from JSON and copied into a clone. Include this in the .cpp that defines Describe.
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Assets.h"

namespace engine {

namespace fields_detail {
// Turns a class's Describe into typed code that reads its fields from JSON and copies them into a
// clone. FieldTable::Add wraps a member pointer in a MemberField, whose Read and Copy hand the
// member to the FieldTraits specialisation for its type; records and vectors recurse into further
// FieldTraits. A value is stored first and its range or scene name checked after, and a failure
// leaves through ReadContext::Fail, which throws, so a failed read can leave the object partly
// filled.
inline std::string JsonTypeName(const nlohmann::json& j) { return j.type_name(); }
// Holds for a type with a static Describe taking a FieldTable; this is what selects the record
// specialisation below.
template <class T>
concept Described = requires(FieldTable& t) { T::Describe(t); };
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<Asset<T>> : std::true_type {};
/// Splits "kind:name"; false when there is no colon.
bool SplitAssetName(const std::string& s, std::string& kind, std::string& name);
}  // namespace fields_detail

template <>
struct FieldTraits<bool> {
    static void Read(bool& v, const nlohmann::json& j, ReadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("a boolean");
        v = j.get<bool>();
    }
    static void Copy(bool& d, const bool& s, CopyContext&) { d = s; }
};

/// A number that fits a float, or fails with `what` (not a number) or "a finite number" (too large for a float).
float ReadFiniteFloat(const nlohmann::json& j, ReadContext& ctx, const std::string& what);
/// A whole number that fits 32 bits (a float with no fraction counts), or fails naming what was there.
int ReadInt32(const nlohmann::json& j, ReadContext& ctx);

template <>
struct FieldTraits<int> {
    static void Read(int& v, const nlohmann::json& j, ReadContext& ctx) { v = ReadInt32(j, ctx); }
    static void Copy(int& d, const int& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<float> {
    static void Read(float& v, const nlohmann::json& j, ReadContext& ctx) { v = ReadFiniteFloat(j, ctx, "a number"); }
    static void Copy(float& d, const float& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(std::string& v, const nlohmann::json& j, ReadContext& ctx) {
        if (!j.is_string()) ctx.Fail("a string");
        v = j.get<std::string>();
    }
    static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

void ReadVec2(Vec2& v, const nlohmann::json& j, ReadContext& ctx);
void ReadVec3(Vec3& v, const nlohmann::json& j, ReadContext& ctx);
void ReadColor(Color& v, const nlohmann::json& j, ReadContext& ctx);

template <>
struct FieldTraits<Vec2> {
    static void Read(Vec2& v, const nlohmann::json& j, ReadContext& ctx) { ReadVec2(v, j, ctx); }
    static void Copy(Vec2& d, const Vec2& s, CopyContext&) { d = s; }
};
template <>
struct FieldTraits<Vec3> {
    static void Read(Vec3& v, const nlohmann::json& j, ReadContext& ctx) { ReadVec3(v, j, ctx); }
    static void Copy(Vec3& d, const Vec3& s, CopyContext&) { d = s; }
};
template <>
struct FieldTraits<Color> {
    static void Read(Color& v, const nlohmann::json& j, ReadContext& ctx) { ReadColor(v, j, ctx); }
    static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};

int ReadEnumValue(std::type_index type, const nlohmann::json& j, ReadContext& ctx);

// Enumerations are stored in JSON by name; the registry gives the int that is cast back to E, so E
// must be registered before it is read.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(E& v, const nlohmann::json& j, ReadContext& ctx) { v = static_cast<E>(ReadEnumValue(typeid(E), j, ctx)); }
    static void Copy(E& d, const E& s, CopyContext&) { d = s; }
};

const TypeInfo& RecordInfo(std::type_index type, ReadContext& ctx);

// Types derived from Object are kept out, so a component cannot be embedded by value as a record;
// it is referred to through Ref instead.
template <class R>
struct FieldTraits<R, std::enable_if_t<fields_detail::Described<R> && !std::is_base_of_v<Object, R>>> {
    static void Read(R& v, const nlohmann::json& j, ReadContext& ctx) {
        if (!j.is_object()) ctx.Fail("an object");
        // Fields the JSON leaves out keep the value v already had, which is the record's default
        // when v is fresh.
        ReadFields(RecordInfo(typeid(R), ctx).fields, &v, j, ctx);
        // A record may check what a single field cannot (a negative count, an empty list).
        if constexpr (requires(const R& r, ReadContext& c) { r.Check(c); }) v.Check(ctx);
    }
    static void Copy(R& d, const R& s, CopyContext& ctx) {
        // Built on the first copy of an R and shared by all later ones, so copying needs no
        // registry, unlike reading, which takes the registered table.
        static FieldTable table = [] {
            FieldTable t;
            R::Describe(t);
            return t;
        }();
        CopyFields(table, &d, &s, ctx);
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static void Read(std::vector<E>& v, const nlohmann::json& j, ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail("an array");
        // Clearing before resizing makes every element start from its default; without it, a
        // record entry with missing keys would keep values from the old list.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // The step lasts for one turn of the loop, so an error inside entry 2 is reported
            // under ".../2" and the next entry starts from the list's own path again.
            auto step = ctx.Enter(i);
            FieldTraits<E>::Read(v[i], j[i], ctx);
        }
    }
    static void Copy(std::vector<E>& d, const std::vector<E>& s, CopyContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<E>::Copy(d[i], s[i], ctx);
    }
};

/// Resolves "kind:name" to an item of the expected C++ type, or fails.
void* ReadAssetName(std::type_index type, const char* what, const nlohmann::json& j, ReadContext& ctx);

template <class T>
struct FieldTraits<Asset<T>> {
    static void Read(Asset<T>& v, const nlohmann::json& j, ReadContext& ctx) {
        // The cast from void* is sound because ReadAssetName compares the kind's declared type
        // with T before it returns an item. A JSON null gives an empty Asset.
        v.ptr = static_cast<T*>(ReadAssetName(typeid(T), "an asset reference \"kind:name\"", j, ctx));
    }
    // Only the pointer is copied, so the clone and its source share the asset.
    static void Copy(Asset<T>& d, const Asset<T>& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<TemplateRef> {
    static void Read(TemplateRef& v, const nlohmann::json& j, ReadContext& ctx);
    static void Copy(TemplateRef& d, const TemplateRef& s, CopyContext&) { d = s; }
};

/// Resolves "#id" to an object of the file being read, or fails.
GameObject* ReadObjectId(const nlohmann::json& j, ReadContext& ctx);

template <class T>
struct FieldTraits<Ref<T>> {
    static void Read(Ref<T>& v, const nlohmann::json& j, ReadContext& ctx) {
        GameObject* go = ReadObjectId(j, ctx);
        // Null is a valid reference and clears whatever the field held before.
        if (!go) {
            v = Ref<T>();
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            v = Ref<T>(go);
        } else {
            // The file names an object, not a component, so the component is looked up on that
            // object and its absence is an error, not an empty reference.
            T* c = go->GetComponent<T>();
            if (!c) ctx.Fail("an object carrying the referenced component type (" + go->name() + " has none)");
            v = Ref<T>(c);
        }
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& ctx) {
        T* p = s.get();
        // Object references go through the context's Remap instead of being copied as they stand,
        // because a clone may need to point at its own counterpart of the object. An empty source
        // gives an empty copy.
        d = p ? Ref<T>(static_cast<T*>(ctx.Remap(p))) : Ref<T>();
    }
};

namespace fields_detail {
// bool counts as arithmetic in C++, so it is excluded by hand; a range on a bool field is then
// refused.
template <class M>
constexpr bool IsNumber = std::is_arithmetic_v<M> && !std::is_same_v<M, bool>;
template <class M>
constexpr bool HoldsNumbers() {
    if constexpr (IsVector<M>::value) return IsNumber<typename M::value_type>;
    else return IsNumber<M>;
}
/// Fails when a number (or any number of a list) lies outside the field's range.
/// "a count from 1 to 1000, not 0"; for a list, "each entry of prices of at least 0, not -5".
std::string OutOfRange(const FieldOps& f, double v, bool entry);
// Call this only when f.range is set. With a range of at least 0, prices [3, -5] passes entry 0
// and fails at entry 1, with a path ending in "/prices/1". An empty list passes.
template <class M>
void CheckRange(const M& v, const FieldOps& f, ReadContext& ctx) {
    if constexpr (IsVector<M>::value && HoldsNumbers<M>()) {
        for (size_t i = 0; i < v.size(); ++i) {
            if (f.range->Contains(static_cast<double>(v[i]))) continue;
            auto step = ctx.Enter(i);
            ctx.Fail(OutOfRange(f, static_cast<double>(v[i]), true));
        }
    } else if constexpr (IsNumber<M>) {
        if (!f.range->Contains(static_cast<double>(v))) ctx.Fail(OutOfRange(f, static_cast<double>(v), false));
    }
}
}  // namespace fields_detail

template <class C, class M>
class MemberField final : public FieldOps {
public:
    explicit MemberField(M C::*m) : _m(m) {}
    // For a component, the void* must have been made from a Component*, and for other classes from
    // a C*. Going back through the same type matters because a base and its derived class may have
    // different addresses.
    static C* Cast(void* p) {
        if constexpr (std::is_base_of_v<Component, C>) return static_cast<C*>(static_cast<Component*>(p));
        else return static_cast<C*>(p);
    }
    static const C* Cast(const void* p) { return Cast(const_cast<void*>(p)); }
    void Read(void* obj, const nlohmann::json& j, ReadContext& ctx) const override {
        M& m = Cast(obj)->*_m;
        FieldTraits<M>::Read(m, j, ctx);
        // The check runs on the converted member, so it sees the value the game will use, such as
        // a double already rounded to float.
        if (range) fields_detail::CheckRange(m, *this, ctx);
        if constexpr (std::is_same_v<M, std::string>)
            if (sceneName) ctx.CheckSceneName(m);
    }
    void Copy(void* dst, const void* src, CopyContext& ctx) const override {
        FieldTraits<M>::Copy(Cast(dst)->*_m, Cast(src)->*_m, ctx);
    }
    bool HoldsNumbers() const override { return fields_detail::HoldsNumbers<M>(); }
    bool HoldsText() const override { return std::is_same_v<M, std::string>; }

private:
    M C::*_m;
};

// Describe calls this once per field. The returned FieldSpec lets the caller chain limits onto the
// field just added.
template <class C, class M>
FieldSpec FieldTable::Add(std::string name, M C::*member) {
    auto ops = std::make_unique<MemberField<C, M>>(member);
    ops->name = name;
    // The reference is taken before the pointer is moved into the table. The object itself stays
    // where it is on the heap, so the reference stays good even when the entries vector grows.
    FieldOps& ref = *ops;
    entries.push_back({std::move(name), std::move(ops)});
    return FieldSpec(ref);
}

}  // namespace engine
