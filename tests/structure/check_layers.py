#!/usr/bin/env python3
"""Fails when a project #include points up the layer order, or when a test that starts
threads is named so that the ThreadSanitizer run (which selects "*Concurren*") would
miss it.

Layers, ground floor first: abi/, simd/, frame/, the method families, plugin/. host/
and tools/ stand beside the plugin (host/ shares the vector layer's transcoding with it),
and the models under tests/models/ stay independent of the plugin's code.
Usage: check_layers.py [ROOT]
"""
import os
import re
import sys

METHOD_FAMILIES = {"compare", "codecs", "bytes", "format"}
# What each folder's files may include, besides their own folder.
ALLOWED = {
    "abi": set(),
    "simd": {"abi"},
    "frame": {"abi", "simd"},
    "plugin": {"abi", "simd", "frame"} | METHOD_FAMILIES,
    "host": {"abi", "simd"},
    "tools": {"abi", "host"},
    "tests/models": {"abi", "host", "tests/support"},
}
for family in METHOD_FAMILIES:
    ALLOWED[family] = {"abi", "simd", "frame"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST = re.compile(r'^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)')
THREADS = re.compile(r'std::(?:thread|jthread|async)\b')
SOURCE = (".h", ".cc", ".c", ".cpp")


def folder_of(rel):
    """The layer a path belongs to: its first folder, or tests/models or tests/support."""
    parts = rel.split("/")
    if len(parts) >= 3 and parts[0] == "tests" and parts[1] in ("models", "support"):
        return "tests/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    problems = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
        for name in filenames:
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            here = folder_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            if here in ALLOWED:
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = folder_of(m.group(1))
                    if target in ("", here) or target in ALLOWED[here]:
                        continue
                    problems.append(f"{rel}:{number}: {here}/ may not include {m.group(1)}")
            if rel.startswith("tests/"):
                problems += unnamed_thread_tests(rel, lines)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering problem(s)")
        return 1
    print("layers: every include points down; every threaded test is named Concurrent")
    return 0


def unnamed_thread_tests(rel, lines):
    """Tests whose body starts threads but whose name lacks "Concurren"."""
    out = []
    current = None
    for number, line in enumerate(lines, 1):
        m = TEST.match(line)
        if m:
            current = (number, m.group(1), m.group(2))
        elif current and THREADS.search(line):
            suite, test = current[1], current[2]
            if "Concurren" not in suite + "." + test:
                out.append(f"{rel}:{current[0]}: {suite}.{test} starts threads; "
                           "put \"Concurrent\" in its name so the ThreadSanitizer run takes it")
            current = None
    return out


if __name__ == "__main__":
    sys.exit(main())
