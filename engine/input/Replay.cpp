// SPDX-License-Identifier: MIT
#include "engine/input/Replay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/StateHash.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

// Digests a data folder, and reads and writes recorded runs as JSON lines. ReadReplay vets the
// path and passes a stream to ReadReplayStream, which sends the first line to ReadHeader and each
// later one to ReadLine; their helpers throw Damage, which becomes one reason with the line
// number. ReplayWriter produces the same format: Open writes the header, then Delta and Input add
// lines, and End closes the recording. In a windowed run the Delta of a frame must come before
// that frame's Input calls, or the reader refuses the file.
std::string DataDigest(const std::string& dataDir, std::string* error) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) files.emplace_back(it->path().lexically_relative(dataDir).generic_string(), *it);
    }
    // A folder that cannot be opened ends the loop at once through ec, so it gives a reason here
    // and not the digest of an empty folder.
    if (ec) {
        if (error) *error = "cannot read the data folder " + dataDir + ": " + ec.message();
        return "";
    }
    // Byte order of the relative paths, so the digest is the same whatever order the file system lists them in.
    std::sort(files.begin(), files.end());
    StateHasher h;
    h.U64(files.size());
    for (const auto& [relative, path] : files) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The buffer iterators yield an empty string when the file did not open. The open has then
        // set failbit without eofbit, which tells this case from a file that really is empty.
        if (!in.good() && !in.eof()) {
            if (error) *error = "cannot read " + path.string();
            return "";
        }
        // The path is hashed along with the bytes, so renaming a file changes the digest even when
        // its contents stay the same.
        h.String(relative);
        h.String(bytes);
    }
    char buf[20];
    // Zero padding keeps the digest at 16 digits for small values too; with the terminator that
    // takes 17 of the 20 bytes.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h.value()));
    return buf;
}

// Relies on inputs being in frame order, so the last one holds the highest frame. With 120 deltas
// and a last event at frame 118 the answer is 120; with no deltas and a last event at frame 45 it
// is 45.
int64_t Replay::Frames() const {
    if (endFrame) return *endFrame;
    int64_t last = static_cast<int64_t>(deltas.size());
    if (!inputs.empty()) last = std::max(last, inputs.back().frame);
    return last;
}

// ---- Reading ---------------------------------------------------------------------------------------------------

namespace {

// The header key that marks the file as a replay; its value is the format version. Open writes it
// and ReadHeader looks for it before anything else.
const char* kMagic = "deckguard-replay";

struct EventName {
    const char* key;
    PointerEvent::Kind kind;
};
// Used in both directions: ReadLine finds the kind from the key, and ReplayWriter::Input finds the
// key from the kind. A new kind needs a row here to be written under its own name and read back.
const EventName kEvents[] = {{"press", PointerEvent::Kind::Press},
                             {"release", PointerEvent::Kind::Release},
                             {"move", PointerEvent::Kind::Move},
                             {"wheel", PointerEvent::Kind::Wheel}};

/// A reason the file cannot be played, named by its line.
struct Damage {
    std::string what;
};

/// A frame number: a whole number from `least` to the last frame a replay may reach.
int64_t WholeNumber(const json& j, const char* key, int64_t least) {
    const json& v = j.at(key);
    if (!v.is_number_integer()) throw Damage{std::string("\"") + key + "\" is not a whole number"};
    // An unsigned value past INT64_MAX would turn negative in the conversion and be reported as
    // too low. Capping it first makes 9223372036854775808 fail as past frame 5184000 instead.
    const int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                          ? INT64_MAX
                          : v.get<int64_t>();
    if (n < least) throw Damage{std::string("\"") + key + "\" is below " + std::to_string(least)};
    if (n > kMaxReplayFrames)
        throw Damage{std::string("\"") + key + "\" is past frame " + std::to_string(kMaxReplayFrames) +
                     " (a day at 60 frames a second)"};
    return n;
}

/// A reason as one line: a key or a text quoted from the file may hold line breaks and other control characters.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would be
        // negative and count as control characters. A line feed comes out as \x0a.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

/// The next line (without its newline) of at most kMaxReplayLineBytes; false at the end of the stream. A longer
/// line is refused once its bound is passed, without reading the rest of it.
bool NextLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    if (!buf) return false;
    bool any = false;
    for (;;) {
        const int c = buf->sbumpc();
        // At the end of the stream, a last line without a newline is still returned, while a file
        // that ends in a newline gives no extra empty line.
        if (c == std::char_traits<char>::eof()) return any;
        any = true;
        if (c == '\n') return true;
        // Tested after the newline, so a line of exactly 4194304 bytes still passes and the next
        // byte is refused.
        if (line.size() >= kMaxReplayLineBytes)
            throw Damage{"a line longer than " + std::to_string(kMaxReplayLineBytes >> 20) + " MB"};
        line.push_back(static_cast<char>(c));
    }
}

float FiniteFloat(const json& v, const std::string& what) {
    if (!v.is_number()) throw Damage{what + " is not a number"};
    const double d = v.get<double>();
    // The bound of 1e9 lies well inside the range of float, so the narrowing below cannot overflow
    // to infinity.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) throw Damage{what + " is out of range"};
    return static_cast<float>(d);
}

// Refuses a key outside the list. This also keeps each line to one meaning: a line with both
// "press" and "move" fails, because ReadLine allows only "frame" beside the event it found.
void OnlyKeys(const json& j, std::initializer_list<const char*> keys) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) == keys.end())
            throw Damage{"unexpected key \"" + it.key() + "\""};
    }
}

void ReadHeader(const json& j, Replay& r, bool& windowed) {
    if (!j.is_object() || !j.contains(kMagic)) throw Damage{"not a Deckguard replay"};
    const json& version = j.at(kMagic);
    if (!version.is_number_integer()) throw Damage{"not a Deckguard replay"};
    // Compared before the other keys are checked, so a file of another format is reported by its
    // version and not by some key this format lacks.
    if (version.get<int64_t>() != Replay::kVersion)
        throw Damage{"made by replay format " + version.dump() + "; this build plays format " +
                     std::to_string(Replay::kVersion)};
    OnlyKeys(j, {kMagic, "seed", "scene", "data", "clock", "date", "store"});
    for (const char* k : {"seed", "scene", "data", "clock", "store"})
        if (!j.contains(k)) throw Damage{std::string("the header has no \"") + k + "\""};
    // The parser stores whole numbers without a minus sign as unsigned, so this refuses -1 and 1.5
    // but keeps the full 64-bit range of seeds.
    if (!j["seed"].is_number_unsigned()) throw Damage{"\"seed\" is not a whole number of at least 0"};
    r.seed = j["seed"].get<uint64_t>();
    if (!j["scene"].is_string() || j["scene"].get<std::string>().empty()) throw Damage{"\"scene\" is not a name"};
    r.scene = j["scene"].get<std::string>();
    if (!j["data"].is_string()) throw Damage{"\"data\" is not a digest"};
    r.dataDigest = j["data"].get<std::string>();
    // The calendar day the run played (recordings made before the game counted days have none).
    if (j.contains("date")) {
        if (!j["date"].is_string()) throw Damage{"\"date\" is not a day"};
        r.day = j["date"].get<std::string>();
    }
    const json& clock = j["clock"];
    if (clock != "window" && clock != "fixed") throw Damage{"\"clock\" is neither \"window\" nor \"fixed\""};
    // Handed back to the caller, which passes it to ReadLine: it decides whether frame times are
    // required or refused.
    windowed = clock == "window";
    if (!j["store"].is_array()) throw Damage{"\"store\" is not a list"};
    std::string previous;
    for (const json& row : j["store"]) {
        if (!row.is_object() || !row.contains("key") || !row["key"].is_string())
            throw Damage{"a store row has no key"};
        Prefs::Row out;
        out.key = row["key"].get<std::string>();
        // Keys must rise strictly, which also rules out duplicates: "a", "b" passes, while "b",
        // "b" fails. The first row has nothing to be compared with.
        if (!r.store.empty() && out.key <= previous) throw Damage{"store key \"" + out.key + "\" is out of order"};
        previous = out.key;
        // A size of 2 means the key and one value, so a row with both "int" and "text" has size 3
        // and ends in the error below.
        if (row.contains("int") && row.size() == 2 && row["int"].is_number_integer()) {
            const int64_t v = row["int"].get<int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) throw Damage{"store key \"" + out.key + "\" is out of range"};
            out.intValue = static_cast<int>(v);
        } else if (row.contains("text") && row.size() == 2 && row["text"].is_string()) {
            out.isText = true;
            out.textValue = row["text"].get<std::string>();
        } else {
            throw Damage{"store key \"" + out.key + "\" has neither one int nor one text"};
        }
        r.store.push_back(std::move(out));
    }
}

// Lower case only, matching the %016llx that ReplayEndLine prints.
bool IsHashDigits(const std::string& s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// One line after the header.
void ReadLine(const json& j, Replay& r, bool windowed) {
    if (!j.is_object()) throw Damage{"not a JSON object"};
    if (r.endFrame) throw Damage{"a line after the end"};
    if (j.contains("end")) {
        OnlyKeys(j, {"end", "hash"});
        const int64_t end = WholeNumber(j, "end", 0);
        if (!j.contains("hash") || !j["hash"].is_string() || !IsHashDigits(j["hash"].get<std::string>()))
            throw Damage{"the end has no state hash"};
        // A windowed run has one time for each frame played, so three deltas allow only an end at
        // frame 3. A fixed run has none, and its end is held only to the last event below.
        if (windowed && end != static_cast<int64_t>(r.deltas.size()))
            throw Damage{"the end is at frame " + std::to_string(end) + " but " + std::to_string(r.deltas.size()) +
                         " frame times were recorded"};
        if (!r.inputs.empty() && end < r.inputs.back().frame) throw Damage{"the end comes before the last event"};
        r.endFrame = end;
        r.endHash = j["hash"].get<std::string>();
        return;
    }
    if (!j.contains("frame")) throw Damage{"no \"frame\""};
    const int64_t frame = WholeNumber(j, "frame", 1);
    if (j.contains("dt")) {
        OnlyKeys(j, {"frame", "dt"});
        if (!windowed) throw Damage{"a frame time in a recording of fixed frames"};
        // Times must run from frame 1 without gaps or repeats: after two deltas only frame 3 is
        // accepted. This keeps the time of frame k at deltas[k - 1].
        if (frame != static_cast<int64_t>(r.deltas.size()) + 1)
            throw Damage{"frame time of frame " + std::to_string(frame) + " where frame " +
                         std::to_string(r.deltas.size() + 1) + " was due"};
        const float dt = FiniteFloat(j["dt"], "\"dt\"");
        // Compared as floats: 0.1f is written as 0.100000001 and becomes 0.1f again, so a frame at
        // the upper limit is accepted.
        if (dt < 0 || dt > 0.1f) throw Damage{"\"dt\" is outside 0 to 0.1 seconds"};
        r.deltas.push_back(dt);
        return;
    }
    for (const EventName& e : kEvents) {
        if (!j.contains(e.key)) continue;
        OnlyKeys(j, {"frame", e.key});
        const json& v = j[e.key];
        const size_t n = e.kind == PointerEvent::Kind::Wheel ? 3 : 2;
        if (!v.is_array() || v.size() != n)
            throw Damage{std::string("\"") + e.key + "\" is not a list of " + std::to_string(n) + " numbers"};
        // Equal frames are allowed, since one frame can handle several events; they keep the order
        // of their lines.
        if (!r.inputs.empty() && frame < r.inputs.back().frame) throw Damage{"events out of frame order"};
        // In a windowed recording an event of frame 7 needs seven deltas before it.
        if (windowed && frame > static_cast<int64_t>(r.deltas.size()))
            throw Damage{"an event of frame " + std::to_string(frame) + " before its frame time"};
        Replay::Input in;
        in.frame = frame;
        in.event.kind = e.kind;
        in.event.position = {FiniteFloat(v[0], "x"), FiniteFloat(v[1], "y")};
        if (n == 3) in.event.wheel = FiniteFloat(v[2], "wheel steps");
        r.inputs.push_back(in);
        return;
    }
    throw Damage{"neither a frame time, an event nor the end"};
}

}  // namespace

bool ReadReplay(const std::string& path, Replay& out, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        error = path + ": no such file";
        return false;
    }
    // A FIFO or a device would be read for good (or block in the opening): only a regular file is a recording.
    if (!fs::is_regular_file(status)) {
        error = path + ": not a regular file";
        return false;
    }
    // When the size cannot be read this test is passed over; ReadReplayStream counts the bytes
    // itself and applies the same bound.
    if (const auto size = fs::file_size(path, ec); !ec && size > kMaxReplayFileBytes) {
        error = path + ": a file of " + std::to_string(size >> 20) + " MB, past the " +
                std::to_string(kMaxReplayFileBytes >> 20) + " MB a replay may have";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    return ReadReplayStream(in, path, out, error);
}

// Builds the replay in a local and moves it to out only after the last line has passed, so a
// failure leaves out as it was. A recording without an end line is accepted, with endFrame left
// empty.
bool ReadReplayStream(std::istream& in, const std::string& path, Replay& out, std::string& error) {
    Replay r;
    bool windowed = false;
    std::string line;
    int number = 0;
    uint64_t bytes = 0;
    try {
        for (;;) {
            // Counted before reading, so an overlong line is reported under its own number. The
            // step back at the end of the stream leaves 0 only when there was no line at all.
            ++number;
            if (!NextLine(in, line)) {
                --number;
                break;
            }
            // The extra byte stands for the newline NextLine removed, so a stream of empty lines
            // counts towards the bound too.
            bytes += line.size() + 1;
            if (bytes > kMaxReplayFileBytes)
                throw Damage{"past the " + std::to_string(kMaxReplayFileBytes >> 20) + " MB a replay may have"};
            // Accepts lines that end in a carriage return and a newline.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // With exceptions off, bad syntax gives a discarded value, which is reported as "not
            // JSON". An empty line ends up there as well.
            json j = json::parse(line, nullptr, false);
            if (j.is_discarded()) throw Damage{"not JSON"};
            if (number == 1) ReadHeader(j, r, windowed);
            else ReadLine(j, r, windowed);
        }
        if (number == 0) {
            error = path + ": empty, not a Deckguard replay";
            return false;
        }
    } catch (const Damage& d) {
        error = path + ": line " + std::to_string(number) + ": " + OneLine(d.what);
        // Covers what the library throws from at and get, such as a value of the wrong type, so it
        // too becomes a reason and does not leave this function.
        return false;
    } catch (const json::exception& e) {
        error = path + ": line " + std::to_string(number) + ": " + OneLine(e.what());
        return false;
    }
    out = std::move(r);
    return true;
}

// ---- Writing ---------------------------------------------------------------------------------------------------

ReplayWriter::~ReplayWriter() {
    if (_file) std::fclose(_file);
}

bool ReplayWriter::Open(const std::string& path, const Replay& r, bool windowed, std::string& error) {
    std::error_code ec;
    if (const fs::file_status status = fs::status(path, ec); fs::exists(status) && !fs::is_regular_file(status)) {
        // Writing into a FIFO would wait for a reader for good; a device is no recording.
        error = "cannot write the replay " + path + ": not a regular file";
        return false;
    }
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        error = "cannot write the replay " + path;
        return false;
    }
    // The ordered kind writes keys as they are inserted, where plain json would sort them. Rows
    // keep the order of r.store, which must already rise by key for ReadHeader to accept the file.
    nlohmann::ordered_json store = nlohmann::ordered_json::array();
    for (const auto& row : r.store) {
        nlohmann::ordered_json o;
        o["key"] = row.key;
        if (row.isText) o["text"] = row.textValue;
        else o["int"] = row.intValue;
        store.push_back(std::move(o));
    }
    nlohmann::ordered_json header;
    header[kMagic] = Replay::kVersion;
    header["seed"] = r.seed;
    header["scene"] = r.scene;
    header["data"] = r.dataDigest;
    header["clock"] = windowed ? "window" : "fixed";
    if (!r.day.empty()) header["date"] = r.day;
    header["store"] = store;
    // Invalid UTF-8 in a name or a stored text is written as the replacement character; the
    // default handler would throw instead.
    Line(header.dump(-1, ' ', false, json::error_handler_t::replace));
    if (!_ok) error = "cannot write the replay " + path;
    return _ok;
}

// The caller must pass frames 1, 2, 3 and so on without gaps, as ReadLine demands. Nine digits
// restore the float exactly: 1/60 is written as 0.0166666675.
void ReplayWriter::Delta(int64_t frame, float seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{\"frame\":%lld,\"dt\":%.9g}", static_cast<long long>(frame),
                  static_cast<double>(seconds));
    Line(buf);
}

void ReplayWriter::Input(int64_t frame, const PointerEvent& e) {
    const char* key = "move";
    for (const EventName& n : kEvents)
        if (n.kind == e.kind) key = n.key;
    char buf[128];
    // Nine significant digits bring every float back exactly.
    if (e.kind == PointerEvent::Kind::Wheel)
        std::snprintf(buf, sizeof buf, "{\"frame\":%lld,\"%s\":[%.9g,%.9g,%.9g]}", static_cast<long long>(frame), key,
                      static_cast<double>(e.position.x), static_cast<double>(e.position.y),
                      static_cast<double>(e.wheel));
    else
        std::snprintf(buf, sizeof buf, "{\"frame\":%lld,\"%s\":[%.9g,%.9g]}", static_cast<long long>(frame), key,
                      static_cast<double>(e.position.x), static_cast<double>(e.position.y));
    Line(buf);
}

// The hash is a string of 16 padded hex digits, as IsHashDigits requires: 255 becomes
// 00000000000000ff. As a JSON number, a large value could lose digits in readers that use doubles.
std::string ReplayEndLine(int64_t frames, uint64_t hash) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "{\"end\":%lld,\"hash\":\"%016llx\"}", static_cast<long long>(frames),
                  static_cast<unsigned long long>(hash));
    return buf;
}

void ReplayWriter::End(int64_t frames, uint64_t hash) { Line(ReplayEndLine(frames, hash)); }

void ReplayWriter::Line(const std::string& text) {
    // A failure is final: once _ok is false nothing more is written, so no later line can follow a
    // gap. Before a successful Open this does nothing.
    if (!_file || !_ok) return;
    // Flushed line by line: a run that crashes leaves every line it wrote, and no torn one.
    if (std::fputs(text.c_str(), _file) < 0 || std::fputc('\n', _file) == EOF || std::fflush(_file) != 0) _ok = false;
}

}  // namespace engine
