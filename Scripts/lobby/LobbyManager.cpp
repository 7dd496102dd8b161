// SPDX-License-Identifier: MIT
#include "Scripts/lobby/LobbyManager.h"

#include "Scripts/lobby/LobbyEvents.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
// Switches the lobby between its pages: each Show method plays the click, hides the other boards,
// pops its own page open if it has one, raises PageShown for the other lobby parts and colours a
// tab. A hero's page lies under the heroes tab and is the one page whose rectangle is kept, in the
// reference that ActivePage returns. Besides direct calls, a HeroPageAsked event leads to
// ShowHeroPage.
int HeroPosition(const std::string& hero) {
    if (hero == "Inventor") return 0;
    if (hero == "Wizard") return 1;
    // Any other name, an empty or misspelt one included, falls through to the third page.
    return 2;
}

void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

void Shown(engine::Runtime& rt, LobbyPage page, const std::string& hero = {}, engine::RectTransform* rect = nullptr) {
    rt.ClassEvent<LobbyEvents::PageShown>().Invoke(page, hero, rect);
}
}  // namespace

void LobbyManager::Describe(engine::FieldTable& t) {
    t.Add("rankingBoard", &LobbyManager::rankingBoard);
    t.Add("heroesBoard", &LobbyManager::heroesBoard);
    t.Add("heroSingleBoards", &LobbyManager::heroSingleBoards);
    t.Add("rankingButtonImage", &LobbyManager::rankingButtonImage);
    t.Add("heroesButtonImage", &LobbyManager::heroesButtonImage);
    t.Add("battleButtonImage", &LobbyManager::battleButtonImage);
    t.Add("samuraiButton", &LobbyManager::samuraiButton);
    t.Add("samuraiBG", &LobbyManager::samuraiBG);
}

void LobbyManager::Awake() {
    // A purchase on a hero's page opens it again, drawn afresh.
    _heroPageAsked = runtime().ClassEvent<LobbyEvents::HeroPageAsked>().Subscribe(
        [this](const std::string& hero) { ShowHeroPage(hero); });
}

void LobbyManager::Start() {
    // Raises the first PageShown, so a part that wants it must have subscribed by now, as
    // LobbyMessages does in its Awake.
    ShowBattle();
    ApplySamuraiLock();
}

void LobbyManager::ApplySamuraiLock() {
    // With nothing stored the index reads as 0, so the Samurai starts locked; 6 is still locked
    // and 7 is the first value that opens him.
    const bool open = runtime().prefs().GetInt(PrefNextLevelIndex, 0) > 6;
    engine::Button* b = samuraiButton.get();
    if (b) b->interactable = open;
    SetActive(samuraiBG, !open);
    // Without a Samurai button in the scene he is reported as not locked, whatever the progress.
    runtime().ClassEvent<LobbyEvents::HeroLockChanged>().Invoke("Samurai", b && !open);
}

// ---- Pages -----------------------------------------------------------------------------------------------------

void LobbyManager::HideBoards(bool ranking, bool heroes) {
    if (ranking) SetActive(rankingBoard, false);
    if (heroes) SetActive(heroesBoard, false);
    for (auto& page : heroSingleBoards) SetActive(page, false);
}

void LobbyManager::PopOpen(GameObject* page) {
    // The plain activation is the fallback for a scene without LobbyMessages; both ways accept a
    // null page.
    if (LobbyMessages* m = LobbyMessages::In(scene())) m->PopOpen(page);
    else if (page) page->SetActive(true);
}

void LobbyManager::ShowBattle() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideBoards(true, true);
    _activePageRT.Reset();
    FocusButton(battleButtonImage.get());
    Shown(runtime(), LobbyPage::Battle);
}

void LobbyManager::ShowRanking() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    // The ranking board is left out of the hiding, so choosing this tab again replays the pop
    // without switching the board off first.
    HideBoards(false, true);
    Shown(runtime(), LobbyPage::Ranking);
    PopOpen(rankingBoard.get());
    _activePageRT.Reset();
    FocusButton(rankingButtonImage.get());
}

void LobbyManager::ShowHeroes() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideBoards(true, false);
    Shown(runtime(), LobbyPage::Heroes);
    PopOpen(heroesBoard.get());
    _activePageRT.Reset();
    FocusButton(heroesButtonImage.get());
}

void LobbyManager::ShowHeroPage(const std::string& hero) {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideBoards(true, true);
    const size_t page = static_cast<size_t>(HeroPosition(hero));
    // The list is filled in the scene and may be short: with one entry, "Wizard" (position 1)
    // finds no page.
    GameObject* pageObject = page < heroSingleBoards.size() ? heroSingleBoards[page].get() : nullptr;
    if (pageObject) {
        PopOpen(pageObject);
        _activePageRT = pageObject->GetComponent<engine::RectTransform>();
    } else {
        _activePageRT.Reset();
    }
    // Raised after the page is opened because the event carries its rectangle; for a page that was
    // not found it still goes out, with null.
    Shown(runtime(), LobbyPage::Hero, hero, _activePageRT.get());
    FocusButton(heroesButtonImage.get());
}

void LobbyManager::FocusButton(engine::Image* image) {
    // The reset comes first, so the focused colour set below is the one that stays.
    for (auto* ref : {&rankingButtonImage, &heroesButtonImage, &battleButtonImage})
        if (engine::Image* img = ref->get()) img->color = normalColor;
    if (image) image->color = focusedColor;
}

engine::RectTransform* LobbyManager::ActivePage() const { return _activePageRT.get(); }

}  // namespace game
