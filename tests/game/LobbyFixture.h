// SPDX-License-Identifier: MIT
#pragma once
// The lobby scene as the player meets it, on an in-memory store seeded before the scene starts, with helpers to find
// its objects by their scene ids and to read the floating messages on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/shared/Calendar.h"
#include "Scripts/lobby/DailyReward.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/lobby/TutorialManager.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace lobby_test {

struct Lobby {
    std::unique_ptr<engine::Runtime> rt;

    /// Seeds the store (in memory unless a save folder is given), loads the real lobby scene and runs its first
    /// frame (Start). Today's daily reward counts as claimed, so that its board stays out of the way, unless
    /// dailyOffered is set.
    explicit Lobby(const std::function<void(engine::Prefs&)>& seed = {}, const std::string& saveDir = "",
                   bool dailyOffered = false)
        : rt(testing_support::MakeGameRuntime(1, saveDir)) {
        rt->Provide(std::make_shared<game::Calendar>("2027-03-01"));
        if (!dailyOffered) {
            prefs().SetInt(game::DailyReward::PrefDailyStreak, 1);
            prefs().SetString(game::DailyReward::PrefDailyLastDay, "2027-03-01");
        }
        if (seed) seed(prefs());
        Enter();
    }
    /// Loads the lobby again, as the battle's continue button does.
    void Enter() {
        rt->LoadSceneNow("Lobby");
        std::ifstream f(rt->options().dataDir + "/scenes/Lobby.json");
        std::stringstream text;
        text << f.rdbuf();
        testing_support::IndexSceneIds(*rt, text.str());
        testing_support::Step(*rt);
    }
    engine::Prefs& prefs() const { return rt->prefs(); }
    /// The lobby's parts: its pages, its shop of cards, its arena progress and its messages.
    game::LobbyManager& lobby() const { return *rt->activeScene()->FindObjectOfType<game::LobbyManager>(); }
    game::CardShop& shop() const { return *rt->activeScene()->FindObjectOfType<game::CardShop>(); }
    game::ArenaProgress& progress() const { return *rt->activeScene()->FindObjectOfType<game::ArenaProgress>(); }
    game::LobbyMessages& messages() const { return *rt->activeScene()->FindObjectOfType<game::LobbyMessages>(); }
    game::TutorialManager* tutorial() const { return game::TutorialManager::Instance(*rt); }
    engine::GameObject& Id(const std::string& id) const {
        engine::GameObject* go = testing_support::FindById(*rt, id);
        EXPECT_NE(go, nullptr) << id;
        return *go;
    }
    bool Tap(const std::string& id) const { return testing_support::TapId(*rt, id); }
    void Seconds(float s) const { testing_support::Step(*rt, static_cast<int>(s * 60.f + 0.5f)); }

    /// The texts of the floating messages alive now, oldest first.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (engine::GameObject* go : rt->activeScene()->AllObjects())
            if (go->name().rfind("message", 0) == 0 && !go->IsDestroying())
                if (auto* t = go->GetComponentInChildren<engine::Text>(true)) out.push_back(t->text);
        return out;
    }
    int Gold() const { return prefs().GetInt("gold", 0); }
};

}  // namespace lobby_test
