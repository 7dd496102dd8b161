// SPDX-License-Identifier: MIT
#pragma once
// Key-framed animation clips (data/anim) and the animation player that plays them on an object's descendants.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class AnimProperty { Position, Rotation, Scale, Active, Sprite };

/// One key of a track: its time (seconds) and the value of the track's property there.
struct AnimKey {
    static void Describe(FieldTable& t);
    float time = 0;
    Vec3 value{};        // position, scale
    float angle = 0;     // rotation, degrees
    bool on = true;      // active flag
    Asset<Sprite> sprite;
};

/// The keys of one property of one descendant (a "/"-separated path of child names; empty = the player's own object).
struct AnimTrack {
    static void Describe(FieldTable& t);
    std::string path;
    AnimProperty property = AnimProperty::Position;
    std::vector<AnimKey> keys;  // in time order
};

struct AnimClip {
    static void Describe(FieldTable& t);
    std::string name;
    float length = 1;      // seconds
    float frameRate = 30;  // frames per second
    bool loop = true;
    std::vector<AnimTrack> tracks;
    void Check(ReadContext& ctx) const;
};

/// The state of the clip playing on a layer.
struct AnimStateInfo {
    float normalizedTime = 0;  // whole loops completed plus the fraction of the current loop
    float length = 0;
    bool loop = false;
};

/// Plays one clip on layer 0 (scaled or real time), keyed onto the object's descendants by name path.
class Animator : public Component {
public:
    static void Describe(FieldTable& t);

    enum class UpdateMode { Normal, UnscaledTime };
    Asset<AnimClip> clip;
    float speed = 1;  // playback speed; 1 is normal, 0 stops it
    UpdateMode updateMode = UpdateMode::Normal;

    int layerCount() const { return 1; }
    /// The clips playing on a layer (empty when none).
    std::vector<const AnimClip*> GetCurrentClips(int layer) const;
    AnimStateInfo GetCurrentState(int layer) const;
    /// Starts a clip from its beginning.
    void Play(const AnimClip* c);
    /// Seconds played since the clip started (speed applied).
    double playedTime() const { return _time; }
    /// Moves the clip on by dt seconds of its own time and applies it.
    void Advance(float dt);
    void OnEnable() override;

private:
    void Apply();
    double _time = 0;
};

/// Advances every animation player in frame step 7.
class AnimationSystem : public Service {
public:
    explicit AnimationSystem(Runtime& rt) : _rt(rt) {}
    void OnAnimation() override;

private:
    Runtime& _rt;
};

/// Loads data/anim/*.json as "clip:<name>" assets.
void LoadAnimClips(Runtime& rt, const std::string& dataDir);

}  // namespace engine
