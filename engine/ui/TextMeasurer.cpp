// SPDX-License-Identifier: MIT
#include "engine/ui/TextMeasurer.h"


namespace engine {

namespace {

// Breaks UTF-8 text into lines that fit a width and shortens single lines with an ellipsis, asking
// a TextMeasurer for the widths. WrapText splits at line breaks and, when wrapping, hands each
// paragraph to WrapParagraph, which fills lines word by word and uses FittingPrefix to split words
// that are too wide. Cuts inside a word fall before a byte that is not a continuation byte, so no
// code point is split.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

/// Byte length of the code point starting at i (at least 1, never past the end).
size_t CodePointLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && IsContinuation(static_cast<unsigned char>(s[i + n]))) ++n;
    return n;
}

/// The longest prefix (whole code points, at least one) of s that fits maxWidth.
size_t FittingPrefix(const TextMeasurer& m, std::string_view s, float fontSize, float maxWidth) {
    // The first code point is taken even if it is too wide, so the caller's loop always advances.
    size_t best = CodePointLength(s, 0);
    size_t i = best;
    while (i < s.size()) {
        size_t next = i + CodePointLength(s, i);
        if (m.LineWidth(s.substr(0, next), fontSize) > maxWidth) break;
        best = next;
        i = next;
    }
    return best;
}

void WrapParagraph(const TextMeasurer& m, std::string_view para, float fontSize, float maxWidth,
                   std::vector<std::string>& out) {
    std::string line;
    std::string pendingSpace;  // spaces between the line so far and the next word
    size_t i = 0;
    auto flushLine = [&] {
        out.push_back(line);
        line.clear();
    };
    while (i < para.size()) {
        if (para[i] == ' ') {
            size_t j = i;
            while (j < para.size() && para[j] == ' ') ++j;
            pendingSpace.assign(para.substr(i, j - i));
            i = j;
            continue;
        }
        size_t j = i;
        while (j < para.size() && para[j] != ' ') ++j;
        std::string_view word = para.substr(i, j - i);
        i = j;
        // Leading spaces are kept on the paragraph's first line only; after a wrap the pending
        // spaces are dropped.
        std::string candidate = line.empty() && out.empty() ? pendingSpace + std::string(word)
                                : line.empty()              ? std::string(word)
                                                            : line + pendingSpace + std::string(word);
        pendingSpace.clear();
        if (m.LineWidth(candidate, fontSize) <= maxWidth) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) flushLine();
        std::string rest(word);
        // Pieces of an overlong word are pushed at once, and the remainder stays open as the
        // current line: with room for five, "abcdefgh" gives "abcde", then "fgh", which the next
        // word may join.
        while (m.LineWidth(rest, fontSize) > maxWidth && CountCodePoints(rest) > 1) {
            size_t cut = FittingPrefix(m, rest, fontSize, maxWidth);
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
        line = std::move(rest);
    }
    // An empty paragraph still yields one empty line and a paragraph of spaces keeps them, while
    // spaces after the last word are dropped.
    if (!line.empty() || !pendingSpace.empty() || out.empty()) out.push_back(line.empty() ? pendingSpace : line);
}

}  // namespace

float FallbackTextMeasurer::LineWidth(std::string_view utf8, float fontSize) const {
    return 0.55f * fontSize * static_cast<float>(CountCodePoints(utf8));
}

float FallbackTextMeasurer::LineHeight(float fontSize) const { return 1.2f * fontSize; }

size_t CountCodePoints(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

std::vector<std::string> WrapText(const TextMeasurer& m, std::string_view text, float fontSize, float maxWidth,
                                  bool wrap) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Drops the carriage return of a CRLF break, which would otherwise be measured and drawn
        // with the line.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!wrap || maxWidth <= 0) {
            lines.emplace_back(para);
        } else {
            std::vector<std::string> part;
            WrapParagraph(m, para, fontSize, maxWidth, part);
            lines.insert(lines.end(), part.begin(), part.end());
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string EllipsizeLine(const TextMeasurer& m, std::string_view line, float fontSize, float maxWidth,
                          bool forceEllipsis) {
    static const std::string kEllipsis = "\xE2\x80\xA6";
    if (!forceEllipsis && (maxWidth <= 0 || m.LineWidth(line, fontSize) <= maxWidth)) return std::string(line);
    std::string s(line);
    // Removes one code point at a time until the line and the mark fit together; if nothing is
    // left, the mark is returned even when it is itself too wide.
    while (!s.empty()) {
        std::string candidate = s + kEllipsis;
        if (maxWidth <= 0 || m.LineWidth(candidate, fontSize) <= maxWidth) return candidate;
        // Drop the last code point.
        size_t i = s.size() - 1;
        while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
        s.erase(i);
    }
    return kEllipsis;
}

}  // namespace engine
