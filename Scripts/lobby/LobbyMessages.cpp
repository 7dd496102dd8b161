// SPDX-License-Identifier: MIT
#include "Scripts/lobby/LobbyMessages.h"

#include <algorithm>
#include <cstdlib>

#include "Scripts/lobby/UICard.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
// Shows short-lived messages and plays scale tweens on lobby objects. A message is a fresh
// instance of the template, placed under a parent chosen at the time of the call, faded in and out
// by two tweens and destroyed when the second ends. The hero's page that messages float over is
// learned from PageShown, so it must be subscribed to before the first page opens. Tween callbacks
// hold references rather than raw pointers and look the object up again each time, since it may be
// gone before they run.
constexpr const char* kUnsavedMessage = "Progress will not be saved";
// A message grows from this scale to 1 while it fades in.
constexpr float kMessageStartScale = 0.96f;
/// The outline of a floating message, as a fraction of its font size.
constexpr float kMessageOutline = 0.25f;
}  // namespace

void LobbyMessages::Describe(engine::FieldTable& t) {
    t.Add("messageTemplate", &LobbyMessages::messageTemplate);
    t.Add("messageFadeIn", &LobbyMessages::messageFadeIn).Range(0, 60);
    t.Add("messageHold", &LobbyMessages::messageHold).Range(0, 60);
    // No range is declared for this time or for the four pop values below, so ShowMessage and
    // PopOpen apply their own lower limits.
    t.Add("messageFadeOut", &LobbyMessages::messageFadeOut);
    t.Add("canvas", &LobbyMessages::canvas);
    t.Add("popStartScale", &LobbyMessages::popStartScale);
    t.Add("popPeakScale", &LobbyMessages::popPeakScale);
    t.Add("popInTime", &LobbyMessages::popInTime);
    t.Add("popSettleTime", &LobbyMessages::popSettleTime);
}

// Searches the scene at each call and gives null when there is none, so callers have to check, as
// LobbyManager::PopOpen does.
LobbyMessages* LobbyMessages::In(const engine::Scene& scene) { return scene.FindObjectOfType<LobbyMessages>(); }

void LobbyMessages::Awake() {
    // Pages other than a hero's send null, which clears the reference and sends later messages
    // back to the canvas.
    _pageShown = runtime().ClassEvent<LobbyEvents::PageShown>().Subscribe(
        [this](LobbyPage, const std::string&, engine::RectTransform* page) { _page = page; });
}

void LobbyMessages::Start() {
    // A damaged save, or a save folder the game cannot write to: the player hears it once per run, not at every
    // lobby visit (the damage first: it says what was lost).
    const std::string damage = runtime().prefs().TakeDamageNotice();
    // Both notices are taken before either is shown; when both are present, only the damage is
    // told.
    const bool unsaved = runtime().prefs().TakeUnsavedNotice();
    if (!damage.empty()) ShowMessage(damage, redWarn);
    else if (unsaved) ShowMessage(kUnsavedMessage, redWarn);
}

// ---- Tweens ----------------------------------------------------------------------------------------------------

void LobbyMessages::Bump(GameObject& go, float peak, float half) {
    auto& tweens = engine::Tweens::Of(*this);
    Ref<GameObject> target = &go;
    // The way back starts from the completion of the way up, so the two halves never drive the
    // scale at the same time.
    tweens.Scale(go, {peak, peak, peak}, half).SetEase(engine::Ease::OutQuad).OnComplete([this, target, half] {
        if (GameObject* g = target.get())
            engine::Tweens::Of(*this).Scale(*g, {1, 1, 1}, half).SetEase(engine::Ease::InQuad);
    });
}

void LobbyMessages::PopOpen(GameObject* object) {
    if (!object) return;
    auto& tweens = engine::Tweens::Of(*this);
    // An unfinished pop from an earlier call would go on writing the scale and fight the new one.
    tweens.Cancel(*object);
    if (!object->activeSelf()) object->SetActive(true);
    // The limits keep odd scene values usable: scales and times stay above zero, and a peak below
    // 1 is raised to 1. With the defaults the object goes from 0.9 to 1.12 in 0.18 s, then to 1 in
    // 0.12 s.
    const float s0 = std::max(0.01f, popStartScale);
    const float peak = std::max(1.f, popPeakScale);
    const float settle = std::max(0.01f, popSettleTime);
    object->SetLocalScale({s0, s0, s0});
    Ref<GameObject> target = object;
    tweens.Scale(*object, {peak, peak, peak}, std::max(0.01f, popInTime))
        .SetEase(engine::Ease::OutQuad)
        .OnComplete([this, target, settle] {
            if (GameObject* g = target.get())
                engine::Tweens::Of(*this).Scale(*g, {1, 1, 1}, settle).SetEase(engine::Ease::InQuad);
        });
}

void LobbyMessages::Pulse(GameObject* object) {
    if (!object) return;
    // Repeated presses can find the object in the middle of a bump; starting from 1 keeps the
    // scale from building up.
    object->SetLocalScale({1, 1, 1});
    Bump(*object, 1.05f, 0.08f);
}

void LobbyMessages::Celebrate(UICard* card) {
    if (!card) return;
    GameObject* anchor = nullptr;
    // The level label is preferred; the button stands in when the card has no label, and with
    // neither nothing moves.
    if (engine::Text* lvl = card->lvlTxt.get())
        anchor = &lvl->gameObject();
    else
        anchor = card->upgradeBtn.get();
    if (anchor) Bump(*anchor, 1.12f, 0.1f);
}

// ---- Messages --------------------------------------------------------------------------------------------------

engine::RectTransform* LobbyMessages::MessageParent(engine::RectTransform* overrideParent) const {
    // The first one present wins: the caller's parent, the open hero's page, the canvas, then this
    // object's own rectangle. The result can still be null, and the message is then created
    // without a parent.
    if (overrideParent) return overrideParent;
    if (engine::RectTransform* page = _page.get()) return page;
    if (engine::RectTransform* c = canvas.get()) return c;
    return GetComponent<engine::RectTransform>();
}

void LobbyMessages::ShowMessage(const std::string& message, engine::Color color, engine::RectTransform* overrideParent) {
    if (!messageTemplate) {
        runtime().log().Warning("[LobbyManager] The message template is not assigned.");
        return;
    }
    std::string text = message;
    // The label shows a single unwrapped line, so text after a line break would be lost. Each
    // character is replaced singly: "\r\n" becomes two spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');

    engine::RectTransform* parent = MessageParent(overrideParent);
    GameObject* instance = scene().Instantiate(*messageTemplate.root, parent ? &parent->gameObject() : nullptr);
    engine::RectTransform& rect = engine::EnsureRectTransform(*instance);
    if (parent) instance->SetParent(&parent->gameObject(), false);
    // Anchors and pivot at the middle with a zero offset centre the message on its parent,
    // whatever layout the template was saved with.
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetAnchoredPosition({0, 0});
    instance->SetLocalScale({1, 1, 1});

    if (engine::Text* label = instance->GetComponentInChildren<engine::Text>(true)) {
        label->text = text;
        label->color = color;
        label->hAlign = engine::HAlign::Center;
        label->vAlign = engine::VAlign::Middle;
        label->wrap = false;
        label->overflow = engine::TextOverflow::Overflow;
        label->maxVisibleLines = 1;
        // A long message (how much of a damaged save came back, say) is drawn smaller to fit its one line.
        label->minFontSize = label->fontSize * 0.5f;
        // At a font size of 40 this gives 0.25 * 40 * 0.25 = 2.5.
        label->outlineWidth = kMessageOutline * label->fontSize * 0.25f;
        label->outlineColor = whiteShadow;
    }

    engine::CanvasGroup* group = instance->GetComponent<engine::CanvasGroup>();
    // The fade works through the group's alpha, so a template without a group gets one here.
    if (!group) group = instance->AddComponent<engine::CanvasGroup>();
    group->alpha = 0;
    instance->SetLocalScale({kMessageStartScale, kMessageStartScale, kMessageStartScale});

    Ref<GameObject> inst = instance;
    Ref<engine::CanvasGroup> g = group;
    auto& tweens = engine::Tweens::Of(*this);
    const float fadeIn = std::max(0.01f, messageFadeIn);
    tweens.Value(*instance, 0.f, 1.f, fadeIn, [inst, g](float v) {
        if (engine::CanvasGroup* cg = g.get()) cg->alpha = v;
        // Scale follows the same value as alpha: halfway, at 0.5, it is 0.96 + 0.04 * 0.5 = 0.98.
        // The limits hold it between the start scale and 1.
        const float s = v < 0 ? kMessageStartScale : kMessageStartScale + (1 - kMessageStartScale) * std::min(v, 1.f);
        if (GameObject* go = inst.get()) go->SetLocalScale({s, s, s});
    });
    // Both tweens are created now, so the fade-out has to wait for the fade-in as well as the
    // hold: 0.15 + 0.9 = 1.05 s by default, and the message is destroyed at about 1.4 s.
    const float delay = std::max(0.f, messageFadeIn + messageHold);
    tweens
        .Value(*instance, 1.f, 0.f, std::max(0.01f, messageFadeOut),
               [g](float v) {
                   if (engine::CanvasGroup* cg = g.get()) cg->alpha = v;
               })
        .SetDelay(delay)
        .OnComplete([this, inst] {
            if (GameObject* go = inst.get()) scene().Destroy(*go);
        });
}

std::string LobbyMessages::TransactionText(const std::string& label, int delta) {
    if (delta == 0) return label;
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in
    // int: -2147483648 gives 2147483648.
    const long long amount = std::llabs(static_cast<long long>(delta));
    // The sign is written separately from the amount: a delta of -250 with the label "Gold" reads
    // "-250  •  Gold".
    return std::string(delta > 0 ? "+" : "-") + std::to_string(amount) + "  \u2022  " + label;
}

void LobbyMessages::ShowTransaction(const std::string& label, int delta, engine::Color color) {
    // The null parent leaves the choice to MessageParent, so a purchase made on a hero's page is
    // reported over that page.
    ShowMessage(TransactionText(label, delta), color, nullptr);
}

}  // namespace game
