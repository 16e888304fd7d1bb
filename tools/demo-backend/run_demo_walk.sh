#!/usr/bin/env bash
# Runs the headless demo's walk and checks that each walk that ran saved its pictures and
# printouts (walk_pictures.txt), and that the layout check of every picture found nothing
# (layout-report.txt, one line for each text that does not fit, widget past the window or window
# of another size than asked). The time it allows is the sum of the chosen walks' budgets; when
# it runs out, or the walk fails, it says in which step.
#
# Usage: run_demo_walk.sh <shots dir> <mirtavo-pos-demo> [more arguments for it]
#   POS_DEMO_WALK     comma-separated walk names (see mirtavo-pos-demo --list-walks); all of
#                     them when empty
#   POS_DEMO_TIMEOUT  seconds allowed instead of the budget
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shots="$1"
app="$2"
shift 2
walk=()
if [ -n "${POS_DEMO_WALK:-}" ]; then walk=(--walk="$POS_DEMO_WALK"); fi

plan="$("$app" --list-walks "${walk[@]}" "$@")" || exit 2
budget="$(awk -F'\t' '{ s += $2 } END { print s }' <<<"$plan")"
limit="${POS_DEMO_TIMEOUT:-$budget}"

rm -rf "$shots"
mkdir -p "$shots"
progress="$shots/progress.txt"
started=$SECONDS
status=0
timeout --kill-after=10 "$limit" "$app" --auto-sign-in --screenshots="$shots" --quit-when-done \
  "${walk[@]}" "$@" 2> >(tee "$shots/app.log" >&2) || status=$?
took=$((SECONDS - started))

state=""
step=""
if [ -s "$progress" ]; then read -r state step <"$progress" || true; fi
last="$(cd "$shots" && ls -t -- *.png *.txt 2>/dev/null | grep -vx 'progress.txt\|layout-.*\.txt' | head -n 1 || true)"
after="${last:+ (last saved: $last)}"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  if [ "$state" = walking ] && [ "$step" = sign-in ]; then
    echo "demo: timed out after $took s of $limit while signing in$after; see $shots/app.log" >&2
  elif [ "$state" = walking ]; then
    echo "demo: timed out after $took s of $limit in the $step walk$after; see $shots/app.log" >&2
  else
    echo "demo: timed out after $took s of $limit before the walk began; see $shots/app.log" >&2
  fi
  exit "$status"
fi
if [ "$status" -ne 0 ]; then
  if [ "$state" = failed ] && [ "$step" = sign-in ]; then
    echo "demo: the demo did not sign in (exit $status); see $shots/app.log" >&2
  elif [ "$state" = failed ]; then
    echo "demo: failed in the $step walk (exit $status)$after; see $shots/app.log" >&2
  elif [ "$state" = walking ]; then
    echo "demo: stopped with exit $status in the $step walk$after; see $shots/app.log" >&2
  else
    echo "demo: stopped with exit $status before the walk began; see $shots/app.log" >&2
  fi
  exit "$status"
fi

missing=0
while IFS=$'\t' read -r name _; do
  files="$(awk -v walk="$name" '$1 == walk { $1 = ""; print }' "$here/walk_pictures.txt")"
  if [ -z "$files" ]; then
    echo "demo: walk_pictures.txt lists nothing for the $name walk" >&2
    missing=1
  fi
  for file in $files; do
    if [ ! -s "$shots/$file" ]; then
      echo "demo: the $name walk did not save $file" >&2
      missing=1
    fi
  done
done <<<"$plan"
if [ "$missing" -ne 0 ]; then exit 1; fi
report="$shots/layout-report.txt"
if [ ! -f "$report" ]; then
  echo "demo: the walk wrote no layout-report.txt: its pictures were not checked" >&2
  exit 1
fi
if [ -s "$report" ]; then
  echo "demo: the layout check found $(wc -l <"$report") breakages (layout-report.txt):" >&2
  cat "$report" >&2
  exit 1
fi
echo "demo: the walk ($(cut -f1 <<<"$plan" | paste -sd' ')) ended in $took s of $limit"
