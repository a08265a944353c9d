#!/usr/bin/env bash
# Start-up to the first prompt on a terminal, this tree against a given
# commit, as ratios (this tree over the commit).
#
# Both are built as RelWithDebInfo: the commit from `git archive` in a
# temporary directory, this tree (with its changes) in build-figures, as
# bench/run-figures.sh builds it.  bench/startup_pty.c runs them in turn on
# pseudo-terminals of 80 x 25 that answer at once: one that answers both
# start-up questions (the background colour and where the cursor is) and
# one that answers only the cursor's; and, beside them, `cat` of the bytes
# this tree writes up to its first prompt, which is as fast as a start-up
# can be.
#
# Usage: bench/ab_startup.sh COMMIT [ROUNDS]   (ROUNDS: 1000 by default)
# Needs cmake, ninja, cc and git.  Prints one block per terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

rev=${1:?usage: bench/ab_startup.sh COMMIT [ROUNDS]}
rounds=${2:-1000}
for tool in cmake ninja cc git; do
  command -v "$tool" >/dev/null || { echo "ab_startup: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "building $rev and this tree..." >&2
mkdir "$work/base"
git archive --format=tar "$rev" | tar -x -C "$work/base"
cmake -S "$work/base" -B "$work/base/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREEL_TESTS=OFF -DVANTREEL_BENCH=OFF >/dev/null
cmake --build "$work/base/build" --target vantreel >/dev/null
out=build-figures
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREEL_TESTS=OFF -DVANTREEL_BENCH=ON >/dev/null
cmake --build "$out" --target vantreel >/dev/null
cc -O2 -o "$work/startup_pty" bench/startup_pty.c -lutil

# The terminal the program sees: colour (TERM), UTF-8, the palette of
# 256 colours, no NO_COLOR.
export TERM=xterm LANG=C.UTF-8
unset NO_COLOR COLORTERM LC_ALL

base=$work/base/build/vantreel
this=$(cd "$out" && pwd)/vantreel
for mode in both cursor; do
  "$work/startup_pty" --bytes "$mode" "$this" > "$work/bytes-$mode"
  case $mode in
    both) echo "## A terminal that answers both questions" ;;
    cursor) echo "## A terminal that answers only where the cursor is" ;;
  esac
  "$work/startup_pty" "$mode" "$rounds" "$rev" "$base" "this tree" "$this" \
    "cat of the same bytes" "cat $work/bytes-$mode"
done
