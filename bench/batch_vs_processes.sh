#!/usr/bin/env bash
# Times 10,000 method calls made through one `qxj batch --json` process against the
# same calls made as 10,000 `qxj call` processes, and checks that both give the same
# results. Usage: bench/batch_vs_processes.sh [BUILD_DIR] [--write-doc]
# BUILD_DIR (default build/) gets the qxj target built first. With --write-doc the
# figures replace the batch section of docs/PERFORMANCE.md, which lies outside the
# part bench/report.py regenerates and so survives it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
write_doc=0
for arg in "$@"; do
  case "$arg" in
    --write-doc) write_doc=1 ;;
    *) build="$(cd "$arg" && pwd)" ;;
  esac
done
calls=10000
qxj="$build/qxj"
cmake --build "$build" --target qxj >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ten everyday calls, repeated: short arguments, so the cost measured is the call's
# own overhead (process start, plugin load) rather than the methods' work.
mix=(
  "StrQXJ 0.3"
  "ConcatBinaryStringsQXJ ab cd"
  "EncodingToHTMLQXJ 'Héllo <b>world</b>'"
  "DecodingFromURLQXJ 'caf%C3%A9+au+lait' 1"
  "EncodingToHexQXJ 'some bytes'"
  "JaroWinklerDistanceQXJ MARTHA MARHTA"
  "SQLReplaceBooleanQXJ 'SELECT * FROM t WHERE a = true AND b = false '"
  "IsASCIIStringQXJ 'plain text' 1"
  "RemoveHTMLTagsQXJ '<p>Hello <i>there</i></p>'"
  "EncodingToQuotedPrintableQXJ 'café crème'"
)
for ((i = 0; i < calls; i++)); do echo "${mix[i % ${#mix[@]}]}"; done > "$work/calls.txt"
# The same calls as a script of processes, one `qxj call` each.
{
  echo 'q="$1"'
  while IFS= read -r line; do echo "\"\$q\" call $line"; done < "$work/calls.txt"
} > "$work/processes.sh"

now() { date +%s.%N; }
t0=$(now); "$qxj" batch --json < "$work/calls.txt" > "$work/batch.json"; t1=$(now)
"$qxj" batch < "$work/calls.txt" > "$work/batch.txt"
t2=$(now); bash "$work/processes.sh" "$qxj" > "$work/processes.txt"; t3=$(now)

cmp -s "$work/batch.txt" "$work/processes.txt" || { echo "batch and processes disagree" >&2; exit 1; }
[ "$(wc -l < "$work/batch.json")" -eq "$calls" ] || { echo "batch --json lost lines" >&2; exit 1; }

summary=$(python3 - "$t0" "$t1" "$t2" "$t3" "$calls" <<'PY'
import sys
t0, t1, t2, t3 = map(float, sys.argv[1:5]); n = int(sys.argv[5])
batch, procs = t1 - t0, t3 - t2
print(f"{batch:.3f} {procs:.2f} {batch / n * 1e6:.1f} {procs / n * 1e3:.2f} {procs / batch:.0f}")
PY
)
read -r batch_s procs_s batch_us procs_ms speedup <<< "$summary"
echo "qxj batch --json: $calls calls in $batch_s s ($batch_us µs a call)"
echo "qxj call processes: $calls calls in $procs_s s ($procs_ms ms a call)"
echo "batch is ${speedup}x faster; both gave the same $calls results"

if [ "$write_doc" = 1 ]; then
  doc="$root/docs/PERFORMANCE.md"
  section="$work/section.md"
  {
    echo "<!-- batch vs processes: begin -->"
    echo
    echo "## Many calls from a script: \`qxj batch\` against one process a call"
    echo
    echo "\`bench/batch_vs_processes.sh [BUILD_DIR] --write-doc\` makes $calls calls of ten everyday"
    echo "methods with short arguments, once through one \`qxj batch --json\` process reading"
    echo "them from a file, once as $calls \`build/qxj call\` processes started from a bash script,"
    echo "checks that the two give the same results, and writes this section. Build type:"
    echo "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")."
    echo
    echo "| way | $calls calls | per call |"
    echo "|---|---|---|"
    echo "| \`qxj batch --json < calls.txt\` | $batch_s s | $batch_us µs |"
    echo "| one \`qxj call\` process each | $procs_s s | $procs_ms ms |"
    echo
    echo "The batch is **${speedup}×** faster. A process pays for starting, loading the plugin and"
    echo "registering its methods on every call; the batch pays once. Run of $(date -u '+%Y-%m-%d %H:%M') UTC,"
    echo "$(nproc) processors, load average before the run $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "<!-- batch vs processes: end -->"
  } > "$section"
  python3 - "$doc" "$section" <<'PY'
import sys
doc_path, section_path = sys.argv[1], sys.argv[2]
doc = open(doc_path).read()
section = open(section_path).read()
begin, end = "<!-- batch vs processes: begin -->", "<!-- batch vs processes: end -->"
if begin in doc and end in doc:
    head, rest = doc.split(begin, 1)
    doc = head + section.rstrip("\n") + rest.split(end, 1)[1]
else:
    doc = doc.rstrip("\n") + "\n\n" + section
open(doc_path, "w").write(doc)
PY
  echo "wrote the batch section of $doc"
fi
