#include "app/RunChecks.h"

#include <cstdio>

#include "Scripts/BattleState.h"
#include "engine/core/Runtime.h"
#include "engine/core/StateHash.h"

namespace app {

const char* RunChecks::Usage() {
    return "  --print-state-hash     print \"state-hash\" and a hash of the game's state at exit\n";
}

bool RunChecks::Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
                      std::string& error) {
    (void)next;
    if (option == "--print-state-hash") {
        if (hasInline) error = "--print-state-hash takes no value";
        _printStateHash = true;
        return true;
    }
    return false;
}

int RunChecks::AtExit(engine::Runtime& rt) {
    if (_printStateHash) {
        std::printf("%s\n", engine::StateHashLine(engine::StateHash(rt, game::BattleState::AddToHash)).c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace app
