#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets of fuzz/ with clang in build-fuzz
# and runs each for its share of about a minute, starting from its seed
# corpus in fuzz/corpus/<target>.  A crash, a sanitizer report, a failed
# check or an input that takes more than 10 s fails the step; the input is
# left in build-fuzz/artifacts/.  New inputs go to build-fuzz/corpus/, never
# into the seed corpus.
#
#   FUZZ_SECONDS=600 scripts/test.d/40-fuzz.sh   # a longer session
set -euo pipefail
cd "$(dirname "$0")/../.."

cxx=
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null; then cxx=$c; break; fi
done
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
if [ -z "$cxx" ] || ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }\n' |
  "$cxx" -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe/probe" 2>/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "fuzz step: no clang with libFuzzer (clang-14, libclang-rt-14-dev)" >&2
    exit 1
  fi
  echo "fuzz step: skipped, no clang with libFuzzer (see scripts/packages.txt)"
  exit 0
fi

out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREEL_FUZZ=ON -DVANTREEL_TESTS=OFF -DVANTREEL_BENCH=OFF >/dev/null
cmake --build "$out"

# Seconds per target: the cheap ones need less.
total=${FUZZ_SECONDS:-60}
declare -A share=([txt_to_int]=15 [key_decoder]=20 [line_editor]=30 [command_line]=35)
mkdir -p "$out/artifacts"
status=0
for target in txt_to_int key_decoder line_editor command_line; do
  seconds=$(( total * share[$target] / 100 ))
  [ "$seconds" -ge 1 ] || seconds=1
  mkdir -p "$out/corpus/$target"
  log="$out/fuzz_$target.log"
  echo "fuzz $target: ${seconds}s"
  if ! "$out/fuzz/fuzz_$target" "$out/corpus/$target" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$out/artifacts/${target}-" -print_final_stats=1 >"$log" 2>&1; then
    echo "fuzz $target: FAILED" >&2
    grep -E 'ERROR|SUMMARY|fuzz_[a-z_]+\.cpp:[0-9]+|Test unit written' "$log" | head -20 >&2 || true
    status=1
    continue
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
done
exit $status
