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
judged by the room of the file that includes and the room of the file included; a step from
a file of no room (outside the checkout, in tests/) is judged by the file of ours that led
to it. Each file is also preprocessed alone, so that an include the include guards hide in
one tree shows in another. A fault is printed with the line of the include, found in the
preprocessed text.

What another build's configuration compiles (under #ifndef NDEBUG, __SANITIZE_ADDRESS__ or
any #if) this build's compiler never opens: so every include line of every file is also
read as written, whatever condition it stands under, found through the command's include
folders as the compiler finds it, and judged the same way (a file it reaches outside the
checkout's rooms and the system's folders is read on). An include whose file a macro names
cannot be read so and is refused: the name is written out. A file the walk of src/ and
engine/ leaves out (a .txt, a .md, a dot-named file) is judged the same way once a file of
ours includes it: by what it includes, under any condition. A symbolic link in src/ or
engine/ is refused: a file is judged where it stands, and a link would carry another file's
includes into a room.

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
import threading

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
# Options that name an include folder, with the kind of search each serves.
FOLDER_OPTIONS = {"-iquote": "quote", "-I": "plain", "-isystem": "system", "-idirafter": "after"}
# An include directive as the file writes it, once its comments are gone and its lines joined.
# The opening of a raw string, R"delimiter(, at its quote.
RAW_OPEN = re.compile(r'"([^()\\\s"]{0,16})\(')
DIRECTIVE = re.compile(r"^\s*(?:#|%:)\s*(include|include_next|import)\b\s*(.*)$")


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
        self.rooms = {}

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

    def room_of(self, path):
        if path not in self.rooms:
            self.rooms[path] = self.room(path)
        return self.rooms[path]


def ours(room):
    """A room this check judges the includes of: a room of src/ or the engine."""
    return room == ENGINE or (isinstance(room, tuple) and room[0] != "outside")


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
    does not name; and every symbolic link in src/ or engine/, file or folder."""
    found, folders = [], set()
    for top in (tree.src, tree.engine):
        if os.path.islink(top):
            found.append(f"{tree.rel(top)}: a symbolic link: the check judges the files where they stand "
                         "(scripts/check_layers.py)")
            continue
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            found += [f"{tree.rel(os.path.join(folder, name))}: a symbolic link: a file is judged where it stands, "
                      "and a link would carry another file's includes into a room; put the file itself here "
                      "(scripts/check_layers.py)"
                      for name in sorted(dirs + files) if os.path.islink(os.path.join(folder, name))]
            if top != tree.src:
                continue
            parts = os.path.relpath(folder, tree.src).split(os.sep)
            code = sorted(name for name in files if is_code(name) and not os.path.islink(os.path.join(folder, name)))
            if parts == ["."]:
                found += [f"src/{name}: a file outside every room (scripts/check_layers.py)" for name in code]
            elif parts[0] not in tree.folders and code and parts[0] not in folders:
                folders.add(parts[0])
                found.append(f"src/{parts[0]}: a folder the layer order does not name (scripts/check_layers.py)")
    return found


def code_files(tree):
    """Every file of src/ and engine/ the compiler may be asked to read, whatever its name (a
    symbolic link is refused by the walk, not read)."""
    for top in (tree.src, tree.engine):
        if os.path.islink(top):
            continue
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                if is_code(name) and not os.path.islink(path):
                    yield os.path.realpath(path)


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


def build_commands(tree):
    """The command that reads a file of src/ or engine/: (the words of its preprocessing,
    directory), or None when no command of the build reads its folder's files."""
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
    return lambda path: own.get(path) or by_folder.get(os.path.dirname(path)) or by_group.get(group(tree, path))


def commands_by_file(tree, command_of):
    """Each file of src/ and engine/ with its command (command_of)."""
    return {path: command_of(path) for path in code_files(tree)}


def include_tree(job):
    """(return code, [(the files open when a file was included, from the file preprocessed
    to the including one; the file included)], the first error line) of one file preprocessed
    alone."""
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
                steps.append((tuple(stack), included))
                stack.append(included)
        elif not error and "error" in line:
            error = line.strip()
    return run.returncode, steps, error


def tree_step(tree, chain, included):
    """A step of the compiler's tree as the check counts it: (the file of ours it counts for,
    the file that one included on the way, why it may not) or None. A file of no room (one
    outside the checkout, a file of tests/ or outside every room) passes on what it includes to
    the file of ours that led to it; Qt's and the system's headers among themselves are not
    ours to judge."""
    target = tree.room_of(included)
    own = tree.room_of(chain[-1])
    including, hop = chain[-1], included
    if not ours(own):
        if own == QT or not (ours(target) or target == QT):
            return None
        at = next((k for k in range(len(chain) - 2, -1, -1) if ours(tree.room_of(chain[k]))), None)
        if at is None:
            return None
        including, hop = chain[at], chain[at + 1]
    why = judge(tree.room_of(including), target)
    return (including, hop, why) if why else None


def strip_comments(text):
    """The text without its comments, each line kept where it was (a comment over lines keeps
    their line ends); strings, characters and raw strings are read past."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(" " + "\n" * text.count("\n", i, end))
            i = end
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif c == '"' and i > 0 and text[i - 1] == "R" and RAW_OPEN.match(text, i):
            delimiter = RAW_OPEN.match(text, i).group(1)
            end = text.find(")" + delimiter + '"', i)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            # A string or a character, to its end or the end of its line.
            j = i + 1
            while j < n and text[j] not in (c, "\n"):
                j += 2 if text[j] == "\\" and j + 1 < n and text[j + 1] != "\n" else 1
            j = j + 1 if j < n and text[j] == c else j
            out.append(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def directives(path):
    """Each include directive of a file, whatever condition it stands under: (its first line,
    the line as written, the file's name or None when a macro gives it, quoted?)."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            physical = f.read().replace("\r\n", "\n").split("\n")
    except OSError:
        return []
    starts, logical, i = [], [], 0
    while i < len(physical):
        start, text = i + 1, physical[i]
        while text.endswith("\\") and i + 1 < len(physical):
            i += 1
            text = text[:-1] + physical[i]
        starts.append(start)
        logical.append(text)
        i += 1
    found = []
    for start, line in zip(starts, strip_comments("\n".join(logical)).split("\n")):
        m = DIRECTIVE.match(line)
        if not m:
            continue
        operand, written = m.group(2).strip(), physical[start - 1].strip()
        if operand[:1] == '"' and '"' in operand[1:]:
            found.append((start, written, operand[1:operand.index('"', 1)], True))
        elif operand[:1] == "<" and ">" in operand:
            found.append((start, written, operand[1:operand.index(">")], False))
        else:
            found.append((start, written, None, False))
    return found


SEARCHES = {}
SEARCHES_LOCK = threading.Lock()


def search_folders(words, directory):
    """The folders a command searches, as the compiler lists them: (those only a quoted
    include searches, those every include searches), in order."""
    key = (tuple(words), directory)
    with SEARCHES_LOCK:
        if key in SEARCHES:
            return SEARCHES[key]
    run = subprocess.run(words + ["-E", "-v", "-w", "-o", os.devnull, "-x", "c++", os.devnull],
                         cwd=directory, capture_output=True, text=True, errors="replace")
    quoted, every, into = [], [], None
    for line in run.stderr.splitlines():
        if line.startswith('#include "..." search starts here'):
            into = quoted
        elif line.startswith("#include <...> search starts here"):
            into = every
        elif line.startswith("End of search list"):
            into = None
        elif into is not None and line.startswith(" "):
            into.append(os.path.realpath(os.path.join(directory, line.strip().split(" (")[0])))
    with SEARCHES_LOCK:
        SEARCHES[key] = (quoted, every)
    return quoted, every


def find_included(name, quoted, including, folders):
    """The file an include of `name` opens, found as the compiler finds it (a quoted name
    beside the including file first); None when it names no file."""
    if os.path.isabs(name):
        bases = [""]
    else:
        bases = ([os.path.dirname(including)] + folders[0] if quoted else []) + folders[1]
    for base in bases:
        candidate = os.path.join(base, name)
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def written_steps(tree, job):
    """Every include each line of a file writes, whatever build compiles it: [(line, the line
    as written, the file it opens, a file it reaches through that one, or the same)]; a file
    None when a macro names it. A file of no room (not a system folder's) is read on: what it
    includes counts for the line that opened it."""
    path, (words, directory) = job
    folders = search_folders(words, directory)
    system = [folder for folder in folders[0] + folders[1] if not folder.startswith(tree.root + os.sep)]
    found = []
    for line, text, name, quoted in directives(path):
        if name is None:
            found.append((line, text, None, None))
            continue
        target = find_included(name, quoted, path, folders)
        if target is None:
            continue  # no file: nothing the compiler could open
        found.append((line, text, target, target))
        seen, todo = {target}, [target]
        while todo:
            through = todo.pop()
            room = tree.room_of(through)
            if ours(room) or room == QT or any(through.startswith(folder + os.sep) for folder in system):
                continue
            for _, _, deeper_name, deeper_quoted in directives(through):
                deeper = deeper_name and find_included(deeper_name, deeper_quoted, through, folders)
                if deeper and deeper not in seen:
                    seen.add(deeper)
                    todo.append(deeper)
                    found.append((line, text, target, deeper))
    return found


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


def reached_files(tree, written, edges, judged):
    """The files of src/ and engine/ that an include reaches and no judging covers yet: a file
    of any name (a .txt, a .md, a dot-named file) is judged by what it includes once a file
    of ours includes it."""
    reached = {included for lines in written for _, _, _, included in lines if included}
    reached |= {included for _, steps, _ in edges for _, included in steps}
    return sorted(path for path in reached
                  if path not in judged and ours(tree.room_of(path)) and os.path.isfile(path)
                  and not os.path.islink(path))


def read_files(tree, commands, command_of, jobs):
    """Every file of ours preprocessed and read as written: the files of src/ and engine/,
    then, in turn, what they include that is not among them. [(job, tree, written)]."""
    work = [(path, words) for path, words in sorted(commands.items()) if words is not None]
    judged, done = set(commands), []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs or os.cpu_count()) as pool:
        while work:
            trees = list(pool.map(include_tree, work))
            written = list(pool.map(lambda job: written_steps(tree, job), work))
            done += zip(work, trees, written)
            reached = reached_files(tree, written, trees, judged)
            judged.update(reached)
            work = [(path, command_of(path)) for path in reached if command_of(path)]
    return done


def faults(root, build=None, jobs=None):
    """Every fault of the tree at root, as the lines main prints."""
    tree = Tree(root, build or os.path.join(root, "build"))
    found = walk_faults(tree)
    try:
        command_of = build_commands(tree)
    except OSError as e:
        return found + [f"{e.filename}: cannot be read ({e.strerror}): configure the build first"]
    commands = commands_by_file(tree, command_of)
    missing = sorted(path for path, words in commands.items() if words is None)
    found += [f"{tree.rel(path)}: no command of the build reads its folder's files" for path in missing]
    done = read_files(tree, commands, command_of, jobs)
    # (including, included) -> (why, the file on the way, the line and its text when read as
    # written, the preprocessed file whose markers find the line)
    steps, by_macro = {}, []
    for job, _, lines in done:
        for line, text, hop, included in lines:
            if included is None:
                by_macro.append(f"{tree.rel(job[0])}:{line}: an include whose file a macro names: write the name, "
                                f"so that the check reads it whatever build compiles it: {text}")
                continue
            why = judge(tree.room_of(job[0]), tree.room_of(included))
            if why:
                steps.setdefault((job[0], included), (why, hop, (line, text), job))
    for job, (code, edges, error), _ in done:
        if code != 0:
            found.append(f"{tree.rel(job[0])}: the compiler cannot read it with the build's command: {error}")
        for chain, included in edges:
            counted = tree_step(tree, chain, included)
            if counted:
                including, hop, why = counted
                steps.setdefault((including, included), (why, hop, None, job))
    for (including, included), (why, hop, written_at, job) in sorted(steps.items()):
        number, text = written_at or include_text(including, include_line(job, including, hop))
        shown = f"{text} " if number else ""
        through = f", through {tree.rel(hop)}" if hop != included else ""
        found.append(f"{tree.rel(including)}:{number or '?'}: {why}: {shown}({tree.rel(included)}{through})")
    return found + by_macro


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
