// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Scripts/shared/SoundManager.h"
#include "engine/audio/AudioOut.h"
#include "tests/support/Harness.h"

using namespace game;

namespace {

// Loads a scene with two sound managers and checks which one stays, which clip a repeated sound
// kind plays, and what happens for a kind without a clip. The recording audio output keeps each
// played clip path in call order, so the test reads results from it and from the captured log.
const char* kScene = R"({"objects": [
    {"name": "sounds", "id": "s", "components": [
        {"type": "AudioSource"},
        {"type": "SoundManager", "sfxSource": "#s", "sounds": [
            {"name": "first click", "type": "Click", "clip": "sound:click"},
            {"name": "second click", "type": "Click", "clip": "sound:reward"},
            {"name": "fire", "type": "Fire", "clip": "sound:fire"}]}]},
    {"name": "second manager", "id": "t", "components": [
        {"type": "AudioSource"},
        {"type": "SoundManager", "sfxSource": "#t", "sounds": [{"type": "Shoot", "clip": "sound:shoot"}]}]}
]})";

TEST(SoundManager, FirstEntryWinsSecondManagerGoesAndMissingKindsWarn) {
    auto rt = testing_support::MakeGameRuntime(1);
    testing_support::LoadFixtureScene(*rt, kScene);
    auto* out = dynamic_cast<engine::RecordingAudioOut*>(&rt->audio());
    SoundManager* first = SoundManager::Instance(*rt);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "sounds");
    // Loading only marks the duplicate for destruction; the object can still be found until the
    // next frame step, so the null check comes after Step.
    EXPECT_TRUE(rt->activeScene()->FindObject("second manager")->IsDestroying());
    testing_support::Step(*rt);
    EXPECT_EQ(rt->activeScene()->FindObject("second manager"), nullptr);

    first->PlayClick();
    SoundManager::PlayThrough(*rt, SoundType::Fire);
    first->PlaySound(SoundType::Shoot);  // only the removed manager had a Shoot clip
    // Three calls leave two records, since Shoot only logs a warning. Finding click.wav at index 0
    // shows that the first Click entry beat the later sound:reward one.
    ASSERT_EQ(out->Played().size(), 2u);
    EXPECT_NE(out->Played()[0].clipPath.find("click.wav"), std::string::npos);
    EXPECT_NE(out->Played()[1].clipPath.find("fire.wav"), std::string::npos);
    EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Warning, "Sound not found: Shoot"));
}

}  // namespace
