#!/usr/bin/env python3
"""The engine program's code as its link lays it out: the functions engine/hot_functions.txt
names (those a run executes) are still the program's, and they lie side by side, so that a
run maps their pages and few others.

usage: test_hot_functions.py QORSIM HOT_FUNCTIONS_TXT
"""
import subprocess
import sys


def code_symbols(program):
    """name -> (address, size) of the program's functions."""
    out = subprocess.run(["nm", "-S", program], capture_output=True, text=True, check=True).stdout
    symbols = {}
    for line in out.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[2] in "tTwW" and parts[1]:
            symbols.setdefault(parts[3], (int(parts[0], 16), int(parts[1], 16)))
    return symbols


def main():
    program, listing = sys.argv[1], sys.argv[2]
    with open(listing) as f:
        names = [n for n in f.read().split("\n") if n]
    symbols = code_symbols(program)
    found = [symbols[n] for n in names if n in symbols]
    failures = []
    # A list left behind by renamed code only costs memory; most of it stale means it is
    # time to write it again (scripts/engine_hot_functions).
    if len(found) < 0.8 * len(names):
        failures.append(f"only {len(found)} of the {len(names)} listed functions are in the program: "
                        "write engine/hot_functions.txt again with scripts/engine_hot_functions")
    if found:
        # Functions that share one section (the C library's) are placed together: the listed
        # ones then bring a few others along, no more.
        start = min(a for a, _ in found)
        end = max(a + s for a, s in found)
        size = sum(s for _, s in {a: (a, s) for a, s in found}.values())
        if end - start > 1.25 * size + 65536:
            failures.append(f"the listed functions ({size} bytes) are spread over {end - start} bytes of "
                            "the program: the link did not place them side by side")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(found)} of {len(names)} listed functions found in the program")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
