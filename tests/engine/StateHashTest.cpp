// SPDX-License-Identifier: MIT
// The state hash of a run: its byte stream, what it covers (objects in creation order, the time scale, the store)
// and what it leaves out (user-interface layout, sub-1/1024 differences, the order keys were written in).
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/core/Scene.h"
#include "engine/boot/RunStateHash.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

TEST(StateHashTest, FnvOverTheCanonicalStream) {
    StateHasher empty;
    EXPECT_EQ(empty.value(), 0xcbf29ce484222325ull);  // FNV-1a 64 offset basis
    StateHasher a;
    a.Bytes("a", 1);
    EXPECT_EQ(a.value(), 0xaf63dc4c8601ec8cull);  // the published FNV-1a 64 value of "a"

    // Strings carry their length, so moving a boundary changes the hash.
    StateHasher ab, a_b;
    ab.String("ab");
    ab.String("");
    a_b.String("a");
    a_b.String("b");
    EXPECT_NE(ab.value(), a_b.value());

    // Floats are rounded to 1/1024: nearby values agree, a step apart they differ; -0 is 0.
    auto rounded = [](float v) {
        StateHasher h;
        h.Rounded(v);
        return h.value();
    };
    EXPECT_EQ(rounded(1.0f), rounded(1.0f + 1e-5f));
    EXPECT_EQ(rounded(0.0f), rounded(-0.0f));
    EXPECT_NE(rounded(1.0f), rounded(1.0f + 1.f / 1024));
    EXPECT_NE(rounded(std::numeric_limits<float>::infinity()), rounded(-std::numeric_limits<float>::infinity()));

    EXPECT_EQ(StateHashLine(0x0123456789abcdefull), "state-hash 0123456789abcdef");
    EXPECT_EQ(StateHashLine(1), "state-hash 0000000000000001");
}

TEST(StateHashTest, CoversWorldObjectsAndTheStoreButNotLayout) {
    auto rt = MakeRuntime(3);
    Scene& scene = *rt->activeScene();
    GameObject* unit = scene.CreateObject("Unit");
    GameObject* sword = scene.CreateObject("Sword", unit);
    GameObject* panel = scene.CreateObject("Panel");
    panel->AddComponent<RectTransform>();
    GameObject* label = scene.CreateObject("Label", panel);
    Prefs& prefs = rt->prefs();
    prefs.SetInt("gold", 5);
    prefs.SetString("Hero_Wizard", "Wizard");
    const uint64_t base = StateHash(*rt);
    EXPECT_EQ(StateHash(*rt), base);

    struct Case {
        const char* what;
        std::function<void()> change, undo;
        bool counts;
    };
    const Case cases[] = {
        {"world position by a step", [&] { unit->SetLocalPosition({1.f / 1024, 0, 0}); },
         [&] { unit->SetLocalPosition({}); }, true},
        {"a child's world position through its parent", [&] { unit->SetLocalPosition({0, 0, 0.5f}); },
         [&] { unit->SetLocalPosition({}); }, true},
        {"world position below the rounding", [&] { sword->SetLocalPosition({1e-5f, 0, 0}); },
         [&] { sword->SetLocalPosition({}); }, false},
        {"active flag", [&] { sword->SetActive(false); }, [&] { sword->SetActive(true); }, true},
        {"a name in the path", [&] { sword->SetName("Shield"); }, [&] { sword->SetName("Sword"); }, true},
        {"user-interface position", [&] { panel->SetLocalPosition({300, 40, 0}); },
         [&] { panel->SetLocalPosition({}); }, false},
        {"position of an object under the user interface", [&] { label->SetLocalPosition({12, 0, 0}); },
         [&] { label->SetLocalPosition({}); }, false},
        {"time scale", [&] { rt->time().timeScale = 0; }, [&] { rt->time().timeScale = 1; }, true},
        {"an int in the store", [&] { prefs.SetInt("gold", 6); }, [&] { prefs.SetInt("gold", 5); }, true},
        {"a value's type in the store", [&] { prefs.SetString("gold", "5"); }, [&] { prefs.SetInt("gold", 5); },
         true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(StateHash(*rt) != base, c.counts) << c.what;
        c.undo();
        EXPECT_EQ(StateHash(*rt), base) << c.what << " (undone)";
    }

    // An object waiting to be destroyed is already out; once gone the hash stays without it.
    GameObject* extra = scene.CreateObject("Coin");
    const uint64_t withCoin = StateHash(*rt);
    EXPECT_NE(withCoin, base);
    scene.Destroy(*extra);
    EXPECT_EQ(StateHash(*rt), base);
}

TEST(StateHashTest, StoreOrderDoesNotMatterButObjectOrderDoes) {
    auto a = MakeRuntime(1), b = MakeRuntime(1);
    a->prefs().SetInt("x", 1);
    a->prefs().SetInt("y", 2);
    b->prefs().SetInt("y", 2);
    b->prefs().SetInt("x", 1);
    EXPECT_EQ(StateHash(*a), StateHash(*b));

    // Objects count in creation order: the same two objects made the other way round are another state.
    a->activeScene()->CreateObject("Left")->SetLocalPosition({-1, 0, 0});
    a->activeScene()->CreateObject("Right")->SetLocalPosition({1, 0, 0});
    b->activeScene()->CreateObject("Right")->SetLocalPosition({1, 0, 0});
    b->activeScene()->CreateObject("Left")->SetLocalPosition({-1, 0, 0});
    EXPECT_NE(StateHash(*a), StateHash(*b));
}
