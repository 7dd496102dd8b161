// SPDX-License-Identifier: MIT
// Writes the manual page deckguard.6 from the table behind --help (app/Manual.cpp): make_manual OUT
#include <cstdio>
#include <fstream>

#include "app/Manual.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_manual OUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << app::ManualPage();
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_manual: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
