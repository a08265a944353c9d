#!/usr/bin/env bash
# The browser build against the POSIX build: builds the page with Debian's
# emscripten into build-web/ (the README's commands), then runs
# tests/web/page_vs_posix.py, which opens the page in headless Chromium and
# types the same keys into it and into build/vantreel in tmux, comparing
# the screens.  Expects build/vantreel (scripts/test builds it first).
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for tool in emcmake em++ chromium tmux python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "web step: missing ${missing[*]}" >&2
    exit 1
  fi
  echo "web step: skipped, missing ${missing[*]} (see scripts/packages.txt)"
  exit 0
fi

if [ ! -x build/vantreel ]; then
  echo "web step: build/vantreel is missing (scripts/test builds it)" >&2
  exit 1
fi

emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web

# A tmux server of our own, whatever else runs on the machine.
TMUX_TMPDIR=$(mktemp -d)
export TMUX_TMPDIR
trap 'rm -rf "$TMUX_TMPDIR"' EXIT
CHROMIUM=$(command -v chromium) python3 tests/web/page_vs_posix.py --posix build/vantreel \
  --page build-web/web/index.html --work build-web/work
