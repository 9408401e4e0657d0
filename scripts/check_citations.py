#!/usr/bin/env python3
"""The code speaks for itself: no file cites the document the program was written from.

Comments say why as this program's own developer would; none points at a numbered section
of an outside text ("Part 2.101", "what the Parts give", "per the spec", its page files)
nor at the tracker's entries ("issue 55"). Reads every text file of the folders below and
the files at the root named in ROOT_FILES, and the names of the files themselves; prints one
line per citation (file, line, the words) and exits 1 when there is any.

The patterns are kept narrow so that ordinary English passes: "part of the file", "Parts"
as a function's name, "demand specifications" in a message and a variable named "spec" are
no citation. Only this script and its own test hold the words, as patterns and as planted
cases. usage: check_citations.py [root]
"""
import bisect
import itertools
import os
import re
import sys

FOLDERS = ("src", "engine", "tests", "bench", "fuzz", "scripts", "docs", ".ci")
ROOT_FILES = ("README.md", "CMakeLists.txt", ".clang-format")
# The check and its test: the only files where the words stand, as patterns and cases.
OWN = ("scripts/check_citations.py", "tests/scripts/test_check_citations.py")

# A word that points at one thing before a capitalised "Part": "the Parts give", "as its Part
# says", "in Part"; the same word at a sentence's start ("The Part").
POINTER = (r"(?:[Tt]he|[Aa]|[Aa]n|[Tt]his|[Tt]hat|[Tt]hese|[Tt]hose|[Ee]ach|[Ee]very|[Ii]ts|[Tt]heir"
           r"|[Oo]ur|[Ww]hich|[Ww]hose|[Pp]er|[Bb]y|[Ii]n|[Tt]o|[Ff]rom|[Oo]f|[Oo]n|[Aa]nother"
           r"|[Oo]ther|[Oo]ne|[Tt]wo|[Ss]ome|[Aa]ll|[Nn]o|[Ss]ame|[Ll]ater|[Ee]arlier)")
# The space between two words, which may hold a line's end and the next line's comment mark.
GAP = r"\s+(?:(?://+|#+|\*)\s*)?"
# (what is cited, words one of which every citation of it holds, the pattern)
CITATIONS = [
    # A numbered section: "Part 5.112", "Parts 2 and 3", "Part II", "§ 4.1".
    ("a numbered section", ("Part",), re.compile(r"\bParts?" + GAP + r"(?:\d+(?:\.\d+)*|[IVX]+)\b")),
    ("a numbered section", ("§",), re.compile(r"§\s*\d")),
    # The sections as a whole: "the control geometry the Parts give", "its Part's table".
    ("the sections", ("Part",), re.compile(r"\b" + POINTER + GAP + r"Parts?\b(?!\s*\()")),
    ("the sections", ("Part",),
     re.compile(r"\bParts?" + GAP + r"(?:say|says|said|give|gives|gave|name|names|ask|asks|want|wants|describe|"
                r"describes|call|calls|put|puts|list|lists|require|requires|define|defines)\b")),
    # The document itself: "the spec", "per the specification", "our spec's table".
    ("the document", ("spec",),
     re.compile(r"\b(?:[Tt]he|[Tt]his|[Oo]ur|[Ii]ts|[Pp]er|[Bb]y)" + GAP + r"spec(?:ification|s)?\b")),
    ("the document", ("spec", "Spec"),
     re.compile(r"\b[Ss]pec(?:ification)?" + GAP + r"(?:says|said|gives|gave|asks|wants|names|requires|describes|"
                r"calls for|puts)\b")),
    ("the document", ("spec", "Spec"), re.compile(r"\b[Ss]pec(?:ification)?'s\b")),
    # Its files and where they are kept: "piece-03.md", "shared/spec/overview.md".
    ("the document's files", ("piece", "Piece", "PIECE"), re.compile(r"\bpiece-?\d", re.IGNORECASE)),
    ("the document's files", ("shared/",), re.compile(r"\bshared/(?:spec|notes)\b")),
    # The tracker: "issue 55", "issue #7".
    ("an issue", ("ssue",), re.compile(r"\b[Ii]ssues?" + GAP + r"#?\d+")),
]
# A file name that names the document: "spec_table.cpp", "piece03.md", "part_5_112.h".
FILE_NAME = re.compile(r"(?:^|[/_.-])(?:spec|specification|piece-?\d+|part[_-]?\d+)(?:[/_.-]|$)",
                       re.IGNORECASE)


def files(root):
    for top in FOLDERS:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
    for name in ROOT_FILES:
        if os.path.isfile(os.path.join(root, name)):
            yield name


def citations(root):
    found = []
    for path in files(root):
        if FILE_NAME.search(path):
            found.append(f"{path}: the file's name cites the document it was written from")
        if path in OWN:
            continue
        with open(os.path.join(root, path), "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue  # not text
        text = data.decode("utf-8", errors="replace")
        # The whole text at once (a citation may wrap onto the next line), each line told once.
        lines = text.split("\n")
        starts = list(itertools.accumulate((len(line) + 1 for line in lines), initial=0))
        told = {}
        for what, words, pattern in CITATIONS:
            if not any(word in text for word in words):
                continue  # most files hold none of the words: a plain search rules them out fast
            for m in pattern.finditer(text):
                number = bisect.bisect_right(starts, m.start())
                told.setdefault(number, (what, " ".join(m.group(0).split())))
        for number in sorted(told):
            what, words = told[number]
            found.append(f"{path}:{number}: cites {what} (\"{words}\"): {lines[number - 1].strip()}")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = citations(root)
    for line in found:
        print(line)
    if found:
        print("Say why as this program's own developer would, without pointing at the text it was "
              "written from or at the tracker (scripts/check_citations.py).")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
