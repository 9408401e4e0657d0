#!/usr/bin/env python3
"""Each room of src/ includes only its own headers and those of the rooms below it.

A room is a folder of src/ without its qt/ part (the window-free logic, in pelmo_core) or
that folder's qt/ part (its windows, in pelmo_ui). The lower layers keep one rank for both
parts; the window subsystems are ordered twice, once for their logic and once for their
windows, and every logic room lies below every window room. No logic file includes a qt/
header. Every include, quoted or angled, is resolved to its file as the compiler finds it
(a quoted name first beside the including file, then in src/; an angled one in src/) and
judged by the room that file lies in, so that "../../mapedit/qt/x.h" or <mapedit/qt/x.h>
counts as what it is; a name that is no file of src/ (the standard library, Qt, the
system) is not ours. Run with the root of a source tree (default: this checkout); prints one
line per include that points up and exits 1 when there is any.
"""
import os
import re
import sys

LOWER = ["platform", "resources", "model", "files", "shell"]
# The results readers are the base every other subsystem's logic reads; the map's view is
# what the editing on the map works on; the editors pick on the map; graphs, tables and
# options read results and the map.
LOGIC_ORDER = ["calc", "map", "mapedit", "editors", "graphs", "tables", "options"]
# The map window hosts the editing on it; the editor windows open from the map; the
# calculation's windows open reports, the map and the editors' widgets; the options dialog
# sets up every window.
WINDOW_ORDER = ["map", "mapedit", "editors", "graphs", "tables", "calc", "options"]
TOP = ["app"]

INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]*)"|<([^>]*)>)')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def ranks():
    """Rank of each room, (folder, window part?) -> number; lower may be included."""
    rank = {}
    for number, folder in enumerate(LOWER):
        rank[(folder, False)] = rank[(folder, True)] = number
    base = len(LOWER)
    for number, folder in enumerate(LOGIC_ORDER):
        rank[(folder, False)] = base + number
    base += len(LOGIC_ORDER)
    for number, folder in enumerate(WINDOW_ORDER):
        rank[(folder, True)] = base + number
    base += len(WINDOW_ORDER)
    for number, folder in enumerate(TOP):
        rank[(folder, False)] = rank[(folder, True)] = base + number
    return rank


def room_name(room):
    return room[0] + ("/qt" if room[1] else "")


def resolve(src, folder, line):
    """The file of src/ an include line names, as a path relative to src/ ("/" between its
    parts), or None; and the name as the line writes it."""
    m = INCLUDE.match(line)
    if not m:
        return None, None
    quoted, angled = m.group(1), m.group(2)
    name = quoted if quoted is not None else angled
    candidates = ([os.path.join(folder, name)] if quoted is not None else []) + [os.path.join(src, name)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            found = os.path.relpath(os.path.realpath(candidate), os.path.realpath(src))
            return (None if found.startswith(os.pardir) else found.replace(os.sep, "/")), name
    return None, name


def faults(root):
    rank = ranks()
    folders = {room[0] for room in rank}
    found = []
    src = os.path.join(root, "src")
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        parts = os.path.relpath(folder, src).split(os.sep)
        if parts == ["."]:
            found += [f"src/{name}: a file outside every room (scripts/check_layers.py)"
                      for name in sorted(files) if name.endswith(SOURCE_SUFFIXES)]
            continue
        own = (parts[0], len(parts) > 1 and parts[1] == "qt")
        if parts[0] not in folders:
            if len(parts) == 1 and any(name.endswith(SOURCE_SUFFIXES) for name in files):
                found.append(f"src/{parts[0]}: a folder the layer order does not name (scripts/check_layers.py)")
            continue
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    target_file, name_written = resolve(src, folder, line)
                    if target_file is None:
                        continue
                    target_parts = target_file.split("/")
                    if len(target_parts) < 2 or target_parts[0] not in folders:
                        continue  # a file outside every room is told as such above
                    target = (target_parts[0], len(target_parts) > 2 and target_parts[1] == "qt")
                    where = f"{os.path.relpath(path, root)}:{number}"
                    shown = line.strip()
                    if name_written != target_file:
                        shown += f" (src/{target_file})"
                    if target[1] and not own[1] and own[0] not in TOP:
                        found.append(f"{where}: the window-free {room_name(own)} includes a window header: {shown}")
                    elif rank[target] > rank[own]:
                        found.append(f"{where}: {room_name(own)} includes the higher {room_name(target)}: {shown}")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = faults(root)
    for fault in found:
        print(fault)
    if found:
        print("Order, lowest first: " + ", ".join(LOWER) + "; logic: " + ", ".join(LOGIC_ORDER)
              + "; windows: " + ", ".join(f + "/qt" for f in WINDOW_ORDER) + "; " + ", ".join(TOP))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
