// SPDX-License-Identifier: MIT
// The sounds of the moments that matter, played through the sound settings: the win's fanfare and a star for each
// star, the loss's jingle, coins landing, fortress hits, and the lobby's daily reward and chests.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/lobby/ArenaRoad.h"
#include "Scripts/AutoPlayer.h"
#include "Scripts/lobby/DailyReward.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/audio/AudioOut.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

namespace {

// Counts the recorded clips whose path ends in `file`. The leading slash in the callers' names
// makes the whole file name match. For "audio/star.wav", 14 characters, and "/star.wav", 9, the
// comparison starts at 5. The size check comes first because a shorter path would make the
// unsigned subtraction wrap and compare() throw.
long long Count(engine::Runtime& rt, const std::string& file) {
    const auto& played = dynamic_cast<engine::RecordingAudioOut*>(&rt.audio())->Played();
    return std::count_if(played.begin(), played.end(), [&](const auto& r) {
        return r.clipPath.size() >= file.size() && r.clipPath.compare(r.clipPath.size() - file.size(), file.size(), file) == 0;
    });
}

TEST(MomentSounds, AWonBattleRingsItsFanfareAStarEachCoinsAndHits) {
    auto rt = testing_support::MakeGameRuntime(7);
    testing_support::SeedFirstLobbyVisit(*rt);
    rt->AddService(std::make_unique<game::AutoPlayer>(*rt, game::AutoPlayer::Policy::First));
    rt->LoadSceneNow("Game");
    game::GameManager* gm = nullptr;
    for (int i = 0; i < 60 * 120; ++i) {
        testing_support::Step(*rt);
        gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
        const game::UIManager* ui = gm ? gm->uIManager.get() : nullptr;
        // Stops only once every earned star is on show; stopping at the win board alone could
        // count too few star sounds.
        if (ui && ui->winBoard->activeSelf() && ui->starsShown() == gm->stars()) break;
    }
    // Also catches a battle that ran out of its 7200 steps without a win.
    ASSERT_TRUE(gm && gm->winStarted());
    ASSERT_GE(gm->stars(), 1);
    EXPECT_EQ(Count(*rt, "/win.wav"), 1);
    EXPECT_EQ(Count(*rt, "/star.wav"), gm->stars());
    EXPECT_GT(Count(*rt, "/coin.wav"), 0);
    EXPECT_GT(Count(*rt, "/shoot.wav"), 0);
    // The hit sound must play exactly when health was lost, so the check holds for a flawless win
    // too.
    EXPECT_EQ(Count(*rt, "/fortress_hit.wav") > 0, gm->health < gm->startHealth());
    EXPECT_EQ(Count(*rt, "/defeat.wav"), 0);
}

TEST(MomentSounds, TheDailyRewardAndAChestSoundOnlyWithTheEffectsOn) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "effects on" : "effects off");
        Lobby l(
            [&](engine::Prefs& p) {
                p.SetString("levelStars", "[3,3,3,1]");
                // With effects on the key stays unwritten, so sound must be on by default.
                if (!on) p.SetInt("soundOn", 0);
            },
            "", true);
        l.Seconds(0.5f);
        ASSERT_TRUE(l.Tap("dailyCanvas/dailyClaim"));
        l.Seconds(0.2f);
        game::ArenaRoad& road = *l.rt->activeScene()->FindObjectOfType<game::ArenaRoad>();
        ASSERT_TRUE(road.OpenStarChest());
        road.TapChest();
        // With effects off both counts must be zero, although the claim and the chest still work.
        EXPECT_EQ(Count(*l.rt, "/reward.wav") > 0, on);
        EXPECT_EQ(Count(*l.rt, "/chest_open.wav"), on ? 1 : 0);
    }
}

}  // namespace
