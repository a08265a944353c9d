#!/usr/bin/env bash
# The Windows build against the POSIX build: cross-builds vantreel.exe and
# the test's console host (tests/wine/console_host.cpp) with mingw-w64 in
# one CMake build, prepares a Wine prefix, and runs
# tests/wine/piped.py, which pipes the same keys into both programs and
# compares their outputs, tests/wine/output.py, which gives vantreel.exe
# outputs that fail or go away and counts its console calls on a long line,
# tests/wine/ctrl_c.py, which types Ctrl-C into both at any time, and
# tests/wine/differential.py, which types the same keys into both programs
# in tmux and compares their screens, and tests/wine/design.py, which gives
# vantreel-design.exe and the POSIX build's vantreel-design the same lines
# and arguments.
# Everything lives in build-wine/.
# Expects build/vantreel and build/vantreel-design (scripts/test builds them
# first).
set -euo pipefail
cd "$(dirname "$0")/../.."

. scripts/step.sh
needs wine wine wineboot wineserver x86_64-w64-mingw32-g++ tmux python3
needs_posix_build wine

out=build-wine
mkdir -p "$out"
out=$(cd "$out" && pwd)

# VANTREEL_TESTS brings the console host (tests/wine) into the cross build.
cmake -S . -B "$out/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVANTREEL_TESTS=ON >/dev/null
cmake --build "$out/win"
host="$out/win/tests/wine/console_host.exe"
if [ ! -f "$host" ]; then
  echo "wine step: the cross build made no $host" >&2
  exit 1
fi

export WINEPREFIX="$out/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine step: preparing the prefix"
  wineboot -i >"$out/wineboot.log" 2>&1
  wineserver -w
fi
# One server for the whole run, so that no session waits for it to start
# (one left running by an interrupted run is stopped first).
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

python3 tests/wine/piped.py --posix build/vantreel --exe "$out/win/vantreel.exe" --work "$out/piped"
python3 tests/wine/output.py --exe "$out/win/vantreel.exe" --work "$out/output"
python3 tests/wine/ctrl_c.py --posix build/vantreel --exe "$out/win/vantreel.exe" \
  --host "$host" --work "$out/ctrl-c"
python3 tests/wine/differential.py --posix build/vantreel --exe "$out/win/vantreel.exe" \
  --host "$host" --work "$out/work"
python3 tests/wine/design.py --posix build/vantreel-design --exe "$out/win/vantreel-design.exe"
