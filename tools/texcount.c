// SPDX-License-Identifier: MIT
// Counts SDL texture uploads and releases in a running game, for finding texture churn.
//
//   cc -shared -fPIC -O2 -o build/texcount.so tools/texcount.c -ldl
//   TEXCOUNT_SKIP=300 TEXCOUNT_FRAMES=1200 LD_PRELOAD=build/texcount.so build/deckguard --scene Lobby ...
//
// Frames are counted at SDL_RenderPresent. The first TEXCOUNT_SKIP frames (default 0) are warm-up and not counted;
// then TEXCOUNT_FRAMES frames (default: all the rest) are. At exit one line goes to stderr:
//   texcount: frames F created C (from surface S, plain P) destroyed D
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Texture SDL_Texture;
typedef struct SDL_Surface SDL_Surface;

static long skip = -1, limit = -1, frames = 0, fromSurface = 0, plain = 0, destroyed = 0;

static void Setup(void) {
    if (skip >= 0) return;
    const char* s = getenv("TEXCOUNT_SKIP");
    const char* f = getenv("TEXCOUNT_FRAMES");
    skip = s ? atol(s) : 0;
    limit = f ? atol(f) : -1;
}

// True while the current frame is inside the counted window.
static int Counting(void) {
    Setup();
    return frames >= skip && (limit < 0 || frames < skip + limit);
}

static void* Next(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        fprintf(stderr, "texcount: %s not found\n", name);
        abort();
    }
    return p;
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* r, SDL_Surface* s) {
    static SDL_Texture* (*real)(SDL_Renderer*, SDL_Surface*);
    if (!real) real = (SDL_Texture * (*)(SDL_Renderer*, SDL_Surface*)) Next("SDL_CreateTextureFromSurface");
    if (Counting()) ++fromSurface;
    return real(r, s);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, unsigned format, int access, int w, int h) {
    static SDL_Texture* (*real)(SDL_Renderer*, unsigned, int, int, int);
    if (!real) real = (SDL_Texture * (*)(SDL_Renderer*, unsigned, int, int, int)) Next("SDL_CreateTexture");
    // SDL_CreateTextureFromSurface calls SDL_CreateTexture inside the library, which this shim does not see, so
    // only the game's own direct calls land here.
    if (Counting()) ++plain;
    return real(r, format, access, w, h);
}

void SDL_DestroyTexture(SDL_Texture* t) {
    static void (*real)(SDL_Texture*);
    if (!real) real = (void (*)(SDL_Texture*))Next("SDL_DestroyTexture");
    if (t && Counting()) ++destroyed;
    real(t);
}

void SDL_RenderPresent(SDL_Renderer* r) {
    static void (*real)(SDL_Renderer*);
    if (!real) real = (void (*)(SDL_Renderer*))Next("SDL_RenderPresent");
    real(r);
    ++frames;
}

__attribute__((destructor)) static void Report(void) {
    Setup();
    long counted = frames - skip;
    if (counted < 0) counted = 0;
    if (limit >= 0 && counted > limit) counted = limit;
    fprintf(stderr, "texcount: frames %ld created %ld (from surface %ld, plain %ld) destroyed %ld\n", counted,
            fromSurface + plain, fromSurface, plain, destroyed);
}
