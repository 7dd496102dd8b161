/*
 * Opens and closes the battle's win, lose and offer boards and handles their buttons. Start fits
 * the background to the camera and prepares the boards; after that AnimatePanel is the shared path
 * for showing and hiding them, at once or after a delay. Board motion ignores the time scale, so
 * it keeps running while the battle is stopped. Choosing an offered hero activates its deck, saves
 * that choice and closes the offer board.
 */
#include "Scripts/UIManager.h"

#include <algorithm>

#include "Scripts/GameManager.h"
#include "Scripts/RoguelikeManager.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

void UIManager::Describe(engine::FieldTable& t) {
    t.Add("gameManager", &UIManager::gameManager);
    t.Add("roguelikeManager", &UIManager::roguelikeManager);
    t.Add("bgObject", &UIManager::bgObject);
    t.Add("winBoard", &UIManager::winBoard);
    t.Add("loseBoard", &UIManager::loseBoard);
    t.Add("roguelikeBoard", &UIManager::roguelikeBoard);
    t.Add("offeredCardSlots", &UIManager::offeredCardSlots);
    t.Add("emptyOfferedSprite", &UIManager::emptyOfferedSprite);
    t.Add("panelTweenTime", &UIManager::panelTweenTime);
    t.Add("bounceScale", &UIManager::bounceScale);
    t.Add("squashScale", &UIManager::squashScale);
    t.Add("coinCanvas", &UIManager::coinCanvas);
    t.Add("coinFlyContainer", &UIManager::coinFlyContainer);
    t.Add("coinBarRect", &UIManager::coinBarRect);
}

void UIManager::Start() {
    ScaleBackgroundSpriteToFullScreen();
    for (auto* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get()}) InitPanelState(panel);
    for (auto* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get()}) ForceAnimatorsUnscaled(panel);
}

void UIManager::ScaleBackgroundSpriteToFullScreen() {
    GameObject* bg = bgObject.get();
    if (!bg) return;
    auto* sr = bg->GetComponent<engine::SpriteRenderer>();
    if (!sr || !sr->sprite) return;
    engine::Camera* cam = engine::MainCamera(scene());
    if (!cam) return;
    // Visible height and width in world units: an orthographicSize of 5 gives H = 10, and a 1080
    // by 1920 screen then gives W = 5.625.
    const float H = 2 * cam->orthographicSize;
    const float W = H * engine::kScreenWidth / engine::kScreenHeight;
    const engine::Vec2 size = sr->DrawSize();
    // Both sizes are divisors below.
    if (size.x <= 0 || size.y <= 0) return;
    bg->SetPosition({0, 1, 10});
    // The larger ratio fills both axes and lets the other one overhang. For a 5.625 by 10 view and
    // a 4 by 5 sprite the ratios are about 1.41 and 2, so s is 2.05 with the small margin.
    const float s = std::max(W / size.x, H / size.y) + 0.05f;
    bg->SetLocalScale({s, s, 1});
}

void UIManager::InitPanelState(GameObject* panel) {
    if (!panel) return;
    panel->SetLocalScale(panel->activeSelf() ? Vec3{1, 1, 1} : Vec3{0.9f, 0.9f, 0.9f});
}

void UIManager::ForceAnimatorsUnscaled(GameObject* root) {
    if (!root) return;
    // An explicit stack visits the whole subtree, so animators at any depth are switched.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        for (auto* a : go->GetComponents<engine::Animator>()) a->updateMode = engine::Animator::UpdateMode::UnscaledTime;
        for (auto* ch : go->children()) stack.push_back(ch);
    }
}

void UIManager::AnimatePanel(GameObject* panel, bool show) {
    if (!panel) return;
    // Repeated on each call to catch animators added under the panel since Start.
    ForceAnimatorsUnscaled(panel);
    auto& tw = engine::Tweens::Of(*this);
    // A hide tween left running would end by deactivating a board that has been shown again in the
    // meantime.
    tw.Cancel(*panel);
    if (show) {
        if (!panel->activeSelf()) panel->SetActive(true);
        panel->SetLocalScale({squashScale, squashScale, squashScale});
        // The callback runs later, when the panel may be gone, so it holds a Ref and resolves it
        // again instead of keeping the raw pointer.
        Ref<GameObject> p = panel;
        // Growing takes 0.5 and settling 0.4 of panelTweenTime: at 0.5 seconds that is 0.25 plus
        // 0.2.
        const float settle = panelTweenTime * 0.4f;
        tw.Scale(*panel, {bounceScale, bounceScale, bounceScale}, panelTweenTime * 0.5f)
            .SetEase(engine::Ease::OutQuad)
            .SetIgnoreTimeScale()
            .OnComplete([this, p, settle] {
                if (GameObject* go = p.get())
                    engine::Tweens::Of(*this).Scale(*go, {1, 1, 1}, settle).SetEase(engine::Ease::OutBounce).SetIgnoreTimeScale();
            });
    } else {
        Ref<GameObject> p = panel;
        // The panel stays active until the shrink completes, so code that reads its active flag
        // still sees it as showing during that time.
        tw.Scale(*panel, {squashScale, squashScale, squashScale}, panelTweenTime * 0.3f)
            .SetEase(engine::Ease::InBack)
            .SetIgnoreTimeScale()
            .OnComplete([p] {
                if (GameObject* go = p.get()) go->SetActive(false);
            });
    }
}

engine::Routine UIManager::ShowPanelAfterDelay(Ref<GameObject> panel, float seconds) {
    // Counts real time, so a board still appears when timeScale is 0.
    co_await engine::WaitRealSeconds(seconds);
    AnimatePanel(panel.get(), true);
}

void UIManager::SetCoins(int) {}
void UIManager::SetGems(int) {}
void UIManager::SetLevelText(const std::string&) {}
void UIManager::SetWaveText(const std::string&) {}
void UIManager::SetHealthText(const std::string&) {}
void UIManager::SetSliderValue(float) {}
void UIManager::SetRougelikeText(const std::string&) {}

void UIManager::SetWinBoardActive(bool a) { AnimatePanel(winBoard.get(), a); }
void UIManager::SetLoseBoardActive(bool a) { AnimatePanel(loseBoard.get(), a); }
void UIManager::ShowWinAfterDelay(float seconds) { StartRoutine(ShowPanelAfterDelay(winBoard, seconds)); }
void UIManager::ShowLoseAfterDelay(float seconds) { StartRoutine(ShowPanelAfterDelay(loseBoard, seconds)); }

void UIManager::OnClickContinue() {
    // Time scale and audio pause belong to the runtime, not the scene, so they are restored before
    // the lobby loads.
    runtime().time().timeScale = 1;
    engine::SetAudioPaused(runtime(), false);
    for (auto* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get()})
        if (panel) panel->SetActive(false);
    runtime().LoadScene("Lobby");
}

void UIManager::RestartGame() {
    // Without a game manager the click does nothing.
    if (GameManager* gm = gameManager.get()) gm->NextLevel();
}

void UIManager::SetRougelikeBoardActive(bool active) {
    AnimatePanel(roguelikeBoard.get(), active);
    if (!active) return;
    // Each newly shown offer starts with no choice made; hiding returns earlier and leaves these
    // fields as they were.
    _selectedOfferedIndex = -1;
    _offerTapTaken = false;
    for (auto& slot : offeredCardSlots)
        if (GameObject* s = slot.get()) s->SetLocalScale({1, 1, 1});
}

void UIManager::ShowRoguelikeOptions() {}
void UIManager::SetRoguelikeOption(int, const RoguelikeOption&) {}
void UIManager::DisableSlotsWithoutImage() {}

void UIManager::OnOfferedCardClicked(const std::string& deckName) {
    // The match is exact and case-sensitive. Any other name gives -1, which closes the board
    // without activating or saving a deck.
    int index = deckName == "Inventor" ? 0 : deckName == "Wizard" ? 1 : deckName == "Samurai" ? 2 : -1;
    if (index < 0) {
        SetRougelikeBoardActive(false);
        return;
    }
    if (GameManager* gm = gameManager.get()) gm->ActivateDeckAnimatorParent(index);
    auto& p = *runtime().Get<engine::Prefs>();
    // For "Wizard" the key is "Deck_Wizard_Active". It is written even when there is no game
    // manager to activate the deck.
    p.SetInt("Deck_" + deckName + "_Active", 1);
    p.Save();
    SetRougelikeBoardActive(false);
}

}  // namespace game
