// SPDX-License-Identifier: MIT
#include "Scripts/lobby/CardDetails.h"

#include <algorithm>

#include "Scripts/attacks/CardInfo.h"
#include "Scripts/shared/PopPanel.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// Fills the card panel's texts and picture from one card and the figures its caller worked out,
// then has PopPanel show it. Show sorts the card into locked, maxed, held or open to an upgrade,
// and that state picks the wording of the volley, next-level and price lines. The class keeps no
// record of the card shown, so a change of level or gold reaches the panel only through another
// call of Show.
void CardDetails::Describe(engine::FieldTable& t) {
    t.Add("board", &CardDetails::board);
    t.Add("nameTxt", &CardDetails::nameTxt);
    t.Add("art", &CardDetails::art);
    t.Add("plateTxt", &CardDetails::plateTxt);
    t.Add("damageTxt", &CardDetails::damageTxt);
    t.Add("volleyTxt", &CardDetails::volleyTxt);
    t.Add("nextVolleyTxt", &CardDetails::nextVolleyTxt);
    t.Add("priceTxt", &CardDetails::priceTxt);
}

namespace {
// A label that is not set is skipped, so the others are still filled.
void Say(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}
}  // namespace

void CardDetails::Show(const CardSO& card, int level, long long nextPrice, int joinLevel, int heldAt,
                       const std::string& heldBy) {
    const bool locked = level <= 0;
    const int now = locked ? std::max(1, joinLevel) : level;  // a locked card is told as it will play once unlocked
    Say(nameTxt, card.cardName);
    Say(plateTxt, card.cardName);
    if (engine::Image* picture = art.get()) picture->sprite = card.artwork;
    Say(damageTxt, CardInfo::DamageText(card, now));
    Say(volleyTxt, (locked ? (now > 1 ? "Joins at level " + std::to_string(now) + ": " : std::string("Once unlocked: "))
                           : "Level " + std::to_string(now) + ": ") +
                       CardInfo::VolleyText(card, now));
    // The three states exclude one another: locked rules out maxed, and both rule out held. The
    // chains below can therefore test them in different orders.
    const bool maxed = !locked && card.IsMaxed(now);
    const bool held = !locked && !maxed && heldAt > 0;
    // Overwrites the two lines set above with the level the card really fights at: level 7 held at
    // 5 reads "Level 7, fights at 5: ". With heldAt equal to the level they stand.
    if (held && heldAt < now) {
        Say(damageTxt, CardInfo::DamageText(card, heldAt));
        Say(volleyTxt, "Level " + std::to_string(now) + ", fights at " + std::to_string(heldAt) + ": " +
                           CardInfo::VolleyText(card, heldAt));
    }
    // A locked card takes the last branch, so one joining at level 3 is told what level 4 would
    // bring.
    Say(nextVolleyTxt, held ? "Held by its deck: " + heldBy + " to fight higher"
                       : maxed ? std::string("Level ") + std::to_string(now) + " is the card's " + CardInfo::MaxText
                             : "Level " + std::to_string(now + 1) + ": " + CardInfo::VolleyText(card, now + 1) + " (" +
                                   CardInfo::NextLevelText(card, now) + ")");
    const std::string price = std::to_string(nextPrice);
    Say(priceTxt, locked  ? (nextPrice > 0 ? "Unlock for " + price + " gold" : "Free to unlock")
                  : maxed ? std::string(CardInfo::MaxText)
                  : held  ? std::string(CardInfo::HeldText)
                          : "Level " + std::to_string(level + 1) + " costs " + price + " gold");

    PopPanel::Show(*this, board.get());
}

void CardDetails::Close() { PopPanel::Hide(*this, board.get()); }

bool CardDetails::IsShowing() const {
    const engine::GameObject* panel = board.get();
    return panel && panel->activeSelf();
}

}  // namespace game
