// SPDX-License-Identifier: MIT
#pragma once
// A uniform grid over the world positions of the live components of one type in a scene (the battle's enemies), so
// that "which is nearest", "the k nearest" and "which are near this segment" look at neighbours rather than at
// every one. It answers exactly what a scan of the scene's listing would: the same distances, ties going to the
// earlier in listing order. Objects tell it when they move or change their active state, and it catches up at the
// next query: a few moves are placed one by one, a frame's worth rebuilds the grid.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;
class GameObject;
class Scene;
struct TypeInfo;

class SpatialIndex {
public:
    SpatialIndex(Scene& scene, const TypeInfo& type);
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    /// A listed component and the world position of its object when asked.
    struct Found {
        Component* component = nullptr;
        Vec3 position{};
        float sqrDistance = 0;  // from the query's origin (Nearest, Closest)
    };

    /// The listed component whose object is nearest origin by squared distance (x, y and z), the earlier in listing
    /// order on a tie; null when there is none.
    Component* Closest(Vec3 origin);
    /// The k nearest origin (fewer when fewer are listed), nearest first, ties in listing order.
    void Nearest(Vec3 origin, size_t k, std::vector<Found>& out);
    /// Every listed component whose object lies within the box [lo, hi] in x and y (edges included), in listing
    /// order. Those far outside the field are included too: callers test each one they get.
    void Within(Vec2 lo, Vec2 hi, std::vector<Found>& out);
    /// How many are listed (on active objects, not yet gone).
    size_t Count();

    /// Called by a watched object that moved, switched active or went.
    void Changed(GameObject& go);

private:
    struct Entry {
        Component* component = nullptr;
        GameObject* object = nullptr;
        Vec3 position{};
        int32_t cell = kUnplaced;
        bool queued = false;   // in _pending
        bool watched = false;  // its object tells this index of changes (else it is looked at every query)
    };
    static constexpr int32_t kUnplaced = -1;  // not listed: inactive or gone
    static constexpr int32_t kOutside = -2;

    /// Brings the index up to date with the scene: new, gone, moved and (de)activated components.
    void Sync();
    void Rebuild();
    void Watch(uint32_t index);
    void Refresh(uint32_t index);
    int32_t CellOf(Vec3 p) const;
    void Place(uint32_t index, int32_t cell);
    void Unplace(uint32_t index);
    /// The grid cell of a point, clamped onto the grid.
    std::pair<int, int> GridCell(Vec3 p) const;
    /// Calls f(entry) for the entries of each cell of the square ring r cells around (cx, cy), once each.
    template <class F>
    void ForRing(int cx, int cy, int r, F&& f) const {
        auto cell = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= _nx || y >= _ny) return;
            for (uint32_t i : _cells[static_cast<size_t>(y * _nx + x)]) f(i);
        };
        if (r == 0) return cell(cx, cy);
        for (int x = cx - r; x <= cx + r; ++x) {
            cell(x, cy - r);
            cell(x, cy + r);
        }
        for (int y = cy - r + 1; y <= cy + r - 1; ++y) {
            cell(cx - r, y);
            cell(cx + r, y);
        }
    }

    Scene& _scene;
    const TypeInfo& _type;
    std::vector<Entry> _entries;  // listing order
    size_t _mirrored = 0;         // how many of the scene's list are in _entries
    uint64_t _compactions = ~0ull;
    std::vector<uint32_t> _pending;    // entries told of a change since the last query
    std::vector<uint32_t> _unwatched;  // entries whose object another index watches: refreshed every query
    size_t _listed = 0;

    // The grid: _nx by _ny cells of side _cell from _origin; each cell's entries in listing order.
    Vec2 _origin{};
    float _cell = 1;
    int _nx = 0, _ny = 0;
    std::vector<std::vector<uint32_t>> _cells;
    std::vector<uint32_t> _outside;  // listed but off the grid (or not finite), in listing order
    std::vector<uint32_t> _scratch;
};

}  // namespace engine
