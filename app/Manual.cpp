// SPDX-License-Identifier: MIT
#include "app/Manual.h"

#include <cstddef>
#include <string_view>
#include <vector>

#ifndef DECKGUARD_VERSION
// Used when the build passes no version. It must be a string literal, because ManualPage joins it
// to its neighbouring literals at compile time.
#define DECKGUARD_VERSION "0"
#endif

namespace app {

namespace {

/// One row: an option ("-h, --help"), a key ("F11, Alt+Enter"), a file, a variable, an exit code or an example
/// command, with what it means. value is an option's argument ("N", "FILE"; "[=first|random]" joins the name).
struct Entry {
    // Several names of one option are parted by a comma and one space, exactly what RoffHead
    // splits at.
    const char* names;
    // An empty string when there is no argument, not null: Head and RoffHead read its first
    // character without a check.
    const char* value;
    // Plain prose on one line without roff markup: Wrap breaks it at spaces for the help, and Roff
    // escapes it for the manual page.
    const char* text;
};

// One section of the table, from which both the help and the manual page are written.
struct Section {
    const char* helpTitle;  // as --help heads it
    // Also the key by which code finds a section: "BALANCE SIMULATOR" and "CARD POWER" are
    // compared by text further down, so a title changed here must change there too.
    const char* manTitle;   // as the manual page heads it
    std::vector<Entry> entries;
    // When false, the manual page sets names whole in bold and leaves value out, so such entries
    // carry an argument inside names, as "--save-dir DIR" under Files does.
    bool options;  // a list of options (checked against the parser), else keys, files and the like
};

// Add an option here, in the section it belongs to; --help and the manual page follow, and the test of the
// manual fails on an option the parser in app/ takes that is missing here.
const std::vector<Section>& Sections() {
    // Built once, at the first call, and handed out by reference afterwards. The order here is the
    // order of both outputs. An option may stand in several sections, as --seed and --cards do,
    // because its meaning depends on the mode the program runs in.
    static const std::vector<Section> sections = {
        {"Options:", "OPTIONS", {
            {"-h, --help", "", "show this help and exit"},
            {"-V, --version", "", "print the version and exit"},
            {"--scene", "NAME", "the first scene: Loading (the default), Lobby or Game"},
            {"--headless", "", "no window and no sound device; fixed 1/60 s frames, as fast as the machine runs"},
            {"--frames", "N", "quit after N frames"},
            {"--seed", "N", "seed of the random streams (the same seed plays the same battle)"},
            {"--date", "YYYY-MM-DD",
             "the calendar day the lobby's daily reward counts, for the whole run (default: the local clock's day)"},
            {"--save-dir", "DIR",
             "keep everything saved in DIR (the progress, the window's place and the analytics) instead of the "
             "folders under FILES"},
            {"--data-dir", "DIR",
             "the game's data folder (default: the one installed with the program; a program in a build tree finds "
             "the source tree's data/ beside itself)"},
            {"--autoplay", "[=first|random|climb|spread]",
             "a built-in player taps through every board: the first offered slot (random: one drawn from the game's "
             "random stream); climb goes back to the lobby to shop after every win, buying the cheapest card of the "
             "heroes it fielded; spread does the same but spreads its gold over every card of every open hero, the "
             "lowest card first"},
            {"--screenshot", "FILE", "write a PNG of the last frame on exit, headless too"},
            {"--font", "FILE", "the TrueType font of every text (default DejaVu Sans)"},
            {"--log", "FILE", "append the whole log to FILE"},
            {"--frame-report", "FILE",
             "write a CSV line per frame: frame, scene, logic_ms, draw_ms and present_ms (milliseconds)"},
            {"--verbose", "", "every log line on the terminal (default: warnings and errors only)"},
        }, true},
        {"Starting in a battle:", "STARTING IN A BATTLE", {
            {"--level", "N", "start in a battle at level index N (0 is the first level, shown as \"Lvl 1\")"},
            {"--cards", "LIST",
             "unlock cards at these levels (1 to 100) first: all=5, or inv_bee=3,wiz_dagger=2 (later entries win)"},
            {"--battles", "N", "quit once N battles have ended"},
            {"--until-level", "N", "quit once level index N has been won"},
            {"--day-length", "N",
             "with --date: the day moves on after every N battles, as a player's day of play (the simulator's "
             "campaign plays 15)"},
            {"--battle-log", "FILE",
             "append one JSON line per battle played (level, won, health, seconds, kills, gold, cards); a battle "
             "still going after 20 minutes of game time is given up as a loss"},
        }, true},
        {"Checks and recordings:", "CHECKS AND RECORDINGS", {
            {"--print-state-hash", "",
             "at exit, print \"state-hash\" and 16 hex digits, a hash of what the game decided: two runs with the "
             "same seed print the same line"},
            {"--record", "FILE", "write the run's taps (and in a window each frame's time) to FILE as it goes"},
            {"--replay", "FILE",
             "play a recorded run again from its saved progress, laid into --save-dir DIR (which must hold no saved "
             "game), and print its state hash"},
            {"--quit-probe", "KEY",
             "write KEY = 1 into the store only in the quit-time save (shows that a quit, a closed terminal or a "
             "signal saved the progress on the way out)"},
        }, true},
        {"Balance simulator (deckguard --simulate ...):", "BALANCE SIMULATOR", {
            {"--simulate", "",
             "play many seeded headless battles in worker processes (one per job), each battle in a fresh runtime, and "
             "print a table per level"},
            {"--levels", "A-B", "every level from index A to B (or one level, A) with fixed cards"},
            {"--campaign", "",
             "fresh saves climbed through every level by the climb player, shopping between battles; a save stops "
             "once it has won the last level, or at the battle cap"},
            {"--player", "climb|spread",
             "the built-in player who climbs the campaign (--campaign; default climb): climb buys the cheapest card "
             "of the heroes it fielded, spread spreads its gold over every card"},
            {"--endless", "",
             "the saves play on past the last level, through its repeat, to the battle cap (--campaign); a second "
             "table shows each pass of the repeat"},
            {"--runs", "N", "battles per level, or saves climbed (default 20); run i is seeded S + i"},
            {"--seed", "S", "the first seed (default 0)"},
            {"--policy", "first|random", "the offer slot the player takes (--levels; default first)"},
            {"--cards", "LIST", "the cards every run starts with (default: a first-run save)"},
            {"--max-battles", "M", "a climbed save stops after M battles (--campaign; default 1000)"},
            {"--jobs", "J", "battles played at once (default: the number of cores)"},
            {"--out", "FILE", "also write the table as CSV"},
            {"--chart", "FILE", "also write an SVG chart"},
            {"--data-dir", "DIR", "the data folder of the simulator and of every battle"},
        }, true},
        {"Card power options (deckguard --card-power ...):", "CARD POWER", {
            {"--card-power", "",
             "each card alone holds the fortress against a rising stream of orcs, at every level from 1 to 20: "
             "a CSV table on standard output"},
            {"--chart", "FILE", "also write an SVG chart of how long the fortress held"},
            {"--seeds", "N", "battles per card and level (default 12), seeded S to S + N - 1"},
            {"--seed", "S", "the first seed (default 1)"},
            {"--levels", "A-B", "only these card levels (default 1-20)"},
            {"--cards", "K1,K2,...", "only these cards (default: all twelve)"},
            {"--jobs", "J", "battles played at once (default: the number of cores)"},
            {"--data-dir", "DIR", "the data folder to measure"},
        }, true},
        {"Keys in the window:", "KEYS", {
            {"F11, Alt+Enter", "", "full screen on and off (the game stays 9:16, with bars at the sides)"},
            {"Escape", "",
             "Back: closes the board or page on top; in a battle it opens the pause board, and again resumes"},
            {"left mouse button", "", "taps, as a finger on a phone"},
        }, false},
        {"Files:", "FILES", {
            {"$XDG_DATA_HOME/deckguard/progress.db", "",
             "the saved progress, an SQLite file (XDG_DATA_HOME: by default ~/.local/share)"},
            {"$XDG_STATE_HOME/deckguard/window.json", "",
             "the window's size, place and full screen (XDG_STATE_HOME: by default ~/.local/state); one that an "
             "older version kept beside the progress is moved here once, as is its analytics.jsonl"},
            {"$XDG_STATE_HOME/deckguard/analytics.jsonl", "",
             "game-started and game-finished events, one JSON object a line"},
            {"--save-dir DIR", "", "all three in DIR instead"},
            {"--log FILE", "", "the whole log, when asked for (the terminal shows warnings and errors)"},
        }, false},
        {"Environment:", "ENVIRONMENT", {
            {"XDG_DATA_HOME", "", "the folder of the progress folder; a relative path is ignored"},
            {"XDG_STATE_HOME", "", "the folder of the window's place and the analytics; a relative path is ignored"},
            {"HOME", "", "the base of both defaults; with neither it nor --save-dir the game does not start"},
            {"SDL_VIDEODRIVER", "",
             "SDL's video driver; a window runs without a display only when this names offscreen or dummy"},
            {"SDL_AUDIODRIVER", "", "SDL's sound driver (dummy: no sound device)"},
            {"TMPDIR", "", "where the simulator's throwaway saves go (else /dev/shm)"},
        }, false},
        {"Exit status:", "EXIT STATUS", {
            {"0", "", "a normal quit, SIGTERM and SIGINT (Ctrl-C) included: the progress is saved"},
            {"1", "",
             "a failure at run time: no display, no window, a screenshot that cannot be written, a replay that "
             "ended elsewhere, a simulator battle that failed"},
            {"2", "",
             "bad arguments, bad data or no place for the save folders (no HOME), with one line saying what is "
             "wrong (for data: the file and the place)"},
        }, false},
        {"Examples:", "EXAMPLES", {
            {"deckguard --level 5 --cards all=3", "", "a battle at level index 5 with every card at level 3"},
            {"deckguard --headless --autoplay --frames 20000 --screenshot shot.png", "",
             "watch the built-in player without a window and keep the last frame"},
            {"deckguard --record my-run.jsonl", "", "play with a recording on (send the file with a bug report)"},
            {"deckguard --headless --replay my-run.jsonl --save-dir /tmp/replay", "", "play the recording again"},
            {"deckguard --simulate --levels 0-7 --runs 20 --seed 1 --out levels.csv", "",
             "win rates of the first eight levels, as a table and a CSV file"},
        }, false},
    };
    return sections;
}

// A phrase without article or full stop, since the help sets it into the middle of a sentence and
// the manual page puts it after the program's name.
constexpr const char* kSummary = "card battle game for a phone held upright";
// Appears only in the manual page, where it goes out as one long line that the page's formatter
// fills.
constexpr const char* kDescription =
    "Deckguard is a single-player battle game for a phone held upright. A fortress stands at the bottom of the "
    "field and waves of enemies walk down toward it; three heroes, the Inventor, the Wizard and the Samurai, each "
    "bring a deck of four cards that fires on its own. Between waves the battle pauses for a roguelike offer. Around "
    "the battles stands a lobby with gold, card unlocks and upgrades, arenas and a cups ranking. It plays in a "
    "portrait window, where the mouse taps, or headless, the same game without a display, for tests and "
    "simulation.";

// The widest line of the help, counted in bytes, so a character outside ASCII would count more
// than once.
constexpr size_t kWidth = 80;
// The column where the help's explanations start. An option with its two leading spaces may take
// up to 22 characters and still share the line with its text.
constexpr size_t kIndent = 24;
// Must equal the manTitle of the simulator's section, or SimulatorHelpText prints only its usage
// line and ManSection leaves out the introduction.
constexpr const char* kSimulatorTitle = "BALANCE SIMULATOR";

/// text wrapped at kWidth, every line indented by indent except the first, which starts at column `column`.
void Wrap(std::string& out, std::string_view text, size_t column, size_t indent) {
    // Columns already used on the current line. The caller has filled the first line up to column,
    // so counting starts there and not at zero.
    size_t at = column;
    // True until a word stands on the current line. It keeps a space from going before the first
    // word, and lets a word too long for any line stand whole without an empty line above it.
    bool lineEmpty = true;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The last word has no space after it, and the rest must then become empty to end the
        // loop: npos + 1 wraps round to 0, which would take the whole rest again without end.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // The 1 is the space before the word. At column 74 a word of five letters ends exactly at
        // 80 and stays, while one of six goes to the next line.
        if (!lineEmpty && at + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            at = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        lineEmpty = false;
    }
    // The line is closed here even when text is empty, so callers add no newline of their own.
    out += "\n";
}

// The option as the help shows it: "--seed" with "N" gives "--seed N", while "--autoplay" and its
// bracketed value are joined without a space, because the value is optional and brings its own
// equals sign.
std::string Head(const Entry& e) {
    std::string head = e.names;
    if (*e.value) head += (e.value[0] == '[' ? "" : " ") + std::string(e.value);
    return head;
}

// Appends one section: an empty line, the title, then each entry with its text in the column at
// kIndent. Wrap ends every entry with a newline, so the next one starts on a fresh line.
void HelpSection(std::string& out, const Section& s) {
    out += "\n";
    out += s.helpTitle;
    out += "\n";
    for (const Entry& e : s.entries) {
        const std::string head = "  " + Head(e);
        out += head;
        // At least two spaces must part the option from its text. "  --frame-report FILE" has 21
        // characters and gets 3 spaces of padding; "  --policy first|random" has 23, so its text
        // starts on the next line.
        if (head.size() + 2 > kIndent) {
            out += "\n" + std::string(kIndent, ' ');
        } else {
            // The test above leaves head at 22 characters or fewer here, so this unsigned
            // subtraction cannot wrap round.
            out += std::string(kIndent - head.size(), ' ');
        }
        // Both branches leave the output at column kIndent, which is why it serves as the starting
        // column as well as the indent.
        Wrap(out, e.text, kIndent, kIndent);
    }
}

/// Text for roff: backslashes and hyphens escaped, a leading period or quote made plain.
std::string Roff(std::string_view text) {
    std::string out;
    // One pass over the characters, so the backslashes added for hyphens are not escaped a second
    // time.
    for (char c : text) {
        // In roff a backslash starts an escape, and a bare hyphen may be set as a typographic one;
        // the escaped form stays a minus sign that can be copied into a shell.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line that starts with a period or a single quote is read as a roff request and would
    // vanish from the page. The zero-width escape put in front prevents that. Only the start of
    // the string is looked at, so text must hold no line breaks.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

/// An option's head in roff: names in bold, its value in italics ("\fB\-\-seed\fR \fIN\fR").
std::string RoffHead(const Entry& e, bool option) {
    // Keys, files, exit codes and example commands are not taken apart: "F11, Alt+Enter" becomes
    // one bold run, its comma included.
    if (!option) return "\\fB" + Roff(e.names) + "\\fR";
    std::string out;
    std::string_view names = e.names;
    while (!names.empty()) {
        // Each name gets its own bold run with a plain comma between, so "-h, --help" becomes two
        // runs.
        const size_t comma = names.find(", ");
        out += "\\fB" + Roff(names.substr(0, comma)) + "\\fR";
        // The last name has been written by now. Without this exit, comma + 2 would wrap round to
        // 1 and the loop would go on with the same name less its first character.
        if (comma == std::string_view::npos) break;
        out += ", ";
        names = names.substr(comma + 2);
    }
    // The same spacing rule as in Head: a bracketed value joins the name, any other is set apart
    // by a space.
    if (*e.value) out += std::string(e.value[0] == '[' ? "" : " ") + "\\fI" + Roff(e.value) + "\\fR";
    return out;
}

// Appends one section in roff. The title goes out unescaped, so it must stay free of backslashes
// and hyphens; names, values and texts pass through Roff.
void ManSection(std::string& out, const Section& s) {
    out += ".SH " + std::string(s.manTitle) + "\n";
    // The view makes this a comparison of the characters; two plain char pointers would compare
    // addresses. The sentence added tells the reader that these options belong to a mode of their
    // own.
    if (std::string_view(s.manTitle) == kSimulatorTitle)
        out += "With \\fB\\-\\-simulate\\fR the program is the balance simulator, and takes these options:\n";
    if (std::string_view(s.manTitle) == "CARD POWER")
        out += "With \\fB\\-\\-card\\-power\\fR the program measures the cards, and takes these options:\n";
    for (const Entry& e : s.entries) {
        // The .TP macro takes the next line as the tag and what follows as its indented text, so
        // the head has to stay on a single line.
        out += ".TP\n" + RoffHead(e, s.options) + "\n" + Roff(e.text) + "\n";
    }
}

}  // namespace

// Builds the full help: the usage lines, a wrapped summary, then every section in table order. A
// new section in the table shows up here without a change.
std::string HelpText() {
    std::string out =
        "Usage: deckguard [OPTION]...\n"
        "       deckguard --simulate (--levels A-B | --campaign) [OPTION]...\n";
    // The sentence starts at the left margin and wraps back to it, hence the two zeros.
    Wrap(out, std::string("Deckguard, a ") + kSummary + ": a portrait window where the mouse taps, or headless " +
                  "(the same game without a display) for tests and simulation.", 0, 0);
    for (const Section& s : Sections()) HelpSection(out, s);
    out += "\nThe manual page deckguard(6) says the same.\n";
    return out;
}

// The shorter help for --simulate: its own usage line and the one section whose title matches,
// laid out just as in the full help.
std::string SimulatorHelpText() {
    std::string out = "Usage: deckguard --simulate (--levels A-B | --campaign) [OPTION]...\n";
    for (const Section& s : Sections())
        if (std::string_view(s.manTitle) == kSimulatorTitle) HelpSection(out, s);
    return out;
}

// Builds the page as roff source. The fixed parts below carry their escapes and font changes by
// hand, while the summary and the description go through Roff; passing the fixed parts through it
// as well would print their markup as text.
std::string ManualPage() {
    std::string out;
    out += ".\\\" The manual page of deckguard, written by the program's build from the table behind --help.\n";
    // The title macro sets up the page's header and footer, so it has to come before the first
    // .SH.
    out += ".TH DECKGUARD 6 \"\" \"deckguard " DECKGUARD_VERSION "\" \"Games\"\n";
    // The form "name \- summary" on one line is what whatis and apropos index, so it must keep
    // this shape.
    out += ".SH NAME\ndeckguard \\- " + Roff(kSummary) + "\n";
    // The .RI macro sets its arguments in roman and italic by turns and joins them without spaces,
    // so the brackets come out upright around an italic "option".
    out += ".SH SYNOPSIS\n.B deckguard\n.RI [ option ]...\n.br\n.B deckguard \\-\\-simulate\n"
           "(\\fB\\-\\-levels\\fR \\fIA\\-B\\fR | \\fB\\-\\-campaign\\fR)\n.RI [ option ]...\n";
    out += ".SH DESCRIPTION\n" + Roff(kDescription) + "\n";
    // Uses the same table in the same order as HelpText, which keeps the closing claim of the help
    // true for the options.
    for (const Section& s : Sections()) ManSection(out, s);
    out += ".SH SEE ALSO\nThe game's README, in /usr/share/doc/deckguard on a Debian system.\n";
    return out;
}

}  // namespace app
