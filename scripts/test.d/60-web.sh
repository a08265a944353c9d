#!/usr/bin/env bash
# The browser build against the POSIX build: builds the page with Debian's
# emscripten into build-web/ (the README's commands), then runs
# tests/web/page_vs_posix.py, which opens the page in headless Chromium and
# types the same keys into it and into build/vantreel in tmux, comparing
# the screens.  Expects build/vantreel (scripts/test builds it first).
set -euo pipefail
cd "$(dirname "$0")/../.."

. scripts/step.sh
needs web emcmake em++ chromium tmux python3
needs_posix_build web

emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web

# A tmux server of our own, whatever else runs on the machine.
TMUX_TMPDIR=$(mktemp -d)
export TMUX_TMPDIR
trap 'rm -rf "$TMUX_TMPDIR"' EXIT
CHROMIUM=$(command -v chromium) python3 tests/web/page_vs_posix.py --posix build/vantreel \
  --page build-web/web/index.html --work build-web/work
