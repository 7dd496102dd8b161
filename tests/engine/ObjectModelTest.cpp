// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/audio/AudioOut.h"
#include "engine/core/Event.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"
#include "tests/support/TracedTest.h"

using namespace engine;
using testing_support::LoadFixtureScene;
using testing_support::Step;
using testing_support::Trace;

namespace {

/// Records every hook it receives as "name:Hook".
class Tracer : public Component {
public:
    // The fields listed here are the ones scene text can set and a clone copies. A field left out,
    // like _private, keeps its initial value in a clone.
    static void Describe(FieldTable& t) {
        t.Add("label", &Tracer::label);
        t.Add("buddy", &Tracer::buddy);
        t.Add("numbers", &Tracer::numbers);
    }
    // A "?" in a trace means that the hook ran before the label was set.
    std::string label = "?";
    Ref<Tracer> buddy;
    std::vector<int> numbers;
    int _private = 0;  // never authored: a clone starts at 0

    void Log(const char* hook) { Trace(label + ":" + hook); }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void OnDisable() override { Log("OnDisable"); }
    // The clip gives the hook a visible effect on the audio device, so a test can tell whether the
    // device still exists while objects are being destroyed.
    void OnDestroy() override {
        Log("OnDestroy");
        runtime().audio().Play(label + ".wav", 1);
    }
};

/// A window's sound device as a trace: it plays only while its window is open.
struct TracedWindow {
    // Runs when the last shared owner lets go, which puts the moment of closing into the same
    // trace as the hooks.
    ~TracedWindow() { Trace("window closed"); }
};
class TracedAudio : public AudioOut {
public:
    void Play(const std::string& clip, float) override { Trace("play " + clip); }
    void SetPaused(bool) override {}
    bool IsPaused() const override { return false; }
};

class ObjectModel : public testing_support::TracedTest {
protected:
    ObjectModel() : TracedTest(3) {}
    // Registration has to come before a test loads scene text that names Tracer.
    void SetUp() override {
        TracedTest::SetUp();
        rt->registry().RegisterComponent<Tracer>("Tracer");
    }
};

TEST_F(ObjectModel, HookOrderAcrossCreationActivationAndDestruction) {
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "a", "components": [{"type": "Tracer", "label": "a"}],
         "children": [{"name": "b", "active": false, "components": [{"type": "Tracer", "label": "b"}]}]}
    ]})");
    EXPECT_EQ(trace, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));  // b is inactive: not woken
    trace.clear();
    Step(*rt);
    // Start waits for the first step and runs just before the first Update, in that same step.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:Start", "a:Update"}));
    trace.clear();
    GameObject* a = scene().FindObject("a");
    a->FindChild("b")->SetActive(true);
    // Waking happens inside SetActive, without waiting for a step; only Start is left for later.
    EXPECT_EQ(trace, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
    trace.clear();
    a->SetActive(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:OnDisable", "b:OnDisable"}));
    a->SetActive(true);
    trace.clear();
    // Destroy only marks the object. b has not had a step while active, so its Start is still due
    // and runs before the hooks that tear it down; a has started already and does not start again.
    scene().Destroy(*a);
    Step(*rt);
    // b starts in this frame; a updates; then children first at the end of the frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"b:Start", "a:Update", "b:Update", "b:OnDisable", "b:OnDestroy",
                                                "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(ObjectModel, AComponentAddedDuringStartStartsNextFrameAfterThoseStillWaiting) {
    // Adds a component while the start pass is running, to show that the pass does not pick up
    // what is added during it.
    struct Adder : Component {
        static void Describe(FieldTable&) {}
        void Start() override {
            Trace("adder:Start");
            gameObject().AddComponent<Tracer>()->label = "late";
        }
    };
    rt->registry().RegisterComponent<Adder>("Adder");
    GameObject* waiting = scene().CreateObject("waiting");
    // Being inactive keeps the tracer from waking inside AddComponent, so its label is already set
    // when Awake finally runs.
    waiting->SetActive(false);
    waiting->AddComponent<Tracer>()->label = "waiting";
    scene().CreateObject("adder")->AddComponent<Adder>();
    Step(*rt);
    // The new tracer wakes inside AddComponent, before it gets its label, and does not start in this pass.
    EXPECT_EQ(trace, (std::vector<std::string>{"adder:Start", "?:Awake", "?:OnEnable"}));
    trace.clear();
    waiting->SetActive(true);
    Step(*rt);
    // The waiting tracer was created before the late one and keeps its earlier place in both
    // passes, although it became active later.
    EXPECT_EQ(trace, (std::vector<std::string>{"waiting:Awake", "waiting:OnEnable", "waiting:Start", "late:Start",
                                                "waiting:Update", "late:Update"}));
    trace.clear();
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"waiting:Update", "late:Update"}));  // each starts once
}

TEST_F(ObjectModel, RefGoesMissingAtTheEndOfTheFrameNotBefore) {
    GameObject* go = scene().CreateObject("unit");
    auto* t = go->AddComponent<Tracer>();
    Ref<GameObject> ref(go);
    Ref<Tracer> cref(t);
    // After the Step below, the raw pointers go and t must not be used; from then on only the Refs
    // can tell that the object is gone.
    scene().Destroy(*go);
    EXPECT_TRUE(go->IsDestroying());
    EXPECT_EQ(ref.get(), go);
    EXPECT_EQ(scene().FindObjectsOfType<Tracer>().size(), 1u);  // still found until the frame ends
    Step(*rt);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(cref.get(), nullptr);
    // A missing reference differs from a null one: get() gives nullptr, but the Ref still records
    // that it once pointed at something.
    EXPECT_FALSE(ref.IsNull());
    EXPECT_TRUE(scene().FindObjectsOfType<Tracer>().empty());
    // A new object reusing the slot does not revive the old reference.
    scene().CreateObject("other");
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ObjectModel, CloneCopiesAuthoredFieldsRemapsInnerReferencesAndKeepsOuterOnes) {
    // The root's buddy names "#kid", which appears later in the text, so references can be
    // resolved only once the objects exist. The kid's buddy points outside the tree that is
    // cloned.
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "outside", "id": "out", "components": [{"type": "Tracer", "label": "out"}]},
        {"name": "root", "id": "r", "position": [1, 2, 0], "components": [{"type": "Tracer", "label": "root", "buddy": "#kid", "numbers": [1, 2]}],
         "children": [{"name": "kid", "id": "kid", "components": [{"type": "Tracer", "label": "kid", "buddy": "#out"}]}]}
    ]})");
    GameObject* root = scene().FindObject("root");
    // Changed from its initial 0, so that the check on the copy can tell a copied value from a
    // fresh one.
    root->GetComponent<Tracer>()->_private = 42;
    GameObject* copy = scene().Instantiate(*root, Vec3{5, 6, 0}, 90.f, nullptr);
    auto* ct = copy->GetComponent<Tracer>();
    GameObject* kidCopy = copy->FindChild("kid");
    ASSERT_NE(kidCopy, nullptr);
    EXPECT_EQ(ct->label, "root");
    EXPECT_EQ(ct->numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(ct->_private, 0);
    EXPECT_EQ(ct->buddy.get(), kidCopy->GetComponent<Tracer>());             // inside the copy: remapped
    // The outside object has no counterpart in the copy, so this reference still leads to the
    // original.
    EXPECT_EQ(kidCopy->GetComponent<Tracer>()->buddy.get(), scene().FindObject("outside")->GetComponent<Tracer>());
    EXPECT_FLOAT_EQ(copy->position().x, 5);
    EXPECT_FLOAT_EQ(copy->rotation(), 90);
    // The kid is the last object of the original tree, so the copy is listed after everything
    // loaded before it.
    EXPECT_GT(copy->ListingSeq(), root->FindChild("kid")->ListingSeq());
}

TEST_F(ObjectModel, AwakeSeesTheSpawnPosition) {
    struct Spy : Component {
        static void Describe(FieldTable&) {}
        Vec3 seen;
        void Awake() override { seen = gameObject().position(); }
    };
    rt->registry().RegisterComponent<Spy>("Spy");
    GameObject* proto = rt->templates().CreateObject("proto");
    proto->AddComponent<Spy>();
    GameObject* parent = scene().CreateObject("parent");
    parent->SetPosition({10, 0, 0});
    // The given position is in world space even with a parent: 3 under a parent at 10 becomes a
    // local x of 3 - 10 = -7. It has to be set before Awake runs for the Spy to see it.
    GameObject* go = scene().Instantiate(*proto, Vec3{3, 4, 0}, 0, parent);
    EXPECT_FLOAT_EQ(go->GetComponent<Spy>()->seen.x, 3);
    EXPECT_FLOAT_EQ(go->localPosition().x, -7);
}

TEST_F(ObjectModel, QueriesFollowListingOrderAndSkipInactive) {
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "e1", "tag": "Enemy", "components": [{"type": "Tracer", "label": "1"}]},
        {"name": "e2", "tag": "Enemy", "active": false, "components": [{"type": "Tracer", "label": "2"}]},
        {"name": "e3", "tag": "Enemy", "components": [{"type": "Tracer", "label": "3"}]}
    ]})");
    // Its name would sort first but it is created last, so finding it at the end shows that names
    // do not decide the order.
    GameObject* late = scene().CreateObject("e0");
    late->SetTag("Enemy");
    auto labels = [](const std::vector<Tracer*>& v) {
        std::string s;
        for (auto* t : v) s += t->label;
        return s;
    };
    EXPECT_EQ(labels(scene().FindObjectsOfType<Tracer>()), "13");
    EXPECT_EQ(labels(scene().FindObjectsOfType<Tracer>(true)), "123");
    auto tagged = scene().FindObjectsWithTag("Enemy");
    // Four objects carry the tag; e2 is inactive and is skipped, leaving e1, e3 and e0.
    ASSERT_EQ(tagged.size(), 3u);
    EXPECT_EQ(tagged[0]->name(), "e1");
    EXPECT_EQ(tagged[2]->name(), "e0");
    // A query covers its own scene only, so the templates know nothing of these tracers.
    EXPECT_EQ(rt->templates().FindObjectsOfType<Tracer>().size(), 0u);
}

TEST_F(ObjectModel, TransformsComposeThroughParents) {
    GameObject* p = scene().CreateObject("p");
    p->SetLocalPosition({1, 0, 0});
    p->SetLocalRotation(90);
    p->SetLocalScale({2, 2, 1});
    GameObject* c = scene().CreateObject("c", p);
    c->SetLocalPosition({1, 0, 0.5f});
    // The local offset (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2), then moved by
    // the parent's (1, 0) to (1, 2). The z scale is 1, so z stays 0.5.
    EXPECT_NEAR(c->position().x, 1, 1e-5);
    EXPECT_NEAR(c->position().y, 2, 1e-5);
    EXPECT_NEAR(c->position().z, 0.5f, 1e-5);
    EXPECT_NEAR(c->lossyScale().x, 2, 1e-5);
    // Setting a world position runs the same chain backwards: (3, 3) less (1, 0) is (2, 3), turned
    // back to (3, -2) and halved to a local (1.5, -1).
    c->SetPosition({3, 3, 0});
    EXPECT_NEAR(c->position().x, 3, 1e-5);
    EXPECT_NEAR(c->position().y, 3, 1e-5);
    // Leaving the parent keeps the world placement, so the 90 degrees that came from the parent
    // become the child's own.
    c->SetParent(nullptr);
    EXPECT_NEAR(c->position().x, 3, 1e-5);
    EXPECT_NEAR(c->rotation(), 90, 1e-5);
}

TEST_F(ObjectModel, PluggedBackendsOutliveTheLastSceneAndArePluggedOnceBeforeTheFirstFrame) {
    Backends window;
    window.owner = std::make_shared<TracedWindow>();
    window.audio = std::make_shared<TracedAudio>();
    // Moved rather than copied: a pointer kept by the test would hold the window open past
    // rt.reset(), and its closing line would be missing from the trace.
    rt->Plug(std::move(window));
    EXPECT_NE(dynamic_cast<TracedAudio*>(&rt->audio()), nullptr);
    EXPECT_EQ(rt->presenter(), nullptr) << "a slot not given keeps its headless default";
    // Even an empty set of backends counts as a second plug.
    EXPECT_THROW(rt->Plug({}), std::logic_error);
    LoadFixtureScene(*rt, R"({"objects": [{"name": "a", "components": [{"type": "Tracer", "label": "a"}]}]})");
    Step(*rt);
    trace.clear();
    rt.reset();
    // The last scene's hooks still reach the device; the window closes only after them.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy", "play a.wav", "window closed"}));

    auto late = testing_support::MakeRuntime();
    Step(*late);
    EXPECT_THROW(late->Plug({}), std::logic_error) << "the backends come before the first frame";
}

TEST(Event, ThrowingListenerIsSkippedAndTokenUnsubscribes) {
    // Declared before the event, which holds a pointer to it, so that it is destroyed after the
    // event.
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    Event<int> ev(&log);
    int sum = 0;
    // The returned token owns the subscription and must be kept for as long as the listener should
    // hear.
    auto a = ev.Subscribe([&](int v) { sum += v; });
    auto b = ev.Subscribe([&](int) { throw std::runtime_error("boom"); });
    auto c = ev.Subscribe([&](int v) { sum += 10 * v; });
    ev.Invoke(1);
    // 1 from the first listener and 10 from the third: the throw between them did not stop the
    // round.
    EXPECT_EQ(sum, 11);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "boom"));
    c.Reset();
    ev.Invoke(1);
    EXPECT_EQ(sum, 12);
    { auto gone = std::move(a); }
    ev.Invoke(1);
    // The block above moved the token into a local that ended with it, so the first listener is
    // gone too and the sum stays at 12.
    EXPECT_EQ(sum, 12);
    // The one left is the listener that throws; failing does not unsubscribe it.
    EXPECT_EQ(ev.ListenerCount(), 1u);
}

TEST(Event, ClassEventsBelongToTheirRuntime) {
    // The tag type picks the class event, and its nested Event alias gives the event's argument
    // type.
    struct Tag {
        using Event = engine::Event<int>;
    };
    auto rt1 = testing_support::MakeRuntime();
    int heard = 0;
    auto sub = rt1->ClassEvent<Tag>().Subscribe([&](int) { ++heard; });
    auto rt2 = testing_support::MakeRuntime();
    rt2->ClassEvent<Tag>().Invoke(1);
    EXPECT_EQ(heard, 0);
    rt1->ClassEvent<Tag>().Invoke(1);
    EXPECT_EQ(heard, 1);
    rt1.reset();
    sub.Reset();  // outliving the runtime is safe
}

// The runtime's scene-change and quit events take any number of listeners: one more never replaces the store's
// checkpoint, and a listener that throws is skipped.
TEST(Event, SceneChangeAndQuitHearEveryListenerBesideTheStoresCheckpoint) {
    const std::string dir = testing_support::TempDir("save");
    auto rt = testing_support::MakeGameRuntime(1, dir);
    int changes = 0, quits = 0;
    auto a = rt->onSceneChange.Subscribe([&] { ++changes; });
    // Throws on every scene change, so the checks below also show that the count and the
    // checkpoint survive a failing neighbour.
    auto b = rt->onSceneChange.Subscribe([] { throw std::runtime_error("listener fault"); });
    auto c = rt->onQuit.Subscribe([&] { ++quits; });
    rt->prefs().SetInt("gold", 41);
    rt->prefs().Save();
    LoadFixtureScene(*rt, R"({"objects": []})");
    EXPECT_EQ(changes, 1);
    // The store's own listener checkpointed: progress.db alone, without its journal, holds the save.
    const std::string copy = testing_support::TempDir("copy");
    std::filesystem::copy_file(dir + "/progress.db", copy + "/progress.db");
    {
        engine::Log log;
        // Opens the copy, because the runtime still has the original store open.
        engine::Prefs copied(log, copy);
        EXPECT_EQ(copied.GetInt("gold"), 41);
    }
    // A new value sets this checkpoint apart from the earlier one: a copy still holding 41 would
    // mean that quitting wrote nothing.
    rt->prefs().SetInt("gold", 42);
    rt->prefs().Save();
    rt->onQuit.Invoke();
    EXPECT_EQ(quits, 1);
    const std::string copy2 = testing_support::TempDir("copy2");
    std::filesystem::copy_file(dir + "/progress.db", copy2 + "/progress.db");
    engine::Log log;
    engine::Prefs copied(log, copy2);
    EXPECT_EQ(copied.GetInt("gold"), 42);
}

TEST(Random, RangesAndSeeding) {
    // The seeds are fixed, so the outcome is the same on every run: equal seeds must give equal
    // sequences and a different seed another one.
    Random a(7), b(7), c(8);
    std::vector<int> ra, rb, rc;
    for (int i = 0; i < 20; ++i) {
        ra.push_back(a.Range(0, 1000));
        rb.push_back(b.Range(0, 1000));
        rc.push_back(c.Range(0, 1000));
    }
    EXPECT_EQ(ra, rb);
    EXPECT_NE(ra, rc);
    Random r(1);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is excluded for integers, so only 3, 4 and 5 may come up, and both 3 and
        // 5 must be seen. For floats the check below lets the upper bound itself through.
        int v = r.Range(3, 6);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6);
        sawLow |= v == 3;
        sawHigh |= v == 5;
        float f = r.Range(-1.f, 1.f);
        EXPECT_GE(f, -1.f);
        EXPECT_LE(f, 1.f);
        Vec2 p = r.InsideUnitCircle();
        EXPECT_LE(p.SqrLength(), 1.f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty or reversed range returns its first argument, for integers and floats alike.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(r.Range(4.f, 1.f), 4.f);
}

}  // namespace
