// SPDX-License-Identifier: MIT
#pragma once
// A hero's deck: plays its shuffle loop, draws a card per loop and fires it at the stop frame.
#include <string>
#include <vector>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/battle/UIManager.h"
#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Routine.h"

namespace game {

class CardDeckAnimator : public engine::Component {
public:
    /// The three decks, in the fixed hero order.
    enum class DeckType { Inventor = 0, Wizard = 1, Samurai = 2 };

    /// The material property of the main texture.
    static const std::string BaseMapProp;
    /// The material property of the main texture's scale and offset (scale x, scale y, offset x, offset y).
    static const std::string BaseMapST;

    static void Describe(engine::FieldTable& t);
    DeckType deckType = DeckType::Inventor;
    std::vector<engine::Asset<CardSO>> cards;
    engine::Ref<UIManager> uiManager;  // read only for its roguelikeBoard
    engine::Asset<engine::Material> InvCardBackMat;
    engine::Asset<engine::Material> WizCardBackMat;
    engine::Asset<engine::Material> SamCardBackMat;
    engine::Asset<engine::Sprite> defaultBackSprite;  // card back shown when no card artwork is shown
    std::string cardAnimChildName = "card_anim";
    engine::Ref<engine::Animator> cardAnim;  // found when enabled if empty
    int pauseOnFrame = 30;                   // frame of the loop at which the animation stops and the card fires
    int earlyMarginFrames = 2;               // frames before pauseOnFrame at which the stop window opens
    int lateMarginFrames = 0;                // frames after pauseOnFrame the stop window still accepts a stop
    float animCooldownSecs = 1.0f;           // seconds the animation stays stopped after a fire
    bool useUnscaledTime = false;            // cooldown, ramp and revert delay in real time
    float approachSlowSpeed = 0.35f;         // playback speed near the stop frame and at the start of the ramp
    float resumeRampTime = 0.2f;             // seconds from approachSlowSpeed back to 1 after the cooldown
    bool onlyForLoopingClips = true;
    bool avoidImmediateRepeat = true;
    bool revertMaterialAfterFire = false;
    float revertDelay = 0.25f;  // seconds after a fire before the card back returns
    bool verboseLogs = false;

    /// Keeps cycling but fires nothing until ResumeFiring.
    void PauseFiring() { _externalPause = true; }
    /// Lets the deck fire again at its next stop.
    void ResumeFiring() { _externalPause = false; }
    /// True while the battle controller holds the deck's fire.
    bool IsFiringPaused() const { return _externalPause; }
    /// Shortens the cooldown by percent per cent (never below 0.05 seconds).
    void ReduceShuffleDelay(int percent);
    /// Replaces the deck's cards (an empty list fires nothing); the next frame starts a new cycle.
    void ApplyCardsList(const std::vector<engine::Asset<CardSO>>& list);

    /// Rebuilds the pool, finds the animation and the card face, shows the card back and resets the cycle.
    void OnEnable() override;
    /// Cancels a pending card-back revert and leaves the animation at normal speed.
    void OnDisable() override;
    /// One step of the firing cycle: draw, cool down, approach, stop and fire, ramp back up.
    void Update() override;

    /// The card drawn for the running cycle, or null.
    const CardSO* currentCycleCard() const { return _currentCycleCard; }
    /// The card fired last, or null.
    const CardSO* lastFired() const { return _lastFired; }
    /// The drawable cards: every non-missing entry of cards.
    const std::vector<CardSO*>& pool() const { return _pool; }
    /// True while the animation is stopped for the cooldown.
    bool IsAnimPaused() const { return _animPaused; }
    /// The renderer of the card face, or null.
    engine::SpriteRenderer* cardFaceRenderer() const { return _cardFaceRenderer.get(); }
    /// The material of this deck's type.
    engine::Material* GetDeckMaterial() const;
    /// Draws a card from the pool (avoiding the card fired last when asked), or null for an empty pool.
    CardSO* PickRandomCard();

    /// Puts the card back onto the face once revertDelay seconds have passed, unless a later fire or a disable
    /// changed the version.
    engine::Routine RevertDeckMaterialAfterDelay(int version);

protected:
    bool _externalPause = false;

private:
    void RebuildPool();
    void ResolveCardAnimAndFace(bool findFace);
    void EnsureRendererUsesDeckMaterial();
    void ApplyBackToCardFace();
    static void SetDeckMaterialFromSprite(engine::Material* material, const engine::Sprite* sprite);
    void StartResumeRamp();
    void HandleResumeRamp(float dt);
    void FireChosen();
    void SetSpeed(float s);
    float Speed() const;
    std::string CardObjectName(const CardSO* card) const;

    std::vector<CardSO*> _pool;
    CardSO* _lastFired = nullptr;
    CardSO* _currentCycleCard = nullptr;
    int _materialSetVersion = 0;
    bool _animPaused = false;
    float _cooldownT = 0;
    bool _rampingOut = false;
    float _rampT = 0;
    int _lastCycle = -1;
    int _totalFrames = 0;
    bool _pausedThisCycle = false;
    engine::Ref<engine::SpriteRenderer> _cardFaceRenderer;
};

}  // namespace game
