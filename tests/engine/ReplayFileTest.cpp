// SPDX-License-Identifier: MIT
// The replay file: what the writer puts down the reader brings back exactly, and a damaged file is refused with a
// reason that names its line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/Replay.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

namespace {

/// A window recording of three frames with odd times, every kind of event and both kinds of store value.
std::string WriteSample(const std::string& dir) {
    Replay r;
    // The largest unsigned 64-bit value: a reader that went through a double or a signed integer
    // would not bring it back.
    r.seed = 18446744073709551615ull;
    r.scene = "Lobby";
    r.dataDigest = "0123456789abcdef";
    // The text value holds quotes and a two-byte UTF-8 character, so it must survive JSON
    // escaping. The second entry is a negative integer.
    r.store = {{"Hero_Wizard", true, 0, "Wizard \"the\" grey \xc3\xa9"}, {"gold", false, -7, ""}};
    const std::string path = dir + "/run.jsonl";
    ReplayWriter w;
    std::string error;
    EXPECT_TRUE(w.Open(path, r, true, error)) << error;
    // The time of a frame goes in before its events, since the reader refuses an event whose frame
    // has no time yet. Frame 1 has a time and no events.
    w.Delta(1, 0.0166667f);
    w.Delta(2, 1e-7f);
    w.Input(2, {PointerEvent::Kind::Press, {540.123456f, 1919.99f}, 0});
    w.Input(2, {PointerEvent::Kind::Move, {-0.f, 3.3333333f}, 0});
    w.Delta(3, 0.1f);
    w.Input(3, {PointerEvent::Kind::Release, {1080, 0}, 0});
    w.Input(3, {PointerEvent::Kind::Wheel, {20, 30}, -1.25f});
    // The end names the last frame that was given a time; the reader refuses any other. The hash
    // has its top bit set, so it does not fit a signed 64-bit integer.
    w.End(3, 0xfedcba9876543210ull);
    EXPECT_TRUE(w.ok());
    return path;
}

}  // namespace

TEST(ReplayFileTest, WhatIsWrittenIsReadBackExactly) {
    const std::string path = WriteSample(TempDir("replay-roundtrip"));
    Replay r;
    std::string error;
    ASSERT_TRUE(ReadReplay(path, r, error)) << error;
    EXPECT_EQ(r.seed, 18446744073709551615ull);
    EXPECT_EQ(r.scene, "Lobby");
    EXPECT_EQ(r.dataDigest, "0123456789abcdef");
    ASSERT_EQ(r.store.size(), 2u);
    EXPECT_TRUE(r.store[0].isText);
    EXPECT_EQ(r.store[0].textValue, "Wizard \"the\" grey \xc3\xa9");
    EXPECT_FALSE(r.store[1].isText);
    EXPECT_EQ(r.store[1].intValue, -7);
    // Compared bit for bit in effect, without a tolerance: the text must carry enough digits to
    // give back the same float, even for 1e-7.
    EXPECT_EQ(r.deltas, (std::vector<float>{0.0166667f, 1e-7f, 0.1f}));
    ASSERT_EQ(r.inputs.size(), 4u);
    EXPECT_EQ(r.inputs[0].frame, 2);
    EXPECT_EQ(r.inputs[0].event.kind, PointerEvent::Kind::Press);
    EXPECT_EQ(r.inputs[0].event.position.x, 540.123456f);
    EXPECT_EQ(r.inputs[0].event.position.y, 1919.99f);
    EXPECT_EQ(r.inputs[1].event.position.y, 3.3333333f);
    EXPECT_EQ(r.inputs[2].event.kind, PointerEvent::Kind::Release);
    EXPECT_EQ(r.inputs[3].event.kind, PointerEvent::Kind::Wheel);
    EXPECT_EQ(r.inputs[3].event.wheel, -1.25f);
    EXPECT_EQ(r.inputs[3].frame, 3);
    ASSERT_TRUE(r.endFrame.has_value());
    EXPECT_EQ(*r.endFrame, 3);
    // The number given to End comes back as text, 16 lowercase hex digits.
    EXPECT_EQ(r.endHash, "fedcba9876543210");
    EXPECT_EQ(r.Frames(), 3);

    // Cut short (the run crashed before its end): still playable, up to the last thing recorded.
    std::string text = ReadTextFile(path);
    // The end is the last line, so erasing from its opening brace leaves only whole lines behind.
    text.erase(text.rfind("{\"end\""));
    WriteTextFile(path, text);
    // Reads into the Replay that still holds the first result. The checks below therefore also
    // show that the old end is cleared and that the frame times are replaced, not appended, which
    // would give 6 frames.
    ASSERT_TRUE(ReadReplay(path, r, error)) << error;
    EXPECT_FALSE(r.endFrame.has_value());
    EXPECT_EQ(r.Frames(), 3);
}

TEST(ReplayFileTest, DamageIsRefusedNamingTheLine) {
    const std::string dir = TempDir("replay-damage");
    const std::string good = ReadTextFile(WriteSample(dir));
    auto lines = [&] {
        std::vector<std::string> out;
        std::stringstream s(good);
        for (std::string l; std::getline(s, l);) out.push_back(l);
        return out;
    }();
    auto join = [](const std::vector<std::string>& ls) {
        std::string t;
        for (auto& l : ls) t += l + "\n";
        return t;
    };
    // Works on a copy, so each case starts from the good lines and carries only its own damage.
    auto with = [&](size_t index, const std::string& line) {
        auto ls = lines;
        ls[index] = line;
        return join(ls);
    };
    auto without = [&](size_t index) {
        auto ls = lines;
        ls.erase(ls.begin() + static_cast<long>(index));
        return join(ls);
    };
    // Lines: 0 header, 1 dt 1, 2 dt 2, 3 press, 4 move, 5 dt 3, 6 release, 7 wheel, 8 end.
    struct Case {
        const char* what;
        std::string text;
        // Only a part of the message, looked up with find, so the text around it may differ.
        const char* reason;
    };
    const Case cases[] = {
        {"empty file", "", "empty, not a Deckguard replay"},
        {"not JSON", "hello\n", "line 1: not JSON"},
        {"another file", "{\"objects\":[]}\n", "line 1: not a Deckguard replay"},
        {"another format", with(0, "{\"deckguard-replay\":2}"), "line 1: made by replay format 2"},
        {"header lacks a field", with(0, "{\"deckguard-replay\":1,\"seed\":1}"), "line 1: the header has no"},
        {"a torn line", with(4, lines[4].substr(0, lines[4].size() / 2)), "line 5: not JSON"},
        {"an unknown key", with(3, "{\"frame\":2,\"press\":[1,2],\"force\":3}"), "line 4: unexpected key \"force\""},
        {"a frame time missing", without(2), "line 3: an event of frame 2 before its frame time"},
        {"frame times out of order", with(5, "{\"frame\":4,\"dt\":0.1}"), "line 6: frame time of frame 4"},
        {"a leap in time", with(5, "{\"frame\":3,\"dt\":5}"), "line 6: \"dt\" is outside"},
        {"events out of order", with(7, "{\"frame\":1,\"wheel\":[1,2,3]}"), "line 8: events out of frame order"},
        {"a position that is no number", with(6, "{\"frame\":3,\"release\":[\"x\",0]}"), "line 7: x is not"},
        {"a wheel without steps", with(7, "{\"frame\":3,\"wheel\":[1,2]}"), "line 8: \"wheel\" is not a list"},
        {"an end off the frames", with(8, "{\"end\":9,\"hash\":\"fedcba9876543210\"}"), "line 9: the end is"},
        {"an end without its hash", with(8, "{\"end\":3,\"hash\":\"xyz\"}"), "line 9: the end has no state hash"},
        {"a line after the end", good + "{\"frame\":3,\"dt\":0.1}\n", "line 10: a line after the end"},
        {"a blank line", with(4, ""), "line 5: not JSON"},
        {"an end no run reaches", with(8, "{\"end\":9223372036854775807,\"hash\":\"fedcba9876543210\"}"),
         "line 9: \"end\" is past frame 5184000"},
        {"an event no run reaches", with(7, "{\"frame\":99999999999,\"wheel\":[1,2,3]}"), "line 8: \"frame\" is past"},
        {"a line past its bound", with(4, std::string(kMaxReplayLineBytes + 10, ' ')), "line 5: a line longer than 4 MB"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/damaged.jsonl";
        WriteTextFile(path, c.text);
        Replay r;
        std::string error;
        // Expectations rather than asserts, so one failing case does not hide the others; the
        // label tells which it was.
        EXPECT_FALSE(ReadReplay(path, r, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The reason must stay on a single line, whatever the damaged file contains.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    Replay r;
    std::string error;
    EXPECT_FALSE(ReadReplay(dir + "/missing.jsonl", r, error));
    EXPECT_NE(error.find("missing.jsonl: no such file"), std::string::npos) << error;
    // Files that would be read for good: refused before they are opened.
    ASSERT_EQ(::mkfifo((dir + "/fifo.jsonl").c_str(), 0644), 0);
    // A pipe without a writer would block on opening and /dev/zero never ends. The folder is the
    // third kind of path that is no regular file.
    for (const std::string odd : {dir + "/fifo.jsonl", std::string("/dev/zero"), dir}) {
        EXPECT_FALSE(ReadReplay(odd, r, error)) << odd;
        EXPECT_EQ(error, odd + ": not a regular file");
    }
    ReplayWriter writer;
    // The writer must refuse the pipe as well, as opening it for writing would wait for a reader.
    EXPECT_FALSE(writer.Open(dir + "/fifo.jsonl", Replay{}, false, error));
    EXPECT_EQ(error, "cannot write the replay " + dir + "/fifo.jsonl: not a regular file");
}

TEST(ReplayFileTest, DataDigestFollowsPathsAndBytesNotListingOrder) {
    // Two roots with different names and the same content, so the root's own path must not enter
    // the digest.
    const std::string a = TempDir("digest-a"), b = TempDir("digest-b");
    std::filesystem::create_directories(a + "/art");
    std::filesystem::create_directories(b + "/art");
    // Written in opposite orders: the listing order of the folder must not matter.
    WriteTextFile(a + "/cards.json", "{}");
    WriteTextFile(a + "/art/x.svg", "<svg/>");
    WriteTextFile(b + "/art/x.svg", "<svg/>");
    WriteTextFile(b + "/cards.json", "{}");
    const std::string digest = DataDigest(a);
    // Asserted first because a failed digest is empty, and two empty ones would compare equal
    // below.
    ASSERT_EQ(digest.size(), 16u);
    EXPECT_EQ(DataDigest(b), digest);
    // One added space leaves the JSON's meaning alone but changes the bytes, and the bytes are
    // what counts.
    WriteTextFile(b + "/cards.json", "{ }");
    EXPECT_NE(DataDigest(b), digest);
    // Puts the old bytes back, so the rename that follows is the only difference from the first
    // folder.
    WriteTextFile(b + "/cards.json", "{}");
    std::filesystem::rename(b + "/art/x.svg", b + "/art/y.svg");
    EXPECT_NE(DataDigest(b), digest);
    std::string error;
    // A missing folder gives an empty digest and a reason in the optional second argument.
    EXPECT_EQ(DataDigest(a + "/none", &error), "");
    EXPECT_FALSE(error.empty());
}
