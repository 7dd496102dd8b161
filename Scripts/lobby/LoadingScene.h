// SPDX-License-Identifier: MIT
#pragma once
// The game's first scene: a progress bar and its percentage fill up over a fixed time in uneven steps, then the next
// scene loads. Nothing is really loaded while the bar fills; the bar is timed.
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {
class Random;
class Slider;
class Text;
}  // namespace engine

namespace game {

class LoadingScene : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);
    /// Refuses a next scene that is this very scene.
    void Check(engine::ReadContext& ctx) const;

    engine::Ref<engine::Slider> slider;  // the progress bar, range 0 to 100
    engine::Ref<engine::Text> sliderTxt; // the percentage label
    float loadDuration = 3;              // seconds from 0% to 100%
    std::string nextSceneName = "Game";
    float fullHoldSeconds = 0.2f;        // how long the full bar and "100%" stay up before the next scene loads

    void Start() override;
    /// The percentage shown after a step: at least 5 points more when the timed one is more than 5 ahead (a uniform
    /// draw in [shown + 5, timed]), else the timed one.
    static int NextShownPercent(int shown, int timed, engine::Random& rng);
    /// Fills the bar in random steps of 0.1 to 0.5 scaled seconds, shows the full bar for `fullHoldSeconds` (at
    /// least one drawn frame), then loads the next scene.
    engine::Routine FakeLoad();

private:
    void Show(int percent);
};

}  // namespace game
