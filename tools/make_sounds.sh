#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Synthesizes Deckguard's twenty-one sound effects with sox into data/audio/.
# Every file is mono, 22050 Hz, 16-bit PCM WAV, with short fades at both ends so nothing clicks.
# This is a tool for remaking the sounds; the game only reads the WAV files it leaves behind.
#
#   tools/make_sounds.sh [OUTPUT_DIR]     (default: data/audio next to this script's folder)
set -euo pipefail

if ! command -v sox >/dev/null 2>&1; then
    echo "make_sounds: sox is needed (Debian: apt-get install sox)" >&2
    exit 1
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../data/audio}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

RATE=22050
# gen FILE LENGTH SYNTH-ARGS... : a mono synth voice at the game's rate into the work folder
gen() {
    local file="$1"; shift
    sox -n -r "$RATE" -c 1 -b 16 "$work/$file" synth "$@"
}
# fx IN OUT EFFECTS... : apply effects to a work file
fx() {
    local in="$1" outf="$2"; shift 2
    sox "$work/$in" "$work/$outf" "$@"
}
# note FILE DELAY LENGTH FREQ [TYPE] [VOLUME]: a plucked/bell note starting DELAY seconds in
note() {
    local file="$1" delay="$2" len="$3" freq="$4" type="${5:-sine}" vol="${6:-0.5}"
    sox -n -r "$RATE" -c 1 -b 16 "$work/$file" synth "$len" "$type" "$freq" sine mix "$(echo "$freq * 2" | bc -l)" \
        vol "$vol" fade q 0.004 -0 "$(echo "$len * 0.85" | bc -l)" pad "$delay" 0
}
# mix OUT IN... : mix work files (each keeps its own timing; sox scales each input by 1/n so nothing clips)
mix() {
    local outf="$1"; shift
    local args=()
    for f in "$@"; do args+=("$work/$f"); done
    if [ "${#args[@]}" -eq 1 ]; then cp "${args[0]}" "$work/$outf"; else sox -m "${args[@]}" "$work/$outf"; fi
}
# echo_tail IN OUT LENGTH REVERB-ARGS... : room echo, with silence added first so the tail rings out to LENGTH seconds
echo_tail() {
    local in="$1" outf="$2" want="$3"; shift 3
    local extra
    extra="$(echo "e = $want - $(soxi -D "$work/$in"); if (e < 0) e = 0; e" | bc -l)"
    sox "$work/$in" "$work/pad_$outf" vol 0.5 pad 0 "$extra"
    if [ "$(echo "$extra > 0" | bc -l)" -eq 1 ]; then
        sox "$work/pad_$outf" "$work/$outf" reverb "$@"
    else
        sox "$work/pad_$outf" "$work/$outf" reverb "$@" trim 0 "$want"
    fi
}
# finish WORKFILE NAME PEAK_DB : normalise to PEAK_DB dBFS, fade the edges, write NAME.wav
finish() {
    local in="$1" name="$2" peak="$3"
    local len
    len="$(soxi -D "$work/$in")"
    sox "$work/$in" -r "$RATE" -c 1 -b 16 -e signed-integer "$out/$name.wav" \
        gain -n "$peak" fade q 0.004 -0 0.02
}

# card: a quick paper flick (two short bursts of bright noise)
gen c1.wav 0.07 whitenoise
fx c1.wav c2.wav highpass 2500 lowpass 9000 fade q 0.002 -0 0.06
gen c3.wav 0.05 whitenoise
fx c3.wav c4.wav highpass 3500 lowpass 10000 fade q 0.002 -0 0.045 pad 0.045 0
mix c5.wav c2.wav c4.wav
finish c5.wav card -6

# fire: a whoosh that swells and fades, with a low rumble underneath
gen f1.wav 0.55 pinknoise
fx f1.wav f2.wav bandpass 900 1.2 fade t 0.18 -0 0.34 phaser 0.8 0.74 3 0.4 0.5 -t
gen f3.wav 0.55 brownnoise
fx f3.wav f4.wav lowpass 300 fade t 0.15 -0 0.35 vol 0.6
mix f5.wav f2.wav f4.wav
finish f5.wav fire -3

# shoot: a bright falling pew
gen s1.wav 0.18 square 1500/320
fx s1.wav s2.wav lowpass 3500 vol 0.5 fade q 0.003 -0 0.14
gen s3.wav 0.18 sine 1900/500
fx s3.wav s4.wav vol 0.5 fade q 0.003 -0 0.15
mix s5.wav s2.wav s4.wav
finish s5.wav shoot -4

# heal: a rising bell chime (C6 E6 G6 C7) with a soft echo
note h1.wav 0.00 0.45 1046.5
note h2.wav 0.08 0.45 1318.5
note h3.wav 0.16 0.45 1568.0
note h4.wav 0.24 0.55 2093.0
mix h5.wav h1.wav h2.wav h3.wav h4.wav
echo_tail h5.wav h6.wav 0.95 30 50 60
finish h6.wav heal -4

# win: a short brass fanfare arpeggio ending on a held chord
brass() { # FILE DELAY LENGTH FREQ
    sox -n -r "$RATE" -c 1 -b 16 "$work/$1" synth "$3" sawtooth "$4" square mix "$4" \
        lowpass 2400 vol 0.35 fade t 0.015 -0 "$(echo "$3 * 0.5" | bc -l)" pad "$2" 0
}
brass w1.wav 0.00 0.16 392.0
brass w2.wav 0.14 0.16 523.3
brass w3.wav 0.28 0.16 659.3
brass w4.wav 0.42 0.95 784.0
brass w5.wav 0.42 0.95 523.3
brass w6.wav 0.42 0.95 1046.5
mix w7.wav w1.wav w2.wav w3.wav w4.wav w5.wav w6.wav
echo_tail w7.wav w8.wav 1.45 25 50 50
finish w8.wav win -3

# reward: a two-step coin ding (B5 then E6)
note r1.wav 0.00 0.09 987.8 sine 0.6
note r2.wav 0.07 0.38 1318.5 sine 0.6
mix r3.wav r1.wav r2.wav
finish r3.wav reward -4

# click: a soft short tick
gen k1.wav 0.05 sine 1600/700
fx k1.wav k2.wav fade q 0.002 -0 0.045 lowpass 4000
finish k2.wav click -10

# upgrade: a fast rising sparkle of eight notes
i=0
files=()
for fr in 784 988 1175 1319 1568 1976 2349 2637; do
    note "u$i.wav" "$(echo "$i * 0.065" | bc -l)" 0.3 "$fr" sine 0.4
    files+=("u$i.wav")
    i=$((i + 1))
done
mix u_all.wav "${files[@]}"
echo_tail u_all.wav u_rev.wav 0.95 35 50 70
finish u_rev.wav upgrade -4

# new_card: a shimmering chord that swells in and out
gen n1.wav 1.0 sine 1318.5 sine mix 1661.2 sine mix 1975.5 sine mix 2637.0
fx n1.wav n2.wav tremolo 14 60 fade t 0.25 -0 0.5 vol 0.6
gen n3.wav 1.0 whitenoise
fx n3.wav n4.wav highpass 6000 tremolo 22 90 fade t 0.3 -0 0.6 vol 0.12
mix n5.wav n2.wav n4.wav
echo_tail n5.wav n6.wav 1.1 40 50 80
finish n6.wav new_card -5

# start_battle: a deep drum hit and a horn chord
gen d1.wav 0.5 sine 110/42
fx d1.wav d2.wav fade q 0.002 -0 0.45 vol 0.9
gen d3.wav 0.12 brownnoise
fx d3.wav d4.wav lowpass 900 fade q 0.001 -0 0.11 vol 0.7
brass hn1.wav 0.08 1.25 261.6
brass hn2.wav 0.08 1.25 392.0
brass hn3.wav 0.08 1.25 523.3
mix d5.wav d2.wav d4.wav hn1.wav hn2.wav hn3.wav
echo_tail d5.wav d6.wav 1.45 20 50 40
finish d6.wav start_battle -2

# enemy_kill: a pop followed by a soft poof of air
gen p1.wav 0.12 sine 700/140
fx p1.wav p2.wav fade q 0.002 -0 0.1
gen p3.wav 0.32 pinknoise
fx p3.wav p4.wav lowpass 1400 fade t 0.01 -0 0.28 vol 0.5 pad 0.03 0
mix p5.wav p2.wav p4.wav
finish p5.wav enemy_kill -4

# enemy_damage: a short low thud
gen t1.wav 0.16 sine 150/55
fx t1.wav t2.wav fade q 0.002 -0 0.14
gen t3.wav 0.08 brownnoise
fx t3.wav t4.wav lowpass 500 fade q 0.001 -0 0.07 vol 0.6
mix t5.wav t2.wav t4.wav
finish t5.wav enemy_damage -3

# power_cogs: the Inventor's cog storm, a ratcheting whirr that rises into a metallic ring
gen pc1.wav 0.5 square 90/260
fx pc1.wav pc2.wav lowpass 1800 tremolo 24 90 vol 0.5 fade t 0.03 -0 0.2
note pc3.wav 0.3 0.5 1480 triangle 0.5
mix pc4.wav pc2.wav pc3.wav
finish pc4.wav power_cogs -4

# power_frost: the Wizard's frost nova, an icy shimmer over a falling breath of air
note pf1.wav 0.00 0.7 2349 sine 0.4
note pf2.wav 0.06 0.7 2793 sine 0.4
note pf3.wav 0.12 0.7 3136 sine 0.4
gen pf4.wav 0.8 pinknoise
fx pf4.wav pf5.wav highpass 3000 fade t 0.05 -0 0.7 vol 0.4
mix pf6.wav pf1.wav pf2.wav pf3.wav pf5.wav
echo_tail pf6.wav pf7.wav 1.1 40 60 70
finish pf7.wav power_frost -4

# power_slash: the Samurai's sweeping slash, a sharp swish with a bright edge
gen ps1.wav 0.32 whitenoise
fx ps1.wav ps2.wav bandpass 3200 0.8 fade t 0.02 -0 0.28
gen ps3.wav 0.25 sine 2600/900
fx ps3.wav ps4.wav vol 0.3 fade q 0.003 -0 0.2
mix ps5.wav ps2.wav ps4.wav
finish ps5.wav power_slash -3

# defeat: a falling brass phrase that sinks onto a low, muted chord
brass x1.wav 0.00 0.22 392.0
brass x2.wav 0.20 0.22 349.2
brass x3.wav 0.40 0.22 311.1
brass x4.wav 0.60 0.95 261.6
brass x5.wav 0.60 0.95 196.0
gen x6.wav 1.55 sine 98/80
fx x6.wav x7.wav vol 0.5 fade t 0.05 -0 0.9 pad 0.6 0
mix x8.wav x1.wav x2.wav x3.wav x4.wav x5.wav x7.wav
fx x8.wav x9.wav vol 0.5 lowpass 1800
echo_tail x9.wav x10.wav 1.8 30 50 50
finish x10.wav defeat -3

# coin: a tiny bright tick of metal as a coin lands in the bar
note o1.wav 0.00 0.12 2637.0 sine 0.5
note o2.wav 0.025 0.14 3520.0 sine 0.35
mix o3.wav o1.wav o2.wav
finish o3.wav coin -12

# fortress_hit: a dull knock of wood and stone with a short crunch of grit
gen q1.wav 0.22 sine 95/48
fx q1.wav q2.wav fade q 0.002 -0 0.2
gen q3.wav 0.14 brownnoise
fx q3.wav q4.wav lowpass 1200 highpass 120 fade q 0.001 -0 0.13 vol 0.8
mix q5.wav q2.wav q4.wav
finish q5.wav fortress_hit -5

# boss_enter: two heavy footfalls under a low horn that swells
gen b1.wav 0.3 sine 70/35
fx b1.wav b2.wav fade q 0.002 -0 0.28 vol 0.9
fx b1.wav b3.wav fade q 0.002 -0 0.28 vol 0.9 pad 0.45 0
brass b4.wav 0.15 1.1 110.0
brass b5.wav 0.15 1.1 164.8
mix b6.wav b2.wav b3.wav b4.wav b5.wav
fx b6.wav b7.wav vol 0.5 lowpass 1400
echo_tail b7.wav b8.wav 1.5 35 50 60
finish b8.wav boss_enter -2

# chest_open: a wooden creak, a clack of the lid, then a shower of sparkles
gen co1.wav 0.3 sawtooth 180/260
fx co1.wav co2.wav lowpass 900 vol 0.35 tremolo 30 70 fade t 0.05 -0 0.25
gen co3.wav 0.06 brownnoise
fx co3.wav co4.wav lowpass 1500 fade q 0.001 -0 0.05 pad 0.28 0
i=0
files=()
for fr in 1568 2093 2637 3136 2349 2793; do
    note "cs$i.wav" "$(echo "0.32 + $i * 0.05" | bc -l)" 0.35 "$fr" sine 0.3
    files+=("cs$i.wav")
    i=$((i + 1))
done
mix co5.wav co2.wav co4.wav "${files[@]}"
echo_tail co5.wav co6.wav 1.1 40 50 70
finish co6.wav chest_open -3

# star: a quick bright "ting" that rises a fifth
note st1.wav 0.00 0.25 1318.5 sine 0.6
note st2.wav 0.05 0.4 1975.5 sine 0.5
mix st3.wav st1.wav st2.wav
echo_tail st3.wav st4.wav 0.6 30 50 60
finish st4.wav star -4

for f in card fire shoot heal win reward click upgrade new_card start_battle enemy_kill enemy_damage \
    defeat coin fortress_hit boss_enter chest_open star power_cogs power_frost power_slash; do
    printf '%-14s %ss\n' "$f.wav" "$(soxi -D "$out/$f.wav")"
done
