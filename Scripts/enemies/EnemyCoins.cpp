// SPDX-License-Identifier: MIT
// A unit's death and its coins (EnemyBehaviour.h): the coins fly from where it fell to the coin bar, each adding its
// gold when it lands, while the pause board holds them with the battle.
#include "Scripts/enemies/EnemyBehaviour.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Scripts/shared/BattlePause.h"
#include "Scripts/shared/CoinBar.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

using engine::Ease;
using engine::Tweens;
using engine::Vec2;
using engine::Vec3;

// A unit made from a template knows nothing of the scene it lands in: it takes the coin targets it was not given from
// the scene's coin bar.
void EnemyBehaviour::FindCoinTargets() {
    if (!coinBar) coinBar = scene().FindObjectOfType<CoinBar>();
    CoinBar* bar = coinBar.get();
    if (!bar) return;
    if (!coinCanvas)
        if (engine::GameObject* go = bar->canvas.get()) coinCanvas = engine::CanvasOf(*go);
    if (!coinFlyContainer)
        if (engine::GameObject* go = bar->flyContainer.get())
            coinFlyContainer = go->GetComponent<engine::RectTransform>();
    if (!coinBarRect) coinBarRect = bar->GetComponent<engine::RectTransform>();
}

// Death ----------------------------------------------------------------------------------------------------------

void EnemyBehaviour::PrepareForDeath() {
    StopAttack();
    StopYBob();
    if (auto* collider = GetComponent<engine::Collider2D>()) collider->SetEnabled(false);
    if (auto* rb = _rb2d.get()) rb->SetSimulated(false);
    gameObject().SetLayer("Ignore Raycast");
    if (engine::GameObject* owner = _owner.get()) owner->SetLayer("Ignore Raycast");
}

engine::Routine EnemyBehaviour::DieWithCoinsUI() {
    if (engine::GameObject* vfx = _hitVFXObject.get()) {
        vfx->SetActive(true);
        co_await engine::WaitSeconds(0.08f);
        if (engine::GameObject* still = _hitVFXObject.get()) still->SetActive(false);
    }
    int c = SpawnUICoins();
    float t = 0;
    while (c > 0 && t < coinDeathTimeout) {
        co_await engine::NextFrame();
        // The pause board holds the dying unit too: its coins wait and it is counted only after Resume.
        if (BattlePause::BoardHolds(scene())) continue;
        t += runtime().time().unscaledDeltaTime;
        c = _trackedRemainingCoins;
    }
    DestroySelf();
}

// A coin in flight owns its own state: one that lands after its unit was removed still adds its gold, and touches
// nothing of the unit.
struct EnemyBehaviour::CoinFlight {
    /// Raised at the end of a battle for every coin still on its way: true lands them at once, false flies them
    /// home in real time (tag type for Runtime::ClassEvent).
    struct EndOfBattleEvent {
        using Event = engine::Event<bool>;
    };

    engine::Runtime* runtime = nullptr;
    engine::Ref<EnemyBehaviour> unit;
    engine::Ref<engine::GameObject> container;
    Vec2 target;
    float flyTime = 0;
    float flyScaleUp = 1;
    int remaining = 0;
    std::vector<engine::Ref<engine::RectTransform>> coins;
    std::vector<bool> done;      // the coin has landed or is lost
    std::vector<int> delayIds;   // each coin's wait before its flight
    engine::Subscription endOfBattle;

    void CoinDone(size_t i) {
        done[i] = true;
        --remaining;
        if (EnemyBehaviour* u = unit.get()) u->_trackedRemainingCoins = remaining;
    }

    /// A coin reaches the bar (audible: it clinks, as it does when it flew there itself).
    void Land(size_t i, bool audible = true) {
        if (done[i]) return;
        engine::Prefs& prefs = runtime->prefs();
        const int gold = engine::SaturatingAdd(prefs.GetInt(PrefGold, 0), 1);
        prefs.SetInt(PrefGold, gold);
        prefs.Save();
        CoinBar::OnCoinLanded(*runtime).Invoke(gold);
        if (audible) SoundManager::PlayThrough(*runtime, SoundType::Coin);
        CoinDone(i);
        if (engine::RectTransform* rect = coins[i].get())
            if (!rect->gameObject().IsDestroying()) rect->gameObject().scene().Destroy(rect->gameObject());
    }

    void LandAll() {
        for (size_t i = 0; i < coins.size(); ++i) {
            if (done[i]) continue;
            if (coins[i]) Land(i, false);
            else CoinDone(i);
        }
    }

    /// Time has stopped for good: the coins still popping, waiting or flying go straight to the coin bar on the real
    /// clock, so none hangs frozen over the end board.
    void FlyHomeInRealTime(const std::shared_ptr<CoinFlight>& self) {
        Tweens& tweens = Tweens::Of(*runtime);
        for (size_t i = 0; i < coins.size(); ++i) {
            if (done[i]) continue;
            engine::RectTransform* rect = coins[i].get();
            if (!rect) {
                CoinDone(i);
                continue;
            }
            tweens.Cancel(delayIds[i]);
            tweens.Cancel(rect->gameObject());
            engine::Ref<engine::RectTransform> coinRect = coins[i];
            tweens
                .AnchoredPosition(
                    rect->gameObject(), target, flyTime,
                    [coinRect] { return coinRect ? coinRect->anchoredPosition() : Vec2{}; },
                    [coinRect](Vec2 p) {
                        if (auto* r = coinRect.get()) r->SetAnchoredPosition(p);
                    })
                .SetEase(Ease::InOutQuad)
                .SetIgnoreTimeScale()
                .OnComplete([self, i] { self->Land(i); });
        }
    }

    void Fly(const std::shared_ptr<CoinFlight>& self, size_t i, int popId) {
        if (done[i]) return;
        engine::RectTransform* rect = coins[i].get();
        if (!rect) {
            CoinDone(i);
            return;
        }
        engine::GameObject& coin = rect->gameObject();
        Tweens& tweens = Tweens::Of(*runtime);
        tweens.Cancel(popId);  // the flight takes the position over
        tweens.Scale(coin, coin.localScale() * flyScaleUp, flyTime * 0.5f).SetEase(Ease::OutQuad);
        engine::Ref<engine::RectTransform> coinRect = coins[i];
        tweens
            .AnchoredPosition(
                coin, target, flyTime, [coinRect] { return coinRect ? coinRect->anchoredPosition() : Vec2{}; },
                [coinRect](Vec2 p) {
                    if (auto* r = coinRect.get()) r->SetAnchoredPosition(p);
                })
            .SetEase(Ease::InOutQuad)
            .OnComplete([self, i] { self->Land(i); });
    }
};

void EnemyBehaviour::LandCoinsInFlight(engine::Runtime& rt) { rt.ClassEvent<CoinFlight::EndOfBattleEvent>().Invoke(true); }

void EnemyBehaviour::FlyCoinsHomeInRealTime(engine::Runtime& rt) {
    rt.ClassEvent<CoinFlight::EndOfBattleEvent>().Invoke(false);
}

int EnemyBehaviour::SpawnUICoins() {
    engine::Canvas* canvas = coinCanvas.get();
    engine::RectTransform* container = coinFlyContainer.get();
    engine::RectTransform* bar = coinBarRect.get();
    if (!coinSprite || !canvas || !container || !bar || !coinBar) return 0;
    if (!worldCamera) worldCamera = engine::MainCamera(scene());

    engine::GameObject* root = _owner.get() ? _owner.get() : &gameObject();
    const engine::Camera* cam = worldCamera.get();
    Vec2 startScreen =
        cam ? cam->WorldToScreenPoint(root->position()) : Vec2{engine::kScreenWidth / 2, engine::kScreenHeight / 2};
    Vec2 start = ScreenToAnchored(*container, startScreen, *canvas);
    Vec2 targetScreen = engine::WorldToScreenPoint(canvas->EventCamera(), bar->gameObject().position());
    Vec2 target = ScreenToAnchored(*container, targetScreen, *canvas);

    engine::Random& random = runtime().random();
    int most = engine::ClampToInt(static_cast<long long>(coinDropCountRange.y) + 1);
    int n = std::min(random.Range(coinDropCountRange.x, most), MaxCoins);
    if (n <= 0) return 0;

    _trackedRemainingCoins = n;
    auto flight = std::make_shared<CoinFlight>();
    flight->runtime = &runtime();
    flight->unit = this;
    flight->container = &container->gameObject();
    flight->target = target;
    flight->flyTime = coinFlyTime;
    flight->flyScaleUp = coinFlyScaleUp;
    flight->remaining = n;
    flight->done.assign(static_cast<size_t>(n), false);
    flight->delayIds.assign(static_cast<size_t>(n), -1);
    // The coins' shared state lives as long as one of their tweens holds it; so does its listener.
    std::weak_ptr<CoinFlight> weakFlight = flight;
    flight->endOfBattle = runtime().ClassEvent<CoinFlight::EndOfBattleEvent>().Subscribe([weakFlight](bool instantly) {
        if (auto f = weakFlight.lock()) {
            if (instantly) f->LandAll();
            else f->FlyHomeInRealTime(f);
        }
    });

    Tweens& tweens = Tweens::Of(*this);
    Vec2 anchor = container->pivot();  // anchors on the container's pivot: anchored position = local point
    for (int i = 0; i < n; ++i) {
        engine::GameObject* coin = scene().CreateObject("CoinFlyUI", &container->gameObject());
        auto& rect = engine::EnsureRectTransform(*coin);
        rect.SetAnchors(anchor, anchor);
        rect.SetPivot({0.5f, 0.5f});
        rect.SetSizeDelta({coinUISize, coinUISize});
        coin->SetLocalScale({1, 1, 1});
        rect.SetAnchoredPosition(start);
        auto* image = coin->AddComponent<engine::Image>();
        image->sprite = coinSprite;
        image->raycastTarget = false;

        engine::Ref<engine::RectTransform> coinRect = &rect;
        flight->coins.push_back(coinRect);
        auto get = [coinRect] { return coinRect ? coinRect->anchoredPosition() : Vec2{}; };
        auto set = [coinRect](Vec2 p) {
            if (auto* r = coinRect.get()) r->SetAnchoredPosition(p);
        };
        Vec2 s = runtime().cosmeticRandom().InsideUnitCircle();
        Vec2 popTo = start + s * uiScatterRadius + Vec2{0, coinPopHeightPx};
        int popId = tweens.AnchoredPosition(*coin, popTo, coinPopTime, get, set).SetEase(Ease::OutQuad).Id();

        // The wait before the flight belongs to the coins' container, not to the coin or the unit: it still runs
        // when either is gone.
        float delay = random.Range(coinFlyDelayRange.x, coinFlyDelayRange.y);
        const size_t index = static_cast<size_t>(i);
        flight->delayIds[index] =
            tweens.Value(container->gameObject(), 0.f, 1.f, delay, [](float) {})
                .OnComplete([flight, index, popId] { flight->Fly(flight, index, popId); })
                .Id();
    }
    return n;
}

Vec2 EnemyBehaviour::ScreenToAnchored(const engine::RectTransform& container, Vec2 screenPoint,
                                      const engine::Canvas& canvas) {
    Vec2 local;
    if (!engine::ScreenPointToLocalPointInRectangle(container, screenPoint, canvas.EventCamera(), local)) return {};
    return local;
}

void EnemyBehaviour::FinishDeathNow() {
    if (_dying) DestroySelf();
}

void EnemyBehaviour::DestroySelf() {
    if (_dead) return;
    _dead = true;
    OnEnemyDestroyed(runtime()).Invoke(*this);
    engine::GameObject* owner = _owner.get();
    scene().Destroy(owner ? *owner : gameObject());
}

}  // namespace game
