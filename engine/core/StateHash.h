// SPDX-License-Identifier: MIT
#pragma once
// One number for the state of a run: what the game has decided (objects, battle counters, saved progress), never
// what only the screen decides (user-interface layout, window size, font metrics). Two runs that agree on it played
// the same game; a refactor or a speed-up must leave it unchanged for a seeded run. Here the hasher; the hash of a
// whole run, which reads the scene, the store and the user interface, is in engine/boot/RunStateHash.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Scene;

/// FNV-1a (64 bits) over a canonical byte stream: integers as 8 little-endian bytes, strings length first, floats
/// rounded to 1/1024 of a unit, so equal states give equal hashes on every machine and build.
class StateHasher {
public:
    void Bytes(const void* data, size_t size);
    void U64(uint64_t v);
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void Bool(bool v) { U64(v ? 1 : 0); }
    void String(std::string_view s);
    /// A float rounded to the nearest 1/1024 (non-finite values each have their own marker).
    void Rounded(float v);
    uint64_t value() const { return _h; }

private:
    uint64_t _h = 14695981039346656037ull;
};

/// What the game adds for a scene (its battle counters, each enemy's health), in a fixed order.
using StateHashPart = std::function<void(const Scene&, StateHasher&)>;

/// "state-hash " and 16 lower-case hex digits.
std::string StateHashLine(uint64_t hash);

}  // namespace engine
