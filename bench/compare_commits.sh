#!/usr/bin/env bash
# Before and after with one harness: builds this tree's qxj_bench once, builds only the
# plugin library of each of two trees (commits, or directories holding a tree), and runs
# the same benchmark rows against each library in turn (the harness loads the library
# by path), alternating the order from round to round so that a drift of the machine
# falls on both sides alike. Prints, per row, the median time per call of each side,
# the speed-up (before over after) and its range over the rounds; the rows that never
# call the plugin (host floor, memcpy, kernels linked into the harness) give the noise.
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
import json, math, re, statistics, sys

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


# Rows that never call the plugin (the host floor, memcpy, the null rows, the kernels
# and textbook forms linked into the harness) are the same code on both sides: how far
# they move is the noise of the run, taken per size class as the largest such move, and
# never less than 5 %: two builds of one source differ by about that much on short rows
# (the code lies at other addresses).
CONTROL = re.compile(r"^(HostFloor/|memcpy/|Utf8ToUtf16\w*/|Utf16ToUtf8\w*/|IsAsciiBytes/|"
                     r"JaroWinkler/|EditDistance/)|/null(/|$)")


def size_class(name):
    tail = name.rpartition("/")[2]
    if not tail.isdigit():
        return "short"
    n = int(tail)
    return "short" if n <= 64 else "64 KiB" if n <= 65536 else "16 MiB" if n >= 1 << 20 else "other"


ratios = {}
for name in order:
    b = [times[("before", r)].get(name) for r in range(1, rounds + 1)]
    a = [times[("after", r)].get(name) for r in range(1, rounds + 1)]
    bs, as_ = [x for x in b if x], [x for x in a if x]
    ratios[name] = (statistics.median(bs) if bs else None, statistics.median(as_) if as_ else None,
                    [x / y for x, y in zip(b, a) if x and y])


def largest(values):
    return max(values) if values else None


moves = {}
for name, (mb, ma, _) in ratios.items():
    if CONTROL.search(name) and mb and ma:
        moves.setdefault(size_class(name), []).append(abs(math.log(mb / ma)))
every = largest([m for ms in moves.values() for m in ms])
FLOOR = math.log(1.05)
noise = {c: max(FLOOR, largest(ms) if len(ms) >= 3 else every) for c, ms in moves.items()}

print(f"Before: {before}; after: {after}; {rounds} rounds, alternating. Speed-up is the "
      "median time before over the median time after (above 1: faster); the range is that "
      "of the rounds' own speed-ups (each round times both sides one after the other). "
      "Noise: how far the rows that never call the plugin (host floor, memcpy, null rows, "
      "the kernels and textbook forms linked into the harness) moved at most, and at "
      "least 5 %, per size class: " + (", ".join(f"{c} ±{100 * (math.exp(v) - 1):.0f} %"
                                      for c, v in noise.items() if v is not None) or
                            "no such rows in this run") + ". A row is marked where its "
      "speed-up lies beyond that noise and its range leaves out 1.0.")
print()
print("| row | before | after | speed-up | range over the rounds | |")
print("|---|---|---|---|---|---|")
for name in order:
    mb, ma, per_round = ratios[name]
    if mb is None or ma is None:
        print(f"| {name} | {fmt(mb) if mb else 'missing'} | {fmt(ma) if ma else 'missing'} "
              "| – | – | |")
        continue
    lo, hi = min(per_round), max(per_round)
    limit = noise.get(size_class(name), max(FLOOR, every or 0.0))
    beyond = abs(math.log(mb / ma)) > limit and not lo <= 1.0 <= hi
    mark = "" if not beyond or CONTROL.search(name) else "faster" if mb > ma else "**slower**"
    print(f"| {name} | {fmt(mb)} | {fmt(ma)} | {mb / ma:.2f} | {lo:.2f}–{hi:.2f} | {mark} |")
EOF
