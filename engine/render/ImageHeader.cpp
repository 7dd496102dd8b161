// SPDX-License-Identifier: MIT
#include "engine/render/ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace engine {

namespace {

// Finds a picture's width and height from the first bytes of an SVG or PNG without decoding it,
// and separately checks that an SVG's markup is properly nested. ReadImageHeader picks a reader by
// file extension and gives it the head of the file; the SVG reader skips the prolog and weighs the
// root's width, height and viewBox, the PNG reader takes both sides from IHDR, and each holds them
// to SizeOk. CheckSvgBody works on a whole text and is not part of that path. Failures come back
// as a place and what was expected there.
ImageHeader Fault(std::string place, std::string expected) {
    return HeaderCheck::Refuse<ImageHeader>(std::move(place), std::move(expected));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Skips whitespace, an XML declaration, processing instructions, comments and a DOCTYPE before the root element.
size_t SkipProlog(std::string_view t) {
    // The result is the offset of the first character that belongs to none of these, or npos when
    // one of them has no end or the text runs out. For a cut-off head, npos may only mean that the
    // root lies further down.
    size_t i = 0;
    // A UTF-8 byte order mark counts only at the very start.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < t.size()) {
        if (IsSpace(t[i])) {
            ++i;
        } else if (t.substr(i, 2) == "<?") {
            size_t e = t.find("?>", i + 2);
            if (e == std::string_view::npos) return std::string_view::npos;
            i = e + 2;
        } else if (t.substr(i, 4) == "<!--") {
            // The search begins after the opener, so the dashes of "<!-->" cannot also serve as
            // its end.
            size_t e = t.find("-->", i + 4);
            if (e == std::string_view::npos) return std::string_view::npos;
            i = e + 3;
        } else if (t.substr(i, 9) == "<!DOCTYPE") {
            // Declarations between brackets carry their own '>': in <!DOCTYPE svg [<!ENTITY a
            // "b">]> the first one ends the ENTITY, so the end is looked for after ']'. A '['
            // beyond the first '>' belongs to later content and is ignored.
            size_t bracket = t.find('[', i), close = t.find('>', i);
            if (bracket != std::string_view::npos && bracket < close) {
                size_t e = t.find("]", bracket);
                close = e == std::string_view::npos ? e : t.find('>', e);
            }
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close + 1;
        } else {
            return i;
        }
    }
    return std::string_view::npos;
}

/// std::from_chars for a double. The browser build's libc++ 13 has only the integer forms: there the same grammar
/// (decimal or "inf"/"nan", no hexadecimal, no '+', no leading spaces) is read by strtod from a copy.
std::from_chars_result ParseDouble(const char* first, const char* last, double& out) {
#if defined(__EMSCRIPTEN__)
    std::string copy;
    auto numeric = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
    };
    // strtod needs a terminated string, which a piece of a string_view is not; the copy also stops
    // it from reading past last.
    for (const char* p = first; p < last && numeric(*p); ++p) copy += *p;
    copy = copy.substr(0, copy.find_first_of("xX"));  // "0x10" reads as 0 followed by "x10"
    // strtod would take a leading '+', but from_chars does not, so it is refused to keep both
    // builds alike.
    if (copy.empty() || copy[0] == '+' || std::isspace(static_cast<unsigned char>(copy[0])))
        return {first, std::errc::invalid_argument};
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // The copy is a prefix of the input, so the same offset holds in both. If strtod read nothing,
    // end is the copy's start and stop equals first.
    const char* stop = first + (end - copy.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    out = v;
    return {stop, std::errc()};
#else
    return std::from_chars(first, last, out);
#endif
}

/// Parses a number with an optional unit ("200", "12.5px", "+3e2"). `percent` tells a relative length, which gives
/// no size of its own.
bool ParseLength(std::string_view s, double& out, bool& percent, size_t* used = nullptr) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    // This first-character test keeps out "inf" and "nan", which the number parser would accept.
    // "-inf" still gets through, so callers test that the result is finite.
    if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == '-')) return false;
    auto r = ParseDouble(s.data() + i, s.data() + s.size(), out);
    if (r.ec != std::errc()) return false;  // "." or a number no double holds
    i = static_cast<size_t>(r.ptr - s.data());
    // The number parser leaves an 'e' without digits alone, so "1em" gives 1 and the unit "em".
    // The letters are skipped and do not scale the number.
    size_t unit = i;
    while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '%')) ++i;
    percent = s.substr(unit, i - unit) == "%";
    // A caller that passes used is reading a list: it gets the offset just past the unit and may
    // go on from there. Without it, only whitespace may follow the number.
    if (used) {
        *used = i;
        return true;
    }
    while (i < s.size() && IsSpace(s[i])) ++i;
    return i == s.size();
}

// Zero, negative, infinite and NaN sides fail; kMaxArtSide itself passes.
bool SizeOk(double v) { return std::isfinite(v) && v > 0 && v <= kMaxArtSide; }

std::string SizeRange() { return "above 0 and at most " + std::to_string(static_cast<int>(kMaxArtSide)); }

}  // namespace

// Needs only the text up to the end of the root's start tag, so it can run on a prefix of the
// file. The attribute values are views into t.
ImageHeader ReadSvgHeader(std::string_view t) {
    size_t i = SkipProlog(t);
    // The character after "<svg" must end the name, or a root such as <svgfoo> would pass.
    if (i == std::string_view::npos || t.substr(i, 4) != "<svg" || i + 4 >= t.size() ||
        !(IsSpace(t[i + 4]) || t[i + 4] == '>' || t[i + 4] == '/'))
        return Fault("/", "an <svg> root element");
    i += 4;
    std::string_view width, height, viewBox;
    bool hasWidth = false, hasHeight = false, hasViewBox = false, closed = false;
    while (i < t.size()) {
        while (i < t.size() && IsSpace(t[i])) ++i;
        if (i >= t.size()) break;
        // Quoted values are stepped over whole further down, so a '/' or '>' inside one does not
        // end the tag here.
        if (t[i] == '>' || t[i] == '/') {
            closed = true;
            break;
        }
        size_t nameStart = i;
        while (i < t.size() && !IsSpace(t[i]) && t[i] != '=' && t[i] != '>' && t[i] != '/') ++i;
        std::string_view name = t.substr(nameStart, i - nameStart);
        while (i < t.size() && IsSpace(t[i])) ++i;
        if (i >= t.size() || t[i] != '=') return Fault("/svg/@" + std::string(name), "an attribute name=\"value\"");
        ++i;
        while (i < t.size() && IsSpace(t[i])) ++i;
        if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return Fault("/svg/@" + std::string(name), "a quoted value");
        // Only the same kind of quote ends the value; the other kind may appear inside it.
        char q = t[i++];
        size_t end = t.find(q, i);
        if (end == std::string_view::npos) return Fault("/svg/@" + std::string(name), "a closing quote");
        std::string_view value = t.substr(i, end - i);
        i = end + 1;
        if (name == "width") width = value, hasWidth = true;
        else if (name == "height") height = value, hasHeight = true;
        else if (name == "viewBox") viewBox = value, hasViewBox = true;
    }
    // Reached when the text runs out between attributes, as it can when only the head of a file
    // was read.
    if (!closed) return Fault("/svg", "a complete <svg ...> start tag near the top of the file");

    double vbW = 0, vbH = 0;
    if (hasViewBox) {
        double n[4];
        std::string_view rest = viewBox;
        // Each pass drops separators, reads one number and removes what was used, so "0 0 24 48"
        // and "0,0,24,48" both give a width of 24 and a height of 48. The first two numbers must
        // parse but play no part in the size.
        for (int k = 0; k < 4; ++k) {
            size_t used = 0;
            bool percent = false;
            while (!rest.empty() && (IsSpace(rest[0]) || rest[0] == ',')) rest.remove_prefix(1);
            if (!ParseLength(rest, n[k], percent, &used) || percent || !std::isfinite(n[k]))
                return Fault("/svg/@viewBox", "four numbers \"x y width height\"");
            rest.remove_prefix(used);
        }
        vbW = n[2];
        vbH = n[3];
        // This holds even when width and height are given: a bad viewBox refuses the picture.
        if (!SizeOk(vbW) || !SizeOk(vbH)) return Fault("/svg/@viewBox", "a width and height " + SizeRange());
    }
    ImageHeader h;
    // Settles one side: a plain number in the attribute wins, and a missing or percent value falls
    // back to the viewBox. With width="100%" and viewBox="0 0 24 48" the width is 24. On failure
    // it fills in place and expected in h and returns false.
    auto side = [&](bool has, std::string_view text, double fallback, const char* attr, float& out) {
        double v = 0;
        bool percent = false;
        if (has) {
            if (!ParseLength(text, v, percent)) {
                h.place = std::string("/svg/@") + attr;
                h.expected = std::string("a ") + attr + " that is a number";
                return false;
            }
            if (percent) has = false;  // relative to a viewport we do not have: the viewBox decides
        }
        if (!has) {
            if (!hasViewBox) {
                h.place = "/svg";
                h.expected = "a width and height, or a viewBox";
                return false;
            }
            v = fallback;
        }
        if (!SizeOk(v)) {
            h.place = std::string("/svg/@") + attr;
            h.expected = std::string("a ") + attr + " " + SizeRange();
            return false;
        }
        out = static_cast<float>(v);
        return true;
    };
    // The height may fail after the width was stored, so both are zeroed and no half-read size
    // gets out.
    if (!side(hasWidth, width, vbW, "width", h.width) || !side(hasHeight, height, vbH, "height", h.height)) {
        h.width = h.height = 0;
        return h;
    }
    h.ok = true;
    return h;
}

// Relies on the fixed start of a PNG: 8 signature bytes, a 4-byte chunk length, the type "IHDR" at
// 12, then the width at 16 and the height at 20. So 24 bytes are enough.
ImageHeader ReadPngHeader(std::string_view b) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 8 || b.substr(0, 8) != std::string_view(kSignature, 8)) return Fault("/", "a PNG signature");
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return Fault("/IHDR", "an IHDR chunk first");
    // PNG stores numbers with the high byte first: 0, 0, 1, 0 is 256. Going through uint8_t
    // matters because a signed char of 0x80 or more would spread its sign over the higher bits.
    auto be = [&](size_t o) {
        return (std::uint32_t(std::uint8_t(b[o])) << 24) | (std::uint32_t(std::uint8_t(b[o + 1])) << 16) |
               (std::uint32_t(std::uint8_t(b[o + 2])) << 8) | std::uint32_t(std::uint8_t(b[o + 3]));
    };
    double w = be(16), h = be(20);
    if (!SizeOk(w) || !SizeOk(h)) return Fault("/IHDR", "a width and height " + SizeRange());
    ImageHeader out;
    out.ok = true;
    out.width = static_cast<float>(w);
    out.height = static_cast<float>(h);
    return out;
}

// Checks nesting, quoting and the limits on size and elements in one pass, and stops at the first
// fault. It does not judge what elements or attributes mean.
HeaderCheck CheckSvgBody(std::string_view t) {
    // Counts the newlines before the offset, so the first line is 1. It scans from the start each
    // time, but runs only to word a fault.
    auto lineOf = [&](size_t at) {
        return "line " + std::to_string(1 + std::count(t.begin(), t.begin() + static_cast<long>(std::min(at, t.size())), '\n'));
    };
    auto fault = [&](size_t at, std::string expected) {
        return HeaderCheck::Refuse<HeaderCheck>("/svg (" + lineOf(at) + ")", std::move(expected));
    };
    if (t.size() > kMaxSvgBytes)
        return HeaderCheck::Refuse<HeaderCheck>("/", "an SVG of at most " + std::to_string(kMaxSvgBytes >> 10) + " KB");
    // Bytes from 0x80 up are accepted so that UTF-8 names pass without being decoded.
    auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '-' || c == '.' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    struct Open {
        std::string_view name;
        size_t at;
    };
    // The elements still waiting for their closing tag, innermost last. Their names are views into
    // t, and at lets a fault point back to where one began.
    std::vector<Open> open;
    int elements = 0;
    bool rootSeen = false;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '<') {
            ++i;
            continue;
        }
        const size_t at = i;
        // True means the opener matched, even when its closer is absent; i is then npos, so the
        // caller must test it before using it as an offset.
        auto ends = [&](std::string_view opener, std::string_view closer, const char* what) -> bool {
            if (t.substr(i, opener.size()) != opener) return false;
            const size_t e = t.find(closer, i + opener.size());
            i = e == std::string_view::npos ? std::string_view::npos : e + closer.size();
            (void)what;
            return true;
        };
        // This must come before the "<!" branch: comments and CDATA also begin that way, and a '>'
        // inside them would be taken for their end.
        if (ends("<!--", "-->", "comment") || ends("<![CDATA[", "]]>", "section") || ends("<?", "?>", "instruction")) {
            if (i == std::string_view::npos) return fault(at, "an end to the comment, section or instruction begun here");
            continue;
        }
        if (t.substr(i, 2) == "<!") {
            // The same bracket rule as in SkipProlog: with an internal subset, the declaration
            // ends at the first '>' after ']'.
            const size_t bracket = t.find('[', i), close = t.find('>', i);
            size_t e = close;
            if (bracket != std::string_view::npos && bracket < close) {
                const size_t b = t.find(']', bracket);
                e = b == std::string_view::npos ? b : t.find('>', b);
            }
            if (e == std::string_view::npos) return fault(at, "an end to the declaration begun here");
            i = e + 1;
            continue;
        }
        const bool closing = t.substr(i, 2) == "</";
        i += closing ? 2 : 1;
        const size_t nameStart = i;
        while (i < t.size() && nameChar(t[i])) ++i;
        const std::string_view name = t.substr(nameStart, i - nameStart);
        if (name.empty()) return fault(at, "an element name after '<'");
        if (closing) {
            while (i < t.size() && IsSpace(t[i])) ++i;
            if (i >= t.size() || t[i] != '>') return fault(at, "'>' to end </" + std::string(name) + ">");
            ++i;
            // A closing tag must match the innermost open element. In <g><path></g> that is path
            // when </g> arrives, so the fault asks for </path> first.
            if (open.empty() || open.back().name != name)
                return fault(at, open.empty() ? "no closing </" + std::string(name) + "> without its element"
                                              : "</" + std::string(open.back().name) + "> (to close the <" +
                                                    std::string(open.back().name) + "> of " + lineOf(open.back().at) +
                                                    ") before </" + std::string(name) + ">");
            open.pop_back();
            continue;
        }
        if (open.empty() && rootSeen) return fault(at, "one root element (a second one begins here)");
        // Counted before the comparison, so exactly kMaxSvgElements elements pass. Closing tags
        // are not counted.
        if (++elements > kMaxSvgElements)
            return fault(at, "at most " + std::to_string(kMaxSvgElements) + " elements in one picture");
        // Attributes: name = "value" or 'value', up to '>' or '/>'.
        bool selfClosed = false;
        for (;;) {
            while (i < t.size() && IsSpace(t[i])) ++i;
            if (i >= t.size()) return fault(at, "'>' to end the <" + std::string(name) + "> begun here");
            if (t[i] == '>') {
                ++i;
                break;
            }
            if (t.substr(i, 2) == "/>") {
                i += 2;
                selfClosed = true;
                break;
            }
            const size_t attrStart = i;
            while (i < t.size() && nameChar(t[i])) ++i;
            if (i == attrStart) return fault(i, "an attribute name or the end of <" + std::string(name) + ">");
            while (i < t.size() && IsSpace(t[i])) ++i;
            if (i >= t.size() || t[i] != '=') return fault(i, "'=' and a quoted value after the attribute");
            ++i;
            while (i < t.size() && IsSpace(t[i])) ++i;
            if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return fault(i, "a quoted attribute value");
            // Jumping to the matching quote keeps a '<' or '>' inside a value from being read as
            // markup.
            const size_t close = t.find(t[i], i + 1);
            if (close == std::string_view::npos) return fault(i, "the end of the attribute value begun here");
            i = close + 1;
        }
        rootSeen = true;
        // A self-closed element never waits for a closing tag, so a lone <svg/> passes.
        if (!selfClosed) open.push_back({name, at});
    }
    // The innermost element left open is the one reported.
    if (!open.empty())
        return fault(open.back().at, "a closing </" + std::string(open.back().name) + "> for this <" +
                                         std::string(open.back().name) + ">");
    if (!rootSeen) return HeaderCheck::Refuse<HeaderCheck>("/", "an <svg> element");
    HeaderCheck ok;
    ok.ok = true;
    return ok;
}

ImageHeader ReadImageHeader(const std::string& path) {
    // The extension must match in lower case; any other name goes to the PNG reader.
    bool svg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fault("/", "a readable file");
    auto read = [&](size_t n) {
        std::string head(n, '\0');
        // A short read sets failbit, which would make a later seekg fail, so the state is cleared
        // before going back to the start.
        in.clear();
        in.seekg(0);
        in.read(head.data(), static_cast<std::streamsize>(n));
        head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
        return head;
    };
    if (!svg) return ReadPngHeader(read(24));
    // The root element sits at the top of an SVG; a long licence comment may push it down, up to 64 KB.
    std::string head = read(4096);
    ImageHeader h = ReadSvgHeader(head);
    // A full 4096 bytes may have cut the prolog or the root tag, which looks the same as a
    // malformed one, so any failure is retried with more. A shorter head was already the whole
    // file.
    if (!h.ok && head.size() == 4096) h = ReadSvgHeader(read(65536));
    return h;
}

}  // namespace engine
