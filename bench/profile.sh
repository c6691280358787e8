#!/usr/bin/env bash
# Where benchmark rows spend their time: samples them with perf and sorts the samples
# into the plugin, the host, the allocator, libc's string functions, the benchmark's
# own loop and the rest; then the largest single functions, the plugin's included.
# The reference host opens a private copy of the plugin and deletes the file, so perf
# cannot name the plugin's symbols itself; they are looked up here in the library the
# copy was made from (QXJ_PLUGIN, or the build's). Sampling starts once the benchmark
# has loaded the plugin and measured its memcpy yardstick.
#
#   bench/profile.sh ROW [BUILD_DIR] [SECONDS]     one row: the shares, then the top functions
#   bench/profile.sh --families [BUILD_DIR] [SECONDS]
#       the short row of each method family, one after another, as a Markdown table:
#       per call, ns of each share and the plugin's largest functions
#
# ROW is a full row name, e.g. 'EncodingToHex/16777216'. SECONDS per row: default 3
# (2 for --families).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
families=0
if [[ "${1:-}" == --families ]]; then
  families=1
  shift
  rows=(EncodingToHex/64 DecodingFromHex/64 EncodingToURL/64 DecodingFromURL/64
    DecodingFromMySQL/64 _yDecodeString/64 StringXOR/64 ConcatBinaryStrings2/64
    ReplaceNonPrintableCharacters/64 StrCompBytes/64 StrCompCharacters/64
    JaroWinklerDistance/8 LevenshteinDistance/8 EncodingToHTML/64 DecodingFromHTML/64
    EncodingToQuotedPrintable/64 DecodingFromQuotedPrintable/64 EncodingToISO8859/64
    Hexstring/64 RemoveHTMLTags/64 SQLReplaceBoolean/64 CountOccurances/64 Str
    RandomBytesString/64)
  build="${1:-$root/build-bench}"
  seconds="${2:-2}"
else
  rows=("$1")
  build="${2:-$root/build-bench}"
  seconds="${3:-3}"
fi
lib="${QXJ_PLUGIN:-$build/libqxjstrings.so}"
work="$(mktemp -d /tmp/qxj-profile.XXXXXX)"
trap 'rm -rf "$work"' EXIT

((families)) && {
  echo "| row | per call | plugin | host | malloc/free | libc mem/str | benchmark loop | other | the plugin's largest functions |"
  echo "|---|---|---|---|---|---|---|---|---|"
}
for row in "${rows[@]}"; do
  perf record -q -D 200 -o "$work/perf.data" "$build/qxj_bench" --benchmark_filter="^${row}\$" \
    --benchmark_min_time="$seconds" --benchmark_format=json --benchmark_out="$work/row.json" \
    >/dev/null 2>&1
  perf report -i "$work/perf.data" --no-children --stdio --sort dso,sym 2>/dev/null |
    /usr/bin/python3 -c '
import collections, json, re, signal, subprocess, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
lib, row, bench, families = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"

ALLOC = re.compile(r"^(malloc|free|cfree|calloc|realloc|_int_malloc|_int_free|_int_realloc|"
                   r"unlink_chunk|malloc_consolidate|tcache_|__libc_malloc|__libc_free|"
                   r"operator new|operator delete)")
LIBC_MEM = re.compile(r"^__(mem|str|wmem)\w*|^(mem|str)\w+$")
INPUTS = re.compile(r"qxjbench::(\(anonymous namespace\)::)?(Fill|CutUTF8|Make|MakePair|Input|"
                    r"MakeArguments|MakeUnits)\b")

def category(dso, sym):
    # The host opens its private copy as a memory file or a temporary file.
    if "qxj-plugin" in dso or dso.startswith("libqxjstrings"):
        return "plugin"
    if dso == "qxj_bench":
        # The plugin code linked into the benchmark, which some rows call directly.
        if sym.startswith("qxj::"):
            return "plugin"
        # Making the inputs is set-up, not part of any call.
        if INPUTS.match(sym) or "::push_back" in sym:
            return None
        # The benchmark loop: Google Benchmark, the ready calls, the tagged values.
        if re.match(r"(benchmark::|qxjbench::|qxjtest::)", sym):
            return "benchmark loop"
        return "host"
    if ALLOC.match(sym):
        return "malloc/free"
    if LIBC_MEM.match(sym):
        return "libc mem/str"
    if dso.startswith("libstdc++"):
        return "host"
    return "other"

shares = collections.Counter()
kinds = collections.Counter()
plugin = []
for line in sys.stdin:
    m = re.match(r"\s+([\d.]+)%\s+(.+?)\s+\[(.)\]\s+(.*)", line)
    if not m:
        continue
    share, dso, sym = float(m.group(1)), m.group(2), m.group(4).strip()
    kind = category(dso, sym)
    if kind is None:
        continue
    kinds[kind] += share
    if kind == "plugin" and sym.startswith("0x"):
        plugin.append((share, sym))
    else:
        shares[(f"{sym}  ({dso})", kind)] += share
named = collections.Counter()
if plugin:
    # With -i each address gives its chain of inlined calls, innermost first, after the
    # address itself (-a); the last is the function the code was compiled into, which is
    # the one to name: an inlined helper (a vector operation of the layer, a std one)
    # is part of the kernel that calls it.
    out = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", lib] + [a for _, a in plugin],
                         capture_output=True, text=True).stdout.splitlines()
    groups = []
    for line in out:
        if line.startswith("0x"):
            groups.append([])
        elif groups:
            groups[-1].append(line)
    # A group is function and place, pairwise; its last function is the outermost.
    outer = [g[-2] if len(g) >= 2 else "??" for g in groups]
    for (share, _), name in zip(plugin, outer):
        named[name] += share
for name, share in named.items():
    shares[(f"{name}  (plugin)", "plugin")] += share

per_call = None
try:
    with open(bench) as f:
        b = [x for x in json.load(f)["benchmarks"] if not x.get("error_occurred")]
    if b:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b[0].get("time_unit", "ns")]
        per_call = b[0]["cpu_time"] * scale
except (OSError, ValueError, KeyError):
    pass
order = ("plugin", "host", "malloc/free", "libc mem/str", "benchmark loop", "other")
total = sum(kinds.values()) or 1.0

def cell(kind):
    pct = 100.0 * kinds[kind] / total
    if per_call is None:
        return f"{pct:.0f} %"
    return f"{per_call * 1e9 * kinds[kind] / total:.0f} ns ({pct:.0f} %)"

def short(name):
    """A function name without namespaces of its own file, template arguments or parameters."""
    name = name.replace("(anonymous namespace)::", "").replace("operator()", "operator@")
    depth, out = 0, ""
    for ch in name:
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        elif depth == 0:
            out += ch
    return out.replace("operator@", "operator()").strip() or name

if families:
    top = [(n.split("  (")[0], s) for (n, k), s in shares.most_common() if k == "plugin"][:3]
    funcs = "; ".join("`%s` %.0f %%" % (short(n), 100.0 * s / total) for n, s in top)
    call = "–" if per_call is None else f"{per_call * 1e9:.0f} ns"
    print(f"| {row} | {call} | " + " | ".join(cell(k) for k in order) + f" | {funcs or chr(8211)} |")
else:
    print("shares: " + ", ".join(f"{k} {cell(k)}" for k in order) +
          ("" if per_call is None else f"; {per_call * 1e9:.0f} ns per call"))
    for (name, _), share in shares.most_common(15):
        print(f"{share:6.2f}%  {name}")
' "$lib" "$row" "$work/row.json" "$families"
done
