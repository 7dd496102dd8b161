// SPDX-License-Identifier: MIT
#include "Scripts/battle/CardDeckAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

namespace {

/// A number with at most three decimals and no trailing zeros ("0.8", "0.64", "1").
std::string ThreeDecimals(float v) {
    // Large enough for any finite float: the largest has 39 digits before the point.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The point stops the trimming of zeros, so "10.000" becomes "10." and then "10", not "1".
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0001 prints as "-0.000" and is trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

const std::string CardDeckAnimator::BaseMapProp = "_BaseMap";
const std::string CardDeckAnimator::BaseMapST = "_BaseMap_ST";

// Registers the public settings under their member names; the three durations in seconds also get
// a range of 0 to 60.
void CardDeckAnimator::Describe(engine::FieldTable& t) {
    t.Add("deckType", &CardDeckAnimator::deckType);
    t.Add("cards", &CardDeckAnimator::cards);
    t.Add("uiManager", &CardDeckAnimator::uiManager);
    t.Add("InvCardBackMat", &CardDeckAnimator::InvCardBackMat);
    t.Add("WizCardBackMat", &CardDeckAnimator::WizCardBackMat);
    t.Add("SamCardBackMat", &CardDeckAnimator::SamCardBackMat);
    t.Add("defaultBackSprite", &CardDeckAnimator::defaultBackSprite);
    t.Add("cardAnimChildName", &CardDeckAnimator::cardAnimChildName);
    t.Add("cardAnim", &CardDeckAnimator::cardAnim);
    t.Add("pauseOnFrame", &CardDeckAnimator::pauseOnFrame);
    t.Add("earlyMarginFrames", &CardDeckAnimator::earlyMarginFrames);
    t.Add("lateMarginFrames", &CardDeckAnimator::lateMarginFrames);
    t.Add("animCooldownSecs", &CardDeckAnimator::animCooldownSecs).Range(0, 60);
    t.Add("useUnscaledTime", &CardDeckAnimator::useUnscaledTime);
    t.Add("approachSlowSpeed", &CardDeckAnimator::approachSlowSpeed);
    t.Add("resumeRampTime", &CardDeckAnimator::resumeRampTime).Range(0, 60);
    t.Add("onlyForLoopingClips", &CardDeckAnimator::onlyForLoopingClips);
    t.Add("avoidImmediateRepeat", &CardDeckAnimator::avoidImmediateRepeat);
    t.Add("revertMaterialAfterFire", &CardDeckAnimator::revertMaterialAfterFire);
    t.Add("revertDelay", &CardDeckAnimator::revertDelay).Range(0, 60);
    t.Add("verboseLogs", &CardDeckAnimator::verboseLogs);
}

// Lifecycle ----------------------------------------------------------------------------------------------------

void CardDeckAnimator::OnEnable() {
    // The pool comes first, then the animator and face, since putting the back on the face needs
    // the renderer found in between. A hold set by PauseFiring is not reset here and survives a
    // disable and enable.
    RebuildPool();
    ResolveCardAnimAndFace(true);
    ApplyBackToCardFace();
    _currentCycleCard = nullptr;
    _animPaused = false;
    _cooldownT = 0;
    _rampingOut = false;
    _rampT = 0;
    // No loop has the number -1, so the next Update that reaches the cycle check starts a new
    // cycle and draws a card.
    _lastCycle = -1;
    _pausedThisCycle = false;
    if (cardAnim) SetSpeed(1);
}

void CardDeckAnimator::OnDisable() {
    // A waiting revert routine compares this number with its own and ends without touching the
    // material.
    _materialSetVersion += 1;
    // The deck may be disabled during a cooldown, when the speed is 0; without this the animation
    // would stay frozen.
    if (cardAnim) SetSpeed(1);
    _animPaused = false;
    _rampingOut = false;
}

// The firing cycle ---------------------------------------------------------------------------------------------

void CardDeckAnimator::Update() {
    const engine::Time& time = runtime().time();
    // Drives the cooldown and the ramp; the stop frame itself is read from the animation's own
    // time.
    const float dt = useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;

    // Blocking only holds back the shot. The loop, the stop and the cooldown run on, so the deck
    // keeps its rhythm and fires at a later stop once it is free.
    bool blocked = _externalPause;
    if (const UIManager* ui = uiManager.get())
        if (const engine::GameObject* board = ui->roguelikeBoard.get())
            if (board->activeSelf()) blocked = true;

    engine::Animator* anim = cardAnim.get();
    // Leaving here also halts the cooldown: it does not count down while the animated object is
    // inactive.
    if (!anim || anim->layerCount() < 1 || !anim->gameObject().activeInHierarchy()) return;

    const engine::AnimClip* clip = anim->clip.get();
    if (!clip || (onlyForLoopingClips && !clip->loop)) return;
    const engine::AnimStateInfo state = anim->GetCurrentState(0);

    // Rounding absorbs float error in the product, so 1.5 seconds at 30 frames per second gives
    // 45. At least 1 keeps the clamp range below valid.
    _totalFrames = std::max(1, static_cast<int>(std::nearbyint(clip->length * clip->frameRate)));
    // A stop frame beyond the clip can't be reached, so such a deck neither draws nor fires.
    if (pauseOnFrame >= _totalFrames) return;

    const float t = state.normalizedTime;
    // The whole part of the normalized time counts finished loops and the fraction is the place
    // within the loop: 2.5 in a clip of 40 frames is loop 2, frame 20.
    const int cycle = static_cast<int>(std::floor(t));
    const int frame = std::clamp(static_cast<int>(std::floor((t - static_cast<float>(cycle)) * _totalFrames)), 0,
                                 _totalFrames - 1);

    // A new loop draws a new card and shows it.
    if (cycle != _lastCycle) {
        // Any change of loop number counts once, so a long frame that skips several loops still
        // draws a single card.
        _lastCycle = cycle;
        _pausedThisCycle = false;
        // Drawn at the start of the loop and kept, so that the card shown on the face is the one
        // FireChosen launches.
        _currentCycleCard = PickRandomCard();
        // The artwork is set on the deck's material, so the face must be using that material for
        // it to be seen.
        EnsureRendererUsesDeckMaterial();
        if (_currentCycleCard && _currentCycleCard->artwork)
            SetDeckMaterialFromSprite(GetDeckMaterial(), _currentCycleCard->artwork.get());
        else if (defaultBackSprite)
            SetDeckMaterialFromSprite(GetDeckMaterial(), defaultBackSprite.get());
        // During a cooldown the speed has to stay 0, even when a new cycle begins.
        if (!_animPaused) SetSpeed(1);
        if (verboseLogs && _currentCycleCard)
            runtime().log().Info("[CardDeckAnimator] Cycle " + std::to_string(cycle) + " start → " +
                                 CardObjectName(_currentCycleCard));
    }

    // Cooldown after a stop: nothing else happens until it is over.
    if (_animPaused) {
        // The frame that ends the cooldown only starts the ramp; its first step comes with the
        // next Update.
        _cooldownT -= dt;
        if (_cooldownT <= 0) {
            _animPaused = false;
            StartResumeRamp();
            runtime().log().Info("[CardDeckAnimator] Resuming anim");
            SoundManager::PlayThrough(runtime(), SoundType::Card);
        }
        return;
    }

    // Approach: slow down just before the stop frame.
    if (!_rampingOut) {
        // Frames left to the stop. With pauseOnFrame 30 and earlyMarginFrames 0, frame 29 plays
        // slowly and frame 30 stops. Taking the smaller speed means that the approach can't make
        // the animation faster.
        const int d = pauseOnFrame - frame;
        if (!_pausedThisCycle && d >= 1 && d <= std::max(earlyMarginFrames, 1))
            SetSpeed(std::min(Speed(), approachSlowSpeed));
        else
            SetSpeed(1);
    }

    // Stop window: stop, fire and start the cooldown.
    const int lo = std::max(pauseOnFrame - earlyMarginFrames, 0);
    // Both ends are kept inside the clip and both count: the defaults of 30, 2 and 0 give frames
    // 28 to 30. Wider margins let a longer frame step still land in the window.
    const int hi = std::min(_totalFrames - 1, pauseOnFrame + lateMarginFrames);
    if (frame >= lo && frame <= hi && !_pausedThisCycle) {
        // One stop per loop. After the cooldown the animation is still inside the window, and
        // without this flag it would stop and fire again at once.
        _pausedThisCycle = true;
        _animPaused = true;
        // A negative cooldown counts as 0, which ends at the next Update.
        _cooldownT = std::max(animCooldownSecs, 0.f);
        SetSpeed(0);
        if (!blocked) FireChosen();
        if (verboseLogs)
            runtime().log().Info("[CardDeckAnimator] Pause @ frame " + std::to_string(frame) + " for " +
                                 ThreeDecimals(_cooldownT) + "s");
    }

    HandleResumeRamp(dt);
}

void CardDeckAnimator::StartResumeRamp() {
    // With no ramp time the animation goes straight back to full speed.
    _rampT = resumeRampTime;
    _rampingOut = resumeRampTime > 0;
    SetSpeed(_rampingOut ? approachSlowSpeed : 1.f);
}

void CardDeckAnimator::HandleResumeRamp(float dt) {
    if (!_rampingOut || !cardAnim) return;
    _rampT -= dt;
    // The share of the ramp still to go; the small floor avoids a division by zero.
    const float r = _rampT / std::max(resumeRampTime, 0.0001f);
    const float p = r >= 0 ? 1.f - std::min(r, 1.f) : 1.f;
    // Linear from approachSlowSpeed to 1: with 0.1 of 0.2 seconds left and a slow speed of 0.35,
    // it is 0.35 + 0.65 * 0.5 = 0.675.
    SetSpeed(approachSlowSpeed + (1.f - approachSlowSpeed) * std::clamp(p, 0.f, 1.f));
    if (_rampT <= 0) {
        _rampingOut = false;
        SetSpeed(1);
    }
}

void CardDeckAnimator::FireChosen() {
    SoundManager::PlayThrough(runtime(), SoundType::Fire);
    // The card drawn for this loop has priority. With an empty pool both choices are null and
    // nothing is launched.
    CardSO* card = _currentCycleCard ? _currentCycleCard : PickRandomCard();
    if (!card) return;
    if (revertMaterialAfterFire && defaultBackSprite) {
        // Raising the version before starting the routine retires a revert still waiting from an
        // earlier shot, so only the newest one can change the face.
        _materialSetVersion += 1;
        engine::StartRoutine(RevertDeckMaterialAfterDelay(_materialSetVersion));
    }
    Bullet::Fire(scene(), *card, gameObject().position());
    // Remembered so that the next draws can avoid it.
    _lastFired = card;
    if (verboseLogs) runtime().log().Info("[CardDeckAnimator] Fired: " + CardObjectName(card));
}

engine::Routine CardDeckAnimator::RevertDeckMaterialAfterDelay(int version) {
    float elapsed = 0;
    while (true) {
        // Checked on every pass, before the delay, so an outdated routine ends even when its time
        // is up.
        if (_materialSetVersion != version) co_return;
        // Tested before time is added, so a revertDelay of 0 reverts without waiting for a frame.
        if (elapsed >= revertDelay) break;
        const engine::Time& time = runtime().time();
        elapsed += useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
        co_await engine::NextFrame();
    }
    if (defaultBackSprite) SetDeckMaterialFromSprite(GetDeckMaterial(), defaultBackSprite.get());
}

// Cards --------------------------------------------------------------------------------------------------------

CardSO* CardDeckAnimator::PickRandomCard() {
    // Callers must handle null, which is the answer for an empty pool.
    if (_pool.empty()) return nullptr;
    engine::Random& rng = runtime().random();
    const int n = static_cast<int>(_pool.size());
    CardSO* card = _pool[static_cast<size_t>(rng.Range(0, n))];
    // At most four redraws, so a repeat is rare but possible: with two cards and even odds it
    // takes five equal draws in a row, 1 in 32. A single card has no alternative, so it is not
    // redrawn.
    if (avoidImmediateRepeat && _lastFired && n != 1)
        for (int retry = 0; retry < 4 && card == _lastFired; ++retry) card = _pool[static_cast<size_t>(rng.Range(0, n))];
    return card;
}

void CardDeckAnimator::RebuildPool() {
    // The pool holds plain pointers taken from cards, so it must be rebuilt whenever that list
    // changes. A card listed twice goes in twice and is drawn more often.
    _pool.clear();
    for (const auto& c : cards)
        if (c) _pool.push_back(c.get());
    if (verboseLogs) runtime().log().Info("[CardDeckAnimator] Pool=" + std::to_string(_pool.size()));
}

void CardDeckAnimator::ApplyCardsList(const std::vector<engine::Asset<CardSO>>& list) {
    cards = list;
    RebuildPool();
    // These may point to cards that are no longer in the deck, so they are cleared along with the
    // old pool. A cooldown already running is left alone.
    _lastFired = nullptr;
    _currentCycleCard = nullptr;
    _lastCycle = -1;
    ResolveCardAnimAndFace(true);
    ApplyBackToCardFace();
}

void CardDeckAnimator::ReduceShuffleDelay(int percent) {
    // Repeated calls compound: 20 per cent twice takes 1 second to 0.8 and then 0.64. The clamp
    // makes a negative percent change nothing and 100 or more drop to the 0.05 floor. A cooldown
    // already counting down keeps its length.
    const float factor = std::clamp(1.f - static_cast<float>(percent) / 100.f, 0.f, 1.f);
    animCooldownSecs = std::max(animCooldownSecs * factor, 0.05f);
    if (verboseLogs) runtime().log().Info("[CardDeckAnimator] animCooldownSecs=" + ThreeDecimals(animCooldownSecs));
}

std::string CardDeckAnimator::CardObjectName(const CardSO* card) const {
    // Looks the card up by pointer to get its asset name; a card not found there goes by its
    // cardName, and null gives an empty text.
    if (const auto* kind = runtime().assets().FindKind("card"))
        for (const auto& [name, item] : kind->items)
            if (item == card) return name;
    return card ? card->cardName : std::string();
}

// Animation and card face --------------------------------------------------------------------------------------

void CardDeckAnimator::SetSpeed(float s) {
    if (engine::Animator* a = cardAnim.get()) a->speed = s;
}

float CardDeckAnimator::Speed() const {
    const engine::Animator* a = cardAnim.get();
    // Without an animator the speed reads as normal.
    return a ? a->speed : 1.f;
}

void CardDeckAnimator::ResolveCardAnimAndFace(bool findFace) {
    // An animator already set is kept; otherwise the named child is tried, then the components
    // further down.
    if (!cardAnim) {
        if (!cardAnimChildName.empty())
            if (engine::GameObject* child = gameObject().FindChild(cardAnimChildName))
                cardAnim = child->GetComponent<engine::Animator>();
        if (!cardAnim) cardAnim = gameObject().GetComponentInChildren<engine::Animator>(true);
    }
    // The face is searched only until it is found, and may be the animated object itself or
    // something below it.
    if (findFace && cardAnim && !_cardFaceRenderer) {
        engine::GameObject& animated = cardAnim->gameObject();
        engine::GameObject* face = animated.name() == "Card_face" ? &animated : animated.FindDescendant("Card_face");
        if (face) _cardFaceRenderer = face->GetComponent<engine::SpriteRenderer>();
        if (verboseLogs && !_cardFaceRenderer)
            runtime().log().Warning("[CardDeckAnimator] 'Card_face' renderer not found.");
    }
}

engine::Material* CardDeckAnimator::GetDeckMaterial() const {
    switch (deckType) {
        case DeckType::Samurai: return SamCardBackMat.get();
        case DeckType::Wizard: return WizCardBackMat.get();
        // Covers the Inventor and any value outside the enum.
        default: return InvCardBackMat.get();
    }
}

void CardDeckAnimator::EnsureRendererUsesDeckMaterial() {
    engine::SpriteRenderer* face = _cardFaceRenderer.get();
    engine::Material* mat = GetDeckMaterial();
    // With no face or no material the renderer keeps what it has.
    if (face && mat && face->material.get() != mat) face->material = engine::Asset<engine::Material>(mat);
}

void CardDeckAnimator::ApplyBackToCardFace() {
    EnsureRendererUsesDeckMaterial();
    if (defaultBackSprite) SetDeckMaterialFromSprite(GetDeckMaterial(), defaultBackSprite.get());
}

void CardDeckAnimator::SetDeckMaterialFromSprite(engine::Material* material, const engine::Sprite* sprite) {
    // A sprite without an image leaves the current texture in place.
    if (!material || !sprite || sprite->image.empty()) return;
    // This changes the material itself, not the renderer, so anything else drawn with the same
    // material shows the new texture too.
    material->SetTexture(BaseMapProp, sprite);
    // Scale 1 and offset 0 map the texture in full, clearing any earlier tiling or shift.
    material->SetVector(BaseMapST, 1, 1, 0, 0);
}

}  // namespace game
