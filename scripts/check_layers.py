#!/usr/bin/env python3
"""Each folder of src/ includes only its own headers and those of the layers below it."""
import os
import re
import sys

# Lower number = lower layer; the window subsystems share one layer above the shell.
LAYERS = {
    "platform": 0, "resources": 1, "model": 2, "files": 3, "shell": 4,
    "calc": 5, "map": 5, "mapedit": 5, "editors": 5, "graphs": 5, "tables": 5, "options": 5,
    "app": 6,
}
INCLUDE = re.compile(r'\s*#\s*include\s+"(\w+)/')

def main(root):
    faults = []
    src = os.path.join(root, "src")
    for folder, _, files in os.walk(src):
        own = os.path.relpath(folder, src).split(os.sep)[0]
        if own not in LAYERS:
            continue
        for name in files:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) in LAYERS and LAYERS[m.group(1)] > LAYERS[own]:
                        faults.append(f"{os.path.relpath(path, root)}:{number}: {own} includes {line.strip()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
