#!/usr/bin/env bash
# vantreel's colours on a real terminal with a light and with a dark theme:
# tests/xterm/contrast.py runs a report in xterm under Xvfb, writes the
# screenshots to build/xterm/ and measures the contrast of every coloured
# text against the background.  Expects build/vantreel (scripts/test
# builds it first).
set -euo pipefail
cd "$(dirname "$0")/../.."

. scripts/step.sh
needs xterm Xvfb xterm xwd tmux python3
needs_posix_build xterm

python3 tests/xterm/contrast.py build/vantreel build/xterm
