#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command and samples its resident memory, for soak runs that check memory stays flat.
#
#   tools/rss_soak.sh INTERVAL OUT.csv COMMAND [ARGS...]
#
# Every INTERVAL seconds one line "seconds,rss_kib" goes to OUT.csv (VmRSS from /proc/PID/status) until the
# command ends; the command's output goes to OUT.csv.log. Exits with the command's exit code. With
# RSS_SOAK_LINES=FILE each line also gives how many lines FILE holds by then (say the --battle-log of the run,
# whose last line tells the game time, so a sample can be placed at its frame).
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: tools/rss_soak.sh INTERVAL OUT.csv COMMAND [ARGS...]" >&2
    exit 2
fi
interval=$1 out=$2
shift 2
watch=${RSS_SOAK_LINES:-}
echo "seconds,rss_kib${watch:+,lines}" > "$out"
"$@" > "$out.log" 2>&1 &
pid=$!
start=$(date +%s.%N)
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    extra=
    [ -n "$watch" ] && extra=",$( (wc -l < "$watch") 2>/dev/null || echo 0)"
    [ -n "$rss" ] && awk -v s="$start" -v n="$(date +%s.%N)" -v r="$rss" -v e="$extra" \
        'BEGIN { printf "%.1f,%s%s\n", n - s, r, e }' >> "$out"
    sleep "$interval"
done
wait "$pid"
