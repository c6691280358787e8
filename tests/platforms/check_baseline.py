#!/usr/bin/env python3
"""Checks that built binaries need no more of a system than the release promises.

ELF (Linux): the libraries named in the dynamic section must come from the given set,
and every symbol version the binary asks for must be a GLIBC_ version no newer than the
ceiling: a GLIBCXX_, CXXABI_ or GCC_ version means the system's C++ runtime is needed.
PE (Windows): the imported DLLs must come from the given set.

Usage: check_baseline.py --objdump OBJDUMP elf --glibc 2.17 --needed NAME... -- FILE...
       check_baseline.py --objdump OBJDUMP pe --imports NAME... -- FILE...
NAME is a file name or a glob (ld-linux*). Prints one line per problem and exits 1 if
there is any, 0 otherwise; 2 when objdump cannot read a file.
"""
import argparse
import fnmatch
import re
import subprocess
import sys


def objdump(tool, flag, path):
    try:
        return subprocess.run([tool, flag, path], check=True, capture_output=True,
                              text=True).stdout
    except (OSError, subprocess.CalledProcessError) as err:
        print(f"{path}: {tool} {flag} failed: {err}", file=sys.stderr)
        sys.exit(2)


def allowed(name, patterns):
    return any(fnmatch.fnmatch(name.lower(), p.lower()) for p in patterns)


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def check_elf(tool, path, needed_allowed, ceiling):
    problems = []
    headers = objdump(tool, "-p", path)
    needed = re.findall(r"^\s*NEEDED\s+(\S+)", headers, re.M)
    for name in needed:
        if not allowed(name, needed_allowed):
            problems.append(f"needs {name}")
    # The version references are what the loader checks; the dynamic symbols say
    # which functions ask for each version.
    symbols = {}
    for line in objdump(tool, "-T", path).splitlines():
        m = re.search(r"\((\w+?)_([0-9.]+)\)\s+(\S+)$", line)
        if m and "*UND*" in line:
            symbols.setdefault(f"{m.group(1)}_{m.group(2)}", []).append(m.group(3))
    section = headers.split("Version References:", 1)
    references = re.findall(r"^\s+0x[0-9a-f]+ 0x[0-9a-f]+ \d+ (\S+)$",
                            section[1] if len(section) > 1 else "", re.M)
    for version in sorted(set(references) | set(symbols)):
        m = re.fullmatch(r"GLIBC_([0-9.]+)", version)
        if m and version_key(m.group(1)) <= version_key(ceiling):
            continue
        if m is None and version.startswith("GLIBC_PRIVATE"):
            problems.append(f"asks for {version} (the C library's internals)")
            continue
        users = ", ".join(sorted(set(symbols.get(version, []))))
        problems.append(f"asks for {version}" + (f" ({users})" if users else ""))
    return needed, problems


def check_pe(tool, path, imports_allowed):
    imports = re.findall(r"^\s*DLL Name:\s*(\S+)", objdump(tool, "-p", path), re.M)
    return imports, [f"imports {name}" for name in imports
                     if not allowed(name, imports_allowed)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    kinds = parser.add_subparsers(dest="kind", required=True)
    elf = kinds.add_parser("elf")
    elf.add_argument("--glibc", required=True)
    elf.add_argument("--needed", nargs="+", required=True)
    elf.add_argument("files", nargs="+")
    pe = kinds.add_parser("pe")
    pe.add_argument("--imports", nargs="+", required=True)
    pe.add_argument("files", nargs="+")
    args = parser.parse_args()

    failed = False
    for path in args.files:
        if args.kind == "elf":
            deps, problems = check_elf(args.objdump, path, args.needed, args.glibc)
        else:
            deps, problems = check_pe(args.objdump, path, args.imports)
        for problem in problems:
            print(f"{path}: {problem}")
        if problems:
            failed = True
        else:
            what = f"glibc {args.glibc} at most, " if args.kind == "elf" else ""
            print(f"{path}: {what}needs {' '.join(deps) or 'nothing'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
