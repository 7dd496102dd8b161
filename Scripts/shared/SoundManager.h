// SPDX-License-Identifier: MIT
#pragma once
// Plays the game's one-shot sound effects by kind and the scene's music loop, as the player's sound settings allow;
// the first live manager of a scene is the instance every caller uses.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

/// The kinds of sound effects; the numbers are fixed.
enum class SoundType {
    Card = 0,
    Fire = 1,
    Shoot = 2,
    Heal = 3,
    Win = 4,
    Reward = 5,
    Click = 6,
    Upgrade = 7,
    NewCard = 8,
    StartBattle = 9,
    EnemyKill = 10,
    EnemyDamage = 11,
    Defeat = 12,       // the lose board's jingle (the win board plays Win)
    Coin = 13,         // a coin landing in the coin bar
    FortressHit = 14,  // a unit's strike on the fortress
    BossEnter = 15,    // a boss walking onto the field
    ChestOpen = 16,    // a chest's lid flying open
    Star = 17,         // one star of a win landing on the win board
};

/// Every kind with its name as written in data, in number order.
const std::vector<std::pair<std::string, SoundType>>& SoundTypeNames();
/// The name of a kind as written in data ("Shoot").
const char* SoundTypeName(SoundType type);

class SoundManager : public engine::Component {
public:
    /// One entry of the sound table.
    struct SoundData {
        static void Describe(engine::FieldTable& t);
        std::string name;  // a label; never read
        SoundType type = SoundType::Card;
        engine::Asset<engine::AudioClip> clip;
    };

    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::AudioSource> sfxSource;
    std::vector<SoundData> sounds;
    engine::Asset<engine::MusicClip> music;  // the scene's loop; none: the scene is silent but for its effects
    float musicVolume = 0.6f;                 // 0..1, under the effects at full volume

    /// The player's settings (int; absent until first changed, and then read as 1: on).
    static constexpr const char* PrefSoundOn = "soundOn";
    static constexpr const char* PrefMusicOn = "musicOn";

    /// The live manager of the running scene, or null.
    static SoundManager* Instance(engine::Runtime& rt);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// A setting as saved: on unless its key holds 0.
    static bool SettingOn(engine::Runtime& rt, const char* key);
    /// Plays the scene's loop when the setting allows it (and lets go of any hold); stops the music otherwise.
    void ApplyMusic();

    /// Plays the kind's clip once, unless the effects are switched off; a kind without a clip logs
    /// "Sound not found: <kind>" either way.
    void PlaySound(SoundType type);
    /// Plays a clip of its own once (a hero's power), unless the effects are switched off; nothing for none.
    void PlayClip(const engine::AudioClip* clip);
    void PlayCard() { PlaySound(SoundType::Card); }
    void PlayFire() { PlaySound(SoundType::Fire); }
    void PlayUpgrade() { PlaySound(SoundType::Upgrade); }
    void PlayNewCard() { PlaySound(SoundType::NewCard); }
    void PlayHeal() { PlaySound(SoundType::Heal); }
    void PlayWin() { PlaySound(SoundType::Win); }
    void PlayReward() { PlaySound(SoundType::Reward); }
    void PlayClick() { PlaySound(SoundType::Click); }
    void PlayStartBattle() { PlaySound(SoundType::StartBattle); }
    void PlayEnemyKill() { PlaySound(SoundType::EnemyKill); }
    void PlayEnemyDamage() { PlaySound(SoundType::EnemyDamage); }
    void Play() {}

    /// Plays a kind through the live instance, if there is one (callers need not check).
    static void PlayThrough(engine::Runtime& rt, SoundType type);

private:
    std::map<SoundType, const engine::AudioClip*> soundDict;
};

}  // namespace game
