/*
 * Keeps one sound manager per runtime and plays clips by sound kind. Awake claims the runtime's
 * slot and turns the authored list into a lookup table. PlayThrough finds the manager in that slot
 * and hands the kind to PlaySound, which plays the clip through sfxSource. OnDestroy gives the
 * slot up.
 */
#include "Scripts/SoundManager.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace game {

namespace {
/// The class-wide instance, kept per runtime.
struct InstanceSlot {
    engine::Ref<SoundManager> manager;
};
// Creates the slot on first use, so callers can rely on a valid reference.
InstanceSlot& Slot(engine::Runtime& rt) {
    if (!rt.Get<InstanceSlot>()) rt.Provide(std::make_shared<InstanceSlot>());
    return *rt.Get<InstanceSlot>();
}
}  // namespace

const char* SoundTypeName(SoundType type) {
    switch (type) {
        case SoundType::Card: return "Card";
        case SoundType::Fire: return "Fire";
        case SoundType::Shoot: return "Shoot";
        case SoundType::Heal: return "Heal";
        case SoundType::Win: return "Win";
        case SoundType::Reward: return "Reward";
        case SoundType::Click: return "Click";
        case SoundType::Upgrade: return "Upgrade";
        case SoundType::NewCard: return "NewCard";
        case SoundType::StartBattle: return "StartBattle";
        case SoundType::EnemyKill: return "EnemyKill";
        case SoundType::EnemyDamage: return "EnemyDamage";
    }
    // Reached only by a value outside the enumerators, such as 12 cast to SoundType.
    return "?";
}

void SoundManager::SoundData::Describe(engine::FieldTable& t) {
    t.Add("name", &SoundData::name);
    t.Add("type", &SoundData::type);
    t.Add("clip", &SoundData::clip);
}

void SoundManager::Describe(engine::FieldTable& t) {
    t.Add("sfxSource", &SoundManager::sfxSource);
    t.Add("sounds", &SoundManager::sounds);
}

SoundManager* SoundManager::Instance(engine::Runtime& rt) { return Slot(rt).manager.get(); }

void SoundManager::PlayThrough(engine::Runtime& rt, SoundType type) {
    // Without a manager the sound is silently dropped.
    if (auto* m = Instance(rt)) m->PlaySound(type);
}

void SoundManager::Awake() {
    auto& slot = Slot(runtime());
    SoundManager* live = slot.manager.get();
    // A duplicate removes its whole game object and leaves the slot alone. A manager already being
    // destroyed does not block its successor.
    if (live && live != this && !live->IsDestroying()) {
        scene().Destroy(gameObject());
        return;
    }
    slot.manager = engine::Ref<SoundManager>(this);
    soundDict.clear();
    // When a kind is listed twice, the first entry wins.
    for (const auto& s : sounds)
        if (!soundDict.count(s.type)) soundDict[s.type] = s.clip.get();
}

void SoundManager::OnDestroy() {
    auto& slot = Slot(runtime());
    // A duplicate or an already replaced manager must not clear the slot of the current one.
    if (slot.manager.get() == this) slot.manager.Reset();
}

void SoundManager::PlaySound(SoundType type) {
    auto it = soundDict.find(type);
    // A kind listed without a clip is treated like one that is not listed.
    if (it == soundDict.end() || !it->second) {
        runtime().log().Warning(std::string("Sound not found: ") + SoundTypeName(type));
        return;
    }
    if (auto* src = sfxSource.get()) src->PlayOneShot(it->second);
}

}  // namespace game
