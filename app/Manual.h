// SPDX-License-Identifier: MIT
#pragma once
// The command line's manual, kept in one table (Manual.cpp): every option, the keys, the files, the environment,
// the exit status and a few examples. Both --help and the manual page deckguard.6 are written from it, so the two
// can never disagree. A new option is a new row of that table, in the section it belongs to.
#include <string>

namespace app {

/// What --help prints: the whole manual within 80 columns.
std::string HelpText();

/// What --simulate --help prints: the simulator's part of the manual.
std::string SimulatorHelpText();

/// The manual page, deckguard.6, in roff (man(7) macros).
std::string ManualPage();

/// The one line printed under a refused command line.
constexpr const char* kTryHelp = "Try 'deckguard --help'.";

}  // namespace app
