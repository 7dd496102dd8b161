// SPDX-License-Identifier: MIT
#include "Scripts/shared/ProgressKeys.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"

namespace game {

namespace {

// Repairs negative counters in the store: ReadNegativeCountersAsZero scans the rows, and IsCounter
// picks out the keys that may not go below 0. Each bad value is logged and then overwritten with
// 0, so a second run finds nothing to report for it.
bool IsCounter(std::string_view key) {
    // A new counter that must not go negative has to be listed here, unless its key ends in
    // "_level".
    static constexpr std::string_view kCounters[] = {ProgressKeys::PrefGold,
                                                     ProgressKeys::PrefGems,
                                                     ProgressKeys::PrefNextLevelIndex,
                                                     ProgressKeys::PrefArenaIndex,
                                                     ProgressKeys::PrefMatchIndex,
                                                     ProgressKeys::PrefBattlesCompleted,
                                                     ProgressKeys::PrefBattlesTotal,
                                                     ProgressKeys::PrefYouCups};
    for (std::string_view c : kCounters)
        if (key == c) return true;
    constexpr std::string_view kLevelSuffix = "_level";  // a card's level key
    // The strict size test keeps the bare suffix from matching and the subtraction from wrapping;
    // "inv_bee_level" passes.
    return key.size() > kLevelSuffix.size() && key.substr(key.size() - kLevelSuffix.size()) == kLevelSuffix;
}

}  // namespace

void ProgressKeys::ReadNegativeCountersAsZero(engine::Runtime& rt) {
    engine::Prefs& prefs = rt.prefs();
    for (const auto& row : prefs.Rows()) {
        // Text rows and negative integers under other keys are left as they are.
        if (row.isText || row.intValue >= 0 || !IsCounter(row.key)) continue;
        rt.log().Warning("[Progress] '" + row.key + "' holds " + std::to_string(row.intValue) +
                         ", below 0; it reads as 0");
        prefs.SetInt(row.key, 0);
    }
}

}  // namespace game
