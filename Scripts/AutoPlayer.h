#pragma once
// The built-in player of --autoplay: it watches the live scene and taps through its boards with injected pointer
// presses and releases, exactly as a mouse click would reach the user interface.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {
class Button;
}

namespace game {

class LobbyManager;
class UIManager;

class AutoPlayer : public engine::Service {
public:
    /// Which offered slot it takes: the first shown, or one drawn from the game's random stream.
    enum class Policy { First, Random };

    /// A player for this runtime (add it as a service; it needs the runtime's pointer queue).
    AutoPlayer(engine::Runtime& rt, Policy policy);

    /// Real seconds a board must have stood still on the screen before it is tapped (a player reads it first).
    float thinkTime = 0.4f;

    /// After each frame: decides whether to tap something; the taps reach the next frame's input step.
    void OnDraw() override;
    /// A new scene: everything seen in the old one is forgotten.
    void OnSceneLoaded(engine::Scene& scene) override;

    /// Number of taps injected so far.
    int tapCount() const { return _taps; }

private:
    /// The battle: offer slots, then the win board's next level and the lose board's continue.
    void PlayBattle(UIManager& ui);
    /// True once the panel has been on, still (no tween running), for thinkTime real seconds.
    bool Settled(engine::GameObject& panel);
    /// Taps the centre of an object's rectangle; false when it has none.
    bool TapObject(engine::GameObject& go);
    /// The first active button under root whose scene binding names this method ("UIManager.RestartGame").
    static engine::Button* FindBoundButton(engine::GameObject& root, const std::string& method);

    // The lobby: the tutorial's marked buttons and the Samurai popup's close button, then the play button.
    void PlayLobby(LobbyManager& lobby);
    /// True once the object has been shown, with nothing on it or above it tweening, for thinkTime real seconds.
    bool LobbyTargetSettled(engine::GameObject& target);

    engine::Runtime& _rt;
    Policy _policy;
    engine::Ref<engine::GameObject> _watched;  // the panel being read
    double _stillSince = -1;                   // real time at which it was first seen on and still
    engine::Ref<engine::GameObject> _tapped;   // the panel tapped in its current showing
    int _taps = 0;
    engine::Ref<engine::GameObject> _lobbyTarget;  // the lobby button being read
    double _lobbyStillSince = -1;                  // real time at which it was first seen still
    bool _lobbyPlayPressed = false;                // the battle is on its way
};

}  // namespace game
