// SPDX-License-Identifier: MIT
#include "Scripts/lobby/TutorialManager.h"

#include "Scripts/lobby/CardShop.h"

#include <algorithm>

#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
/// The class-wide instance, kept per runtime.
struct InstanceSlot {
    Ref<TutorialManager> manager;
};
// Creates the slot on first use, so callers get a valid reference even before a manager has woken.
InstanceSlot& Slot(engine::Runtime& rt) {
    if (!rt.Get<InstanceSlot>()) rt.Provide(std::make_shared<InstanceSlot>());
    return *rt.Get<InstanceSlot>();
}
}  // namespace

void TutorialStepTarget::Describe(engine::FieldTable& t) {
    t.Add("step", &TutorialStepTarget::step);
    t.Add("hand", &TutorialStepTarget::hand);
    t.Add("button", &TutorialStepTarget::button);
    t.Add("canvas", &TutorialStepTarget::canvas);
}

void TutorialManager::Describe(engine::FieldTable& t) {
    t.Add("HandImages", &TutorialManager::HandImages);
    t.Add("HandButtons", &TutorialManager::HandButtons);
    t.Add("HandCanvases", &TutorialManager::HandCanvases);
    t.Add("Panels", &TutorialManager::Panels);
    t.Add("SamuraiCard", &TutorialManager::SamuraiCard);
    t.Add("ExtraStepTargets", &TutorialManager::ExtraStepTargets);
}

TutorialManager* TutorialManager::Instance(engine::Runtime& rt) { return Slot(rt).manager.get(); }

void TutorialManager::Awake() {
    auto& slot = Slot(runtime());
    TutorialManager* live = slot.manager.get();
    // A second manager removes its own object while another holds the slot. A holder that is
    // already being destroyed does not count, so its successor can take over before the old one's
    // OnDestroy runs.
    if (live && live != this && !live->IsDestroying()) {
        scene().Destroy(gameObject());
        return;
    }
    slot.manager = Ref<TutorialManager>(this);
}

void TutorialManager::OnDestroy() {
    auto& slot = Slot(runtime());
    // Only the holder clears the slot; a rejected duplicate or a replaced manager would otherwise
    // wipe out the live one.
    if (slot.manager.get() == this) slot.manager.Reset();
}

engine::Image* TutorialManager::PanelImage() const {
    GameObject* panel = Panels.get();
    return panel ? panel->GetComponent<engine::Image>() : nullptr;
}

template <class F>
void TutorialManager::ForEachTarget(F&& f) const {
    // The three lists may differ in length: the longest sets the step count and the gaps are
    // passed as null. With five hands and four buttons, step 4 gets its hand and a null button.
    const size_t steps = std::max({HandImages.size(), HandButtons.size(), HandCanvases.size()});
    for (size_t i = 0; i < steps; ++i)
        f(static_cast<int>(i), i < HandImages.size() ? HandImages[i].get() : nullptr,
          i < HandButtons.size() ? HandButtons[i].get() : nullptr,
          i < HandCanvases.size() ? HandCanvases[i].get() : nullptr);
    for (const TutorialStepTarget& t : ExtraStepTargets) f(t.step, t.hand.get(), t.button.get(), t.canvas.get());
}

bool TutorialManager::Chosen(int step, const engine::Button* button) const {
    const engine::Button* chosen = _upgradeButton.get();
    // Only the heroes step is filtered. While no button is picked, all of its targets take part.
    return step != HeroesStep || !chosen || button == chosen;
}

void TutorialManager::ChooseUpgradeButton() {
    // Without an affordable upgrade the step points where the scene says (its first target).
    _upgradeButton.Reset();
    if (HeroesStep < static_cast<int>(HandButtons.size())) _upgradeButton = HandButtons[HeroesStep];
    const CardShop* shop = scene().FindObjectOfType<CardShop>();
    if (!shop) return;
    // The order is the priority: if both Inventor and Samurai have an affordable upgrade, Inventor
    // wins and the search ends there. If no button of the step opens that hero's page, the choice
    // stays empty and Chosen lets every target of the step through.
    for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
        if (!shop->HasAffordableUpgrade(hero)) continue;
        _upgradeButton.Reset();
        // The heroes step's button that opens this hero's page.
        ForEachTarget([&](int step, GameObject*, engine::Button* b, engine::Canvas*) {
            // Once a button is found the later targets are skipped, so the first match stays.
            if (step != HeroesStep || !b || _upgradeButton) return;
            for (const auto& binding : b->onClick)
                if (binding.method == "LobbyManager.ShowHeroPage" && binding.argument == hero) _upgradeButton = b;
        });
        return;
    }
}

void TutorialManager::ShowHands(int shown) {
    ForEachTarget([this, shown](int step, GameObject* hand, engine::Button* b, engine::Canvas*) {
        if (hand) hand->SetActive(step == shown && Chosen(step, b));
    });
}

void TutorialManager::RaiseCanvases(int raised) {
    ForEachTarget([this, raised](int step, GameObject*, engine::Button* b, engine::Canvas* canvas) {
        // The test reads as (step is raised and target is chosen), so at the heroes step the
        // canvases of the other heroes' buttons stay below the backdrop.
        if (canvas) canvas->sortingOrder = step == raised && Chosen(step, b) ? RaisedOrder : LoweredOrder;
    });
}

void TutorialManager::HideBackdropAndHands() {
    if (GameObject* panel = Panels.get()) panel->SetActive(false);
    ShowHands(-1);
    RaiseCanvases(-1);
}

void TutorialManager::Start() {
    // The colour must be read before PanelActive(false), which writes PanelColor back to the
    // image; the other way round the backdrop would lose its own colour.
    if (engine::Image* img = PanelImage()) PanelColor = img->color;
    PanelActive(false);

    auto& prefs = runtime().prefs();
    currentLevel = prefs.GetInt(PrefNextLevelIndex, 0);
    runtime().log().Info("Current Level: " + std::to_string(currentLevel));

    // Both are meant for a moment, not one exact level: a player who chains battles reaches the lobby past it.
    if (currentLevel >= SamuraiLevel && prefs.GetInt(PrefSamuraiOpenLevel, 0) == 0) {
        if (GameObject* popup = SamuraiCard.get()) popup->SetActive(true);
        PopupBounce(SamuraiCard.get(), 1.77f);
        if (GameObject* panel = Panels.get()) panel->SetActive(true);
        ShowHands(-1);
        RaiseCanvases(-1);
        SoundManager::PlayThrough(runtime(), SoundType::NewCard);
        // "SamuraiOpenLevel" is written when the player closes the popup: a player who quits while it shows sees
        // it again at the next visit.
        _popupOpen = true;
        return;
    }

    if (GameObject* popup = SamuraiCard.get()) popup->SetActive(false);
    // A finished tour, or a level index of 0, leaves nothing to guide, so _guiding stays false and
    // the hand buttons get no listener from here.
    if (prefs.GetInt(PrefTutorialFinish, 0) == 1 || currentLevel < TourLevel) {
        HideBackdropAndHands();
        return;
    }
    if (GameObject* panel = Panels.get()) panel->SetActive(true);
    prefs.SetInt(PrefTutorialStart, 1);
    // The heroes step points at the hero whose card the gold can upgrade first.
    ChooseUpgradeButton();
    // Each target's button gets a listener carrying its own step number, so any of the buttons
    // marking one step can complete it.
    ForEachTarget([this](int step, GameObject*, engine::Button* b, engine::Canvas*) {
        if (b) b->AddListener(*this, [this, step] { OnHandButtonClick(step); });
    });
    ShowHands(0);
    RaiseCanvases(0);
    _guiding = true;
}

void TutorialManager::PanelActive(bool active) {
    GameObject* panel = Panels.get();
    if (!panel) return;
    engine::Image* img = PanelImage();
    if (active) {
        panel->SetActive(true);
        if (img) img->color = engine::Color(0, 0, 0, 0);
    } else {
        // The colour is restored even though the panel is about to hide, so that the next plain
        // SetActive(true) shows the normal backdrop.
        if (img) img->color = PanelColor;
        panel->SetActive(false);
    }
}

void TutorialManager::PopupBounce(GameObject* object, float x) {
    if (!object) return;
    // Scaled to zero before it is activated, so the object is not seen at full size before the
    // tween grows it.
    object->SetLocalScale({0, 0, 0});
    object->SetActive(true);
    engine::Tweens::Of(*this).Scale(*object, {x, x, x}, 1.f).SetEase(engine::Ease::OutBack);
}

void TutorialManager::PopClose(GameObject* object, float duration) {
    if (!object) return;
    auto& tweens = engine::Tweens::Of(*this);
    // Stops a tween still running on the object, such as PopupBounce's, which would otherwise pull
    // the scale the other way.
    tweens.Cancel(*object);
    // The object may be destroyed before the tween ends, so the callback holds a Ref and checks
    // it.
    Ref<GameObject> target = object;
    tweens.Scale(*object, {0, 0, 0}, std::max(0.01f, duration)).SetEase(engine::Ease::InBack).OnComplete([target] {
        if (GameObject* go = target.get()) go->SetActive(false);
    });
}

void TutorialManager::OnHandButtonClick(int index) {
    runtime().log().Info("Clicked button " + std::to_string(index));
    // A second press of a step whose wait still runs would finish that step again later, over whatever step the
    // player has reached by then (two hands, and the marked button lowered under the backdrop): it is ignored.
    if (_waitingSteps.count(index)) return;
    // _guiding is not cleared when the tour ends; the finish preference is what makes later
    // presses do nothing here.
    if (runtime().prefs().GetInt(PrefTutorialFinish, 0) != 1 && _guiding)
        engine::StartRoutine(WaitAndClose(index));
}

engine::Routine TutorialManager::WaitAndClose(int index) {
    // The hand goes first, before any wait, so during step 2's pause no hand shows and
    // MarkedButton returns null.
    ForEachTarget([index](int step, GameObject* hand, engine::Button*, engine::Canvas*) {
        if (hand && step == index) hand->SetActive(false);
    });
    runtime().log().Info("Button " + std::to_string(index) + " clicked");

    // Only this step suspends. The backdrop is active but fully clear for the two seconds, and the
    // step is listed in _waitingSteps for just that time, so OnHandButtonClick can turn away a
    // repeated press.
    if (index == 2) {
        if (GameObject* panel = Panels.get()) panel->SetActive(true);
        if (engine::Image* img = PanelImage()) img->color = engine::Color(0, 0, 0, 0);
        _waitingSteps.insert(index);
        co_await engine::WaitSeconds(2.f);
        _waitingSteps.erase(index);
        if (engine::Image* img = PanelImage()) img->color = PanelColor;
    }
    // Step 4 is the last. Writing the finish preference is what turns IsGuiding false.
    if (index == 4) {
        if (GameObject* panel = Panels.get()) panel->SetActive(false);
        ShowHands(-1);
        runtime().prefs().SetInt(PrefTutorialFinish, 1);
    } else {
        ForEachTarget([this, index](int step, GameObject* hand, engine::Button* b, engine::Canvas*) {
            // Completing step 0 shows step 1's hand, but only at the hero button that was picked;
            // the step's other hands stay hidden.
            if (hand && step == index + 1 && Chosen(step, b)) hand->SetActive(true);
        });
    }
    // Runs after the wait, so step 3's canvas rises only when the two seconds are over. After step
    // 4 it asks for step 5, past the last one, which lowers the canvases of all five steps.
    CloseCanvases(index);
}

void TutorialManager::GetSamuraiCard() {
    runtime().log().Info("Got Samurai Card");
    PopClose(SamuraiCard.get(), 1.f);
    if (GameObject* panel = Panels.get()) panel->SetActive(false);
    // The popup is recorded as seen only if Start opened it in this visit, and it is saved at
    // once. Any other call just closes the popup and the backdrop.
    if (_popupOpen) {
        auto& prefs = runtime().prefs();
        prefs.SetInt(PrefSamuraiOpenLevel, 1);
        prefs.Save();
    }
    _popupOpen = false;
}

void TutorialManager::CloseCanvases(int index) { RaiseCanvases(index + 1); }

bool TutorialManager::IsGuiding() const {
    // The popup counts whatever the tour's state, since Start shows it without setting _guiding.
    if (_popupOpen) return true;
    return _guiding && runtime().prefs().GetInt(PrefTutorialFinish, 0) != 1;
}

engine::Button* TutorialManager::MarkedButton() const {
    if (_popupOpen) {
        GameObject* popup = SamuraiCard.get();
        // A popup that is not active in the scene gives null, not a button the player cannot see.
        return popup && popup->activeInHierarchy() ? popup->GetComponentInChildren<engine::Button>() : nullptr;
    }
    if (!IsGuiding()) return nullptr;
    // The first step whose hand shows; of its buttons, the one in view (a hand on a closed page is not seen).
    int marked = -1;
    engine::Button* inView = nullptr;
    engine::Button* first = nullptr;
    ForEachTarget([&](int step, GameObject* hand, engine::Button* button, engine::Canvas*) {
        // The first target with a shown hand and a button fixes the step; targets of other steps
        // are then passed over. If the BATTLE buttons of three boards share a step and only the
        // second board is open, that board's button is returned.
        if (!hand || !hand->activeSelf() || !button || (marked >= 0 && step != marked)) return;
        marked = step;
        if (!first) first = button;
        if (!inView && hand->activeInHierarchy()) inView = button;
    });
    // With no hand in view, as when its page is closed, the step's first button still names what
    // to press.
    return inView ? inView : first;
}

}  // namespace game
