// SPDX-License-Identifier: MIT
// The Wizard's power, fired by no card: every enemy on the field freezes for the power's seconds and takes its
// damage, while the frost washes over the field.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;

namespace {

Routine FreezeVolley(Bullet& self) {
    // Every enemy on the field at this moment freezes and takes the frost's damage.
    std::vector<Ref<EnemyBehaviour>> struck;
    for (EnemyBehaviour* e : self.LiveEnemies()) struck.emplace_back(e);
    for (const Ref<EnemyBehaviour>& ref : struck)
        if (EnemyBehaviour* e = ref.get()) {
            e->Freeze(self.effectSeconds());
            if (self.damage() > 0) e->ApplyDamage(self.damage());
        }
    // The frost washes over the field from its middle: its picture grows and fades.
    self.gameObject().SetPosition({0, 0.5f, self.gameObject().position().z});
    self.gameObject().SetRotation(0);
    const Vec3 scale = self.gameObject().localScale();
    const float duration = 0.6f;
    float t = 0;
    do {
        t += self.runtime().time().deltaTime / duration;
        const float w = std::clamp(t, 0.f, 1.f);
        self.gameObject().SetLocalScale(scale * (0.4f + 2.2f * w));
        if (GameObject* body = self.gameObject().FindChild("Bullet"))
            if (auto* sr = body->GetComponent<engine::SpriteRenderer>()) sr->SetAlpha(1.f - w * w);
        co_await NextFrame();
    } while (t < 1.f);
    self.DestroySelf();
}

std::string FreezeWords(float effectSeconds, int damage) {
    std::ostringstream out;
    out << "Freezes every enemy " << std::round(effectSeconds * 10) / 10 << " s";
    if (damage > 0) out << ", " << damage << " damage";
    return out.str();
}

}  // namespace

void RegisterFreezeAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Wizard_Freeze",
        .type = AttackType::Wizard_Freeze,
        .volley = FreezeVolley,
        .volleySize = [](int) { return 0; },  // it releases nothing: the frost holds the whole field
        .noun = "frost",
        .nouns = "frosts",
        .powerWords = FreezeWords,
    });
}

}  // namespace game
