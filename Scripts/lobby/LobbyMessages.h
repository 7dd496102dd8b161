// SPDX-License-Identifier: MIT
#pragma once
// The lobby's floating messages and its small tweens: a one-line message fades in at the centre of the open hero's
// page (else of the lobby's canvas) and out again; a page pops open, a refused button pulses, a bought card's level
// bumps. Every part of the lobby shows its messages and pops through this one (LobbyMessages::In).
#include <string>

#include "Scripts/lobby/LobbyEvents.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class RectTransform;
class Scene;
}  // namespace engine

namespace game {

class UICard;

class LobbyMessages : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::TemplateRef messageTemplate;
    float messageFadeIn = 0.15f;   // seconds
    float messageHold = 0.9f;      // seconds fully visible
    float messageFadeOut = 0.35f;  // seconds
    /// Where a message floats while no hero's page is open (the lobby's canvas); without one, this object.
    engine::Ref<engine::RectTransform> canvas;

    // Page pop.
    float popStartScale = 0.9f;
    float popPeakScale = 1.12f;
    float popInTime = 0.18f;      // seconds to the peak
    float popSettleTime = 0.12f;  // seconds from the peak back to 1

    /// The colours of the messages (fixed): good news, a refusal, and the outline.
    static constexpr engine::Color greenOK = engine::Color::Bytes(59, 214, 107, 255);
    static constexpr engine::Color redWarn = engine::Color::Bytes(255, 90, 90, 255);
    static constexpr engine::Color whiteShadow = engine::Color::Bytes(255, 255, 255, 220);

    /// The scene's messages, or null.
    static LobbyMessages* In(const engine::Scene& scene);

    void Awake() override;
    /// Tells of a damaged save, or of a save folder the game cannot write to, once per run.
    void Start() override;

    /// Floats a one-line message in a colour at the centre of a parent (null: the open hero's page, else the canvas).
    void ShowMessage(const std::string& message, engine::Color color, engine::RectTransform* overrideParent = nullptr);
    /// Floats "+amount  •  label" or "-amount  •  label" (just the label for 0).
    void ShowTransaction(const std::string& label, int delta, engine::Color color);
    /// The text ShowTransaction shows.
    static std::string TransactionText(const std::string& label, int delta);

    /// Activates an object and pops its scale from popStartScale through popPeakScale to 1.
    void PopOpen(engine::GameObject* object);
    /// A short bump of an object's scale: 1 to 1.05 and back in 0.16 s.
    void Pulse(engine::GameObject* object);
    /// A short bump of a card widget's level label (or its button): to 1.12 and back in 0.2 s.
    void Celebrate(UICard* card);
    /// Scales an object to peak in half seconds and back to 1 in as long.
    void Bump(engine::GameObject& go, float peak, float half);

private:
    engine::RectTransform* MessageParent(engine::RectTransform* overrideParent) const;

    engine::Ref<engine::RectTransform> _page;  // the open hero's page
    engine::Subscription _pageShown;
};

}  // namespace game
