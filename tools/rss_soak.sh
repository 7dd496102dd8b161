#!/usr/bin/env bash
# Runs a command and samples its resident memory, for soak runs that check memory stays flat.
#
#   tools/rss_soak.sh INTERVAL OUT.csv COMMAND [ARGS...]
#
# Every INTERVAL seconds one line "seconds,rss_kib" goes to OUT.csv (VmRSS from /proc/PID/status) until the
# command ends; the command's output goes to OUT.csv.log. Exits with the command's exit code.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: tools/rss_soak.sh INTERVAL OUT.csv COMMAND [ARGS...]" >&2
    exit 2
fi
interval=$1 out=$2
shift 2
echo "seconds,rss_kib" > "$out"
"$@" > "$out.log" 2>&1 &
pid=$!
start=$(date +%s.%N)
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && awk -v s="$start" -v n="$(date +%s.%N)" -v r="$rss" 'BEGIN { printf "%.1f,%s\n", n - s, r }' >> "$out"
    sleep "$interval"
done
wait "$pid"
