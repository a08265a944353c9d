#!/usr/bin/env bash
# The tests again on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan: the unit tests and the tests of
# the real binary (which then runs sanitized too).  Any report stops the
# program with a failure, so it fails its test.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build-asan
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREEL_SANITIZE=ON -DVANTREEL_TESTS=ON -DVANTREEL_BENCH=OFF >/dev/null
cmake --build "$out"

export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$out" --output-on-failure -j2
