#!/usr/bin/env bash
# The demo, run as scripts/demo runs it headless, must get from an empty till to signed in, walk
# every walk and leave each walk's pictures and printouts (walk_pictures.txt); the sample order,
# a table ticket and the test ticket must reach the demo printer. Every picture's layout is
# checked (run_demo_walk.sh fails on a non-empty layout-report.txt), at phone and desktop widths.
# Usage: check_demo_signs_in.sh <mirtavo-pos-demo> <shots dir>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
app="$1"
shots="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u POS_DEMO_WALK -u POS_DEMO_TIMEOUT \
  HOME="$home" bash "$here/run_demo_walk.sh" "$shots" "$app"
# layout-checked.txt: one picture a line, "name WIDTHxHEIGHT".
widths="$(awk '{ split($2, s, "x"); if (s[1] < 650) p++; else d++ }
               END { printf "%d %d", p, d }' "$shots/layout-checked.txt")"
read -r phone desktop <<<"$widths"
if [ "$phone" -eq 0 ] || [ "$desktop" -eq 0 ]; then
  echo "check_demo_signs_in: the layout check saw $phone phone and $desktop desktop pictures" >&2
  exit 1
fi
echo "check_demo_signs_in: the layout check passed $phone phone and $desktop desktop pictures"
