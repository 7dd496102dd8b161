// SPDX-License-Identifier: MIT
#include "Scripts/attacks/AttackKinds.h"

#include <cstdio>

namespace game {

// Builds the registry of attack kinds on first use and answers lookups from it. The attack files
// push their kinds through Add, which keeps the sound ones and notes a problem for the others; the
// accepted kinds are then indexed by number and listed in number order. Find, All and Problems
// read that one constant object, so the pointers they hand out last for the whole run.
const AttackKinds& AttackKinds::Instance() {
    static const AttackKinds kinds = [] {
        AttackKinds k;
        RegisterEveryAttack(k);  // the list is complete before any pointer into it is taken
        for (const AttackKind& kind : k._kinds) {
            const auto n = static_cast<size_t>(kind.type);
            // Gaps stay null: numbers 0 and 5 alone give six slots, four of them null.
            if (k._byNumber.size() <= n) k._byNumber.resize(n + 1, nullptr);
            k._byNumber[n] = &kind;
        }
        for (const AttackKind* kind : k._byNumber)
            if (kind) k._all.push_back(kind);
        // A broken attack file is a fault of the build, told once at start-up on the error stream.
        for (const std::string& p : k._problems) std::fprintf(stderr, "error: [AttackKinds] %s\n", p.c_str());
        // The pointers taken above survive this return because a moved vector keeps its buffer;
        // copying the object would leave them aimed at the old list.
        return k;
    }();
    return kinds;
}

void AttackKinds::Add(AttackKind kind) {
    const int n = static_cast<int>(kind.type);
    auto refuse = [this, &kind](const std::string& why) {
        _problems.push_back("attack '" + kind.name + "' not registered: " + why);
    };
    if (kind.name.empty()) return refuse("it has no name");
    // The bound also limits the size of the table indexed by number.
    if (n < 0 || n >= 4096) return refuse("its number " + std::to_string(n) + " is outside 0..4095");
    if (!kind.volley) return refuse("it has no routine");
    if (!kind.volleySize) return refuse("it has no volley rule");
    for (const AttackKind& k : _kinds) {
        if (k.name == kind.name) return refuse("the name is registered twice");
        if (static_cast<int>(k.type) == n)
            return refuse("number " + std::to_string(n) + " is taken by '" + k.name + "'");
    }
    _kinds.push_back(std::move(kind));
}

const AttackKind* AttackKinds::Find(AttackType type) {
    const auto& by = Instance()._byNumber;
    const int n = static_cast<int>(type);
    return n >= 0 && static_cast<size_t>(n) < by.size() ? by[static_cast<size_t>(n)] : nullptr;
}

const AttackKind* AttackKinds::Find(std::string_view name) {
    for (const AttackKind* k : Instance()._all)
        if (k->name == name) return k;
    return nullptr;
}

const std::vector<const AttackKind*>& AttackKinds::All() { return Instance()._all; }

const std::vector<std::string>& AttackKinds::Problems() { return Instance()._problems; }

}  // namespace game
