#!/usr/bin/env bash
# The browser build against the POSIX build: builds the page with Debian's
# emscripten into build-web/ (the README's commands), then runs
# tests/web/page_vs_posix.py, which opens the page in headless Chromium and
# types the same keys into it and into build/vantreel in tmux, comparing
# the screens, and tests/web/phone_and_reader.py: the page on a phone's
# screen with touch, its live region, and axe-core's accessibility checks,
# axe-core being installed from npm into build-web/npm; then
# tests/web/design_panel.py: the design panel's figures against
# build/vantreel-design's; and tests/web/design_drawings.py: the panel's
# drawings against the same figures, a screenshot of each drawing kept in
# build-web/drawings.  Expects build/vantreel and build/vantreel-design
# (scripts/test builds them first).
set -euo pipefail
cd "$(dirname "$0")/../.."

. scripts/step.sh
needs web emcmake em++ chromium tmux python3 npm
needs_posix_build web

emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web

AXE_VERSION=4.14.1
axe=build-web/npm/node_modules/axe-core
if [ "$(node -p "require('./$axe/package.json').version" 2>/dev/null)" != "$AXE_VERSION" ]; then
  npm install --prefix build-web/npm --no-save --no-audit --no-fund "axe-core@$AXE_VERSION"
fi

# A tmux server of our own, whatever else runs on the machine.
TMUX_TMPDIR=$(mktemp -d)
export TMUX_TMPDIR
trap 'rm -rf "$TMUX_TMPDIR"' EXIT
CHROMIUM=$(command -v chromium)
export CHROMIUM
status=0
python3 tests/web/page_vs_posix.py --posix build/vantreel \
  --page build-web/web/index.html --work build-web/work || status=1
python3 tests/web/phone_and_reader.py --posix build/vantreel \
  --page build-web/web/index.html --axe "$axe/axe.min.js" --work build-web/work || status=1
python3 tests/web/design_panel.py --posix build/vantreel --design build/vantreel-design \
  --page build-web/web/index.html --work build-web/work || status=1
python3 tests/web/design_drawings.py --design build/vantreel-design --page build-web/web/index.html \
  --axe "$axe/axe.min.js" --screenshots build-web/drawings || status=1
exit $status
