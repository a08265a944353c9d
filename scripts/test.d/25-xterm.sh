#!/usr/bin/env bash
# vantreel's colours on a real terminal with a light and with a dark theme:
# tests/xterm/contrast.py runs a report in xterm under Xvfb, writes the
# screenshots to build/xterm/ and measures the contrast of every coloured
# text against the background.  Expects build/vantreel (scripts/test
# builds it first).
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for tool in Xvfb xterm xwd tmux python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "xterm step: missing ${missing[*]}" >&2
    exit 1
  fi
  echo "xterm step: skipped, missing ${missing[*]} (see scripts/packages.txt)"
  exit 0
fi

if [ ! -x build/vantreel ]; then
  echo "xterm step: build/vantreel is missing (scripts/test builds it)" >&2
  exit 1
fi

python3 tests/xterm/contrast.py build/vantreel build/xterm
