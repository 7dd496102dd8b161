// SPDX-License-Identifier: MIT
// Pictures made ready before they are drawn: with a presenter that draws pictures, the scenes' art (what the next
// scenes show at their start, panels and boards shown later, the templates' sprites) is handed to it ahead of its
// first frame, and preparing changes nothing of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/boot/RunStateHash.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/ui/PicturePreparer.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

/// Shows nothing; remembers every picture it is asked to prepare, and the frames it shows.
class RecordingPresenter : public engine::Presenter {
public:
    void Present(const engine::DrawList& list) override {
        ++frames;
        for (const engine::DrawCommand& c : list.Commands())
            if (const auto* q = std::get_if<engine::QuadCommand>(&c); q && !q->image.empty()) drawn.insert(q->image);
    }
    bool Prepare(const engine::QuadCommand& quad, bool now) override {
        prepared.insert(quad.image);
        if (frames == 0) beforeFirstFrame.insert(quad.image);
        nowCalls += now;
        return true;
    }
    std::set<std::string> prepared, beforeFirstFrame, drawn;
    int frames = 0;
    int nowCalls = 0;
};

}  // namespace

TEST(PicturePreparer, ScenesPanelsAndTemplatesArePreparedAheadAndTheGameIsUntouched) {
    auto plain = MakeGameRuntime(5);
    auto shown = MakeGameRuntime(5);
    auto presenter = std::make_shared<RecordingPresenter>();
    engine::Backends b;
    b.presenter = presenter;
    shown->Plug(b);
    for (auto* rt : {plain.get(), shown.get()}) {
        rt->LoadSceneNow("Lobby");
        for (int i = 0; i < 300; ++i) rt->Step();
    }
    EXPECT_EQ(engine::StateHash(*shown), engine::StateHash(*plain)) << "preparing pictures changes nothing of the game";

    auto* preparer = shown->GetService<engine::PicturePreparer>();
    ASSERT_NE(preparer, nullptr);
    preparer->Finish();
    EXPECT_EQ(preparer->Pending(), 0u);
    // The first scene's own pictures, made before its first frame (and there, at once).
    EXPECT_TRUE(presenter->beforeFirstFrame.count("ui/lobby_bg"));
    EXPECT_GT(presenter->nowCalls, 0);
    for (const std::string& image : presenter->drawn) EXPECT_TRUE(presenter->prepared.count(image)) << image;
    // The battle's field (the next scene's start), an arena board the lobby shows later, an enemy kind's sprites.
    for (const char* image : {"field/arena_0", "ui/arena_board_4", "enemies/brute_body", "enemies/brute_sword"})
        EXPECT_TRUE(presenter->prepared.count(image)) << image;
}

TEST(PicturePreparer, AHeadlessRunPreparesNothing) {
    auto rt = MakeGameRuntime(5);
    rt->LoadSceneNow("Lobby");
    rt->Step();
    EXPECT_EQ(rt->GetService<engine::PicturePreparer>()->Pending(), 0u);
}
