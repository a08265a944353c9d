#!/usr/bin/env bash
# The page's speed and size against another commit's, as ratios:
#   bench/ab_page.sh COMMIT [ROUNDS]
# builds COMMIT's page in a temporary worktree and this tree's page (as it
# is, changes not yet committed included) into build-ab-page/, both with
# Debian's emscripten as the README says, then drives both in one headless
# Chromium, taking turns, over ROUNDS rounds (30 by default), and prints
# for each figure both medians and the median of the rounds' ratios (this
# tree over COMMIT), then the bytes of each page's files
# (bench/page_figures.py says what each figure is).  Takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/ab_page.sh COMMIT [ROUNDS]" >&2
  exit 2
fi
commit=$(git rev-parse --verify "$1^{commit}")
rounds=${2:-30}
for tool in emcmake cmake chromium python3; do
  command -v "$tool" >/dev/null || { echo "ab_page: $tool is missing (scripts/packages.txt)" >&2; exit 1; }
done

other=$(mktemp -d)
trap 'git worktree remove --force "$other" >/dev/null 2>&1 || rm -rf "$other"' EXIT
git worktree add --detach "$other" "$commit" >/dev/null 2>&1

# SOURCE BUILD WHAT: the page of SOURCE built in BUILD.
build() {
  echo "ab_page: building the page of $3" >&2
  emcmake cmake -S "$1" -B "$2" >/dev/null
  cmake --build "$2" >/dev/null
}
build "$other" "$other/build-web" "$(git log -1 --format='%h %s' "$commit" | cut -c1-60)"
build . build-ab-page "this tree"

short=$(git rev-parse --short "$commit")
CHROMIUM=$(command -v chromium) python3 bench/page_figures.py --rounds "$rounds" --label-a "$short" \
  --label-b "this tree" "$other/build-web/web/index.html" build-ab-page/web/index.html
