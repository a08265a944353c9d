#!/usr/bin/env bash
# The performance figures of doc/internals.md, measured side by side in one
# run on a RelWithDebInfo build in build-figures:
#   terminal  bytes written to an 80 x 25 terminal for the banner, one
#             report and the explanation screen, against the fewest bytes
#             that draw the same screen (bench/terminal_bytes.py);
#   throughput  all 10,000 entries (-5000 to 5000 without 0) piped in and
#             the report written to a file, against the searches alone for
#             the same entries (BM_PairSweep_E24 of bench/bench_search.cpp);
#   start-up  a run from its start to the first prompt, against a C
#             program that only writes the same bytes, and against
#             vantreel linked with the C++ run-time built in.  hyperfine
#             runs them without a shell (a shell's start-up is as long as
#             the run), so the input is empty and the program ends at its
#             first prompt, as it does after a "0" piped in.
# Needs hyperfine, python3 and Google Benchmark.  Prints the figures as
# Markdown, the tables of doc/internals.md's "## Performance" section.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine python3 cc; do
  command -v "$tool" >/dev/null || { echo "run-figures: $tool is missing" >&2; exit 1; }
done

out=build-figures
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREEL_TESTS=OFF -DVANTREEL_BENCH=ON >/dev/null
cmake --build "$out" --target vantreel vantreel_bench >/dev/null
bin=$(cd "$out" && pwd)/vantreel
bench=$(cd "$out" && pwd)/bench/vantreel_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "terminal bytes..." >&2
python3 bench/terminal_bytes.py "$bin" > "$work/bytes.txt"

echo "throughput..." >&2
python3 -c 'print("\n".join(str(n) for n in range(-5000, 5001) if n) + "\n0")' > "$work/entries.txt"
hyperfine --style basic --warmup 1 --runs 15 --export-json "$work/throughput.json" \
  "$bin < $work/entries.txt > $work/report.txt" >&2
"$bench" --benchmark_filter='^BM_PairSweep_E24$' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/sweep.json" 2>/dev/null

echo "start-up..." >&2
"$bin" < /dev/null > "$work/startup.out"
python3 - "$work/startup.out" > "$work/same_bytes.c" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
print("#include <unistd.h>")
print("static const char bytes[] = {%s};" % ",".join(str(b) for b in data))
print("int main(void) { return write(1, bytes, sizeof bytes) == (long)sizeof bytes ? 0 : 1; }")
EOF
cc -O2 -o "$work/same_bytes" "$work/same_bytes.c"
hyperfine -N --style basic --warmup 20 --runs 300 --export-json "$work/startup.json" \
  "$bin" "$work/same_bytes" >&2

python3 - "$work" <<'EOF'
import json, os, platform, re, sys
work = sys.argv[1]

def median_ms(path, i=0):
    """The median (steadier than the mean on a shared machine) and the
    standard deviation, in ms."""
    r = json.load(open(path))["results"][i]
    return r["median"] * 1000, r["stddev"] * 1000

lines = []
cpu = "unknown CPU"
try:
    cpu = re.search(r"model name\s*:\s*(.*)", open("/proc/cpuinfo").read()).group(1).strip()
except (OSError, AttributeError):
    pass
lines.append("Measured by `bench/run-figures.sh` on %s (%d cores), %s, "
             "RelWithDebInfo build." % (cpu, os.cpu_count(), platform.system()))
lines.append("")
lines.append("Terminal output, 80 x 25, bytes written against the fewest bytes that draw the")
lines.append("same screen (text, one colour change where the colour changes, one cursor move")
lines.append("where the text jumps, one line feed per row scrolled; `bench/terminal_bytes.py`):")
lines.append("")
lines.append("| Screen | Written | Fewest | Ratio |")
lines.append("|---|---:|---:|---:|")
for row in open(os.path.join(work, "bytes.txt")):
    m = re.match(r"(.*?)\s+(\d+) bytes\s+fewest\s+(\d+)\s+ratio\s+([\d.]+)", row)
    lines.append("| %s | %s | %s | %s |" % m.groups())
lines.append("")

run_ms, run_sd = median_ms(os.path.join(work, "throughput.json"))
sweep = json.load(open(os.path.join(work, "sweep.json")))
sweep_ms = next(b["real_time"] for b in sweep["benchmarks"] if b.get("aggregate_name") == "median")
unit = next(b["time_unit"] for b in sweep["benchmarks"] if b.get("aggregate_name") == "median")
sweep_ms = sweep_ms * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[unit]
size = os.path.getsize(os.path.join(work, "report.txt"))
lines.append("Unattended throughput, all 10,000 entries (-5000 to 5000 without 0) piped in,")
lines.append("report to a file (%.1f MB):" % (size / 1e6))
lines.append("")
lines.append("| Run | Time (median) | Per entry |")
lines.append("|---|---:|---:|")
lines.append("| whole program | %.0f ms ± %.0f | %.1f µs |" % (run_ms, run_sd, run_ms / 10))
lines.append("| the searches alone (`BM_PairSweep_E24`) | %.0f ms | %.1f µs |" % (sweep_ms, sweep_ms / 10))
lines.append("| everything else (entry, report, output) | %.0f ms | %.1f µs |"
             % (run_ms - sweep_ms, (run_ms - sweep_ms) / 10))
lines.append("")

start = os.path.join(work, "startup.json")
prog_ms, prog_sd = median_ms(start, 0)
same_ms, same_sd = median_ms(start, 1)
nbytes = os.path.getsize(os.path.join(work, "startup.out"))
lines.append("Start-up, from the start to the first prompt (%d bytes, to /dev/null), against a" % nbytes)
lines.append("C program that only writes the same bytes:")
lines.append("")
lines.append("| Run | Time (median) |")
lines.append("|---|---:|")
lines.append("| vantreel | %.2f ms ± %.2f |" % (prog_ms, prog_sd))
lines.append("| same bytes, one write (C) | %.2f ms ± %.2f |" % (same_ms, same_sd))
text = "\n".join(lines) + "\n"
print(text, end="")

EOF
