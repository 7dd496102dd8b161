// SPDX-License-Identifier: MIT
#include "engine/core/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

/// Positions this far out (world units) are kept off the grid, so one stray object cannot stretch it.
constexpr float kFarOut = 1e5f;
/// Up to this many listed, queries look at each one rather than walk the grid.
constexpr size_t kFewToScan = 24;
/// Most cells along a side.
constexpr int kMaxCells = 256;

bool OnField(Vec3 p) { return std::fabs(p.x) <= kFarOut && std::fabs(p.y) <= kFarOut; }

/// A lower bound, a little under the true one, so float rounding never hides a nearer object.
float Under(float d) { return d * (1.f - 1e-5f) - 1e-5f; }

}  // namespace

SpatialIndex::SpatialIndex(Scene& scene, const TypeInfo& type) : _scene(scene), _type(type) {
    if (scene.registry().Derived(type).size() != 1)
        throw std::logic_error("a spatial index needs a component type without subtypes");
}

SpatialIndex::~SpatialIndex() {
    // Objects still in the scene must not point here (the scene normally empties itself first).
    if (_scene.Compactions() != _compactions) return;
    for (Entry& e : _entries)
        if (e.watched && e.object->_watcher == this) e.object->_watcher = nullptr;
}

void SpatialIndex::Changed(GameObject& go) {
    // Between a clean-up of the scene's lists and the next query the entries may point at freed objects: only the
    // pointer is compared here, and Sync starts afresh.
    if (go._watchEntry >= _entries.size()) return;
    Entry& e = _entries[go._watchEntry];
    if (e.object != &go || e.queued) return;
    e.queued = true;
    _pending.push_back(go._watchEntry);
}

void SpatialIndex::Watch(uint32_t index) {
    Entry& e = _entries[index];
    e.object = &e.component->gameObject();
    if (!e.object->_watcher || e.object->_watcher == this) {
        e.object->_watcher = this;
        e.object->_watchEntry = index;
        e.watched = true;
    } else {
        _unwatched.push_back(index);
    }
}

void SpatialIndex::Sync() {
    const std::vector<Component*>* list = _scene.ExactTypeList(_type);
    const size_t size = list ? list->size() : 0;
    if (_scene.Compactions() != _compactions) {
        // Gone components left the scene's list: start from the list again.
        _compactions = _scene.Compactions();
        _entries.clear();
        _pending.clear();
        _unwatched.clear();
        _mirrored = 0;
        _entries.reserve(size);
        for (size_t i = 0; i < size; ++i) _entries.push_back({(*list)[i]});
        for (uint32_t i = 0; i < _entries.size(); ++i) Watch(i);
        _mirrored = size;
        Rebuild();
        return;
    }
    if (size > _mirrored) {
        // Newcomers join the end of the listing.
        for (size_t i = _mirrored; i < size; ++i) {
            _entries.push_back({(*list)[i]});
            const uint32_t index = static_cast<uint32_t>(_entries.size() - 1);
            Watch(index);
            _entries[index].queued = true;
            _pending.push_back(index);
        }
        _mirrored = size;
    }
    for (uint32_t index : _unwatched)
        if (!_entries[index].queued) {
            _entries[index].queued = true;
            _pending.push_back(index);
        }
    if (_pending.empty()) return;
    if (_pending.size() > _entries.size() / 2 + 8 || _outside.size() > _entries.size() / 4 + 8) {
        Rebuild();
        return;
    }
    for (uint32_t index : _pending) Refresh(index);
    _pending.clear();
}

void SpatialIndex::Refresh(uint32_t index) {
    Entry& e = _entries[index];
    e.queued = false;
    int32_t cell = kUnplaced;
    if (Scene::Listed(*e.component, false)) {
        e.object->WorldMatrix();  // clean again, so its next move is told
        e.position = e.object->position();
        cell = CellOf(e.position);
    }
    if (cell == e.cell) return;
    Unplace(index);
    Place(index, cell);
}

void SpatialIndex::Rebuild() {
    _pending.clear();
    // Where everything is now, and the box around what is on the field.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    size_t placed = 0;
    for (Entry& e : _entries) {
        e.queued = false;
        e.cell = kUnplaced;
        if (!Scene::Listed(*e.component, false)) continue;
        e.object->WorldMatrix();
        e.position = e.object->position();
        e.cell = kOutside;
        if (!OnField(e.position)) continue;
        minX = std::min(minX, e.position.x);
        maxX = std::max(maxX, e.position.x);
        minY = std::min(minY, e.position.y);
        maxY = std::max(maxY, e.position.y);
        ++placed;
    }
    _outside.clear();
    for (auto& c : _cells) c.clear();
    if (placed == 0) {
        _nx = _ny = 0;
    } else {
        // About one object a cell, never finer than a quarter unit; a cell's margin all round for small moves.
        const float w = std::max(maxX - minX, 0.5f), h = std::max(maxY - minY, 0.5f);
        _cell = std::max(std::sqrt(w * h / static_cast<float>(placed)), 0.25f);
        _cell = std::max({_cell, (w + 2 * _cell) / (kMaxCells - 2), (h + 2 * _cell) / (kMaxCells - 2)});
        _origin = {minX - _cell, minY - _cell};
        _nx = std::min(kMaxCells, static_cast<int>((maxX - _origin.x) / _cell) + 2);
        _ny = std::min(kMaxCells, static_cast<int>((maxY - _origin.y) / _cell) + 2);
        if (_cells.size() < static_cast<size_t>(_nx * _ny)) _cells.resize(static_cast<size_t>(_nx * _ny));
    }
    _listed = 0;
    for (uint32_t i = 0; i < _entries.size(); ++i) {
        Entry& e = _entries[i];
        if (e.cell == kUnplaced) continue;
        e.cell = CellOf(e.position);
        ++_listed;
        // In listing order, so every cell's list is sorted.
        (e.cell == kOutside ? _outside : _cells[static_cast<size_t>(e.cell)]).push_back(i);
    }
}

int32_t SpatialIndex::CellOf(Vec3 p) const {
    if (_nx == 0 || !OnField(p)) return kOutside;
    const float fx = std::floor((p.x - _origin.x) / _cell), fy = std::floor((p.y - _origin.y) / _cell);
    if (!(fx >= 0 && fy >= 0 && fx < _nx && fy < _ny)) return kOutside;
    return static_cast<int32_t>(fy) * _nx + static_cast<int32_t>(fx);
}

void SpatialIndex::Place(uint32_t index, int32_t cell) {
    _entries[index].cell = cell;
    if (cell == kUnplaced) return;
    ++_listed;
    auto& list = cell == kOutside ? _outside : _cells[static_cast<size_t>(cell)];
    list.insert(std::lower_bound(list.begin(), list.end(), index), index);
}

void SpatialIndex::Unplace(uint32_t index) {
    Entry& e = _entries[index];
    if (e.cell == kUnplaced) return;
    --_listed;
    auto& list = e.cell == kOutside ? _outside : _cells[static_cast<size_t>(e.cell)];
    auto it = std::lower_bound(list.begin(), list.end(), index);
    if (it != list.end() && *it == index) list.erase(it);
    e.cell = kUnplaced;
}

std::pair<int, int> SpatialIndex::GridCell(Vec3 p) const {
    // Clamped in float first: a point far off the grid must not overflow the conversion.
    const float fx = std::floor((p.x - _origin.x) / _cell), fy = std::floor((p.y - _origin.y) / _cell);
    const int cx = fx >= 0 ? (fx < _nx ? static_cast<int>(fx) : _nx - 1) : 0;
    const int cy = fy >= 0 ? (fy < _ny ? static_cast<int>(fy) : _ny - 1) : 0;
    return {cx, cy};
}

size_t SpatialIndex::Count() {
    Sync();
    return _listed;
}

Component* SpatialIndex::Closest(Vec3 origin) {
    Sync();
    uint32_t best = std::numeric_limits<uint32_t>::max();
    float bestD = std::numeric_limits<float>::infinity();
    auto consider = [&](uint32_t i) {
        const float d = (_entries[i].position - origin).SqrLength();
        if (d < bestD || (d == bestD && i < best && best != std::numeric_limits<uint32_t>::max())) {
            bestD = d;
            best = i;
        }
    };
    if (_listed <= kFewToScan) {
        // A handful: a plain look at each costs less than the rings.
        for (uint32_t i = 0; i < _entries.size(); ++i)
            if (_entries[i].cell != kUnplaced) consider(i);
        return best == std::numeric_limits<uint32_t>::max() ? nullptr : _entries[best].component;
    }
    for (uint32_t i : _outside) consider(i);
    if (_nx > 0) {
        // Rings of cells around the origin's cell (clamped onto the grid): every cell of ring r lies at least
        // (r - 1) cells away, so once that is farther than the best found, nothing further out can beat it.
        const auto [cx, cy] = GridCell(origin);
        const int rings = std::max({cx, _nx - 1 - cx, cy, _ny - 1 - cy});
        for (int r = 0; r <= rings; ++r) {
            if (r >= 2 && best != std::numeric_limits<uint32_t>::max()) {
                const float bound = Under(static_cast<float>(r - 1) * _cell);
                if (bound * bound > bestD * (1.f + 1e-5f)) break;
            }
            ForRing(cx, cy, r, consider);
        }
    }
    return best == std::numeric_limits<uint32_t>::max() ? nullptr : _entries[best].component;
}

void SpatialIndex::Nearest(Vec3 origin, size_t k, std::vector<Found>& out) {
    Sync();
    out.clear();
    if (k == 0 || _listed == 0) return;
    _scratch.clear();
    auto take = [&](uint32_t i) { _scratch.push_back(i); };
    auto byDistance = [&](uint32_t a, uint32_t b) {
        const float da = (_entries[a].position - origin).SqrLength(), db = (_entries[b].position - origin).SqrLength();
        return da != db ? da < db : a < b;
    };
    if (k >= _listed || _nx == 0 || _listed <= kFewToScan) {
        for (uint32_t i = 0; i < _entries.size(); ++i)
            if (_entries[i].cell != kUnplaced) take(i);
    } else {
        for (uint32_t i : _outside) take(i);
        const auto [cx, cy] = GridCell(origin);
        const int rings = std::max({cx, _nx - 1 - cx, cy, _ny - 1 - cy});
        for (int r = 0; r <= rings; ++r) {
            ForRing(cx, cy, r, take);
            if (_scratch.size() < k) continue;
            // Everything not yet taken lies at least r cells away: enough when k taken ones are nearer than that.
            const float bound = Under(static_cast<float>(r) * _cell);
            const float limit = bound * bound / (1.f + 1e-5f);
            size_t nearer = 0;
            for (uint32_t i : _scratch)
                if ((_entries[i].position - origin).SqrLength() <= limit) ++nearer;
            if (nearer >= k) break;
        }
    }
    const size_t n = std::min(k, _scratch.size());
    std::partial_sort(_scratch.begin(), _scratch.begin() + static_cast<std::ptrdiff_t>(n), _scratch.end(), byDistance);
    out.reserve(n);
    for (size_t j = 0; j < n; ++j) {
        const Entry& e = _entries[_scratch[j]];
        out.push_back({e.component, e.position, (e.position - origin).SqrLength()});
    }
}

void SpatialIndex::Within(Vec2 lo, Vec2 hi, std::vector<Found>& out) {
    Sync();
    out.clear();
    _scratch.clear();
    auto inBox = [&](uint32_t i) {
        const Vec3 p = _entries[i].position;
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    };
    if (!(lo.x <= hi.x && lo.y <= hi.y)) return;  // an empty box (or one that is not a number)
    if (_listed <= kFewToScan) {
        for (uint32_t i = 0; i < _entries.size(); ++i)
            if (_entries[i].cell != kUnplaced && inBox(i)) _scratch.push_back(i);
    } else {
        for (uint32_t i : _outside) _scratch.push_back(i);
    }
    if (_nx > 0 && _listed > kFewToScan) {
        // One cell more on each side, so rounding at a border never leaves one out.
        auto cellOf = [&](float v, float origin, int n) {
            const float f = std::floor((v - origin) / _cell);
            return f < 0 ? 0 : (f >= static_cast<float>(n) ? n - 1 : static_cast<int>(f));
        };
        const int x0 = std::max(cellOf(lo.x, _origin.x, _nx) - 1, 0), x1 = std::min(cellOf(hi.x, _origin.x, _nx) + 1, _nx - 1);
        const int y0 = std::max(cellOf(lo.y, _origin.y, _ny) - 1, 0), y1 = std::min(cellOf(hi.y, _origin.y, _ny) + 1, _ny - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (uint32_t i : _cells[static_cast<size_t>(y * _nx + x)])
                    if (inBox(i)) _scratch.push_back(i);
    }
    std::sort(_scratch.begin(), _scratch.end());
    out.reserve(_scratch.size());
    for (uint32_t i : _scratch) out.push_back({_entries[i].component, _entries[i].position, 0.f});
}

}  // namespace engine
