// SPDX-License-Identifier: MIT
#include "Scripts/battle/HeroPower.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;

// Turns the battle's kill count into a power the player can fire. Start builds the ring of lights
// and binds the button; Update follows whether the deck is on the field and has ShowCharge redraw
// the ring, the glow and the pulse; Fire spends the charge. The charge itself is not stored: it is
// the distance from _killsAtCharge to the GameManager's present total, so joining the field and
// firing restart it by moving that mark.
void HeroPower::Describe(engine::FieldTable& t) {
    t.Add("hero", &HeroPower::hero);
    t.Add("gameManager", &HeroPower::gameManager);
    t.Add("deck", &HeroPower::deck);
    t.Add("portrait", &HeroPower::portrait);
    t.Add("button", &HeroPower::button);
    t.Add("ring", &HeroPower::ring);
    t.Add("chargedGlow", &HeroPower::chargedGlow);
    t.Add("lightSprite", &HeroPower::lightSprite);
    t.Add("lights", &HeroPower::lights).AtLeast(1).AtMost(64);
    t.Add("ringRadius", &HeroPower::ringRadius).AtLeast(0);
    t.Add("lightSize", &HeroPower::lightSize).Above(0);
    t.Add("lightOn", &HeroPower::lightOn);
    t.Add("lightOff", &HeroPower::lightOff);
    t.Add("pulseScale", &HeroPower::pulseScale).AtLeast(1);
    t.Add("pulseSeconds", &HeroPower::pulseSeconds).Above(0);
    t.Add("info", &HeroPower::info);
    t.Add("infoText", &HeroPower::infoText);
    t.Add("infoSeconds", &HeroPower::infoSeconds).Above(0);
}

// Null when no hero is set or the hero has no power; the callers test for it and then do nothing,
// so such a portrait stays hidden.
const HeroPowerSO* HeroPower::Power() const {
    const HeroSO* h = hero.get();
    return h ? h->power.get() : nullptr;
}

void HeroPower::Start() {
    // The ring's lights, clockwise from the top.
    if (GameObject* r = ring.get()) {
        for (int i = 0; i < lights; ++i) {
            GameObject* light = scene().CreateObject("Light " + std::to_string(i + 1), r);
            auto* rect = light->AddComponent<engine::RectTransform>();
            rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            // Sine gives x and cosine gives y, which puts light 0 at the top. With 16 lights and a
            // radius of 84, light 4 has a quarter turn and sits at (84, 0), on the right.
            const float a = 2.f * engine::kPi * static_cast<float>(i) / static_cast<float>(lights);
            rect->SetAnchoredPosition({ringRadius * engine::Sin(a), ringRadius * engine::Cos(a)});
            rect->SetSizeDelta({lightSize, lightSize});
            auto* img = light->AddComponent<engine::Image>();
            img->sprite = lightSprite;
            img->color = lightOff;
            // The lights lie around the portrait and must not catch the taps meant for its button.
            img->raycastTarget = false;
            _ringLights.emplace_back(img);
        }
    }
    if (engine::Button* b = button.get()) {
        b->AddListener(*this, [this] { Fire(); });
        b->AddLongPressListener(*this, [this] { ShowInfo(); });
    }
    if (GameObject* i = info.get()) i->SetActive(false);
    if (GameObject* p = portrait.get()) p->SetActive(false);
    if (GameObject* g = chargedGlow.get()) g->SetActive(false);
}

// With the mark at 12 and 20 kills in all, a power that needs 15 has a charge of 8. Kills beyond
// chargeKills are cut off, and a hero not on the field has 0.
int HeroPower::charge() const {
    const HeroPowerSO* power = Power();
    const GameManager* gm = gameManager.get();
    if (!power || !gm || !_fielded) return 0;
    return std::clamp(gm->totalKills() - _killsAtCharge, 0, power->chargeKills);
}

bool HeroPower::IsCharged() const {
    const HeroPowerSO* power = Power();
    return power && _fielded && charge() >= power->chargeKills;
}

// Enemies that are dying or dead do not count. This only answers a question: Fire does not ask it,
// so a power can be fired with nobody in reach.
bool HeroPower::EnemyWithinReach() const {
    const HeroPowerSO* power = Power();
    const CardDeckAnimator* d = deck.get();
    if (!power || !d) return false;
    const engine::Vec3 from = d->gameObject().position();
    for (EnemyBehaviour* e : scene().FindObjectsOfType<EnemyBehaviour>()) {
        if (e->IsDying() || e->IsDead()) continue;
        const engine::Vec3 at = e->gameObject().position();
        // Compares squares, which saves the square root; an enemy exactly at the edge is within
        // reach.
        if (engine::Vec3::SqrDistance(at, from) <= power->reach * power->reach) return true;
    }
    return false;
}

// The text is written at the press and does not follow later kills. A further long press writes it
// anew and restarts the time until Update hides it.
void HeroPower::ShowInfo() {
    const HeroPowerSO* power = Power();
    GameObject* panel = info.get();
    if (!power || !panel) return;
    if (engine::Text* t = infoText.get())
        t->text = power->powerName + "\n" + power->EffectText() + "\n" + power->ChargeText() + " (" +
                  std::to_string(charge()) + "/" + std::to_string(power->chargeKills) + ")";
    panel->SetActive(true);
    _infoUntil = runtime().time().frameTime + static_cast<double>(infoSeconds);
}

bool HeroPower::InfoShowing() const {
    const GameObject* panel = info.get();
    return panel && panel->activeSelf();
}

void HeroPower::Update() {
    if (GameObject* panel = info.get(); panel && panel->activeSelf() && runtime().time().frameTime >= _infoUntil)
        panel->SetActive(false);
    const CardDeckAnimator* d = deck.get();
    const bool fielded = d && d->gameObject().activeInHierarchy() && Power();
    // Acts only on a change, so the mark is moved once as the hero joins; one that leaves and
    // comes back charges from 0 again.
    if (fielded != _fielded) {
        _fielded = fielded;
        // A hero that joins starts charging from the kills it sees.
        if (fielded)
            if (const GameManager* gm = gameManager.get()) _killsAtCharge = gm->totalKills();
        if (GameObject* p = portrait.get()) p->SetActive(fielded);
        // No count of lit lights equals -1, so the next ShowCharge is forced to recolour the ring.
        _lightsShown = -1;
    }
    if (_fielded) ShowCharge();
}

void HeroPower::ShowCharge() {
    const HeroPowerSO* power = Power();
    if (!power) return;
    // Whole-number division rounds down, so the ring is full only at full charge: with 16 lights
    // and 10 kills needed, 9 kills light 144 / 10 = 14 and 10 light 16. The max avoids dividing by
    // 0.
    const int lit = charge() * lights / std::max(1, power->chargeKills);
    if (lit != _lightsShown) {
        _lightsShown = lit;
        for (int i = 0; i < static_cast<int>(_ringLights.size()); ++i)
            if (engine::Image* img = _ringLights[i].get()) img->color = i < lit ? lightOn : lightOff;
    }
    const bool charged = IsCharged();
    if (charged != _chargedShown) {
        _chargedShown = charged;
        if (charged) runtime().log().Info("[HeroPower] " + hero->heroName + " charged");
    }
    GameObject* glow = chargedGlow.get();
    if (glow && glow->activeSelf() != charged) glow->SetActive(charged);
    // The charged portrait breathes at the screen's own pace, whatever the battle's speed.
    if (GameObject* p = portrait.get()) {
        float s = 1;
        if (charged) {
            const double phase = runtime().time().frameTime / static_cast<double>(pulseSeconds);
            // Swings between 1 and pulseScale along a cosine. With 1.08 and 0.45 seconds, the
            // scale is 1 at phase 0, 1.08 at phase 1 and 1 again at phase 2, so a full breath
            // takes 0.9 seconds.
            s = 1 + (pulseScale - 1) * static_cast<float>(0.5 - 0.5 * engine::Cos(engine::kPi * phase));
        }
        if (p->localScale().x != s) p->SetLocalScale({s, s, 1});
    }
}

void HeroPower::Fire() {
    const HeroPowerSO* power = Power();
    GameManager* gm = gameManager.get();
    CardDeckAnimator* d = deck.get();
    if (!power || !gm || !d || !IsCharged()) return;
    // Only into the running battle: never under a board or once it is over.
    if (!gm->CanPause() || runtime().time().timeScale <= 0) return;
    // A shot that could not be made leaves here, before the mark moves, so the charge is kept.
    if (!Bullet::FirePower(scene(), *power, d->gameObject().position())) return;
    // Restarts from the present total, so kills made beyond a full charge are not carried over to
    // the next one.
    _killsAtCharge = gm->totalKills();
    ++_fired;
    if (SoundManager* sm = SoundManager::Instance(runtime())) sm->PlayClip(power->sound.get());
    runtime().log().Info("[HeroPower] " + hero->heroName + " fired " + power->powerName);
}

}  // namespace game
