// SPDX-License-Identifier: MIT
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/FieldTraits.h"
#include "engine/core/JsonFile.h"
#include "engine/render/SpriteRenderer.h"

namespace fs = std::filesystem;

namespace engine {

// The names given here are the keys read from the clip files. One key type serves every kind of
// track: the track's property decides which of value, angle, on or sprite is used.
void AnimKey::Describe(FieldTable& t) {
    t.Add("time", &AnimKey::time);
    t.Add("value", &AnimKey::value);
    t.Add("angle", &AnimKey::angle);
    t.Add("on", &AnimKey::on);
    t.Add("sprite", &AnimKey::sprite);
}

void AnimTrack::Describe(FieldTable& t) {
    t.Add("path", &AnimTrack::path);
    t.Add("property", &AnimTrack::property);
    t.Add("keys", &AnimTrack::keys);
}

void AnimClip::Describe(FieldTable& t) {
    t.Add("length", &AnimClip::length);
    t.Add("frameRate", &AnimClip::frameRate);
    t.Add("loop", &AnimClip::loop);
    t.Add("tracks", &AnimClip::tracks);
}

// Guards what playback relies on: Apply divides by length through fmod, and the key search needs
// sorted times. Written as !(x > 0) so that NaN is refused too. Two keys at the same time are
// allowed and make a jump.
void AnimClip::Check(ReadContext& ctx) const {
    if (!(length > 0)) ctx.FailAt("length", "a length above 0 seconds");
    if (!(frameRate > 0)) ctx.FailAt("frameRate", "a frame rate above 0");
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto& k = tracks[i].keys;
        for (size_t j = 1; j < k.size(); ++j)
            if (k[j].time < k[j - 1].time) {
                // The entered steps are held in named locals so they still stand when FailAt
                // reports. With key times 0, 0.5, 0.3 in the first track, the complaint is about
                // tracks, 0, keys, 2, time.
                auto inTracks = ctx.Enter("tracks");
                auto track = ctx.Enter(i);
                auto inKeys = ctx.Enter("keys");
                auto key = ctx.Enter(j);
                ctx.FailAt("time", "keys in time order");
            }
    }
}

void Animator::Describe(FieldTable& t) {
    t.Add("clip", &Animator::clip);
    t.Add("speed", &Animator::speed);
    t.Add("updateMode", &Animator::updateMode);
}

// There is a single layer, 0; another layer or a missing clip gives an empty list.
std::vector<const AnimClip*> Animator::GetCurrentClips(int layer) const {
    if (layer != 0 || !clip) return {};
    return {clip.get()};
}

AnimStateInfo Animator::GetCurrentState(int layer) const {
    AnimStateInfo s;
    if (layer != 0 || !clip) return s;
    s.length = clip->length;
    s.loop = clip->loop;
    // A looping clip counts its rounds: length 2 at time 5 gives 2.5. One that doesn't loop stops
    // at 1. The lower bound avoids dividing by zero for a clip that never went through Check.
    double n = _time / std::max(1e-6f, clip->length);
    s.normalizedTime = static_cast<float>(clip->loop ? n : std::min(n, 1.0));
    return s;
}

void Animator::Play(const AnimClip* c) {
    clip = Asset<AnimClip>(const_cast<AnimClip*>(c));
    _time = 0;
    // Shows the first pose at once instead of at the next Advance.
    Apply();
}

// Applies the pose at the kept time, so an animator switched off and on again goes on from where
// it was.
void Animator::OnEnable() { Apply(); }

// For a looping clip _time keeps growing and is wrapped only in Apply, which is why it is a
// double. Otherwise it holds at the end: length 1, time 0.95, dt 0.1 and speed 2 give 1.15, cut to
// 1. A negative speed runs back and holds at 0, looping or not.
void Animator::Advance(float dt) {
    if (!clip) return;
    _time += static_cast<double>(dt) * speed;
    if (_time < 0) _time = 0;
    if (!clip->loop && _time > clip->length) _time = clip->length;
    Apply();
}

namespace {
/// The value at t, straight between the keys on either side (held before the first key and after the last).
template <class T, class F>
T Sample(const std::vector<AnimKey>& keys, float t, F get) {
    if (keys.empty()) return T{};
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    // The two returns above leave t strictly between the first and last key, so both neighbours
    // exist. Values 0 and 10 at times 1 and 3 give 2.5 at t = 1.5, a quarter of the way.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    float span = b.time - a.time;
    float k = span > 0 ? (t - a.time) / span : 1.f;
    return get(a) + (get(b) - get(a)) * k;
}

/// The key in force at t for a track that switches rather than blends: the last one at or before t (the first key
/// before it starts). Keys must not be empty.
const AnimKey& KeyAt(const std::vector<AnimKey>& keys, float t) {
    // A key takes effect exactly at its time: with keys at 0, 0.5 and 1, t = 0.5 already picks the
    // second.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    return it == keys.begin() ? keys.front() : *(it - 1);
}
}  // namespace

void Animator::Apply() {
    if (!clip) return;
    // Length 2 at time 5 samples at 1. A time of exactly one length wraps to 0, so a looping clip
    // shows its first pose there, not its last.
    float t = static_cast<float>(clip->loop ? std::fmod(_time, static_cast<double>(clip->length)) : _time);
    for (const auto& track : clip->tracks) {
        GameObject* target = track.path.empty() ? &gameObject() : gameObject().FindPath(track.path);
        // A track whose object isn't found, or that has no keys, is passed over; KeyAt depends on
        // this check.
        if (!target || track.keys.empty()) continue;
        switch (track.property) {
            case AnimProperty::Position:
                target->SetLocalPosition(Sample<Vec3>(track.keys, t, [](const AnimKey& k) { return k.value; }));
                break;
            case AnimProperty::Scale:
                target->SetLocalScale(Sample<Vec3>(track.keys, t, [](const AnimKey& k) { return k.value; }));
                break;
            case AnimProperty::Rotation:
                // Angles blend as plain numbers, so keys of 350 and 10 turn back through 180
                // rather than the short way over 360.
                target->SetLocalRotation(Sample<float>(track.keys, t, [](const AnimKey& k) { return k.angle; }));
                break;
            case AnimProperty::Active: {
                const AnimKey& k = KeyAt(track.keys, t);
                // Called only on a change, so a held key doesn't switch the object again each
                // frame.
                if (target->activeSelf() != k.on) target->SetActive(k.on);
                break;
            }
            case AnimProperty::Sprite:
                if (auto* r = target->GetComponent<SpriteRenderer>()) r->sprite = KeyAt(track.keys, t).sprite;
                break;
        }
    }
}

void AnimationSystem::OnAnimation() {
    Scene* scene = _rt.activeScene();
    if (!scene) return;
    for (auto* a : scene->FindObjectsOfType<Animator>()) {
        // Asked at each animator's turn, because an Active track advanced earlier in this loop may
        // have just switched this one's object off.
        if (!a->IsActiveAndEnabled()) continue;
        float dt = a->updateMode == Animator::UpdateMode::UnscaledTime ? _rt.time().unscaledDeltaTime : _rt.time().deltaTime;
        a->Advance(dt);
    }
}

void LoadAnimClips(Runtime& rt, const std::string& dataDir) {
    auto& assets = rt.assets();
    assets.DeclareKind<AnimClip>("clip");
    fs::path dir = fs::path(dataDir) / "anim";
    std::vector<fs::path> files = DataFiles(dir.string(), ".json", false, dir.string());
    // AnimClip must already be in the type registry, as its field table drives the reading below.
    const TypeInfo* info = rt.registry().Of<AnimClip>();
    struct Ctx : ReadContext {
        Runtime& rt;
        explicit Ctx(Runtime& r) : rt(r) {}
        const TypeRegistry& Registry() const override { return rt.registry(); }
        const AssetDb& Assets() const override { return rt.assets(); }
        // Clips are read outside any scene, so there are no objects for an id to refer to.
        GameObject* ResolveId(std::string_view) const override { return nullptr; }
    } ctx(rt);
    for (auto& f : files) {
        std::string display = f.string();
        auto j = ReadJsonFile(display, display);
        auto clip = std::make_unique<AnimClip>();
        clip->name = f.stem().string();
        ctx.file = display;
        ctx.path = "";
        ReadFields(info->fields, clip.get(), j, ctx);
        clip->Check(ctx);
        // Copied first, because the Add call moves the clip away and its name could no longer be
        // read through it. The name is the file's stem, so walk.json becomes the clip "walk".
        std::string name = clip->name;
        assets.Add<AnimClip>("clip", name, std::move(clip));
    }
}

}  // namespace engine
