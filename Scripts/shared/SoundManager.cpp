// SPDX-License-Identifier: MIT
#include "Scripts/shared/SoundManager.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"

namespace game {

namespace {
/// The class-wide instance, kept per runtime.
struct InstanceSlot {
    // Empty until a manager's Awake claims it, and again after that manager's OnDestroy.
    engine::Ref<SoundManager> manager;
};
// Creates the slot on first use, so Instance can be called before any manager has woken and simply
// returns null.
InstanceSlot& Slot(engine::Runtime& rt) {
    if (!rt.Get<InstanceSlot>()) rt.Provide(std::make_shared<InstanceSlot>());
    return *rt.Get<InstanceSlot>();
}
}  // namespace

const std::vector<std::pair<std::string, SoundType>>& SoundTypeNames() {
    // Built once and kept for the program's life, which keeps the pointers SoundTypeName returns
    // valid.
    static const std::vector<std::pair<std::string, SoundType>> kNames = {
        {"Card", SoundType::Card},       {"Fire", SoundType::Fire},       {"Shoot", SoundType::Shoot},
        {"Heal", SoundType::Heal},       {"Win", SoundType::Win},         {"Reward", SoundType::Reward},
        {"Click", SoundType::Click},     {"Upgrade", SoundType::Upgrade}, {"NewCard", SoundType::NewCard},
        {"StartBattle", SoundType::StartBattle}, {"EnemyKill", SoundType::EnemyKill},
        {"EnemyDamage", SoundType::EnemyDamage}, {"Defeat", SoundType::Defeat}, {"Coin", SoundType::Coin},
        {"FortressHit", SoundType::FortressHit}, {"BossEnter", SoundType::BossEnter},
        {"ChestOpen", SoundType::ChestOpen},     {"Star", SoundType::Star}};
    return kNames;
}

const char* SoundTypeName(SoundType type) {
    for (auto& [name, t] : SoundTypeNames())
        if (t == type) return name.c_str();
    // Reached for a value that has no entry in the table, so a log line can still be built.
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
    t.Add("music", &SoundManager::music);
    t.Add("musicVolume", &SoundManager::musicVolume);
}

SoundManager* SoundManager::Instance(engine::Runtime& rt) { return Slot(rt).manager.get(); }

void SoundManager::PlayThrough(engine::Runtime& rt, SoundType type) {
    if (auto* m = Instance(rt)) m->PlaySound(type);
}

void SoundManager::Awake() {
    auto& slot = Slot(runtime());
    SoundManager* live = slot.manager.get();
    // A manager already being destroyed does not block its successor.
    if (live && live != this && !live->IsDestroying()) {
        scene().Destroy(gameObject());
        // Leaves before claiming the slot or filling soundDict, so the duplicate never becomes the
        // instance.
        return;
    }
    slot.manager = engine::Ref<SoundManager>(this);
    soundDict.clear();
    // The first entry of a kind wins, even if its clip is empty.
    for (const auto& s : sounds)
        if (!soundDict.count(s.type)) soundDict[s.type] = s.clip.get();
}

void SoundManager::Start() {
    // A duplicate waiting to be destroyed must not replace the live manager's music.
    if (Instance(runtime()) == this) ApplyMusic();
}

bool SoundManager::SettingOn(engine::Runtime& rt, const char* key) {
    return rt.prefs().GetInt(key, 1) != 0;
}

void SoundManager::ApplyMusic() {
    engine::SetMusicPaused(runtime(), false);
    // Passing null when the setting is off is how the music is stopped.
    engine::PlayMusic(runtime(), SettingOn(runtime(), PrefMusicOn) ? music.get() : nullptr, musicVolume);
}

void SoundManager::OnDestroy() {
    auto& slot = Slot(runtime());
    // A destroyed duplicate must not clear the live manager's claim.
    if (slot.manager.get() == this) slot.manager.Reset();
}

void SoundManager::PlayClip(const engine::AudioClip* clip) {
    if (!clip || !SettingOn(runtime(), PrefSoundOn)) return;
    if (auto* src = sfxSource.get()) src->PlayOneShot(clip);
}

void SoundManager::PlaySound(SoundType type) {
    auto it = soundDict.find(type);
    // Checked before the sound setting, so a missing clip is logged even with effects off.
    if (it == soundDict.end() || !it->second) {
        runtime().log().Warning(std::string("Sound not found: ") + SoundTypeName(type));
        return;
    }
    if (!SettingOn(runtime(), PrefSoundOn)) return;
    if (auto* src = sfxSource.get()) src->PlayOneShot(it->second);
}

}  // namespace game
