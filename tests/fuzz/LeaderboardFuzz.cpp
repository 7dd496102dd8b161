// SPDX-License-Identifier: MIT
// Fuzz target over the stored leaderboard record: any text must either be refused with a reason or read into rows
// that write back to JSON and read again to the very same rows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scripts/lobby/LeaderboardManager.h"

namespace {

bool SameRows(const game::LeaderboardData& a, const game::LeaderboardData& b) {
    if (a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].index != b.items[i].index || a.items[i].name != b.items[i].name || a.items[i].cups != b.items[i].cups)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto board = game::LeaderboardData::FromJson(text, &why);
    if (!board) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (auto& row : board->items)
        if (row.cups < 0) std::abort();
    // Names that are not valid UTF-8 are replaced when written; after one round trip the record is stable.
    auto once = game::LeaderboardData::FromJson(board->ToJson());
    if (!once) std::abort();
    auto twice = game::LeaderboardData::FromJson(once->ToJson());
    if (!twice || !SameRows(*once, *twice) || once->ToJson() != twice->ToJson()) std::abort();
    return 0;
}
