#!/usr/bin/env bash
# Where one benchmark row spends its time: samples it with perf and prints the share of
# each function, plugin functions included (the benchmark's own input making is left
# out, so the shares of one row add up to a little less than 100 %). The reference host opens a private copy of
# the plugin and deletes the file, so perf cannot name the plugin's symbols itself; they
# are looked up here in the library the copy was made from.
#
#   bench/profile.sh 'EncodingToHex/16777216' [BUILD_DIR] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
row="$1"
build="${2:-$root/build-bench}"
seconds="${3:-3}"
data="$(mktemp /tmp/qxj-profile.XXXXXX)"
trap 'rm -f "$data" "$data.old"' EXIT

perf record -q -o "$data" "$build/qxj_bench" --benchmark_filter="^${row}\$" \
  --benchmark_min_time="$seconds" >/dev/null 2>&1
perf report -i "$data" --no-children --stdio --sort dso,sym 2>/dev/null |
  /usr/bin/python3 -c '
import collections, re, signal, subprocess, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
lib = sys.argv[1]
shares = collections.Counter()
plugin = []
for line in sys.stdin:
    m = re.match(r"\s+([\d.]+)%\s+(\S+)\s+\[(.)\]\s+(.*)", line)
    if not m:
        continue
    share, dso, _, sym = float(m.group(1)), m.group(2), m.group(3), m.group(4).strip()
    # Making the inputs is setup of the benchmark, not part of any call.
    # The plugin code linked into the benchmark only checks results; the calls run the
    # dlopened copy.
    if dso == "qxj_bench" and (sym.startswith(("qxjbench::", "qxj::")) or "::push_back" in sym):
        continue
    if dso.startswith("qxj-plugin-") and sym.startswith("0x"):
        plugin.append((share, sym))
    else:
        shares[f"{sym}  ({dso})"] += share
if plugin:
    out = subprocess.run(["addr2line", "-f", "-C", "-e", lib] + [a for _, a in plugin],
                         capture_output=True, text=True).stdout.splitlines()[0::2]
    for (share, _), name in zip(plugin, out):
        shares[f"{name}  (plugin)"] += share
for name, share in shares.most_common(15):
    print(f"{share:6.2f}%  {name}")
' "$build/libqxjstrings.so"
