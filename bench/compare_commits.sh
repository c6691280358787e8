#!/usr/bin/env bash
# Before and after with one harness: builds this tree's qxj_bench once, builds only the
# plugin library of each of two trees (commits, or directories holding a tree), and runs
# the same benchmark rows against each library in turn (the harness loads the library
# by path), alternating the order from round to round so that a drift of the machine
# falls on both sides alike. Prints, per row, the median time per call of each side,
# the speed-up (before over after) and its range over the rounds as the noise.
#
#   bench/compare_commits.sh BEFORE AFTER [WORK_DIR]      default WORK_DIR: build-commits/
#
# BEFORE and AFTER: anything git names a commit by, or a directory with a source tree
# (e.g. . for this tree as it stands, uncommitted changes included).
# Environment: QXJ_BENCH_FILTER (a Google Benchmark regex, or -REGEX for every row it does
# not match; default -/null, every row but the null rows, which time only the host and
# the harness and so serve as a check of the noise when included), QXJ_BENCH_MIN_TIME (seconds per row
# and round, default 0.1), QXJ_BENCH_ROUNDS (default 5), QXJ_BENCH_BUILD_TYPE (default
# RelWithDebInfo, the shipped build), QXJ_BENCH_CPU (a CPU list for taskset, to pin the
# runs). Rows a library does not have (a method added later) show as missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(($# >= 2)) || { echo "usage: bench/compare_commits.sh BEFORE AFTER [WORK_DIR]" >&2; exit 2; }
before="$1"
after="$2"
work="$(realpath -m "${3:-$root/build-commits}")"
filter="${QXJ_BENCH_FILTER:--/null}"
min_time="${QXJ_BENCH_MIN_TIME:-0.1}"
rounds="${QXJ_BENCH_ROUNDS:-5}"
build_type="${QXJ_BENCH_BUILD_TYPE:-RelWithDebInfo}"
pin=()
[[ -n "${QXJ_BENCH_CPU:-}" ]] && pin=(taskset -c "$QXJ_BENCH_CPU")
mkdir -p "$work"

# --- The harness: this tree's benchmark, built once.
cmake -S "$root" -B "$work/harness" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQXJ_TESTS=OFF \
  >/dev/null
cmake --build "$work/harness" --target qxj_bench >/dev/null

# --- Each side's plugin library. A commit is exported with git archive, so that no
# worktree is added to the repository; a directory is built where it lies.
library() {
  local side="$1" name src
  if [[ -d "$side" ]]; then
    src="$(realpath "$side")"
    name="tree-$(echo "$src" | md5sum | cut -c1-8)"
  else
    local commit
    commit="$(git -C "$root" rev-parse --verify --quiet "$side^{commit}")" ||
      { echo "not a commit or a directory: $side" >&2; return 1; }
    name="commit-${commit:0:12}"
    src="$work/$name/src"
    if [[ ! -f "$src/CMakeLists.txt" ]]; then
      rm -rf "$src"
      mkdir -p "$src"
      git -C "$root" archive "$commit" | tar -x -C "$src"
    fi
  fi
  cmake -S "$src" -B "$work/$name/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DQXJ_TESTS=OFF >/dev/null
  cmake --build "$work/$name/build" --target qxjstrings >/dev/null
  local lib
  lib="$(find "$work/$name/build" -maxdepth 1 -name 'libqxjstrings*.so' -o -maxdepth 1 \
    -name 'qxjstrings*.dll' -o -maxdepth 1 -name 'libqxjstrings*.dylib' | head -1)"
  [[ -n "$lib" ]] || { echo "no plugin library built for $side" >&2; return 1; }
  echo "$lib"
}
lib_before="$(library "$before")"
lib_after="$(library "$after")"
echo "before: $before ($lib_before)" >&2
echo "after:  $after ($lib_after)" >&2

# --- The rounds.
runs="$work/runs"
rm -rf "$runs"
mkdir -p "$runs"
start=$SECONDS
for ((r = 1; r <= rounds; r++)); do
  order=(before after)
  ((r % 2 == 0)) && order=(after before)
  for side in "${order[@]}"; do
    lib="$lib_before"
    [[ "$side" == after ]] && lib="$lib_after"
    QXJ_PLUGIN="$lib" "${pin[@]}" "$work/harness/qxj_bench" --benchmark_filter="$filter" \
      --benchmark_min_time="$min_time" --benchmark_format=json \
      --benchmark_out="$runs/$side-$r.json" --benchmark_out_format=json >/dev/null 2>&1 || true
  done
  echo "round $r of $rounds done ($((SECONDS - start)) s)" >&2
done

# --- The table.
/usr/bin/python3 - "$runs" "$rounds" "$before" "$after" <<'EOF'
import json, statistics, sys

runs, rounds, before, after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
times = {}   # (side, round) -> {row: seconds per call}
order = []
for side in ("before", "after"):
    for r in range(1, rounds + 1):
        got = {}
        try:
            with open(f"{runs}/{side}-{r}.json") as f:
                data = json.load(f)
        except (OSError, ValueError):
            data = {"benchmarks": []}
        for b in data["benchmarks"]:
            if b.get("error_occurred") or b.get("run_type") == "aggregate":
                continue
            name = b.get("run_name", b["name"])
            got[name] = b["cpu_time"] * scale[b.get("time_unit", "ns")]
            if name not in order:
                order.append(name)
        times[(side, r)] = got


def fmt(s):
    for unit, k in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= k:
            return f"{s / k:.3g} {unit}"
    return f"{s * 1e9:.3g} ns"


print(f"Before: {before}; after: {after}; {rounds} rounds, alternating. Speed-up is the "
      "median time before over the median time after (above 1: faster); the range is that "
      "of the rounds' own speed-ups (each round times both sides one after the other), "
      "and a row whose range takes in 1.0 has not changed beyond the noise.")
print()
print("| row | before | after | speed-up | range over the rounds | |")
print("|---|---|---|---|---|---|")
for name in order:
    b = [times[("before", r)].get(name) for r in range(1, rounds + 1)]
    a = [times[("after", r)].get(name) for r in range(1, rounds + 1)]
    bs, as_ = [x for x in b if x], [x for x in a if x]
    if not bs or not as_:
        print(f"| {name} | {fmt(statistics.median(bs)) if bs else 'missing'} | "
              f"{fmt(statistics.median(as_)) if as_ else 'missing'} | – | – | |")
        continue
    mb, ma = statistics.median(bs), statistics.median(as_)
    per_round = [x / y for x, y in zip(b, a) if x and y]
    lo, hi = min(per_round), max(per_round)
    mark = "" if lo <= 1.0 <= hi else ("faster" if lo > 1.0 else "**slower**")
    print(f"| {name} | {fmt(mb)} | {fmt(ma)} | {mb / ma:.2f} | {lo:.2f}–{hi:.2f} | {mark} |")
EOF
