// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "engine/core/FieldTraits.h"

namespace engine {

// Reads described fields from JSON and reports each mistake with the file, a JSON pointer to the
// spot and what was expected there. ReadFields walks the keys of an object, enters a path step for
// each and calls the field's own reader, which comes back to the value readers here for numbers,
// vectors, colours, enumerations and references. The steps live in the shared ReadContext and must
// still be open when Fail is called, since the path is built only then. FieldSpec sets the limits
// that are checked after a value is read.
DataError::DataError(std::string f, std::string p, std::string e)
    : std::runtime_error(f + ": " + (p.empty() ? "/" : p) + ": expected " + e), file(std::move(f)), path(std::move(p)),
      expected(std::move(e)) {}

namespace {
std::string EscapePointer(std::string_view key);
}

// This never returns, and the readers rely on it: the code after a failed check assumes that the
// check held.
void ReadContext::Fail(const std::string& expected) const { throw DataError(file, Path(), expected); }

void ReadContext::FailAt(std::string_view key, const std::string& expected) {
    // The step must stay in a named variable so that it is still open when Fail builds the path.
    auto step = Enter(key);
    Fail(expected);
}

// Joins the starting point and the open steps: a start of "/objects/2" with the steps "prices" and
// entry 1 gives "/objects/2/prices/1". With a root set, the start is found by searching the
// document, a cost paid only on errors.
std::string ReadContext::Path() const {
    std::string out = _root ? JsonPointerTo(*_root, _node) : path;
    for (const Segment& s : _steps) {
        out += '/';
        // A step's index is held one higher than the position, so that 0 can mark a step that is a
        // key.
        out += s.index ? std::to_string(s.index - 1) : EscapePointer(s.key);
    }
    return out;
}

void ReadContext::CheckSceneName(const std::string& name) const {
    // With no scene list given, every name is accepted.
    if (!sceneNames) return;
    if (std::find(sceneNames->begin(), sceneNames->end(), name) != sceneNames->end()) return;
    std::string list;
    for (auto& n : *sceneNames) list += (list.empty() ? "" : ", ") + n;
    Fail("a scene of the build list (" + list + "), not \"" + name + "\"");
}

namespace {
// Searches depth first and compares addresses, not values, so the target must be a node of this
// very tree; an equal copy is not found. On success, out holds the path.
bool FindPointer(const nlohmann::json& v, const nlohmann::json* target, std::string& out, int depth) {
    if (&v == target) return true;
    // Bounds the recursion on deeply nested documents; a target below this depth counts as not
    // found.
    if (depth > 1000) return false;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            size_t n = out.size();
            out += '/';
            out += EscapePointer(it.key());
            if (FindPointer(it.value(), target, out, depth + 1)) return true;
            // Takes back the segment of a branch that did not hold the target, so the next sibling
            // starts from the parent's path.
            out.resize(n);
        }
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
            size_t n = out.size();
            out += '/';
            out += std::to_string(i);
            if (FindPointer(v[i], target, out, depth + 1)) return true;
            out.resize(n);
        }
    }
    return false;
}
}  // namespace

std::string JsonPointerTo(const nlohmann::json& root, const nlohmann::json* target) {
    std::string out;
    // The result is empty both for the root itself and for a target that was not found.
    if (!FindPointer(root, target, out, 0)) out.clear();
    return out;
}

std::string JsonPointerChild(const std::string& base, std::string_view key) {
    std::string out = base;
    out += '/';
    out += EscapePointer(key);
    return out;
}

std::string NumberText(double v) {
    // Whole numbers print without a fraction or exponent, so 5.0 gives "5". The size limit keeps
    // the cast within long long; 1e15 itself takes the other way and prints as "1e+15".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string NumberRange::Text() const {
    // An infinite bound means that the side is not limited. Low 1 and high 1000 give "from 1 to
    // 1000"; an open low of 0 with high 1 gives "above 0 and at most 1".
    bool hasLow = low > -HUGE_VAL, hasHigh = high < HUGE_VAL;
    if (hasLow && hasHigh && !lowOpen) return "from " + NumberText(low) + " to " + NumberText(high);
    if (hasLow && hasHigh) return "above " + NumberText(low) + " and at most " + NumberText(high);
    if (hasLow) return lowOpen ? "above " + NumberText(low) : "of at least " + NumberText(low);
    if (hasHigh) return "of at most " + NumberText(high);
    return "of any size";
}

std::string fields_detail::OutOfRange(const FieldOps& f, double v, bool entry) {
    if (entry) return "each entry of " + f.name + " " + f.range->Text() + ", not " + NumberText(v);
    // The empty test is needed because strchr also matches the terminating zero, which is what an
    // empty name would hand it. The first letter alone picks the article.
    bool vowel = !f.name.empty() && std::strchr("aeiouAEIOU", f.name[0]);
    return std::string(vowel ? "an " : "a ") + f.name + " " + f.range->Text() + ", not " + NumberText(v);
}

NumberRange& FieldSpec::Numbers() {
    // A range on a field without numbers is a slip in the class's Describe, found when the type is registered.
    if (!_ops.HoldsNumbers()) throw std::logic_error("a range on field " + _ops.name + ", which holds no numbers");
    // Created once and then reused, so that AtLeast(1).AtMost(10) narrows one range instead of
    // starting anew.
    if (!_ops.range) _ops.range.emplace();
    return *_ops.range;
}

FieldSpec& FieldSpec::AtLeast(double low) {
    // Numbers must run first, as it creates the range that the next line reaches into. A later
    // AtLeast or Above replaces the earlier low bound.
    Numbers().low = low;
    _ops.range->lowOpen = false;
    return *this;
}

FieldSpec& FieldSpec::Above(double low) {
    Numbers().low = low;
    _ops.range->lowOpen = true;
    return *this;
}

FieldSpec& FieldSpec::AtMost(double high) {
    Numbers().high = high;
    return *this;
}

FieldSpec& FieldSpec::SceneName() {
    // Throws logic_error, not DataError, because the slip is in the code's Describe and not in a
    // data file.
    if (!_ops.HoldsText()) throw std::logic_error("a scene name check on field " + _ops.name + ", which is not a string");
    _ops.sceneName = true;
    return *this;
}

float ReadFiniteFloat(const nlohmann::json& j, ReadContext& ctx, const std::string& what) {
    if (!j.is_number()) ctx.Fail(what);
    double d = j.get<double>();
    // Checked while still a double, since converting a value beyond the float range is undefined.
    // 1e300 is a finite double but fails here.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) ctx.Fail("a finite number that fits a float, not " + NumberText(d));
    return static_cast<float>(d);
}

int ReadInt32(const nlohmann::json& j, ReadContext& ctx) {
    // Unsigned comes first because the library's is_number_integer is true for unsigned values
    // too, and one above the int64 range would be misread by the signed branch.
    if (j.is_number_unsigned()) {
        auto x = j.get<std::uint64_t>();
        if (x > static_cast<std::uint64_t>(INT32_MAX)) ctx.Fail("a 32-bit integer (at most 2147483647), not " + j.dump());
        return static_cast<int>(x);
    }
    if (j.is_number_integer()) {
        auto x = j.get<std::int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) ctx.Fail("a 32-bit integer (-2147483648 to 2147483647), not " + j.dump());
        return static_cast<int>(x);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // 3.0 is taken as 3, while 3.5 is refused rather than rounded.
        if (!std::isfinite(d) || d != std::trunc(d)) ctx.Fail("an integer, not " + NumberText(d));
        // Must come before the cast, which is undefined for a double outside the int range.
        if (d < INT32_MIN || d > INT32_MAX) ctx.Fail("a 32-bit integer (-2147483648 to 2147483647), not " + NumberText(d));
        return static_cast<int>(d);
    }
    ctx.Fail("an integer");
}

namespace {
// Follows the JSON Pointer escapes, so that a slash in a key is not taken for a step: "a/b~c"
// becomes "a~1b~0c".
std::string EscapePointer(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}
}  // namespace

// Driven by the JSON, not the table: a field with no key is left untouched and an unknown key is
// an error, which catches misspellings. skipKeys names keys that the caller deals with itself. The
// JSON object iterates in sorted key order, so fields must not depend on being read in the order
// Describe lists them.
void ReadFields(const FieldTable& table, void* obj, const nlohmann::json& j, ReadContext& ctx,
                std::initializer_list<std::string_view> skipKeys) {
    if (!j.is_object()) ctx.Fail("an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(skipKeys.begin(), skipKeys.end(), key) != skipKeys.end()) continue;
        auto step = ctx.Enter(key);
        const FieldTable::Entry* e = table.Find(key);
        if (!e) ctx.Fail("a known field (\"" + key + "\" is not one)");
        e->ops->Read(obj, it.value(), ctx);
    }
}

// Both pointers must be to the class the table describes, in the pointer form that MemberField's
// Cast expects.
void CopyFields(const FieldTable& table, void* dst, const void* src, CopyContext& ctx) {
    for (auto& e : table.entries) e.ops->Copy(dst, src, ctx);
}

namespace {
// Fills out from an array of minN to n numbers or from an object keyed by the letters of names.
// The caller sets out beforehand, and parts not given keep that value. No step is entered for a
// part, so an error points at the whole vector.
void ReadFloats(float* out, int n, int minN, const char* names, const nlohmann::json& j, ReadContext& ctx,
                const char* what) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > n) ctx.Fail(what);
        for (size_t i = 0; i < j.size(); ++i) out[i] = ReadFiniteFloat(j[i], ctx, what);
        return;
    }
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            // The letter's position in names is its slot: "z" in "xyz" is slot 2. The object form
            // has no minimum, so {"y": 2} changes y alone.
            const char* p = k.size() == 1 ? std::strchr(names, k[0]) : nullptr;
            if (!p) ctx.Fail(what);
            out[p - names] = ReadFiniteFloat(it.value(), ctx, what);
        }
        return;
    }
    ctx.Fail(what);
}
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void ReadVec2(Vec2& v, const nlohmann::json& j, ReadContext& ctx) {
    // Starting from the current value lets the object form change one part and keep the other.
    float f[2] = {v.x, v.y};
    ReadFloats(f, 2, 2, "xy", j, ctx, "a 2D vector [x, y]");
    v = {f[0], f[1]};
}

void ReadVec3(Vec3& v, const nlohmann::json& j, ReadContext& ctx) {
    // x and y start from the current value but z starts from 0, so [1, 2] gives z 0.
    float f[3] = {v.x, v.y, 0};
    ReadFloats(f, 3, 2, "xyz", j, ctx, "a vector [x, y] or [x, y, z]");
    v = {f[0], f[1], f[2]};
}

void ReadColor(Color& v, const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The leading # is optional.
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) ctx.Fail("a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Alpha starts at 255, so six digits give an opaque colour.
        int b[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < s.size() / 2; ++i) {
            int h = Hex(s[2 * i]), l = Hex(s[2 * i + 1]);
            if (h < 0 || l < 0) ctx.Fail("a colour \"#rrggbb\" or \"#rrggbbaa\"");
            // Two hex digits make one byte: in "#ff8000" the pair "80" is 8 * 16 + 0 = 128, and
            // the result is 255, 128, 0, 255.
            b[i] = h * 16 + l;
        }
        v = Color::Bytes(b[0], b[1], b[2], b[3]);
        return;
    }
    // Alpha starts at 1 and not at its old value, so a three-number colour is opaque.
    float f[4] = {v.r, v.g, v.b, 1};
    ReadFloats(f, 4, 3, "rgba", j, ctx, "a colour [r, g, b, a] in 0..1 or \"#rrggbb\"");
    v = {f[0], f[1], f[2], f[3]};
}

int ReadEnumValue(std::type_index type, const nlohmann::json& j, ReadContext& ctx) {
    const EnumInfo* e = ctx.Registry().Enum(type);
    if (!e) ctx.Fail("a registered enumeration");
    std::string names;
    // The list of names is only for the two error messages below.
    for (auto& [n, v] : e->values) names += (names.empty() ? "" : ", ") + n;
    if (!j.is_string()) ctx.Fail("one of the names of " + e->name + " (" + names + ")");
    std::string s = j.get<std::string>();
    // Names must match exactly, including case. Plain numbers were already refused above.
    for (auto& [n, v] : e->values)
        if (n == s) return v;
    ctx.Fail("one of the names of " + e->name + " (" + names + ")");
}

const TypeInfo& RecordInfo(std::type_index type, ReadContext& ctx) {
    const TypeInfo* info = ctx.Registry().Find(type);
    if (!info) ctx.Fail("a registered record type");
    return *info;
}

bool fields_detail::SplitAssetName(const std::string& s, std::string& kind, std::string& name) {
    // Splits at the first colon, so "sprite:ui:coin" is kind "sprite" and name "ui:coin". An empty
    // kind or name is refused.
    auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size()) return false;
    kind = s.substr(0, colon);
    name = s.substr(colon + 1);
    return true;
}

void* ReadAssetName(std::type_index type, const char* what, const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_null()) return nullptr;
    std::string kind, name;
    if (!j.is_string() || !fields_detail::SplitAssetName(j.get<std::string>(), kind, name)) ctx.Fail(what);
    const AssetDb::Kind* k = ctx.Assets().FindKind(kind);
    if (!k) ctx.Fail(std::string(what) + " of a known kind (\"" + kind + "\" is not one)");
    // Callers cast the returned void* to the field's type, so this comparison has to pass before
    // an item is handed out.
    if (k->type != type) ctx.Fail("an asset of the field's kind (\"" + kind + ":\" is another kind)");
    // May run the kind's resolver and so create the item on its first mention.
    void* item = ctx.Assets().FindRaw(kind, name);
    if (!item) ctx.Fail("an existing " + kind + " (\"" + name + "\" was not found)");
    return item;
}

void FieldTraits<TemplateRef>::Read(TemplateRef& v, const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    std::string kind, name;
    if (!j.is_string() || !fields_detail::SplitAssetName(j.get<std::string>(), kind, name) || kind != "template")
        ctx.Fail("a template reference \"template:path\"");
    GameObject* root = ctx.Assets().FindTemplate(name);
    if (!root) ctx.Fail("an existing template (\"" + name + "\" was not found)");
    // v is written only once the template is found, so a failed read leaves it as it was. The path
    // is kept without the "template:" prefix.
    v.root = root;
    v.path = name;
}

GameObject* ReadObjectId(const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) ctx.Fail("an object reference \"#id\" or null");
    std::string s = j.get<std::string>();
    // A lone "#" is refused, as it names no object.
    if (s.size() < 2 || s[0] != '#') ctx.Fail("an object reference \"#id\" or null");
    // "#hero" is looked up as "hero". The view points into s, so s must outlive the call.
    GameObject* go = ctx.ResolveId(std::string_view(s).substr(1));
    if (!go) ctx.Fail("an object with id \"" + s.substr(1) + "\" in this file");
    return go;
}

}  // namespace engine
