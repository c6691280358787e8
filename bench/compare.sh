#!/usr/bin/env bash
# Runs the benchmark suite and the peer libraries on identical inputs and writes the
# comparison into docs/PERFORMANCE.md (the part between its "generated" markers; the
# rest of that file is written by hand and kept).
#
#   bench/compare.sh [BUILD_DIR]        default BUILD_DIR: build-bench/ in the repository
#
# Environment: QXJ_BENCH_FILTER (a Google Benchmark regex; a filtered run writes its
# report only to BUILD_DIR/compare/PERFORMANCE.md), QXJ_BENCH_MIN_TIME (seconds per
# repetition, default 0.3), QXJ_BENCH_REPETITIONS (default 3; the median is reported),
# QXJ_SKIP_PEERS=1 to time the plugin alone, QXJ_BENCH_BUILD_TYPE (default
# RelWithDebInfo, the build that release.sh ships and test.sh tests; Release for -O3),
# QXJ_PLUGIN=LIBRARY to time another build of the plugin (an older tree's, say) with
# this tree's harness; bench/compare_commits.sh does that for two trees side by side.
#
# Installs what it lacks: the build tools and Google Benchmark, PHP with mbstring,
# Debian's python3-levenshtein and python3-jellyfish, Node.js, and the npm packages of
# bench/peers/package.json into bench/peers/node_modules.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
out="$build/compare"
min_time="${QXJ_BENCH_MIN_TIME:-0.3}"
repetitions="${QXJ_BENCH_REPETITIONS:-3}"
filter="${QXJ_BENCH_FILTER:-}"
build_type="${QXJ_BENCH_BUILD_TYPE:-RelWithDebInfo}"

# --- What the run needs.
missing=()
need_deb() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || missing+=("$1")
}
for pkg in cmake ninja-build g++ libbenchmark-dev php-cli php-mbstring python3-levenshtein \
  python3-jellyfish; do
  need_deb "$pkg"
done
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [[ ! -d "$root/bench/peers/node_modules/he" || ! -d "$root/bench/peers/node_modules/libqp" ||
      ! -d "$root/bench/peers/node_modules/iconv-lite" ||
      ! -d "$root/bench/peers/node_modules/fastest-levenshtein" ]]; then
  (cd "$root/bench/peers" && npm ci --no-audit --no-fund --loglevel=error)
fi

# --- A fresh build of the plugin and the benchmark, of the type that is shipped.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQXJ_TESTS=OFF >/dev/null
cmake --build "$build" --target qxj_bench qxjstrings
mkdir -p "$out"
rm -rf "$out/inputs"
mkdir -p "$out/inputs"
"$build/qxj_bench" --write-inputs="$out/inputs"

machine="$out/machine.txt"
{
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "build_type=$build_type"
  echo "nproc=$(nproc --all)"
  echo "usable=$(nproc)"
  echo "cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo "memory=$(free -g | awk '/^Mem:/ {print $2 " GiB"}')"
  echo "kernel=$(uname -r)"
  echo "compiler=$(c++ --version | head -1)"
  echo "glibc=$(ldd --version | head -1 | awk '{print $NF}')"
  echo "python=$(/usr/bin/python3 --version 2>&1)"
  echo "php=$(php -r 'echo PHP_VERSION;')"
  echo "node=$(node --version)"
  dirty=""
  [[ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]] && dirty=" (with uncommitted changes)"
  echo "commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$dirty${QXJ_PLUGIN:+ (harness), plugin library $QXJ_PLUGIN}"
  echo "load_before=$(cut -d' ' -f1-3 /proc/loadavg)"
} >"$machine"

# --- The plugin.
args=(--benchmark_format=json --benchmark_out="$out/bench.json" --benchmark_out_format=json
  --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions"
  --benchmark_report_aggregates_only=true)
[[ -n "$filter" ]] && args+=(--benchmark_filter="$filter")
"$build/qxj_bench" "${args[@]}" >/dev/null

# --- The peers, one after another so that they do not disturb each other.
: >"$out/peers.tsv"
if [[ "${QXJ_SKIP_PEERS:-}" != 1 ]]; then
  (cd "$root/bench/peers" &&
    /usr/bin/python3 peers.py "$out/inputs" >>"$out/peers.tsv" &&
    php peers.php "$out/inputs" >>"$out/peers.tsv" &&
    node peers.js "$out/inputs" >>"$out/peers.tsv")
fi
echo "load_after=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$machine"

# --- The report.
doc="$root/docs/PERFORMANCE.md"
[[ -n "$filter" ]] && { cp "$doc" "$out/PERFORMANCE.md" 2>/dev/null || true; doc="$out/PERFORMANCE.md"; }
# The rates of the report this run replaces, for the check that no row got slower.
cp "$doc" "$out/previous.md" 2>/dev/null || : >"$out/previous.md"
report=(/usr/bin/python3 "$root/bench/report.py" --bench "$out/bench.json" --peers "$out/peers.tsv"
  --machine "$machine" --doc "$doc" --missed "$out/missed.txt" --previous "$out/previous.md"
  --command "${QXJ_BENCH_BUILD_TYPE:+QXJ_BENCH_BUILD_TYPE=$build_type }bench/compare.sh${1:+ $1}  (min time ${min_time} s, ${repetitions} repetitions, median)")
"${report[@]}"
# Profiles of the rows that miss a goal, when perf is at hand.
if command -v perf >/dev/null && [[ -s "$out/missed.txt" ]]; then
  rm -rf "$out/profiles"
  mkdir -p "$out/profiles"
  while read -r row; do
    "$root/bench/profile.sh" "$row" "$build" 1 >"$out/profiles/${row//\//_}.txt" 2>/dev/null || true
  done <"$out/missed.txt"
  "${report[@]}" --profiles "$out/profiles"
fi
echo "wrote $doc"
