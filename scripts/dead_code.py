#!/usr/bin/env python3
"""Lists the functions of src/ and engine/ that nothing in the product calls.

A name-based cross-reference: every function defined in the product (found with
universal-ctags) is looked up as a word in the product's code and in tests/,
leaving out its own declarations, its own definition and comments. Overloads
share a name, so one used overload keeps them all; virtual functions are
reached through their base and are left out, as are constructors, destructors
and operators.

Prints two lists, "called nowhere" and "called only from tests", one function
a line with the place it is defined. A function that is meant to stay unused
carries the word KEEP-UNUSED in a comment on the line above its definition and
is not listed. The exit status is 1 when either list is not empty.

Two kinds of test-only functions are counted apart and do not fail the census:
the platform's test doubles (the files of TEST_SUPPORT, which tests use to
answer dialogs) and const member functions, through which tests read the state
of a window or an object without changing it.
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

PRODUCT = ("src", "engine")
TESTS = ("tests", "bench", "fuzz")
SOURCE = re.compile(r".*\.(cpp|h)$")
WORD = re.compile(r"[A-Za-z_]\w*")
# Called by the framework or the runtime, not by name from our code.
FRAMEWORK = {"main", "qt_metacall", "qt_metacast", "metaObject", "LLVMFuzzerTestOneInput"}
KEEP = "KEEP-UNUSED"
TEST_SUPPORT = ("src/platform/recording_ui.", "src/platform/qt/modal_script.")


def sources(root, folders):
    for top in folders:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if SOURCE.match(name):
                    yield os.path.relpath(os.path.join(folder, name), root)


def strip_comments(text):
    """Blanks comments but keeps lines; string contents stay (connections by name)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def tags(root, files):
    cmd = ["ctags", "--output-format=json", "--fields=+neKSZ", "--fields-C++=+{properties}",
           "--kinds-C++=fp", "--language-force=C++", "-f", "-"] + list(files)
    out = subprocess.run(cmd, cwd=root, capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def uses(root, files, names):
    """name -> list of (path, line) where the word occurs outside comments."""
    found = defaultdict(list)
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        for number, line in enumerate(text.split("\n"), 1):
            for word in set(WORD.findall(line)):
                if word in names:
                    found[word].append((path, number))
    return found


def kept(root, tag):
    path = os.path.join(root, tag["path"])
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    line = tag["line"] - 1
    return any(KEEP in lines[i] for i in range(max(0, line - 3), line + 1))


def census(root):
    product = list(sources(root, PRODUCT))
    tests = list(sources(root, TESTS))
    all_tags = tags(root, product)
    own_lines = defaultdict(set)  # name -> (path, line) of its declarations and bodies
    virtual = set()
    definitions = defaultdict(list)
    for tag in all_tags:
        name = tag["name"]
        last = tag.get("scope", "").split("::")[-1]
        if name.startswith(("operator", "~", "__anon")) or name == last:
            continue
        if "virtual" in tag.get("properties", "") or "override" in tag.get("properties", ""):
            virtual.add(name)
        end = tag.get("end", tag["line"])
        if tag["kind"] == "prototype":
            own_lines[name].update((tag["path"], n) for n in range(tag["line"], end + 1))
        else:
            own_lines[name].update((tag["path"], n) for n in range(tag["line"], end + 1))
            definitions[name].append(tag)
    names = set(definitions) - virtual - FRAMEWORK
    in_product = uses(root, product, names)
    in_tests = uses(root, tests, names)
    nowhere, tests_only, observers = [], [], []
    for name in sorted(names):
        calls = [u for u in in_product[name] if u not in own_lines[name]]
        if calls:
            continue
        for tag in definitions[name]:
            if kept(root, tag):
                break
        else:
            tag = definitions[name][0]
            scope = tag.get("scope", "")
            scope = "::".join(p for p in scope.split("::") if p and p != "pelmo" and "__anon" not in p)
            entry = f"{tag['path']}:{tag['line']}: {scope + '::' if scope else ''}{name}"
            if not in_tests[name]:
                nowhere.append(entry)
            elif tag["path"].startswith(TEST_SUPPORT) or ") const" in tag.get("pattern", ""):
                observers.append(entry)
            else:
                tests_only.append(entry)
    return nowhere, tests_only, observers


def main(root):
    nowhere, tests_only, observers = census(root)
    if "--all" in sys.argv:
        print(f"read or driven only by tests, as they should be ({len(observers)}):")
        for entry in observers:
            print("  " + entry)
    print(f"called nowhere ({len(nowhere)}):")
    for entry in nowhere:
        print("  " + entry)
    print(f"called only from tests ({len(tests_only)}):")
    for entry in tests_only:
        print("  " + entry)
    return 1 if nowhere or tests_only else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    sys.exit(main(args[0] if args else os.path.join(os.path.dirname(__file__), "..")))
