#!/usr/bin/env python3
"""Lists the functions of src/ and engine/ longer than a limit (100 lines unless given).

Uses universal-ctags for where each function begins and ends; prints the longest first,
one a line: lines, place, name. The exit status is 1 when any is listed.
usage: long_functions.py [limit] [root]
"""
import json
import os
import subprocess
import sys

FOLDERS = ("src", "engine")


def main(limit, root):
    files = []
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names
                      if n.endswith((".cpp", ".h"))]
    out = subprocess.run(["ctags", "--output-format=json", "--fields=+neKZ", "--kinds-C++=f",
                          "--language-force=C++", "-f", "-"] + sorted(files),
                         cwd=root, capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        tag = json.loads(line)
        if tag["name"].startswith("__anon"):
            continue  # a lambda counts with the function that holds it
        length = tag.get("end", tag["line"]) - tag["line"] + 1
        if length > limit:
            scope = "::".join(p for p in tag.get("scope", "").split("::")
                              if p and p not in ("pelmo", "qorsim") and "__anon" not in p)
            found.append((length, f"{tag['path']}:{tag['line']}", (scope + "::" if scope else "") + tag["name"]))
    for length, place, name in sorted(found, reverse=True):
        print(f"{length:5d} {place} {name}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]) if len(sys.argv) > 1 else 100,
                  sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..")))
