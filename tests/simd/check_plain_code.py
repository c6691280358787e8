#!/usr/bin/env python3
"""Fails when the built library has a vector instruction outside the kernels' per-level
forms, which only the level chosen at load reaches: with QXJ_SIMD=plain the dispatch
takes every kernel's plain loop, so the plugin then runs none.

A function may hold vector instructions when it is
  - in a level's namespace, qxj::vec_sse2, vec_ssse3, vec_avx2 or vec_neon (the kernels
    written over simd/vec.h, compiled once per level);
  - not the plugin's code: no compile unit of the build covers it (the pieces of the
    static C++ runtime and of libgcc that the link takes in).
A vector instruction works on lanes: packed arithmetic, logic, comparison, shuffles,
packing, lane moves and movemasks. Not counted: scalar floating point (SSE2's
*ss/*sd forms, movd/movq of one value; ARM64's d and s registers), and moves of a
whole 16-byte register to, from or between registers or zeroing it, which the compiler
makes for fixed-size memcpy and zero-initialised structs and which no lane takes part
in. The compiler's loop vectoriser is off for the plugin's code, and its merging of
neighbouring statements where that fills vector registers (cmake/sources.cmake); a
file where it starts to, a loop vectorised after all, or an intrinsic out of place
shows here.

Usage: check_plain_code.py --objdump OBJDUMP [--plain-only] [--list] LIBRARY
--plain-only: a build of plain loops only, where no function may hold any.
--list: print every function that holds vector instructions, with its file and counts.
Needs the library's debug information (the compile units' address ranges). Prints one
line per problem and exits 1 if there is any, 0 otherwise; 2 when objdump fails.
"""
import argparse
import bisect
import collections
import re
import subprocess
import sys

LEVEL_NAMESPACE = re.compile(r"(^|[\s<(,])qxj::vec_(sse2|ssse3|avx2|neon)::")

X86_VECTOR_REGISTER = re.compile(r"%[xyz]mm\d+|%k[0-7]\b")
# One scalar value: SSE2 scalar floating point and the moves of one 32/64-bit value.
X86_SCALAR = re.compile(
    r"^v?(?:(?:add|sub|mul|div|sqrt|min|max|rcp|rsqrt|round|u?comi|mov|cmp\w*)s[sd]|"
    r"cvt(?:t?s[sd]2si|si2s[sd]|s[sd]2s[sd])[lq]?|mov[dq])$")
X86_WHOLE_MOVE = re.compile(r"^(?:movdq[au]|mov[au]p[sd])$")
X86_ZEROING = re.compile(r"^(?:pxor|xorp[sd])$")
X86_NO_OPERAND = {"vzeroupper", "vzeroall", "emms"}

ARM_VECTOR_REGISTER = re.compile(r"\bv\d+\.\d*[bhsd]\b|\bq\d+\b")
ARM_WHOLE_MOVE = re.compile(r"^(?:ldu?r|stu?r|ldp|stp|ldnp|stnp)$")


def run(tool, args, path):
    try:
        return subprocess.run([tool, *args, path], check=True, capture_output=True,
                              text=True).stdout
    except (OSError, subprocess.CalledProcessError) as err:
        print(f"{path}: {tool} {' '.join(args)} failed: {err}", file=sys.stderr)
        sys.exit(2)


def is_vector_x86(mnemonic, operands):
    if mnemonic in X86_NO_OPERAND:
        return True
    registers = X86_VECTOR_REGISTER.findall(operands)
    if not registers:
        return False
    if X86_SCALAR.match(mnemonic):
        return False
    if any(not r.startswith("%xmm") for r in registers):
        return True
    if X86_WHOLE_MOVE.match(mnemonic):
        return False
    # xor of a register with itself: the idiom that clears it.
    return not (X86_ZEROING.match(mnemonic) and len(registers) == 2 and
                registers[0] == registers[1] and operands.count(",") == 1)


def is_vector_arm(mnemonic, operands):
    if not ARM_VECTOR_REGISTER.search(operands):
        return False
    arranged = re.findall(r"\bv\d+\.(\d*[bhsd])", operands)
    if ARM_WHOLE_MOVE.match(mnemonic) and not arranged:
        return False  # ldr/str/ldp/stp of q registers
    if mnemonic == "mov" and len(arranged) == 2 and all(a == "16b" for a in arranged):
        return False  # a register copy
    if mnemonic == "movi" and re.fullmatch(r"v\d+\.\w+,\s*#0(?:x0)?", operands.strip()):
        return False  # clears a register
    return True


def family(disassembly):
    m = re.search(r"file format (\S+)", disassembly)
    fmt = m.group(1) if m else ""
    if "aarch64" in fmt:
        return "neon"
    if "x86-64" in fmt or "i386" in fmt:
        return "x86"
    return None


def compile_units(tool, path):
    """Sorted (start, end, file) of every compile unit's address ranges."""
    names = {}
    offset = None
    for line in run(tool, ["--dwarf=info", "--dwarf-depth=1"], path).splitlines():
        m = re.match(r"\s*Compilation Unit @ offset (0x[0-9a-f]+):", line)
        if m:
            offset = int(m.group(1), 16)
            continue
        m = re.search(r"DW_AT_name\s*:.*?:?\s*(\S+)$", line)
        if m and offset is not None and offset not in names:
            names[offset] = m.group(1)
    ranges = []
    unit = None
    for line in run(tool, ["--dwarf=aranges"], path).splitlines():
        m = re.match(r"\s*Offset into \.debug_info:\s*(0x[0-9a-f]+|\d+)", line)
        if m:
            unit = names.get(int(m.group(1), 0), "?")
            continue
        m = re.match(r"\s*([0-9a-f]{8,16})\s+([0-9a-f]{8,16})\s*$", line)
        if m and unit is not None:
            start, length = int(m.group(1), 16), int(m.group(2), 16)
            if length:
                ranges.append((start, start + length, unit))
    ranges.sort()
    return ranges


def unit_of(ranges, starts, address):
    i = bisect.bisect_right(starts, address) - 1
    if i >= 0 and ranges[i][0] <= address < ranges[i][1]:
        return ranges[i][2]
    return None


def vector_functions(tool, path):
    """(family, {function: (address, Counter of vector mnemonics)})."""
    text = run(tool, ["-d", "-C", "--no-show-raw-insn"], path)
    fam = family(text)
    is_vector = is_vector_arm if fam == "neon" else is_vector_x86
    found = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if m:
            current = (int(m.group(1), 16), m.group(2))
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
        if m and current and is_vector(m.group(1), m.group(2).split("#")[0]
                                       if fam != "neon" else m.group(2).split("//")[0]):
            found.setdefault(current[1], (current[0], collections.Counter()))[1][m.group(1)] += 1
    return fam, found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--plain-only", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("library")
    args = parser.parse_args()

    fam, found = vector_functions(args.objdump, args.library)
    if fam is None:
        print(f"{args.library}: not an x86 or ARM64 library")
        return 1
    ranges = compile_units(args.objdump, args.library)
    starts = [r[0] for r in ranges]

    problems = []
    counts = collections.Counter()
    for function, (address, mnemonics) in sorted(found.items()):
        unit = unit_of(ranges, starts, address)
        if unit is None:
            kind = "runtime"
        elif LEVEL_NAMESPACE.search(function) and not args.plain_only:
            kind = "layer"
        else:
            kind = "problem"
            top = ", ".join(f"{m} {n}" for m, n in mnemonics.most_common(4))
            total = sum(mnemonics.values())
            problems.append(f"{function} ({unit}): {total} vector instruction"
                            f"{'s' if total > 1 else ''} ({top})")
        counts[kind] += 1
        if args.list:
            print(f"{kind:12} {sum(mnemonics.values()):5} {unit or '-'}: {function}")
    if not any(unit_of(ranges, starts, a) for _, (a, _) in found.items()) and not ranges:
        problems.append("no compile unit ranges: the library needs debug information")

    for problem in problems:
        print(f"{args.library}: {problem}")
    print(f"{args.library}: functions with vector instructions: {counts['layer']} in the "
          f"levels' namespaces, "
          f"{counts['runtime']} of the static runtime, {counts['problem']} elsewhere")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
