#!/usr/bin/env bash
# Makes the panel's pictures in the README, on Qt's offscreen platform, against rk27sim over
# TCP dropping some replies (the seed fixes which): docs/panel.png, with one reply in four dropped, the tag table with
# a stale tag (its last read went unanswered) and BatchCount's high alarm active, and
# docs/panel_trend.png, with one in 25, the trend of three tags of different units with the
# gaps the dropped replies leave. Nothing the panel remembers is read or changed.
#
#   scripts/panel_screenshots.sh [BUILD_DIR]    (default build/x86_64, with rk27panel and rk27sim)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x86_64}
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts rk27sim dropping a share $1 of its replies and sets $address to its address.
start_sim() {
  [[ -n $sim ]] && kill "$sim" && wait "$sim" 2>/dev/null || true
  "$build/rk27sim" --tcp 127.0.0.1:0 --drop "$1" --seed 7 >"$work/sim.out" &
  sim=$!
  # Its first line names the address, once it listens.
  for _ in $(seq 100); do
    grep -q 'tcp://' "$work/sim.out" && break
    sleep 0.1
  done
  address=$(grep -o 'tcp://[^ ]*' "$work/sim.out") || { echo "rk27sim did not start" >&2; exit 1; }
}

# No retries and a short timeout, so that a dropped reply leaves its tag stale until the next pass.
line=(--tags examples/panel_demo.json --retries 0 -o 0.2 -l 400)
start_sim 0.25
"$build/rk27panel" "${line[@]}" --device "$address" --screenshot docs/panel.png --after 4
start_sim 0.04
"$build/rk27panel" "${line[@]}" --device "$address" --tab trend \
  --plot BatchCount,Tank1Level,Beacon --screenshot docs/panel_trend.png --after 10
echo "docs/panel.png docs/panel_trend.png"
