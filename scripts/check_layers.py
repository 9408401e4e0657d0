#!/usr/bin/env python3
"""Each room of src/ includes only its own headers and those of the rooms below it; the
engine includes only its own headers and the window-free base of src/.

A room is a folder of src/ without its qt/ part (the window-free logic, in pelmo_core) or
that folder's qt/ part (its windows, in pelmo_ui). The lower layers keep one rank for both
parts; the window subsystems are ordered twice, once for their logic and once for their
windows, and every logic room lies below every window room. No window-free file includes a
qt/ header or a Qt header. engine/ (qorsim, a program without windows) includes engine/ and
the window-free parts of ENGINE_MAY; nothing in src/ includes engine/.

The compiler says what is included, not a pattern: every file of src/ and engine/ is
preprocessed with its build's own command (compile_commands.json of the build folder; a
header, or any file no command names, with the command of a source beside it, else of one
of its target), and the include tree it reports (-H) names every file really opened,
whatever spelling, macro, continuation or digraph led there. Every step of that tree is
judged by the room of the file that includes and the room of the file included. Each file is
also preprocessed alone, so that an include the include guards hide in one tree shows in
another. A fault is printed with the line of the include, found in the preprocessed text.

Run after configuring (the build folder holds compile_commands.json):
    check_layers.py [--build BUILD] [--jobs N] [ROOT]
ROOT defaults to this checkout, BUILD to ROOT/build. Prints one line per include that points
up (or file the compiler cannot read) and exits 1 when there is any.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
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
# The engine reads the project through the workbench's own readers and nothing else of it.
ENGINE_MAY = ["platform", "resources", "model", "files"]

ENGINE = "engine"
QT = "Qt"
NOT_CODE = (".txt", ".md")
TREE_LINE = re.compile(r"^(\.+) (.*)$")
MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d)*)\s*$')
# Options of a compile command that name its output or its dependency file.
WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
ALONE = {"-c", "-MD", "-MMD", "-M", "-MM"}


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


RANK = ranks()


def room_name(room):
    return room if isinstance(room, str) else room[0] + ("/qt" if room[1] else "")


class Tree:
    """The checkout and its build folder, and the room of any file the compiler opens."""

    def __init__(self, root, build):
        self.root = os.path.realpath(root)
        self.src = os.path.join(self.root, "src")
        self.engine = os.path.join(self.root, "engine")
        self.build = os.path.realpath(build)
        self.folders = {room[0] for room in RANK}

    def rel(self, path):
        """A file of the checkout from its root, any other by its full path."""
        if not path.startswith(self.root + os.sep):
            return path
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def room(self, path):
        """A room of src/ as (folder, window part?), ENGINE, QT for a Qt header, ("outside",
        path) for another file of the checkout, or None for what is judged nowhere (the
        system's headers, the build's generated ones, a file of src/ outside every room,
        which the walk reports)."""
        if path.startswith(self.build + os.sep):
            return None
        if path.startswith(self.src + os.sep):
            parts = os.path.relpath(path, self.src).split(os.sep)
            if len(parts) < 2 or parts[0] not in self.folders:
                return None
            return (parts[0], len(parts) > 2 and parts[1] == "qt")
        if path.startswith(self.engine + os.sep):
            return ENGINE
        if path.startswith(self.root + os.sep):
            return ("outside", self.rel(path))
        if any(re.match(r"^Qt[A-Z]\w*$|^qt\d*$", part) for part in path.split(os.sep)):
            return QT
        return None


def judge(own, target):
    """Why a file of room own may not include one of room target, or None."""
    if own is None or own == QT or (isinstance(own, tuple) and own[0] == "outside"):
        return None  # not ours to judge
    if target is None:
        return None
    window_free = own == ENGINE or (not own[1] and own[0] not in TOP)
    if target == QT:
        return f"the window-free {room_name(own)} includes a Qt header" if window_free else None
    if target[0] == "outside":
        return f"{room_name(own)} includes a file outside src/ and engine/"
    if target == ENGINE:
        return None if own == ENGINE else f"{room_name(own)} includes the engine"
    if own == ENGINE:
        if target[1] or target[0] not in ENGINE_MAY:
            return (f"the engine includes {room_name(target)} (it may include only the window-free "
                    + ", ".join(ENGINE_MAY) + ")")
        return None
    if target[1] and window_free:
        return f"the window-free {room_name(own)} includes a window header"
    if RANK[target] > RANK[own]:
        return f"{room_name(own)} includes the higher {room_name(target)}"
    return None


def is_code(name):
    return not name.endswith(NOT_CODE) and not name.startswith(".")


def walk_faults(tree):
    """Files of src/ that lie outside every room: directly in src/, or in a folder the order
    does not name."""
    found, folders = [], set()
    for folder, dirs, files in os.walk(tree.src):
        dirs.sort()
        parts = os.path.relpath(folder, tree.src).split(os.sep)
        code = sorted(name for name in files if is_code(name))
        if parts == ["."]:
            found += [f"src/{name}: a file outside every room (scripts/check_layers.py)" for name in code]
        elif parts[0] not in tree.folders and code and parts[0] not in folders:
            folders.add(parts[0])
            found.append(f"src/{parts[0]}: a folder the layer order does not name (scripts/check_layers.py)")
    return found


def code_files(tree):
    """Every file of src/ and engine/ the compiler may be asked to read, whatever its name."""
    for top in (tree.src, tree.engine):
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if is_code(name):
                    yield os.path.realpath(os.path.join(folder, name))


def preprocess_command(command, source):
    """The compile command's words without its output, its compile step and its source."""
    words = shlex.split(command["command"]) if "command" in command else list(command["arguments"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in WITH_VALUE:
            skip = True
        elif word in ALONE or os.path.realpath(os.path.join(command["directory"], word)) == source:
            continue
        elif not any(word.startswith(option) and len(word) > len(option) for option in WITH_VALUE):
            kept.append(word)
    return kept


def group(tree, path):
    """The target whose command reads a file that none names: the engine's, the windows' or
    the window-free core's."""
    if path.startswith(tree.engine + os.sep):
        return ENGINE
    parts = os.path.relpath(path, tree.src).split(os.sep)
    return "ui" if "qt" in parts[:-1] or parts[0] in TOP else "core"


def commands_by_file(tree):
    """Each file of src/ and engine/ with (the words of its preprocessing, directory)."""
    path = os.path.join(tree.build, "compile_commands.json")
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    own, by_folder, by_group = {}, {}, {}
    for entry in entries:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not (source.startswith(tree.src + os.sep) or source.startswith(tree.engine + os.sep)):
            continue
        words = (preprocess_command(entry, source), entry["directory"])
        own.setdefault(source, words)
        by_folder.setdefault(os.path.dirname(source), words)
        by_group.setdefault(group(tree, source), words)
    chosen = {}
    for path in code_files(tree):
        words = own.get(path) or by_folder.get(os.path.dirname(path)) or by_group.get(group(tree, path))
        chosen[path] = words
    return chosen


def include_tree(job):
    """(return code, [(including file, included file)], the first error line) of one file
    preprocessed alone."""
    path, (words, directory) = job
    run = subprocess.run(words + ["-E", "-H", "-w", "-o", os.devnull, "-x", "c++", path],
                         cwd=directory, capture_output=True, text=True, errors="replace")
    stack, steps, error = [path], [], ""
    for line in run.stderr.splitlines():
        m = TREE_LINE.match(line)
        if m:
            depth = len(m.group(1))
            included = os.path.realpath(os.path.join(directory, m.group(2)))
            del stack[depth:]
            if len(stack) == depth:
                steps.append((stack[-1], included))
                stack.append(included)
        elif not error and "error" in line:
            error = line.strip()
    return run.returncode, steps, error


def include_line(job, including, included):
    """The line of `including` whose include opened `included`, read from the line markers of
    the preprocessed text; 0 when it is not found."""
    path, (words, directory) = job
    current, number = None, 0
    with subprocess.Popen(words + ["-E", "-w", "-x", "c++", path], cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, errors="replace") as run:
        for line in run.stdout:
            m = MARKER.match(line) if line.startswith("# ") else None
            if not m:
                number += 1
                continue
            name = os.path.realpath(os.path.join(directory, m.group(2).replace('\\"', '"').replace("\\\\", "\\")))
            if " 1" in m.group(3) and name == included and current == including:
                run.kill()
                return number
            current, number = name, int(m.group(1))
    return 0


def include_text(path, number):
    """The include at a line as the file writes it, from the first line of its directive:
    (its line, its text)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    while 1 < number <= len(lines) and lines[number - 2].endswith("\\"):
        number -= 1  # the compiler counts a directive continued over a backslash at its end
    return number, (lines[number - 1].strip() if 0 < number <= len(lines) else "")


def faults(root, build=None, jobs=None):
    """Every fault of the tree at root, as the lines main prints."""
    tree = Tree(root, build or os.path.join(root, "build"))
    found = walk_faults(tree)
    try:
        commands = commands_by_file(tree)
    except OSError as e:
        return found + [f"{e.filename}: cannot be read ({e.strerror}): configure the build first"]
    missing = sorted(path for path, words in commands.items() if words is None)
    found += [f"{tree.rel(path)}: no command of the build reads its folder's files" for path in missing]
    work = [(path, words) for path, words in sorted(commands.items()) if words is not None]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs or os.cpu_count()) as pool:
        trees = list(pool.map(include_tree, work))
    steps = {}
    for job, (code, edges, error) in zip(work, trees):
        if code != 0:
            found.append(f"{tree.rel(job[0])}: the compiler cannot read it with the build's command: {error}")
        for including, included in edges:
            why = judge(tree.room(including), tree.room(included))
            if why:
                steps.setdefault((including, included), (why, job))
    for (including, included), (why, job) in sorted(steps.items()):
        number, text = include_text(including, include_line(job, including, included))
        shown = f"{text} " if number else ""
        found.append(f"{tree.rel(including)}:{number or '?'}: {why}: {shown}({tree.rel(included)})")
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--build", help="the build folder with compile_commands.json (ROOT/build)")
    parser.add_argument("--jobs", type=int, help="compilers run at once (all processors)")
    args = parser.parse_args(argv[1:])
    found = faults(args.root, args.build, args.jobs)
    for fault in found:
        print(fault)
    if found:
        print("Order, lowest first: " + ", ".join(LOWER) + "; logic: " + ", ".join(LOGIC_ORDER)
              + "; windows: " + ", ".join(f + "/qt" for f in WINDOW_ORDER) + "; " + ", ".join(TOP)
              + ". engine/: the window-free " + ", ".join(ENGINE_MAY) + ".")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
