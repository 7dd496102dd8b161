// SPDX-License-Identifier: MIT
#include "Scripts/battle/UIManager.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/CardInfo.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/attacks/HeroSummary.h"
#include "Scripts/shared/CoinBar.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

// Drives the battle's texts, health bar, pop-up panels and the offer board. Start puts the panels
// into their resting state, and Update polls the game manager for the pause button and the speed.
// Panels open and close through AnimatePanel, whose tweens ignore the time scale and so keep
// moving while the game is paused. For an offer, ShowRoguelikeOptions fills the slots and
// SetRougelikeBoardActive opens the board and accepts one tap. The tap records its index and
// starts the hide, and the board going inactive is the signal RoguelikeManager waits for.
void UIManager::Describe(engine::FieldTable& t) {
    t.Add("gameManager", &UIManager::gameManager);
    t.Add("roguelikeManager", &UIManager::roguelikeManager);
    t.Add("bgObject", &UIManager::bgObject);
    t.Add("coinsTxt", &UIManager::coinsTxt);
    t.Add("gemsTxt", &UIManager::gemsTxt);
    t.Add("levelTxt", &UIManager::levelTxt);
    t.Add("waveTxt", &UIManager::waveTxt);
    t.Add("slider", &UIManager::slider);
    t.Add("healthTxt", &UIManager::healthTxt);
    t.Add("winBoard", &UIManager::winBoard);
    t.Add("loseBoard", &UIManager::loseBoard);
    t.Add("loseSubtitleTxt", &UIManager::loseSubtitleTxt);
    t.Add("giveUpText", &UIManager::giveUpText);
    t.Add("roguelikeBoard", &UIManager::roguelikeBoard);
    t.Add("roguelikeText", &UIManager::roguelikeText);
    t.Add("offeredCardSlots", &UIManager::offeredCardSlots);
    t.Add("offeredCardSlotTxt", &UIManager::offeredCardSlotTxt);
    t.Add("emptyOfferedSprite", &UIManager::emptyOfferedSprite);
    t.Add("panelTweenTime", &UIManager::panelTweenTime);
    t.Add("bounceScale", &UIManager::bounceScale);
    t.Add("squashScale", &UIManager::squashScale);
    t.Add("offeredCardSlotInfo", &UIManager::offeredCardSlotInfo);
    t.Add("offeredHeroSummaries", &UIManager::offeredHeroSummaries);
    t.Add("pauseBoard", &UIManager::pauseBoard);
    t.Add("pauseButton", &UIManager::pauseButton);
    t.Add("winStars", &UIManager::winStars);
    t.Add("winGoldTxt", &UIManager::winGoldTxt);
    t.Add("winNewBest", &UIManager::winNewBest);
    t.Add("gemContinueButton", &UIManager::gemContinueButton);
    t.Add("gemContinuePriceTxt", &UIManager::gemContinuePriceTxt);
    t.Add("starDelay", &UIManager::starDelay);
    t.Add("starInterval", &UIManager::starInterval);
    t.Add("speedButton", &UIManager::speedButton);
    t.Add("speedText", &UIManager::speedText);
    t.Add("speedSprite", &UIManager::speedSprite);
    t.Add("speedFastSprite", &UIManager::speedFastSprite);
}

namespace {
// Adds the group when the panel has none, so callers can fade an object that wasn't set up for it.
engine::CanvasGroup& GroupOf(GameObject& panel) {
    if (auto* g = panel.GetComponent<engine::CanvasGroup>()) return *g;
    return *panel.AddComponent<engine::CanvasGroup>();
}

// An unset label is skipped, which makes each text shown through here optional.
void Show(const Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}
}  // namespace

// ---- Set-up ----------------------------------------------------------------------------------------------------

void UIManager::Awake() {
    // The callback captures this, so the subscription is kept in a member and released in
    // OnDestroy.
    _coinLanded = CoinBar::OnCoinLanded(runtime()).Subscribe([this](int gold) { SetCoins(gold); });
}

void UIManager::OnDestroy() { _coinLanded.Reset(); }

void UIManager::Start() {
    // Looked up once here; until then SetSliderValue does nothing.
    if (GameObject* s = slider.get()) _sliderComponent = s->GetComponent<engine::Slider>();
    ScaleBackgroundSpriteToFullScreen();
    // Any of the four boards may be unset, as both helpers return on null.
    for (GameObject* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get(), pauseBoard.get()})
        InitPanelState(panel);
    for (GameObject* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get(), pauseBoard.get()})
        ForceAnimatorsUnscaled(panel);
}

void UIManager::Update() {
    ShowBattleGold();
    const GameManager* gm = gameManager.get();
    // Without a game manager the button can't be pressed.
    if (engine::Button* button = pauseButton.get()) button->interactable = gm && gm->CanPause();
    if (gm) ShowSpeed(gm->battleSpeed());
}

void UIManager::ShowSpeed(int speed) {
    // Only a change is written: the label and the image are laid out again when they change.
    if (speed == _speedShown) return;
    _speedShown = speed;
    // Any speed other than 2 is shown as x1, in the label and in the image alike.
    Show(speedText, speed == 2 ? "\u00d72" : "\u00d71");
    if (engine::Button* b = speedButton.get())
        if (auto* img = b->GetComponent<engine::Image>()) {
            engine::Sprite* look = speed == 2 ? speedFastSprite.get() : speedSprite.get();
            // With no sprite set for this speed, the button keeps its present image.
            if (look) img->sprite = look;
        }
}

// Scales the sprite evenly until it covers the whole camera view, cropping whatever sticks out on
// the longer axis.
void UIManager::ScaleBackgroundSpriteToFullScreen() {
    GameObject* bg = bgObject.get();
    if (!bg) return;
    auto* sr = bg->GetComponent<engine::SpriteRenderer>();
    if (!sr || !sr->sprite) return;
    engine::Camera* cam = engine::MainCamera(scene());
    if (!cam) return;
    // An orthographic size is half the view's height.
    const float H = 2 * cam->orthographicSize;
    const float W = H * engine::kScreenWidth / engine::kScreenHeight;
    const engine::Vec2 size = sr->DrawSize();
    // The size divides below, so an empty sprite has to stop here.
    if (size.x <= 0 || size.y <= 0) return;
    const Vec3 place{0, 1, 10};
    bg->SetPosition(place);
    // The background sits off the camera's centre, so it must reach the far edge of the view on each axis.
    const Vec3 eye = cam->gameObject().position();
    // The offset counts twice because the sprite grows evenly to both sides. With a view 10 wide
    // and the camera at x = 2, the far edge is at 7, so a sprite centred on 0 must be 14 wide: 10
    // + 2 * 2.
    const float needW = W + 2 * std::fabs(place.x - eye.x);
    const float needH = H + 2 * std::fabs(place.y - eye.y);
    // The larger ratio covers both axes, and the small addition leaves a margin at the edges.
    const float s = std::max(needW / size.x, needH / size.y) + 0.05f;
    bg->SetLocalScale({s, s, 1});
}

// Sets scale and alpha directly, without a tween, to match whether the panel starts open or
// closed.
void UIManager::InitPanelState(GameObject* panel) {
    if (!panel) return;
    engine::CanvasGroup& group = GroupOf(*panel);
    if (panel->activeSelf()) {
        panel->SetLocalScale({1, 1, 1});
        group.alpha = 1;
    } else {
        panel->SetLocalScale({0.9f, 0.9f, 0.9f});
        group.alpha = 0;
    }
}

// Walks the whole tree under root with its own stack. Unscaled time lets these animators play
// while the time scale is 0.
void UIManager::ForceAnimatorsUnscaled(GameObject* root) {
    if (!root) return;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        for (auto* a : go->GetComponents<engine::Animator>()) a->updateMode = engine::Animator::UpdateMode::UnscaledTime;
        for (auto* ch : go->children()) stack.push_back(ch);
    }
}

// ---- Panels ----------------------------------------------------------------------------------------------------

int UIManager::ScaleUnscaled(GameObject& target, Vec3 to, float duration, engine::Ease ease) {
    // Returns the tween's id, through which callers attach an OnComplete step.
    return engine::Tweens::Of(*this).Scale(target, to, duration).SetEase(ease).SetIgnoreTimeScale().Id();
}

int UIManager::ValueUnscaled(GameObject& target, float from, float to, float duration,
                             std::function<void(float)> onUpdate) {
    return engine::Tweens::Of(*this).Value(target, from, to, duration, std::move(onUpdate)).SetIgnoreTimeScale().Id();
}

// Returns the id of the first scale tween, or -1 for a null panel. Opening activates the panel at
// once, while closing keeps it active until the shrink has finished.
int UIManager::AnimatePanel(GameObject* panel, bool show) {
    if (!panel) return -1;
    engine::CanvasGroup& group = GroupOf(*panel);
    // Repeated on each call, so animators added under the panel since Start are covered too.
    ForceAnimatorsUnscaled(panel);
    auto& tweens = engine::Tweens::Of(*this);
    // A hide still running would otherwise deactivate the panel after it had been shown again.
    tweens.Cancel(*panel);
    // The callbacks run later, when the objects may be gone, so they hold Refs and check them.
    Ref<GameObject> p = panel;
    Ref<engine::CanvasGroup> g = &group;
    auto setAlpha = [g](float a) {
        if (engine::CanvasGroup* cg = g.get()) cg->alpha = a;
    };
    int id;
    if (show) {
        if (!panel->activeSelf()) panel->SetActive(true);
        // Grows from squashScale past its target to bounceScale, then settles at 1. With
        // panelTweenTime at 1, that is 0.5 s of growth and 0.4 s of settling under a 1 s fade-in.
        panel->SetLocalScale({squashScale, squashScale, squashScale});
        group.alpha = 0;
        id = ScaleUnscaled(*panel, {bounceScale, bounceScale, bounceScale}, panelTweenTime * 0.5f, engine::Ease::OutQuad);
        const float settle = panelTweenTime * 0.4f;
        tweens.Get(id).OnComplete([this, p, settle] {
            if (GameObject* go = p.get()) ScaleUnscaled(*go, {1, 1, 1}, settle, engine::Ease::OutBounce);
        });
        ValueUnscaled(*panel, 0, 1, panelTweenTime, setAlpha);
    } else {
        const float hide = panelTweenTime * 0.3f;
        id = ScaleUnscaled(*panel, {squashScale, squashScale, squashScale}, hide, engine::Ease::InBack);
        // Deactivation waits for the end of the shrink. RunRoguelike watches for this moment
        // before it applies the choice.
        tweens.Get(id).OnComplete([p, g] {
            if (engine::CanvasGroup* cg = g.get()) cg->alpha = 0;
            if (GameObject* go = p.get()) go->SetActive(false);
        });
        // Fades from the present alpha, so closing a half-opened panel doesn't make it flash.
        ValueUnscaled(*panel, group.alpha, 0, hide, setAlpha);
    }
    return id;
}

engine::Routine UIManager::ShowPanelAfterDelay(Ref<GameObject> panel, float seconds) {
    // Real seconds pass even at time scale 0. The panel may vanish meanwhile, which AnimatePanel
    // handles as null.
    co_await engine::WaitRealSeconds(seconds);
    AnimatePanel(panel.get(), true);
}

void UIManager::SetWinBoardActive(bool a) { AnimatePanel(winBoard.get(), a); }
void UIManager::SetLoseBoardActive(bool a) { AnimatePanel(loseBoard.get(), a); }

void UIManager::SetLoseReason(bool gaveUp) {
    engine::Text* line = loseSubtitleTxt.get();
    if (!line) return;
    // The authored line is read once, before the first overwrite, so it can be put back after a
    // give-up text has replaced it.
    if (!_fallenTextRead) {
        _fallenText = line->text;
        _fallenTextRead = true;
    }
    line->text = gaveUp ? giveUpText : _fallenText;
}
void UIManager::SetPauseBoardActive(bool a) { AnimatePanel(pauseBoard.get(), a); }
void UIManager::ShowWinAfterDelay(float seconds) { StartRoutine(ShowPanelAfterDelay(winBoard, seconds)); }
void UIManager::ShowLoseAfterDelay(float seconds) { StartRoutine(ShowPanelAfterDelay(loseBoard, seconds)); }

void UIManager::OnClickContinue() {
    // Rewards are settled before the scene is left.
    if (GameManager* gm = gameManager.get()) gm->SettleBattleRewards();
    // The battle may be left while paused or sped up, so time and audio are put back to normal
    // before the lobby loads.
    runtime().time().timeScale = 1;
    engine::SetAudioPaused(runtime(), false);
    // Switched off directly, since the scene changes before a hide tween could play.
    for (GameObject* panel : {winBoard.get(), loseBoard.get(), roguelikeBoard.get(), pauseBoard.get()})
        if (panel) panel->SetActive(false);
    runtime().LoadScene("Lobby");
}

void UIManager::RestartGame() {
    if (GameManager* gm = gameManager.get()) gm->NextLevel();
}

void UIManager::OnClickGemContinue() {
    GameManager* gm = gameManager.get();
    if (!gm) return;
    if (!gm->ContinueWithGems()) {
        // Not enough gems: the button shakes its head.
        if (GameObject* b = gemContinueButton.get()) {
            // Stops a shake already in progress and returns to scale 1, so quick repeated taps
            // don't build on each other.
            engine::Tweens::Of(*this).Cancel(*b);
            b->SetLocalScale({1, 1, 1});
            const int id = ScaleUnscaled(*b, {1.08f, 1.08f, 1}, 0.08f, engine::Ease::OutQuad);
            Ref<GameObject> ref = b;
            engine::Tweens::Of(*this).Get(id).OnComplete([this, ref] {
                if (GameObject* go = ref.get()) ScaleUnscaled(*go, {1, 1, 1}, 0.08f, engine::Ease::InQuad);
            });
        }
    }
}

// Runs each frame but works only while the win board is open, and writes the label only when the
// sum has changed. A start of 100 gold and a balance of 120 shows "+20"; a balance below the start
// shows "+0".
void UIManager::ShowBattleGold() {
    engine::Text* label = winGoldTxt.get();
    const GameObject* board = winBoard.get();
    if (!label || !board || !board->activeSelf()) return;
    // Everything the battle paid: coins, kill rewards and the win bonus, counted as they land.
    const int earned = std::max(0, runtime().prefs().GetInt(GameManager::PrefGold, 0) - _battleStartGold);
    if (earned == _shownBattleGold) return;
    _shownBattleGold = earned;
    label->text = "+" + std::to_string(earned);
}

// Puts all stars and the badge back to their unlit state first, so that a second showing starts
// afresh.
void UIManager::ShowWinStars(int stars, bool newBest) {
    const engine::Color off = engine::Color::Bytes(60, 66, 100, 255);
    for (auto& ref : winStars)
        if (engine::Image* img = ref.get()) {
            img->color = off;
            img->gameObject().SetLocalScale({1, 1, 1});
        }
    if (GameObject* badge = winNewBest.get()) badge->SetActive(false);
    _starsShown = 0;
    ShowBattleGold();
    StartRoutine(LightStars(stars, newBest));
}

// Lights one star per interval. With two stars they light at starDelay and starDelay +
// starInterval, and the badge follows at starDelay + 2 * starInterval.
engine::Routine UIManager::LightStars(int stars, bool newBest) {
    co_await engine::WaitRealSeconds(starDelay);
    const engine::Color gold = engine::Color::Bytes(255, 213, 74, 255);
    // Bounded by the images as well: a count of 5 with three images lights three.
    for (int i = 0; i < stars && i < static_cast<int>(winStars.size()); ++i) {
        if (engine::Image* img = winStars[i].get()) {
            img->color = gold;
            GameObject& star = img->gameObject();
            // Starts small, overshoots to 1.3 and settles at 1 in the follow-up tween.
            star.SetLocalScale({0.3f, 0.3f, 1});
            const int id = ScaleUnscaled(star, {1.3f, 1.3f, 1}, 0.14f, engine::Ease::OutQuad);
            Ref<GameObject> ref = &star;
            engine::Tweens::Of(*this).Get(id).OnComplete([this, ref] {
                if (GameObject* go = ref.get()) ScaleUnscaled(*go, {1, 1, 1}, 0.12f, engine::Ease::OutBack);
            });
        }
        // Counted, and its sound played, even when the image is unset.
        _starsShown = i + 1;
        SoundManager::PlayThrough(runtime(), SoundType::Star);
        co_await engine::WaitRealSeconds(starInterval);
    }
    if (!newBest) co_return;
    if (GameObject* badge = winNewBest.get()) {
        badge->SetActive(true);
        badge->SetLocalScale({0.5f, 0.5f, 1});
        ScaleUnscaled(*badge, {1, 1, 1}, 0.25f, engine::Ease::OutBack);
    }
    SoundManager::PlayThrough(runtime(), SoundType::Reward);
}

// An offer the player can't afford stays visible and tappable but dimmed; tapping it leads to the
// shake in OnClickGemContinue. Having exactly the price counts as enough.
void UIManager::OfferGemContinue(bool offered, int price, int gems) {
    GameObject* b = gemContinueButton.get();
    if (!b) return;
    b->SetActive(offered);
    if (engine::Text* t = gemContinuePriceTxt.get()) t->text = std::to_string(price);
    engine::CanvasGroup& g = GroupOf(*b);
    g.alpha = gems >= price ? 1.f : 0.45f;
}

// ---- Texts and bar ---------------------------------------------------------------------------------------------

void UIManager::SetCoins(int amt) { Show(coinsTxt, std::to_string(amt)); }
void UIManager::SetGems(int amt) { Show(gemsTxt, std::to_string(amt)); }
void UIManager::SetLevelText(const std::string& t) { Show(levelTxt, t); }
void UIManager::SetWaveText(const std::string& t) { Show(waveTxt, t); }
void UIManager::SetHealthText(const std::string& t) { Show(healthTxt, t); }
void UIManager::SetRougelikeText(const std::string& text) { Show(roguelikeText, text); }

void UIManager::SetSliderValue(float v) {
    // Values outside 0 to 1 are held to the ends of the bar.
    if (engine::Slider* s = _sliderComponent.get()) s->SetValue(std::clamp(v, 0.f, 1.f));
}

// ---- The offer board -------------------------------------------------------------------------------------------

void UIManager::SetRougelikeBoardActive(bool active) {
    AnimatePanel(roguelikeBoard.get(), active);
    // Only opening resets the choice. On closing, the tapped index must survive until ApplyChoice
    // reads it after the hide.
    if (!active) return;
    _selectedOfferedIndex = -1;
    _offerTapTaken = false;
    for (auto& slot : offeredCardSlots)
        if (GameObject* s = slot.get()) s->SetLocalScale({1, 1, 1});
}

void UIManager::DismissRoguelikeBoard() {
    GameObject* board = roguelikeBoard.get();
    if (!board || !board->activeSelf()) return;
    // A choice the player has tapped (the board is already hiding) is kept and applied as the board goes; one not
    // made yet is no longer taken.
    if (!_offerTapTaken) _selectedOfferedIndex = -1;
    // Blocks taps on the slots while the board is still visible and hiding.
    _offerTapTaken = true;
    AnimatePanel(board, false);
}

// Call after the options are stored and before DisableSlotsWithoutImage, which may switch off
// slots that this turns on.
void UIManager::ShowRoguelikeOptions() {
    RoguelikeManager* rm = roguelikeManager.get();
    // Stands in when there is no manager, so the code below can treat that case as zero options.
    const std::vector<RoguelikeOption> none;
    const std::vector<RoguelikeOption>& options = rm ? rm->CurrentOptions() : none;
    const int count = static_cast<int>(options.size());
    // Cleared first, so slots without an option don't keep text from the previous offer.
    for (auto& label : offeredCardSlotTxt) Show(label, "");
    for (auto& label : offeredCardSlotInfo) Show(label, "");
    for (int i = 0; i < static_cast<int>(offeredCardSlots.size()); ++i) {
        GameObject* slot = offeredCardSlots[i].get();
        if (!slot) continue;
        // With two options and three slots, the third slot is hidden.
        slot->SetActive(i < count);
        if (i < count) SetRoguelikeOption(i, options[i]);
    }
}

// Prefers the slot's own image, then searches its active children depth first. An inactive child
// is skipped together with everything below it.
engine::Image* UIManager::SlotImage(GameObject& slot) {
    if (auto* img = slot.GetComponent<engine::Image>()) return img;
    for (GameObject* child : slot.children())
        if (child->activeSelf())
            if (engine::Image* img = SlotImage(*child)) return img;
    return nullptr;
}

void UIManager::SetRoguelikeOption(int index, const RoguelikeOption& option) {
    if (index < 0 || index >= static_cast<int>(offeredCardSlots.size())) return;
    GameObject* slot = offeredCardSlots[index].get();
    if (!slot) return;

    const engine::Sprite* art = option.GetArtwork();
    // If this sprite is unset too, the slot is left without an image and DisableSlotsWithoutImage
    // hides it.
    if (!art) art = emptyOfferedSprite.get();
    if (engine::Image* img = SlotImage(*slot)) img->sprite = const_cast<engine::Sprite*>(art);

    if (index < static_cast<int>(offeredCardSlotTxt.size())) {
        std::string caption;
        switch (option.type) {
            case OptionType::UpgradeCard:
                // A card going from level 3 to 4 reads "3->4".
                caption = std::to_string(option.oldLevel) + "->" + std::to_string(option.newLevel);
                break;
            case OptionType::ReduceCooldown: caption = "Reduce CD -20%"; break;
            // The same minimum of 1 that ApplyChoice uses when healing, so the caption agrees with
            // the effect.
            case OptionType::HealthUp: caption = "Health +" + std::to_string(std::max(option.healthAmount, 1)); break;
            default: caption = option.deckName; break;
        }
        Show(offeredCardSlotTxt[index], caption);
    }
    if (index < static_cast<int>(offeredCardSlotInfo.size())) {
        const CardSO* card = option.targetCard.get();
        // Other kinds of option write an empty string, which removes any earlier card text.
        Show(offeredCardSlotInfo[index], option.type == OptionType::UpgradeCard && card
                                             ? CardInfo::NextLevelText(*card, option.oldLevel)
                                             : std::string());
    }
    if (index < static_cast<int>(offeredHeroSummaries.size()))
        if (HeroSummary* summary = offeredHeroSummaries[index].get()) {
            const HeroSO* hero = option.targetHero.get();
            const bool tells = option.type == OptionType::NewHero && hero;
            // Switched off for other kinds of option, because the slot may have shown a hero in
            // the previous offer.
            summary->gameObject().SetActive(tells);
            if (tells) {
                const RoguelikeManager* rm = roguelikeManager.get();
                // The hero hasn't joined yet, so its levels are computed from saved progress
                // rather than read from the cards.
                summary->Show(*hero, rm ? rm->JoiningLevels(option.deckName) : std::vector<std::pair<CardSO*, int>>{});
            }
        }
    slot->SetLocalScale({1, 1, 1});

    if (auto* button = slot->GetComponent<engine::Button>()) {
        // Slots are reused from offer to offer. Without this, one tap would also run the handlers
        // of earlier offers.
        button->RemoveAllListeners();
        // Copied for the callback, since the option belongs to a list that the next offer
        // replaces.
        const std::string deckName = option.deckName;
        button->AddListener(*this, [this, index, deckName] { OnSlotTapped(index, deckName); });
    }
}

void UIManager::OnSlotTapped(int index, const std::string& deckName) {
    // One tap per showing: taps while the board hides are ignored.
    if (_offerTapTaken) return;
    _offerTapTaken = true;
    // Recorded before the board starts to hide, as ApplyChoice needs it once the board is gone.
    _selectedOfferedIndex = index;
    OnOfferedCardClicked(deckName);
}

// Looks at the sprite assigned by SetRoguelikeOption, so it has to run after the slots are filled.
void UIManager::DisableSlotsWithoutImage() {
    for (auto& ref : offeredCardSlots) {
        GameObject* slot = ref.get();
        if (!slot) continue;
        engine::Image* img = SlotImage(*slot);
        if (!img || !img->sprite) slot->SetActive(false);
    }
}

void UIManager::OnOfferedCardClicked(const std::string& deckName) {
    // The positions are those of RoguelikeManager's deck list. An unknown name only closes the
    // board.
    const int index = deckName == "Inventor" ? 0 : deckName == "Wizard" ? 1 : deckName == "Samurai" ? 2 : -1;
    if (index < 0) {
        SetRougelikeBoardActive(false);
        return;
    }
    if (GameManager* gm = gameManager.get()) gm->ActivateDeckAnimatorParent(index);
    auto& p = runtime().prefs();
    // Saved at the tap, before the hide ends. For a new hero, SetActiveHero later writes the same
    // key along with the hero key.
    p.SetInt("Deck_" + deckName + "_Active", 1);
    p.Save();
    // Only starts the hide; the upgrade, hero or cooldown itself is applied by RoguelikeManager
    // once the board is inactive.
    SetRougelikeBoardActive(false);
}

}  // namespace game
