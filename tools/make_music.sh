#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Synthesizes Deckguard's two music loops with sox into data/audio/music/: a calm one for the lobby and a driving
# one for the battle. Each is mono, 22050 Hz, Ogg Vorbis at a low quality (they are soft background loops, a few
# tens of kilobytes each), and loops without a seam: every voice ends inside the loop, so the last sample runs
# into the first.
# The loops are quieter than the sound effects (peaks at -14 dBFS against the effects' -2 to -10), and the scenes
# play them at a further reduced volume, so effects always sit on top.
#
#   tools/make_music.sh [OUTPUT_DIR]     (default: data/audio/music next to this script's folder)
set -euo pipefail

if ! command -v sox >/dev/null 2>&1; then
    echo "make_music: sox is needed (Debian: apt-get install sox libsox-fmt-base, which writes Ogg Vorbis)" >&2
    exit 1
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../data/audio/music}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

RATE=22050
# calc EXPR: the value of a bc expression, written with a leading zero
calc() { echo "$*" | bc -l | sed -e 's/^\./0./' -e 's/^-\./-0./'; }
# rest START LENGTH TOTAL: the silence after a voice, never below 0
rest() { calc "r = $3 - $1 - $2; if (r < 0) r = 0; r"; }
# freq NOTE: the frequency of a MIDI note number
freq() { calc "440 * e(l(2) * ($1 - 69) / 12)"; }

# pluck FILE START LENGTH TOTAL NOTE VOLUME: a plucked note that dies away within its length
pluck() {
    local f
    f="$(freq "$5")"
    sox -n -r "$RATE" -c 1 -b 16 "$work/$1" synth "$3" pluck "$f" vol "$6" fade q 0.005 -0 "$(calc "$3 * 0.9")" \
        pad "$2" "$(rest "$2" "$3" "$4")"
}
# pad FILE START LENGTH TOTAL VOLUME NOTES... : a soft chord that swells in and out within its length
chord() {
    local file="$1" start="$2" len="$3" total="$4" vol="$5"; shift 5
    local args=() first=1
    for n in "$@"; do
        if [ "$first" -eq 1 ]; then args+=(sine "$(freq "$n")"); first=0; else args+=(sine mix "$(freq "$n")"); fi
    done
    sox -n -r "$RATE" -c 1 -b 16 "$work/$file" synth "$len" "${args[@]}" tremolo 3 20 vol "$vol" \
        fade t "$(calc "$len * 0.25")" -0 "$(calc "$len * 0.3")" pad "$start" "$(rest "$start" "$len" "$total")"
}
# thump FILE START TOTAL VOLUME: a soft low drum
thump() {
    sox -n -r "$RATE" -c 1 -b 16 "$work/$1" synth 0.22 sine 95/45 vol "$4" fade q 0.002 -0 0.2 \
        pad "$2" "$(rest "$2" 0.22 "$3")"
}
# finish NAME TOTAL FILES... : mix, trim to the loop's exact length, set the peak, write NAME.ogg
finish() {
    local name="$1" total="$2"; shift 2
    local args=()
    for f in "$@"; do args+=("$work/$f"); done
    sox -m "${args[@]}" "$work/mix_$name.wav" 2>/dev/null
    sox "$work/mix_$name.wav" -r "$RATE" -c 1 -C 0 "$out/$name.ogg" trim 0 "$total" gain -n -14
}

# Lobby: 84 beats a minute, four bars of C, A minor, F and G; a soft pad and a slow plucked arpeggio.
beat="$(calc "60 / 84")"
total="$(calc "$beat * 16")"
files=()
chords=("60 64 67" "57 60 64" "53 57 60" "55 59 62")
arps=("60 64 67 72 67 64 67 64" "57 60 64 69 64 60 64 60" "53 57 60 65 60 57 60 57" "55 59 62 67 62 59 62 59")
for bar in 0 1 2 3; do
    start="$(calc "$bar * 4 * $beat")"
    # shellcheck disable=SC2086
    chord "lp$bar.wav" "$start" "$(calc "4 * $beat")" "$total" 0.25 ${chords[$bar]}
    files+=("lp$bar.wav")
    i=0
    for n in ${arps[$bar]}; do
        s="$(calc "$start + $i * $beat / 2")"
        pluck "la${bar}_$i.wav" "$s" "$(calc "$beat * 0.95")" "$total" "$((n + 12))" 0.5
        files+=("la${bar}_$i.wav")
        i=$((i + 1))
    done
    pluck "lb$bar.wav" "$start" "$(calc "$beat * 3.8")" "$total" "$(( ${chords[$bar]%% *} - 24 ))" 0.7
    files+=("lb$bar.wav")
done
finish lobby "$total" "${files[@]}"

# Battle: 132 beats a minute, four bars of A minor, F, C and G; a driving bass on every half beat, a drum on the
# beats and a short plucked riff on top.
beat="$(calc "60 / 132")"
total="$(calc "$beat * 16")"
files=()
roots=(45 41 48 43)
riff=("69 72 76 72" "65 69 72 69" "67 72 76 79" "67 71 74 71")
for bar in 0 1 2 3; do
    start="$(calc "$bar * 4 * $beat")"
    root="${roots[$bar]}"
    for i in 0 1 2 3 4 5 6 7; do
        s="$(calc "$start + $i * $beat / 2")"
        n=$root
        [ $((i % 4)) -eq 3 ] && n=$((root + 7))
        pluck "bb${bar}_$i.wav" "$s" "$(calc "$beat * 0.48")" "$total" "$n" 0.8
        files+=("bb${bar}_$i.wav")
    done
    for i in 0 1 2 3; do
        thump "bd${bar}_$i.wav" "$(calc "$start + $i * $beat")" "$total" 0.6
        files+=("bd${bar}_$i.wav")
    done
    i=0
    for n in ${riff[$bar]}; do
        pluck "br${bar}_$i.wav" "$(calc "$start + $i * $beat")" "$(calc "$beat * 0.9")" "$total" "$n" 0.45
        files+=("br${bar}_$i.wav")
        i=$((i + 1))
    done
    chord "bp$bar.wav" "$start" "$(calc "4 * $beat")" "$total" 0.12 "$((root + 12))" "$((root + 19))" "$((root + 24))"
    files+=("bp$bar.wav")
done
finish battle "$total" "${files[@]}"

for f in lobby battle; do
    printf '%-11s %6.2fs %7d bytes\n' "$f.ogg" "$(soxi -D "$out/$f.ogg")" "$(stat -c %s "$out/$f.ogg")"
done
