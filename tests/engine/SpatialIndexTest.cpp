// SPDX-License-Identifier: MIT
// The spatial index answers exactly what a scan of the scene's listing answers, ties included, while objects move
// (by themselves and with their parents), switch active, go and arrive between queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SpatialIndex.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

struct Marker : Component {
    static void Describe(FieldTable&) {}
};

class SpatialIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = testing_support::MakeRuntime(5);
        rt->registry().RegisterComponent<Marker>("Marker");
        testing_support::LoadFixtureScene(*rt, R"({"objects": []})");
        scene = rt->activeScene();
        for (int i = 0; i < 6; ++i) parents.push_back(scene->CreateObject("group"));
    }

    /// A point on a coarse lattice, so equal distances (ties) are common; now and then far off or at another depth.
    Vec3 Point() {
        std::uniform_int_distribution<int> lattice(-12, 12), odd(0, 39);
        Vec3 p{lattice(rng) * 0.25f, lattice(rng) * 0.5f, 0};
        int k = odd(rng);
        if (k == 0) p.x = 1e6f;                                      // far out of the field
        if (k == 1) p.z = 0.75f;                                     // another depth
        if (k == 2 && withNonNumbers) p.y = std::numeric_limits<float>::infinity();
        return p;
    }

    void Add() {
        std::uniform_int_distribution<int> where(-1, static_cast<int>(parents.size()) - 1);
        int w = where(rng);
        GameObject* go = scene->CreateObject("unit", w < 0 ? nullptr : parents[static_cast<size_t>(w)]);
        go->SetLocalPosition(Point());
        go->AddComponent<Marker>();
    }

    /// Moves, switches and removes some, adds a few; the removals take effect at once or at the frame's end.
    void Churn() {
        auto all = scene->FindObjectsOfType<Marker>(true);
        std::uniform_int_distribution<int> pick(0, 9);
        for (Marker* m : all) {
            GameObject& go = m->gameObject();
            switch (pick(rng)) {
                case 0: go.SetLocalPosition(Point()); break;
                case 1: go.SetActive(!go.activeSelf()); break;
                case 2: scene->Destroy(go); break;
                default: break;
            }
        }
        for (GameObject* p : parents) {
            if (pick(rng) < 3) p->SetLocalPosition({pick(rng) * 0.25f - 1, pick(rng) * 0.5f - 2, 0});
            if (pick(rng) == 0) p->SetActive(!p->activeSelf());
        }
        for (int i = pick(rng); i > 0; --i) Add();
        if (pick(rng) < 5) scene->ProcessDestroys();
    }

    float SqrDist(const Marker* m, Vec3 o) const { return Vec3::SqrDistance(m->gameObject().position(), o); }

    /// Queries from points on and off the lattice, each against a plain scan.
    void CheckQueries(SpatialIndex& index) {
        const auto listed = scene->FindObjectsOfType<Marker>();
        ASSERT_EQ(index.Count(), listed.size());
        std::uniform_int_distribution<int> lattice(-14, 14), kDist(1, 12);
        for (int q = 0; q < 12; ++q) {
            Vec3 o{lattice(rng) * 0.25f, lattice(rng) * 0.5f, q % 4 == 0 ? 0.5f : 0.f};
            if (q == 11) o = {40, -30, 0};  // far off the grid
            // The nearest: the first in listing order at the smallest distance.
            const Marker* best = nullptr;
            float bestD = std::numeric_limits<float>::infinity();
            for (const Marker* m : listed)
                if (float d = SqrDist(m, o); d < bestD) bestD = d, best = m;
            EXPECT_EQ(index.Closest(o), best) << "closest from (" << o.x << ", " << o.y << ")";
            // The k nearest: a stable sort by distance keeps listing order among ties.
            if (!withNonNumbers) {
                std::vector<const Marker*> sorted(listed.begin(), listed.end());
                std::stable_sort(sorted.begin(), sorted.end(),
                                 [&](const Marker* a, const Marker* b) { return SqrDist(a, o) < SqrDist(b, o); });
                const size_t k = static_cast<size_t>(kDist(rng)) * (q == 5 ? 100 : 1);
                sorted.resize(std::min(k, sorted.size()));
                std::vector<SpatialIndex::Found> found;
                index.Nearest(o, k, found);
                std::vector<const Marker*> got;
                for (auto& f : found) got.push_back(static_cast<const Marker*>(f.component));
                EXPECT_EQ(got, sorted) << "nearest " << k << " from (" << o.x << ", " << o.y << ")";
            }
            // Within a box: what lies inside, in listing order (the index may add far-off ones for the caller).
            const Vec2 lo{o.x - 0.6f, o.y - 0.5f}, hi{o.x + 0.3f, o.y + 1.0f};
            auto inside = [&](const Marker* m) {
                Vec3 p = m->gameObject().position();
                return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
            };
            std::vector<const Marker*> want;
            for (const Marker* m : listed)
                if (inside(m)) want.push_back(m);
            std::vector<SpatialIndex::Found> found;
            index.Within(lo, hi, found);
            std::vector<const Marker*> got;
            for (auto& f : found)
                if (inside(static_cast<const Marker*>(f.component))) got.push_back(static_cast<const Marker*>(f.component));
            EXPECT_EQ(got, want) << "within the box around (" << o.x << ", " << o.y << ")";
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](auto& a, auto& b) {
                return a.component->ListingSeq() < b.component->ListingSeq();
            }));
        }
    }

    void Run(uint32_t seed, int objects) {
        rng.seed(seed);
        for (int i = 0; i < objects; ++i) Add();
        SpatialIndex& index = scene->IndexOf<Marker>();
        for (int round = 0; round < 25 && !HasFailure(); ++round) {
            CheckQueries(index);
            Churn();
        }
    }

    std::unique_ptr<Runtime> rt;
    Scene* scene = nullptr;
    std::vector<GameObject*> parents;
    std::mt19937 rng;
    bool withNonNumbers = false;
};

TEST_F(SpatialIndexTest, MatchesAPlainScanWhileObjectsMoveComeAndGo) {
    for (auto [seed, objects] : {std::pair{1u, 3}, {2u, 40}, {3u, 300}}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Run(seed, objects);
        for (Marker* m : scene->FindObjectsOfType<Marker>(true)) scene->Destroy(m->gameObject());
        scene->ProcessDestroys();
    }
}

TEST_F(SpatialIndexTest, ObjectsAtInfinityAreNeverTheNearest) {
    withNonNumbers = true;
    Run(9, 120);
}

TEST_F(SpatialIndexTest, AnEmptySceneHasNoNearest) {
    SpatialIndex& index = scene->IndexOf<Marker>();
    EXPECT_EQ(index.Closest({0, 0, 0}), nullptr);
    std::vector<SpatialIndex::Found> found;
    index.Nearest({0, 0, 0}, 3, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(index.Count(), 0u);
}

}  // namespace
