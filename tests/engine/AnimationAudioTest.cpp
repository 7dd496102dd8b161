// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioOut.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

/// A one-second looping clip at 10 fps that moves child "card" from x 0 to x 2 and hides it in the second half.
AnimClip MakeClip(bool loop) {
    AnimClip c;
    c.length = 1;
    c.frameRate = 10;
    c.loop = loop;
    AnimTrack move;
    move.path = "card";
    move.property = AnimProperty::Position;
    AnimKey a, b;
    a.time = 0;
    // Only x differs between the two keys, so the expected x is simply twice the clip time in
    // seconds.
    a.value = {0, 0, 0};
    b.time = 1;
    b.value = {2, 0, 0};
    move.keys = {a, b};
    AnimTrack show;
    show.path = "card";
    show.property = AnimProperty::Active;
    AnimKey on, off;
    on.time = 0;
    on.on = true;
    // Active is a switch, not a blend: the card stays on until 0.5 s and is off from there to the
    // end of the clip.
    off.time = 0.5f;
    off.on = false;
    show.keys = {on, off};
    c.tracks = {move, show};
    return c;
}

// Puts the Animator on "deck" and the moved object below it, because a track's path is looked up
// from the Animator's own object. Play gets a pointer to the clip, which is why the clip is a
// member and not a local of the constructor.
struct AnimFixture {
    std::unique_ptr<Runtime> rt = testing_support::MakeRuntime();
    AnimClip clip;
    Animator* anim = nullptr;
    GameObject* card = nullptr;
    explicit AnimFixture(bool loop = true) : clip(MakeClip(loop)) {
        GameObject* deck = rt->activeScene()->CreateObject("deck");
        card = rt->activeScene()->CreateObject("card", deck);
        anim = deck->AddComponent<Animator>();
        anim->Play(&clip);
    }
};

TEST(Animation, NormalizedTimeSpeedAndLooping) {
    AnimFixture f;
    testing_support::Step(*f.rt, 15);  // 0.25 s
    EXPECT_NEAR(f.anim->GetCurrentState(0).normalizedTime, 0.25f, 1e-3);
    EXPECT_NEAR(f.card->localPosition().x, 0.5f, 1e-3);
    f.anim->speed = 2;
    // 15 frames at double speed add 0.5 to 0.25. At 0.75 the clip is past the key at 0.5 s, so the
    // card is hidden.
    testing_support::Step(*f.rt, 15);  // +0.5 clip seconds
    EXPECT_NEAR(f.anim->GetCurrentState(0).normalizedTime, 0.75f, 1e-3);
    EXPECT_FALSE(f.card->activeSelf());
    f.anim->speed = 0;
    testing_support::Step(*f.rt, 30);
    EXPECT_NEAR(f.anim->GetCurrentState(0).normalizedTime, 0.75f, 1e-3);  // speed 0 holds
    f.anim->speed = 1;
    // 30 frames add 0.5 to 0.75. The state reports 1.25, but the tracks are sampled at 0.25, which
    // puts x back at 0.5 and shows the card again.
    testing_support::Step(*f.rt, 30);  // past the loop end
    EXPECT_NEAR(f.anim->GetCurrentState(0).normalizedTime, 1.25f, 1e-3);  // whole loops plus the fraction
    EXPECT_NEAR(f.card->localPosition().x, 0.5f, 1e-3);
    EXPECT_TRUE(f.card->activeSelf());
    ASSERT_EQ(f.anim->GetCurrentClips(0).size(), 1u);
    EXPECT_TRUE(f.anim->GetCurrentClips(0)[0]->loop);
}

TEST(Animation, ScaledStopsAtTimeScaleZeroRealTimeRunsOn) {
    // Each fixture has its own runtime, so the two clocks and time scales don't touch each other.
    AnimFixture scaled, real;
    real.anim->updateMode = Animator::UpdateMode::UnscaledTime;
    scaled.rt->time().timeScale = 0;
    real.rt->time().timeScale = 0;
    testing_support::Step(*scaled.rt, 30);
    testing_support::Step(*real.rt, 30);
    EXPECT_NEAR(scaled.anim->GetCurrentState(0).normalizedTime, 0.f, 1e-6);
    EXPECT_NEAR(real.anim->GetCurrentState(0).normalizedTime, 0.5f, 1e-3);
}

TEST(Animation, NonLoopingClipStopsAtItsEnd) {
    AnimFixture f(false);
    // 120 frames are two seconds, twice the clip's length: the time must stay at 1 and the card at
    // its last key.
    testing_support::Step(*f.rt, 120);
    EXPECT_FLOAT_EQ(f.anim->GetCurrentState(0).normalizedTime, 1.f);
    EXPECT_NEAR(f.card->localPosition().x, 2.f, 1e-4);
}

TEST(Animation, ASpriteTrackSwitchesToTheLastKeyReached) {
    // The sprites serve only as addresses to compare. They and the clip are declared before the
    // runtime, so they outlive the objects that point to them.
    Sprite idle, lift, strike, flash;
    AnimClip clip;
    clip.length = 1;
    clip.loop = false;
    AnimTrack frames;
    frames.property = AnimProperty::Sprite;  // on the player's own object
    auto key = [](float time, Sprite* sprite) {
        AnimKey k;
        k.time = time;
        k.sprite = sprite;
        return k;
    };
    // Two keys at 0.6 s: the later one in the list wins from then on.
    frames.keys = {key(0.25f, &idle), key(0.5f, &lift), key(0.6f, &strike), key(0.6f, &flash)};
    clip.tracks = {frames};

    auto rt = testing_support::MakeRuntime();
    GameObject* unit = rt->activeScene()->CreateObject("unit");
    auto* look = unit->AddComponent<SpriteRenderer>();
    unit->AddComponent<Animator>()->Play(&clip);
    struct Case {
        int frame;  // 60 frames a second
        const Sprite* shown;
    };
    // Frame 6 is 0.1 s, before the first key, and already shows that key's sprite. Frame 29 is
    // 0.483 s and 31 is 0.517 s, on either side of the key at 0.5; 35 and 37 do the same around
    // 0.6. Frame 90 is past the end and keeps the last sprite. Frames 30 and 36 fall right on a
    // key, where rounding could decide.
    const Case cases[] = {{6, &idle}, {15, &idle}, {29, &idle}, {31, &lift}, {35, &lift}, {37, &flash}, {90, &flash}};
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Step runs further frames, so it gets the distance from the last case; the cases must
        // stay in rising order.
        testing_support::Step(*rt, c.frame - at);
        at = c.frame;
        EXPECT_EQ(look->sprite.get(), c.shown);
    }
}

TEST(Audio, OneShotsAreRecordedAndTheGlobalPauseIsSeen) {
    auto rt = testing_support::MakeRuntime();
    auto* out = dynamic_cast<RecordingAudioOut*>(&rt->audio());
    ASSERT_NE(out, nullptr);
    auto* src = rt->activeScene()->CreateObject("sound")->AddComponent<AudioSource>();
    src->volume = 0.5f;
    AudioClip click{"click", "data/audio/click.wav"};
    // The recorded volume is the source's volume times the scale: 0.5 without a scale, 0.5 * 2 = 1
    // with a scale of 2.
    src->PlayOneShot(&click);
    src->PlayOneShot(&click, 2.f);  // clamped to 1
    SetAudioPaused(*rt, true);
    src->PlayOneShot(&click);
    // A null clip is ignored and leaves no record, so the count below is three and not four.
    src->PlayOneShot(nullptr);
    EXPECT_TRUE(IsAudioPaused(*rt));
    ASSERT_EQ(out->Played().size(), 3u);
    EXPECT_FLOAT_EQ(out->Played()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(out->Played()[1].volume, 1.f);
    EXPECT_TRUE(out->Played()[2].whilePaused);
    EXPECT_EQ(out->CountOf("data/audio/click.wav"), 3);
}

}  // namespace
