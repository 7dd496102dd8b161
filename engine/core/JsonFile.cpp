// SPDX-License-Identifier: MIT
#include "engine/core/JsonFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Fields.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine {

namespace {

// 67,108,864 bytes; the refusal message shifts it back by 20 bits and prints 64.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

/// Builds the document like nlohmann's own parser, and also knows where in it the parser is, so a number too
/// large for a double or a file nested too deep is reported at its place, and the nesting never runs away.
class CheckedSax {
public:
    // The false turns off the DOM builder's own throwing on parse errors, since this class records
    // them itself.
    explicit CheckedSax(json& root) : _dom(root, false) {}

    bool null() { return Value(_dom.null()); }
    bool boolean(bool v) { return Value(_dom.boolean(v)); }
    bool number_integer(json::number_integer_t v) { return Value(_dom.number_integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(_dom.number_unsigned(v)); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return Value(_dom.number_float(v, s)); }
    bool string(json::string_t& v) { return Value(_dom.string(v)); }
    bool binary(json::binary_t& v) { return Value(_dom.binary(v)); }
    bool start_object(std::size_t n) { return Open(false) && _dom.start_object(n); }
    bool key(json::string_t& k) {
        Frame& f = _frames.back();
        f.key = k;
        f.hasKey = true;
        // A key given twice would silently lose its first value: refused at its second place.
        if (!f.keys.insert(k).second) {
            _duplicate = _failed = true;
            return false;
        }
        return _dom.key(k);
    }
    bool end_object() { return Close() && _dom.end_object(); }
    bool start_array(std::size_t n) { return Open(true) && _dom.start_array(n); }
    bool end_array() { return Close() && _dom.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t byte, const std::string&, const Exception& e) {
        _errorByte = byte;
        _overflow = e.id == 406;  // out_of_range: "number overflow"
        _failed = true;
        return false;
    }

    bool failed() const { return _failed; }
    bool tooDeep() const { return _tooDeep; }
    bool duplicate() const { return _duplicate; }
    const std::string& lastKey() const { return _frames.back().key; }
    bool overflow() const { return _overflow; }
    std::size_t errorByte() const { return _errorByte; }
    /// The JSON pointer of the value being read when parsing stopped.
    std::string Where() const {
        std::string out;
        size_t depth = 0;
        for (const Frame& f : _frames) {
            // A path through a runaway nesting is cut short: its start and its depth tell where it is.
            if (++depth > 8 && _frames.size() > 10) {
                out += "/... (" + std::to_string(_frames.size()) + " levels deep)";
                break;
            }
            if (f.array) {
                out += "/" + std::to_string(f.count);
            } else if (f.hasKey) {
                out += "/";
                for (char c : f.key) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
            }
        }
        return out;
    }

private:
    struct Frame {
        bool array;
        std::size_t count = 0;  // elements of an array already complete
        std::string key;        // the member of an object being read
        bool hasKey = false;
        std::set<std::string> keys;  // the members of an object so far
    };
    bool Value(bool ok) {
        if (!_frames.empty() && _frames.back().array) ++_frames.back().count;
        return ok;
    }
    bool Open(bool array) {
        if (_frames.size() >= kMaxJsonDepth) {
            _tooDeep = _failed = true;
            return false;
        }
        _frames.push_back({array, 0, {}, false, {}});
        return true;
    }
    bool Close() {
        _frames.pop_back();
        return Value(true);
    }

    nlohmann::detail::json_sax_dom_parser<json> _dom;
    std::vector<Frame> _frames;
    bool _failed = false, _tooDeep = false, _overflow = false, _duplicate = false;
    std::size_t _errorByte = 0;
};

// Steps over the first byte characters and gives the 1-based place after them: 4 characters on one
// line give column 5. Columns count bytes, so a multi-byte UTF-8 character advances them more than
// once.
std::string LineAndColumn(const std::string& text, std::size_t byte) {
    int line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

json ParseJsonText(const std::string& text, const std::string& displayName) {
    json out;
    CheckedSax sax(out);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &sax);
    } catch (const json::exception&) {
        ok = false;  // the parser reports through parse_error; anything else it throws is still bad JSON
    }
    if (ok && !sax.failed()) return out;
    if (sax.duplicate())
        throw DataError(displayName, sax.Where(), "each key once in an object (\"" + sax.lastKey() + "\" is given twice)");
    if (sax.tooDeep())
        throw DataError(displayName, sax.Where(),
                        "at most " + std::to_string(kMaxJsonDepth) + " levels of nested objects and arrays");
    std::size_t byte = sax.errorByte() > 0 ? sax.errorByte() - 1 : 0;
    if (sax.overflow())
        throw DataError(displayName, sax.Where(),
                        "a number that fits a double (the one at " + LineAndColumn(text, byte + 1) + " is too large)");
    throw DataError(displayName, "", "valid JSON (syntax error at " + LineAndColumn(text, byte) + ")");
}

namespace {
thread_local JsonFileMemo* tCurrentMemo = nullptr;
}  // namespace

JsonFileMemo::JsonFileMemo() = default;
JsonFileMemo::~JsonFileMemo() = default;
JsonFileMemo::Scope::Scope(JsonFileMemo& memo) : _previous(tCurrentMemo) { tCurrentMemo = &memo; }
JsonFileMemo::Scope::~Scope() { tCurrentMemo = _previous; }
JsonFileMemo* JsonFileMemo::Current() { return tCurrentMemo; }

namespace {

json ReadAndParse(const std::string& path, const std::string& displayName);

}  // namespace

json ReadJsonFile(const std::string& path, const std::string& displayName) {
    JsonFileMemo* memo = tCurrentMemo;
    if (!memo) return ReadAndParse(path, displayName);
    if (auto it = memo->_files.find(path); it != memo->_files.end()) return *it->second;
    auto doc = std::make_shared<const json>(ReadAndParse(path, displayName));
    memo->_files.emplace(path, doc);
    return *doc;
}

namespace {

json ReadAndParse(const std::string& path, const std::string& displayName) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) {
        std::string why = ec ? ec.message() : fs::exists(status) ? "not a regular file" : "no such file";
        throw DataError(displayName, "", "a readable file (" + why + ")");
    }
    auto size = fs::file_size(path, ec);
    if (ec) throw DataError(displayName, "", "a readable file (" + ec.message() + ")");
    if (size > kMaxFileBytes)
        throw DataError(displayName, "", "a file of at most " + std::to_string(kMaxFileBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(displayName, "", "a readable file");
    std::string text;
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseJsonText(text, displayName);
}

}  // namespace

std::vector<fs::path> DataFiles(const std::string& dir, const std::string& extension, bool recursive,
                                const std::string& display) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    auto take = [&](const fs::directory_entry& e) {
        if (e.path().extension() != extension) return;
        std::error_code dirEc;
        if (e.is_directory(dirEc)) return;
        // A FIFO or a device named like a data file would hold its reader for good: refused before it is opened,
        // named as it is listed (a link is named, not its target).
        std::error_code statusEc;
        const fs::file_status status = fs::status(e.path(), statusEc);
        if (fs::exists(status) && !fs::is_regular_file(status))
            throw DataError(e.path().string(), "", "a regular file (not a FIFO, device or socket)");
        files.push_back(e.path());  // anything else that is not a readable file is refused by its reader
    };
    auto fail = [&](const std::error_code& e) { throw DataError(display, "", "a readable folder (" + e.message() + ")"); };
    auto walk = [&](auto it) {
        if (ec) fail(ec);
        for (decltype(it) end; it != end; it.increment(ec)) {
            if (ec) fail(ec);
            take(*it);
        }
        if (ec) fail(ec);
    };
    if (recursive) walk(fs::recursive_directory_iterator(dir, ec));
    else walk(fs::directory_iterator(dir, ec));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace engine
