"""Times Python's standard codecs and the Debian similarity packages on the benchmark's
input files, doing the jobs the plugin's methods do.

Usage: /usr/bin/python3 peers.py INPUT_DIR
Prints one tab-separated line per measurement:
  peer  job  size  bytes_per_second  seconds_per_call  bytes_per_call
where job is the plugin row it compares with and size the row's size (bytes, or units
for the similarity pairs). Each measurement is the best of three timed batches: at
64 KiB a batch runs for a quarter of a second, at 16 MiB it is one call.
"""

import binascii
import html
import quopri
import sys
import time
import urllib.parse
import warnings

import jellyfish
import Levenshtein

SIZES = (65536, 16 << 20)
UNITS = (8, 16, 64, 1000, 4096, 10000)


def read(directory, kind, size):
    with open(f"{directory}/{kind}_{size}.txt", "rb") as f:
        return f.read()


def best_time(call, slow):
    """Seconds per call: the best of three batches."""
    if slow:
        runs = []
        for _ in range(3):
            t0 = time.perf_counter()
            call()
            runs.append(time.perf_counter() - t0)
        return min(runs)
    n = 1
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            call()
        spent = time.perf_counter() - t0
        if spent >= 0.05:
            break
        n *= 4
    n = max(1, int(n * 0.25 / spent))
    runs = []
    for _ in range(3):
        t0 = time.perf_counter()
        for _ in range(n):
            call()
        runs.append((time.perf_counter() - t0) / n)
    return min(runs)


def report(peer, job, size, nbytes, seconds):
    print(f"{peer}\t{job}\t{size}\t{nbytes / seconds:.6g}\t{seconds:.6g}\t{nbytes}", flush=True)


def text_jobs(d):
    # (job, peer, input kind, prepare input, call)
    raw = lambda b: b
    text = lambda b: b.decode("utf-8")
    return [
        ("EncodingToHex", "python binascii.hexlify", "random", raw, binascii.hexlify),
        ("DecodingFromHex", "python binascii.unhexlify", "hex", raw, binascii.unhexlify),
        ("EncodingToHTML", "python html.escape+xmlcharrefreplace", "mixed", text,
         lambda s: html.escape(s).encode("ascii", "xmlcharrefreplace")),
        ("DecodingFromHTML", "python html.unescape", "entities", text, html.unescape),
        ("EncodingToQuotedPrintable", "python binascii.b2a_qp", "mixed", raw, binascii.b2a_qp),
        ("EncodingToQuotedPrintable", "python quopri.encodestring", "mixed", raw,
         quopri.encodestring),
        ("DecodingFromQuotedPrintable", "python binascii.a2b_qp", "quoted", raw, binascii.a2b_qp),
        ("DecodingFromQuotedPrintable", "python quopri.decodestring", "quoted", raw,
         quopri.decodestring),
        ("EncodingToURL", "python urllib.parse.quote_from_bytes", "mixed", raw,
         lambda b: urllib.parse.quote_from_bytes(b, safe="")),
        ("EncodingToURL/options1", "python urllib.parse.quote_plus", "prose", raw,
         lambda b: urllib.parse.quote_plus(b, safe="")),
        ("DecodingFromURL", "python urllib.parse.unquote_to_bytes", "percent", raw,
         urllib.parse.unquote_to_bytes),
        ("DecodingFromURL/options1", "python urllib.parse.unquote_to_bytes(+ as space)",
         "percent", raw, lambda b: urllib.parse.unquote_to_bytes(b.replace(b"+", b" "))),
    ]


def main():
    # python-Levenshtein 0.12 warns on every call from Python 3.11 on.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    d = sys.argv[1]
    for job, peer, kind, prepare, call in text_jobs(d):
        for size in SIZES:
            data = read(d, kind, size)
            arg = prepare(data)
            seconds = best_time(lambda: call(arg), size > 65536)
            report(peer, job, size, len(data), seconds)
    metrics = [
        ("JaroWinklerDistance", "python Levenshtein.jaro_winkler", Levenshtein.jaro_winkler),
        ("JaroWinklerDistance", "python jellyfish.jaro_winkler_similarity",
         getattr(jellyfish, "jaro_winkler_similarity", None) or jellyfish.jaro_winkler),
        ("LevenshteinDistance", "python Levenshtein.distance", Levenshtein.distance),
        ("LevenshteinDistance", "python jellyfish.levenshtein_distance",
         jellyfish.levenshtein_distance),
        ("LevenshteinDistance", "python jellyfish.damerau_levenshtein_distance",
         jellyfish.damerau_levenshtein_distance),
    ]
    for job, peer, call in metrics:
        for units in UNITS:
            with open(f"{d}/pair_{units}_a.txt", "rb") as f:
                a = f.read().decode("ascii")
            with open(f"{d}/pair_{units}_b.txt", "rb") as f:
                b = f.read().decode("ascii")
            seconds = best_time(lambda: call(a, b), units >= 4096)
            report(peer, job, units, len(a) + len(b), seconds)


if __name__ == "__main__":
    main()
