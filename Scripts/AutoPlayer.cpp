#include "Scripts/AutoPlayer.h"

#include "Scripts/LobbyManager.h"
#include "Scripts/TutorialManager.h"
#include "Scripts/UIManager.h"
#include "engine/input/InputQueue.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace game {

using engine::GameObject;

AutoPlayer::AutoPlayer(engine::Runtime& rt, Policy policy) : _rt(rt), _policy(policy) {}

void AutoPlayer::OnSceneLoaded(engine::Scene&) {
    _watched.Reset();
    _tapped.Reset();
    _stillSince = -1;
    _lobbyTarget.Reset();
    _lobbyStillSince = -1;
    _lobbyPlayPressed = false;
}

void AutoPlayer::OnDraw() {
    engine::Scene* scene = _rt.activeScene();
    if (!scene) return;
    if (UIManager* ui = scene->FindObjectOfType<UIManager>()) PlayBattle(*ui);
    if (LobbyManager* lobby = scene->FindObjectOfType<LobbyManager>()) PlayLobby(*lobby);
}

bool AutoPlayer::Settled(GameObject& panel) {
    const double now = _rt.time().unscaledTime;
    const bool still = panel.activeInHierarchy() && !engine::Tweens::Of(_rt).IsTweening(panel);
    if (_watched.get() != &panel || !still) {
        _watched = &panel;
        _stillSince = still ? now : -1;
        return false;
    }
    if (_stillSince < 0) _stillSince = now;
    return now - _stillSince >= thinkTime;
}

bool AutoPlayer::TapObject(GameObject& go) {
    auto* rect = go.GetComponent<engine::RectTransform>();
    auto* queue = _rt.Get<engine::InputQueue>();
    if (!rect || !queue) return false;
    if (auto* ui = engine::UiSystem::Of(_rt)) ui->Layout();
    const engine::LogicalRect r = engine::ScreenRectOf(*rect);
    const engine::Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    queue->PushPress(centre);
    queue->PushRelease(centre);
    ++_taps;
    return true;
}

engine::Button* AutoPlayer::FindBoundButton(GameObject& root, const std::string& method) {
    if (!root.activeInHierarchy()) return nullptr;
    if (auto* b = root.GetComponent<engine::Button>())
        for (const auto& binding : b->onClick)
            if (binding.method == method || "UIManager." + binding.method == method) return b;
    for (GameObject* child : root.children())
        if (engine::Button* b = FindBoundButton(*child, method)) return b;
    return nullptr;
}

void AutoPlayer::PlayBattle(UIManager& ui) {
    // One tap per showing of a board: wait until the tapped one has closed.
    if (GameObject* tapped = _tapped.get(); tapped && tapped->activeSelf()) return;
    _tapped.Reset();

    if (GameObject* board = ui.roguelikeBoard.get(); board && board->activeSelf()) {
        if (!Settled(*board)) return;
        std::vector<GameObject*> shown;
        for (auto& ref : ui.offeredCardSlots)
            if (GameObject* slot = ref.get(); slot && slot->activeInHierarchy()) shown.push_back(slot);
        if (shown.empty()) return;
        const int pick = _policy == Policy::First ? 0 : _rt.random().Range(0, static_cast<int>(shown.size()));
        if (TapObject(*shown[pick])) _tapped = board;
        return;
    }
    struct Choice {
        GameObject* board;
        const char* method;
    };
    for (const Choice& c : {Choice{ui.winBoard.get(), "UIManager.RestartGame"},
                            Choice{ui.loseBoard.get(), "UIManager.OnClickContinue"}}) {
        if (!c.board || !c.board->activeSelf()) continue;
        if (!Settled(*c.board)) return;
        if (engine::Button* b = FindBoundButton(*c.board, c.method); b && TapObject(b->gameObject())) _tapped = c.board;
        return;
    }
    _watched.Reset();
}

}  // namespace game

namespace game {

bool AutoPlayer::LobbyTargetSettled(GameObject& target) {
    const double now = _rt.time().unscaledTime;
    bool still = target.activeInHierarchy();
    // The target may pulse by itself; what matters is that its page has stopped moving.
    for (GameObject* g = target.parent(); g && still; g = g->parent()) still = !engine::Tweens::Of(_rt).IsTweening(*g);
    if (_lobbyTarget.get() != &target || !still) {
        _lobbyTarget = &target;
        _lobbyStillSince = still ? now : -1;
        return false;
    }
    if (_lobbyStillSince < 0) _lobbyStillSince = now;
    return now - _lobbyStillSince >= thinkTime;
}

void AutoPlayer::PlayLobby(LobbyManager& lobby) {
    if (_lobbyPlayPressed) return;
    GameObject* target = nullptr;
    bool isPlay = false;
    if (TutorialManager* tutorial = TutorialManager::Instance(_rt); tutorial && tutorial->IsGuiding()) {
        // Between two steps no hand shows: wait for the next one.
        if (engine::Button* marked = tutorial->MarkedButton()) {
            target = &marked->gameObject();
            // A step may mark the play button itself.
            isPlay = FindBoundButton(*target, "LobbyManager.OnClickStartButton") == marked;
        }
    } else {
        for (GameObject* root : lobby.scene().Roots())
            if (engine::Button* play = FindBoundButton(*root, "LobbyManager.OnClickStartButton")) {
                target = &play->gameObject();
                break;
            }
        isPlay = true;
    }
    if (!target || !LobbyTargetSettled(*target)) return;
    if (!TapObject(*target)) return;
    // Read the next target afresh: the tap changes the page.
    _lobbyTarget.Reset();
    _lobbyStillSince = -1;
    if (isPlay) _lobbyPlayPressed = true;
}

}  // namespace game
