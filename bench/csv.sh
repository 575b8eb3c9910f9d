#!/usr/bin/env bash
# Driver of scripts/bench csv: bench/csv.sh BUILD_DIR [--benchmark_* flags]
# Runs BM_ParseCSV against BM_ParseCSVRegex and BM_FloorSplit, then times Python's csv module against
# `tovik-sheet rows` on the same generated 50 MB sheet, and ends with the three time ratios (lower is
# faster), the floor's last.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/csv.sh BUILD_DIR [--benchmark_* flags]" >&2; exit 2; }
BUILD=$1; shift
cmake --build "$BUILD" --target tovik-sheet bench_csv >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The suite prints its own ratio lines; they are held back here and repeated at the end.
"$BUILD/bench/bench_csv" "$@" | tee "$WORK/bench.txt" | grep -v '^ParseCSV/'
REGEX_RATIO=$(grep '^ParseCSV/Regex:' "$WORK/bench.txt" || true)
FLOOR_RATIO=$(grep '^ParseCSV/FloorSplit:' "$WORK/bench.txt" || true)

python3 - "$BUILD/apps/tovik-sheet" "$WORK/sheet.csv" "$REGEX_RATIO" "$FLOOR_RATIO" <<'PY'
import random, subprocess, sys, time

sheet_tool, sheet_path, regex_ratio_line, floor_ratio_line = sys.argv[1:5]

# The same shapes as the benchmark's sheet: quoted cells with commas, LF and CR LF breaks, doubled quotes.
rng = random.Random(1234)
letters = "abcdefghijklmnopqrstuvwxyz"
def text(words):
    return " ".join("".join(rng.choice(letters) for _ in range(rng.randint(3, 9))) for _ in range(words))
target = 50 * 1024 * 1024
with open(sheet_path, "w", newline="") as f:
    f.write("id,name,description,cost,kind,note\r\n")
    size, row = 0, 0
    while size < target:
        shape = rng.randint(0, 3)
        if shape == 0:
            desc = '"' + text(3) + ", " + text(2) + "\n" + text(2) + '"'
        elif shape == 1:
            desc = '"' + text(2) + "\r\n" + text(3) + ', ""quoted"""'
        else:
            desc = text(4)
        line = "%d,%s,%s,%d.%d,%s,\"a, b, c\"\r\n" % (row, text(2), desc, rng.randint(0, 99999),
                                                     rng.randint(0, 99), text(1))
        f.write(line)
        size += len(line)
        row += 1

def best_of(runs, command):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best

python_reader = "import csv, sys\nwith open(sys.argv[1], newline='') as f:\n    rows = list(csv.reader(f))\n"
python_time = best_of(3, [sys.executable, "-c", python_reader, sheet_path])
tool_time = best_of(3, [sheet_tool, "rows", sheet_path])
print("python csv (50 MB): %.3f s" % python_time)
print("tovik-sheet rows (50 MB): %.3f s" % tool_time)
if regex_ratio_line:
    print(regex_ratio_line)
print("tovik-sheet/python-csv: %.3f" % (tool_time / python_time))
if floor_ratio_line:
    print(floor_ratio_line)
PY
