// SPDX-License-Identifier: MIT
#include "app/RunChecks.h"

#include <cstdio>
#include <filesystem>

#include "Scripts/battle/BattleState.h"
#include "Scripts/shared/Calendar.h"
#include "engine/boot/Boot.h"
#include "engine/core/Runtime.h"
#include "engine/boot/RunStateHash.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"

namespace app {

namespace {

/// The window's clock as the run goes, each frame's time written to the recording.
class RecordingClock : public engine::Clock {
public:
    // The runtime and the writer are held by reference, so both must outlive this clock. The
    // writer is the one RunChecks owns.
    RecordingClock(std::shared_ptr<engine::Clock> inner, engine::Runtime& rt, engine::ReplayWriter& writer)
        : _inner(std::move(inner)), _rt(rt), _writer(writer) {}
    float NextDelta() override {
        const float dt = _inner->NextDelta();
        // The time belongs to the frame about to run, which the counter has not reached yet, hence
        // + 1. BeforeStep numbers a replay's frames the same way.
        _writer.Delta(_rt.time().frameCount + 1, dt);
        return dt;
    }
    void Resume() override { _inner->Resume(); }

private:
    std::shared_ptr<engine::Clock> _inner;
    engine::Runtime& _rt;
    engine::ReplayWriter& _writer;
};

/// The recorded frame times, in order.
class ReplayClock : public engine::Clock {
public:
    explicit ReplayClock(const std::vector<float>& deltas) : _deltas(deltas) {}
    // Past the last recorded time it goes on at 1/60 s a frame rather than reading beyond the
    // vector.
    float NextDelta() override { return _next < _deltas.size() ? _deltas[_next++] : 1.f / 60.f; }

private:
    // A reference into the replay that RunChecks holds, so that replay must outlive the clock.
    const std::vector<float>& _deltas;
    size_t _next = 0;
};

// Shared by the whole program, not kept per RunChecks: a later refusal overwrites the text that
// Refusal() refers to.
std::string lastRefusal;

// Prints the line and keeps it for Refusal(). The 2 it returns means the run could not go ahead;
// AtExit drops it and returns 1 for a check that failed after the run.
int Refuse(const std::string& why) {
    lastRefusal = "deckguard: " + why;
    std::fprintf(stderr, "%s\n", lastRefusal.c_str());
    return 2;
}

uint64_t HashOf(engine::Runtime& rt) { return engine::StateHash(rt, game::BattleState::AddToHash); }

}  // namespace

RunChecks::RunChecks() = default;
const std::string& RunChecks::Refusal() { return lastRefusal; }
uint64_t RunChecks::StateHashOf(engine::Runtime& rt) { return HashOf(rt); }
RunChecks::~RunChecks() = default;

// A refused value still returns true, since the option was recognised. The caller therefore has to
// look at error as well as at the result.
bool RunChecks::Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
                      std::string& error) {
    if (option == "--print-state-hash") {
        if (hasInline) error = "--print-state-hash takes no value";
        _printStateHash = true;
        return true;
    }
    if (option == "--quit-probe") {
        std::string v;
        if (!next(v) || v.empty()) error = option + " needs a value";
        _quitProbe = v;
        return true;
    }
    if (option == "--record" || option == "--replay") {
        std::string v;
        if (!next(v) || v.empty()) error = option + " needs a value";
        (option == "--record" ? _recordPath : _replayPath) = v;
        return true;
    }
    return false;
}

std::optional<int> RunChecks::Prepare(engine::BootOptions& boot, std::string& scene, std::optional<long long>& frames,
                                      const std::string& autoplay, bool saveDirGiven) {
    // Kept before frames is cut to the recording's length below, so AtExit can tell a replay the
    // user stopped early from one that played out.
    _frameLimit = frames;
    if (!_recordPath.empty() && !_replayPath.empty()) return Refuse("--record and --replay cannot go together");
    if (!_recordPath.empty() && autoplay == "random")
        return Refuse("--record cannot follow --autoplay=random: its picks draw from the game's random stream, "
                      "which a replay of the taps does not");
    // A recording needs nothing more here; Start opens it once the runtime exists.
    if (_replayPath.empty()) return std::nullopt;
    if (!autoplay.empty()) return Refuse("--replay plays the recorded taps; leave out --autoplay");
    // The recorded progress goes into a folder of its own: never the player's saved game.
    if (!saveDirGiven) return Refuse("--replay needs --save-dir DIR, an empty folder for the recorded progress");

    auto replay = std::make_unique<engine::Replay>();
    std::string error;
    if (!engine::ReadReplay(_replayPath, *replay, error)) return Refuse("cannot replay " + error);
    const std::string dataDir = boot.dataDir.empty() ? engine::DefaultDataDir() : boot.dataDir;
    const std::string digest = engine::DataDigest(dataDir, &error);
    // An empty digest means the data could not be read, with the reason in error. It is tested
    // before the comparison so that the user sees that reason and not a mismatch.
    if (digest.empty()) return Refuse(error);
    if (digest != replay->dataDigest)
        return Refuse("cannot replay " + _replayPath + ": it was recorded with other data (digest " +
                      replay->dataDigest + "; " + dataDir + " has " + digest + ")");
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(boot.saveDir) / "progress.db", ec))
        return Refuse("cannot replay into " + boot.saveDir + ": it already holds a saved game (give an empty folder)");
    // The recorded seed and scene replace whatever the command line gave, because the taps fit no
    // other game.
    boot.seed = replay->seed;
    scene = replay->scene;
    const long long recorded = replay->Frames();
    // --frames can shorten a replay but not lengthen it: with 1000 recorded frames, 300 stays 300
    // and 2000 becomes 1000.
    frames = frames ? std::min(*frames, recorded) : recorded;
    // Handed over last, so replaying() turns true only when the checks above have passed.
    _replay = std::move(replay);
    return std::nullopt;
}

std::optional<int> RunChecks::Start(engine::Runtime& rt, engine::InputQueue& input, const std::string& scene,
                                    bool windowed) {
    if (_replay) {
        engine::Prefs& prefs = rt.prefs();
        // The folder was empty: anything in the store now was put there by another start option.
        if (!prefs.Rows().empty())
            return Refuse("--replay starts from the recorded progress only; leave out --level and --cards");
        // The type of a row decides the setter, so that the store holds what the recording started
        // with.
        for (const auto& row : _replay->store) {
            if (row.isText) prefs.SetString(row.key, row.textValue);
            else prefs.SetInt(row.key, row.intValue);
        }
        prefs.Save();
        // The day the recording counted, not today: a daily reward claimed then is claimed again now.
        if (!_replay->day.empty()) rt.Provide(std::make_shared<game::Calendar>(_replay->day));
        // Start wraps the clock only for a windowed recording. A headless one therefore has no
        // frame times, and its replay runs on the fixed clock.
        if (_replay->deltas.empty()) rt.SwapClock(std::make_shared<engine::FixedClock>());
        else rt.SwapClock(std::make_shared<ReplayClock>(_replay->deltas));
        if (!_replay->endFrame)
            std::fprintf(stderr, "deckguard: %s was cut short; replaying its %lld recorded frames\n",
                         _replayPath.c_str(), static_cast<long long>(_replay->Frames()));
        return std::nullopt;
    }
    if (_recordPath.empty()) return std::nullopt;
    engine::Replay header;
    header.seed = rt.options().seed;
    header.scene = scene;
    std::string error;
    header.dataDigest = engine::DataDigest(rt.options().dataDir, &error);
    if (header.dataDigest.empty()) return Refuse(error);
    // Taken before the first scene can write to the store; a replay lays down these same rows.
    header.store = rt.prefs().Rows();
    // The run counts one day from start to end (a recording over midnight replays as it played).
    header.day = game::Calendar::Today(rt);
    // The day is read first and then pinned, so the header and the run agree on it.
    rt.Provide(std::make_shared<game::Calendar>(header.day));
    _writer = std::make_unique<engine::ReplayWriter>();
    if (!_writer->Open(_recordPath, header, windowed, error)) return Refuse(error);
    // The callback keeps a reference to the runtime and a plain pointer to the writer. Both must
    // still exist whenever the queue is drained.
    input.onDrain = [&rt, w = _writer.get()](const std::vector<engine::PointerEvent>& events) {
        for (const auto& e : events) w->Input(rt.time().frameCount, e);
    };
    if (windowed) {
        // Swapping in null hands back the window's clock, which the recording clock then wraps. No
        // frame may run between the two swaps.
        std::shared_ptr<engine::Clock> window = rt.SwapClock(nullptr);
        rt.SwapClock(std::make_shared<RecordingClock>(std::move(window), rt, *_writer));
    }
    return std::nullopt;
}

void RunChecks::BeforeStep(engine::Runtime& rt, engine::InputQueue& input) {
    if (!_replay) return;
    // Only the recorded events reach the game: the window's own pointer is ignored while it replays.
    input.Clear();
    // Events are pushed for the frame about to run. The list has to be in frame order, as the loop
    // stops at the first later event; one recorded at frame 0 goes in with frame 1.
    const int64_t frame = rt.time().frameCount + 1;
    const auto& inputs = _replay->inputs;
    while (_nextInput < inputs.size() && inputs[_nextInput].frame <= frame) input.Push(inputs[_nextInput++].event);
}

void RunChecks::BeforeQuitSave(engine::Runtime& rt) {
    if (!_quitProbe.empty()) rt.prefs().SetInt(_quitProbe, 1);
}

int RunChecks::AtExit(engine::Runtime& rt) {
    // With nothing asked for, the hash is not computed and hashLine() stays empty.
    if (!_printStateHash && !_writer && !_replay) return 0;
    const uint64_t hash = HashOf(rt);
    _hashLine = engine::StateHashLine(hash);
    // A recording on its own prints no line, though its hash still goes into the file and into
    // hashLine().
    if (_printStateHash || _replay) {
        std::printf("%s\n", _hashLine.c_str());
        std::fflush(stdout);
    }
    if (_writer) {
        // The last frame and the hash close the recording. They are what a replay of it is
        // compared with below.
        _writer->End(rt.time().frameCount, hash);
        if (!_writer->ok()) {
            std::fprintf(stderr, "deckguard: the replay %s could not be written whole\n", _recordPath.c_str());
            return 1;
        }
    }
    // A replay played to the recording's end must end where the recording did.
    if (_replay && _replay->endFrame && (!_frameLimit || *_frameLimit >= *_replay->endFrame)) {
        char mine[20];
        // The recorded hash is text, so this one is written as 16 hex digits with leading zeros:
        // 0x2a becomes 000000000000002a.
        std::snprintf(mine, sizeof mine, "%016llx", static_cast<unsigned long long>(hash));
        const long long frames = rt.time().frameCount;
        if (_replay->endHash != mine || frames != *_replay->endFrame) {
            char why[200];
            std::snprintf(why, sizeof why,
                          "the replay ended at frame %lld in state-hash %s, the recording at frame %lld in state-hash %s",
                          frames, mine, static_cast<long long>(*_replay->endFrame), _replay->endHash.c_str());
            Refuse(why);
            return 1;
        }
    }
    return 0;
}

}  // namespace app
