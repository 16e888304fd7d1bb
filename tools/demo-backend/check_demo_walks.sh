#!/usr/bin/env bash
# The demo's walks chosen by name: every walk has its pictures listed, a walk brings what it
# needs along in the order they run, and an unknown name is refused before any window opens.
# Usage: check_demo_walks.sh <mirtavo-pos-demo>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
app="$1"
fail() {
  echo "check_demo_walks: $*" >&2
  exit 1
}

walks="$("$app" --list-walks | cut -f1 | paste -sd' ')"
listed="$(grep -v '^#' "$here/walk_pictures.txt" | cut -d' ' -f1 | paste -sd' ')"
[ "$walks" = "$listed" ] || fail "the walks are \"$walks\" but walk_pictures.txt lists \"$listed\""

chosen="$("$app" --list-walks --walk=initial-sync,home | cut -f1 | paste -sd' ')"
[ "$chosen" = "sign-in home logout initial-sync" ] ||
  fail "--walk=initial-sync,home chose \"$chosen\""

budget="$("$app" --list-walks --walk=cart | awk -F'\t' '$2 > 0 { n++ } END { print n }')"
[ "$budget" = 2 ] || fail "--walk=cart did not give the sign-in and the cart a budget each"

status=0
error="$("$app" --list-walks --walk=home,nowhere 2>&1 >/dev/null)" || status=$?
[ "$status" -eq 2 ] || fail "an unknown walk ended with $status, not 2"
[[ "$error" == *'"nowhere"'* ]] || fail "the refusal does not name the unknown walk: $error"
echo "check_demo_walks: the walks are $walks"
