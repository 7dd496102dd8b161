#pragma once
// The command line's checks of a run: the state hash printed at exit (and, later, recording and replaying a run).
// Kept apart from main.cpp so the program's own options and loop stay short.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Runtime;
}

namespace app {

class RunChecks {
public:
    /// Usage lines of the options handled here.
    static const char* Usage();

    /// Takes an option it knows: returns false when the option is not one of its own. next() reads the option's
    /// value; error receives why a value is refused (the option was its own).
    bool Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
               std::string& error);

    /// After the loop: prints the state-hash line when asked. Returns an exit code to use instead of 0, or 0.
    int AtExit(engine::Runtime& rt);

private:
    bool _printStateHash = false;
};

}  // namespace app
