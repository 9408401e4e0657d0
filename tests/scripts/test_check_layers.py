#!/usr/bin/env python3
"""The layer check on small planted trees, preprocessed by the compiler as the build would:
an include that points up fails it, whatever its spelling, one that points down passes."""
import concurrent.futures
import contextlib
import importlib.util
import io
import json
import os
import shlex
import shutil
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")
loader = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(loader)
loader.loader.exec_module(check_layers)

COMPILER = os.environ.get("PELMO_CXX", "c++")
JOBS = int(os.environ.get("PELMO_CHECK_JOBS", "3"))
HEADER = "#pragma once\n"

# (file in src/, the header it includes as it is written, whether the check must fail); the
# header is planted at the path it resolves to (header_file).
CASES = [
    # Window rooms among themselves.
    ("map/qt/planted.cpp", "mapedit/qt/map_edit_qt.h", True),
    ("mapedit/qt/planted.cpp", "graphs/qt/series_forms.h", True),
    ("tables/qt/planted.cpp", "calc/qt/hydr_form.h", True),
    ("calc/qt/planted.cpp", "options/qt/options_form.h", True),
    ("mapedit/qt/planted.cpp", "map/qt/map_form.h", False),
    ("calc/qt/planted.cpp", "tables/qt/report_form.h", False),
    ("options/qt/planted.cpp", "calc/qt/hydr_form.h", False),
    # Logic rooms among themselves.
    ("map/planted.cpp", "mapedit/map_interaction.h", True),
    ("calc/planted.cpp", "map/map_state.h", True),
    ("mapedit/planted.cpp", "editors/node_edit.h", True),
    ("editors/planted.cpp", "mapedit/map_interaction.h", False),
    ("tables/planted.cpp", "calc/results_readers.h", False),
    # Windows include any logic; logic never includes a window header.
    ("map/qt/planted.cpp", "options/option_pages.h", False),
    ("options/planted.cpp", "map/qt/map_form.h", True),
    ("calc/planted.cpp", "calc/qt/hydr_form.h", True),
    ("model/planted.cpp", "platform/qt/qtext.h", True),
    ("platform/qt/planted.cpp", "platform/fs.h", False),
    # The lower layers and the program.
    ("shell/qt/planted.cpp", "map/qt/map_form.h", True),
    ("shell/planted.cpp", "calc/results_readers.h", True),
    ("files/planted.h", "model/model_state.h", False),
    ("app/planted.cpp", "options/qt/options_form.h", False),
    # Relative, angled, through "..", beside the file: the file the compiler opens counts.
    ("map/qt/planted.cpp", "../../mapedit/qt/map_edit_qt.h", True),
    ("map/qt/planted.cpp", "<mapedit/qt/map_edit_qt.h>", True),
    ("map/qt/planted.cpp", "map/qt/../../mapedit/qt/map_edit_qt.h", True),
    ("map/qt/planted.cpp", "./../../mapedit/qt/map_edit_qt.h", True),
    ("map/planted.cpp", "../mapedit/map_interaction.h", True),
    ("map/planted.cpp", "qt/map_form.h", True),
    ("model/planted.cpp", "<platform/qt/qtext.h>", True),
    ("shell/planted.h", "../calc/results_readers.h", True),
    ("mapedit/qt/planted.cpp", "../../map/qt/map_form.h", False),
    ("mapedit/qt/planted.cpp", "map_edit_qt.h", False),
    ("mapedit/qt/planted.cpp", "<map/map_state.h>", False),
    ("map/qt/planted.cpp", "../map_state.h", False),
]

# A source of each target, as a real tree has: a header no command names is read with the
# command of a source beside it, else of one of its target.
BASE = ["src/model/base.cpp", "src/platform/qt/base.cpp", "engine/base.cpp"]


def header_file(relpath, header):
    """Where a planted include's header lies in src/: beside the including file when it is
    quoted and does not start with a room's name, else in src/."""
    name = header.strip("<>")
    rooms = {room[0] for room in check_layers.RANK}
    if not header.startswith("<") and name.split("/")[0] not in rooms:
        return os.path.normpath(os.path.join(os.path.dirname(relpath), name))
    return os.path.normpath(name)


@contextlib.contextmanager
def planted_tree():
    """A checkout in a temporary folder, with a stand-in of Qt's headers beside it."""
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "tree")
        plant(folder, "qt6/QtCore/QString")
        yield root


def plant(root, relpath, text=HEADER):
    path = os.path.join(root, relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def command(root, source):
    """The build's command for a source: the engine's, the windows' (with Qt, here a
    stand-in folder of its headers) or the window-free core's."""
    words = [COMPILER]
    if source.startswith("engine/"):
        words += ["-I" + root]
    words += ["-I" + os.path.join(root, "src")]
    parts = source.split("/")
    if "qt" in parts[:-1] or parts[1] == "app":
        words += ["-DQT_CORE_LIB", "-isystem", os.path.join(root, "..", "qt6", "QtCore")]
    # A release build: what only a debug build compiles is not in this build's tree.
    words += ["-O2", "-DNDEBUG", "-Wall", "-std=c++20", "-o", source + ".o", "-c", os.path.join(root, source)]
    return " ".join(shlex.quote(word) for word in words)


def configure(root):
    """compile_commands.json of the planted tree: every .cpp of src/ and engine/ (and a test
    source, which the check leaves alone)."""
    for base in BASE:
        if not os.path.exists(os.path.join(root, base)):
            plant(root, base, "int base;\n")
    plant(root, "tests/test_x.cpp", '#include "mapedit/qt/map_edit_qt.h"\n')
    sources = ["tests/test_x.cpp"]
    for top in ("src", "engine"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            sources += [os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                        for name in files if name.endswith(".cpp")]
    build = os.path.join(root, "build")
    os.makedirs(build, exist_ok=True)
    with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump([{"directory": build, "command": command(root, source), "file": os.path.join(root, source)}
                   for source in sorted(sources)], f)


def check(root, jobs=JOBS):
    configure(root)
    return check_layers.faults(root, jobs=jobs)


def check_each(trees):
    """The faults of each planted tree, {relative path: text} per tree, checked a few at once."""
    def one(files):
        with planted_tree() as root:
            for relpath, text in files.items():
                plant(root, relpath, text)
            return check(root, jobs=1)

    with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        return list(pool.map(one, trees))


class CheckLayersTest(unittest.TestCase):
    def test_planted_includes(self):
        trees = []
        for relpath, header, _ in CASES:
            include = header if header.startswith("<") else f'"{header}"'
            trees.append({"src/" + header_file(relpath, header): HEADER,
                          "src/" + relpath: f"#include <cstddef>\n\n#include {include}\n"})
        for (relpath, header, fails), found in zip(CASES, check_each(trees)):
            with self.subTest(file=relpath, includes=header):
                if fails:
                    include = header if header.startswith("<") else f'"{header}"'
                    self.assertEqual(len(found), 1, found)
                    # The fault names the file and line of the include, and the file it opened.
                    self.assertTrue(found[0].startswith(f"src/{relpath}:3: "), found[0])
                    self.assertTrue(found[0].endswith(f"#include {include} (src/{header_file(relpath, header)})"),
                                    found[0])
                else:
                    self.assertEqual(found, [])

    def test_the_program_prints_each_fault_and_fails(self):
        for fails in (True, False):
            with self.subTest(fails=fails), planted_tree() as root:
                plant(root, "src/mapedit/qt/map_edit_qt.h")
                plant(root, "src/map/map_state.h")
                plant(root, "src/map/qt/map_form.cpp",
                      '#include "mapedit/qt/map_edit_qt.h"\n' if fails else '#include "map/map_state.h"\n')
                configure(root)
                with contextlib.redirect_stdout(io.StringIO()) as out:
                    status = check_layers.main(["check_layers", "--jobs", "2", "--build", os.path.join(root, "build"), root])
                if fails:
                    self.assertEqual(status, 1)
                    self.assertTrue(out.getvalue().startswith("src/map/qt/map_form.cpp:1: map/qt includes the higher "
                                                              "mapedit/qt: "), out.getvalue())
                    self.assertIn("Order, lowest first: ", out.getvalue())
                else:
                    self.assertEqual((status, out.getvalue()), (0, ""))

    def test_every_spelling_the_preprocessor_takes_is_judged(self):
        # (what, the planted files, the fault that must be found)
        up = "(src/mapedit/qt/map_edit_qt.h)"
        cases = [
            ("a macro", {"src/map/qt/form.cpp": '#define H "../../mapedit/qt/map_edit_qt.h"\n\n#include H\n'},
             "src/map/qt/form.cpp:3: map/qt includes the higher mapedit/qt: #include H " + up),
            ("a macro built of pieces",
             {"src/map/qt/form.cpp": "#define S(x) #x\n#define Q(x) S(x)\n#define ROOM mapedit\n"
                                     "#include Q(ROOM/qt/map_edit_qt.h)\n"},
             "src/map/qt/form.cpp:4: map/qt includes the higher mapedit/qt: #include Q(ROOM/qt/map_edit_qt.h) " + up),
            ("a backslash continuation",
             {"src/map/qt/form.cpp": 'int a;\n#include \\\n  "mapedit/qt/map_edit_qt.h"\nint b;\n'},
             "src/map/qt/form.cpp:2: map/qt includes the higher mapedit/qt: #include \\ " + up),
            ("a comment in the directive", {"src/map/qt/form.cpp": '#include/**/"mapedit/qt/map_edit_qt.h"\n'},
             'src/map/qt/form.cpp:1: map/qt includes the higher mapedit/qt: #include/**/"mapedit/qt/map_edit_qt.h" ' + up),
            ("a digraph", {"src/map/qt/form.cpp": '\n%:include "mapedit/qt/map_edit_qt.h"\n'},
             'src/map/qt/form.cpp:2: map/qt includes the higher mapedit/qt: %:include "mapedit/qt/map_edit_qt.h" ' + up),
            ("an .ipp a source includes", {"src/map/qt/form.cpp": '#include "form.ipp"\n',
                                           "src/map/qt/form.ipp": '\n#include "mapedit/qt/map_edit_qt.h"\n'},
             'src/map/qt/form.ipp:2: map/qt includes the higher mapedit/qt: #include "mapedit/qt/map_edit_qt.h" ' + up),
            ("an .ipp no source includes", {"src/map/qt/alone.ipp": '#include "mapedit/qt/map_edit_qt.h"\n'},
             'src/map/qt/alone.ipp:1: map/qt includes the higher mapedit/qt: #include "mapedit/qt/map_edit_qt.h" ' + up),
            ("a file of any name", {"src/map/qt/form.cpp": '#include "form.tcc"\n',
                                    "src/map/qt/form.tcc": '#include "mapedit/qt/map_edit_qt.h"\n'},
             'src/map/qt/form.tcc:1: map/qt includes the higher mapedit/qt: #include "mapedit/qt/map_edit_qt.h" ' + up),
            # The window room's source opens the window header first; the logic header's own
            # include of it is then skipped, and shows when the header is read alone.
            ("an include the guards hide",
             {"src/map/qt/form.cpp": '#include "mapedit/qt/map_edit_qt.h"\n#include "map/map_state.h"\n',
              "src/map/map_state.h": '#pragma once\n#include "mapedit/qt/map_edit_qt.h"\n'},
             'src/map/map_state.h:2: the window-free map includes a window header: '
             '#include "mapedit/qt/map_edit_qt.h" ' + up),
            ("a Qt header in the window-free core",
             {"src/map/qt/form.cpp": '#include "map/map_state.h"\n', "src/map/map_state.h": "#include <QString>\n"},
             "src/map/map_state.h:1: the window-free map includes a Qt header: #include <QString> ("),
        ]
        trees = [dict(files, **{"src/mapedit/qt/map_edit_qt.h": HEADER}) for _, files, _ in cases]
        for (what, _, fault), found in zip(cases, check_each(trees)):
            with self.subTest(what):
                self.assertTrue(any(line.startswith(fault) for line in found), found)

    def test_an_include_another_build_compiles_is_judged(self):
        # This build defines NDEBUG and no sanitizer: the compiler opens none of these; every
        # include line is judged as written all the same. (what, the file, the line of the fault)
        up = '#include "mapedit/qt/map_edit_qt.h"'
        cases = [
            ("a debug build's", f"#ifndef NDEBUG\n{up}\n#endif\n", 2, up),
            ("a sanitizer build's", f"#include <cstddef>\n#if defined(__SANITIZE_ADDRESS__)\n{up}\n#endif\n", 3, up),
            ("a branch no build takes", f"#if 0\n{up}\n#endif\n", 2, up),
            ("the branch not taken", f"#if 1\n#else\n  #  include <mapedit/qt/map_edit_qt.h>\n#endif\n", 3,
             "#  include <mapedit/qt/map_edit_qt.h>"),
            ("a condition set elsewhere, continued",
             '#ifdef PELMO_SOMEDAY\n#include \\\n  "mapedit/qt/map_edit_qt.h"\n#endif\n', 2, "#include \\"),
            ("with a comment, by digraph", '#if 0\n%:include/**/"../../mapedit/qt/map_edit_qt.h"\n#endif\n', 2,
             '%:include/**/"../../mapedit/qt/map_edit_qt.h"'),
        ]
        trees = [{"src/mapedit/qt/map_edit_qt.h": HEADER, "src/map/qt/form.cpp": text} for _, text, _, _ in cases]
        for (what, _, line, text), found in zip(cases, check_each(trees)):
            with self.subTest(what):
                self.assertEqual(found, [f"src/map/qt/form.cpp:{line}: map/qt includes the higher mapedit/qt: "
                                         f"{text} (src/mapedit/qt/map_edit_qt.h)"])
        # Lines that open nothing in any build: a comment, a file that is nowhere, a string;
        # and an include down the order in a branch not taken.
        quiet = ('// #include "mapedit/qt/map_edit_qt.h"\n/* #include "mapedit/qt/map_edit_qt.h"\n*/\n'
                 '#if 0\n#include "mapedit/qt/gone.h"\n#include "map/map_state.h"\n#endif\n'
                 'const char* s = R"(\n#include "mapedit/qt/map_edit_qt.h"\n)";\n')
        [found] = check_each([{"src/mapedit/qt/map_edit_qt.h": HEADER, "src/map/map_state.h": HEADER,
                               "src/map/qt/form.cpp": quiet}])
        self.assertEqual(found, [])

    def test_a_file_of_any_name_a_source_includes_is_judged_by_what_it_includes(self):
        # Names the walk of src/ leaves out, each included by a source and holding an include
        # up that only another build compiles: (the source, the file it includes, its text,
        # the fault). One is reached only through another such file.
        cases = [
            ("src/map/qt/form.cpp", "src/map/qt/notes.txt",
             '#ifdef PELMO_SOMEDAY\n#include "mapedit/qt/map_edit_qt.h"\n#endif\n',
             'src/map/qt/notes.txt:2: map/qt includes the higher mapedit/qt: #include "mapedit/qt/map_edit_qt.h" '
             "(src/mapedit/qt/map_edit_qt.h)"),
            ("src/model/values.cpp", "src/model/table.md",
             '#if 0\n#include "calc/results_readers.h"\n#endif\n',
             'src/model/table.md:2: model includes the higher calc: #include "calc/results_readers.h" '
             "(src/calc/results_readers.h)"),
            ("src/files/reader.cpp", "src/files/.limits",
             '#ifndef NDEBUG\n#include "platform/qt/qtext.h"\n#endif\n',
             'src/files/.limits:2: the window-free files includes a window header: #include "platform/qt/qtext.h" '
             "(src/platform/qt/qtext.h)"),
            ("src/map/map_state.cpp", "src/map/.outer.txt",
             '#include "inner.md"\n',
             'src/map/inner.md:2: the window-free map includes a window header: #include "map/qt/map_form.h" '
             "(src/map/qt/map_form.h)"),
        ]
        headers = {"src/mapedit/qt/map_edit_qt.h": HEADER, "src/calc/results_readers.h": HEADER,
                   "src/platform/qt/qtext.h": HEADER, "src/map/qt/map_form.h": HEADER,
                   "src/map/inner.md": '#if defined(PELMO_SOMEDAY)\n#include "map/qt/map_form.h"\n#endif\n'}
        trees = [dict(headers, **{source: f'#include "{os.path.basename(included)}"\nint x;\n', included: text})
                 for source, included, text, _ in cases]
        for (source, included, _, fault), found in zip(cases, check_each(trees)):
            with self.subTest(included):
                self.assertEqual(found, [fault])
        # Such a file that includes down the order passes.
        [found] = check_each([dict(headers, **{"src/map/qt/form.cpp": '#include "notes.txt"\n',
                                               "src/map/qt/notes.txt": '#if 0\n#include "map/map_state.h"\n#endif\n',
                                               "src/map/map_state.h": HEADER})])
        self.assertEqual(found, [])

    def test_a_file_outside_the_checkout_passes_on_what_it_includes(self):
        # An include by its full path of a file beside the checkout, which includes up: in the
        # build's tree and in a branch no build takes alike.
        for text, line in (('#include "{}"\n', 1), ('#ifdef PELMO_SOMEDAY\n#include "{}"\n#endif\n', 2)):
            with self.subTest(text), planted_tree() as root:
                bridge = os.path.join(os.path.dirname(root), "elsewhere", "bridge.h")
                plant(os.path.dirname(root), "elsewhere/bridge.h", '#pragma once\n#include "mapedit/qt/map_edit_qt.h"\n')
                plant(root, "src/mapedit/qt/map_edit_qt.h")
                plant(root, "src/map/map_state.cpp", text.format(bridge))
                self.assertEqual(check(root), [f"src/map/map_state.cpp:{line}: the window-free map includes a window header: "
                                               f'#include "{bridge}" (src/mapedit/qt/map_edit_qt.h, through {bridge})'])

    def test_an_include_a_macro_names_is_refused(self):
        # The check cannot read what it opens in a build that defines the macro otherwise.
        with planted_tree() as root:
            plant(root, "src/map/map_state.h")
            plant(root, "src/map/qt/form.cpp", '#ifdef NDEBUG\n#define H "map/map_state.h"\n#endif\n#include H\n')
            self.assertEqual(check(root), ["src/map/qt/form.cpp:4: an include whose file a macro names: write the "
                                           "name, so that the check reads it whatever build compiles it: #include H"])

    def test_a_symbolic_link_in_src_or_engine_fails(self):
        # (the link, what it points to: a path beside the checkout or in it, a folder?)
        up = '#pragma once\n#include "mapedit/qt/map_edit_qt.h"\n'
        cases = [
            ("src/map/qt/linked.cpp", "../elsewhere/up.cpp", False),
            ("src/map/linked.h", "tests/helper.h", False),
            ("src/map/extra", "../elsewhere", True),
            ("engine/linked.cpp", "tests/helper.h", False),
            ("src/map/alias.h", "src/map/map_state.h", False),
            ("src", "../elsewhere", True),
        ]
        for link, target, folder in cases:
            with self.subTest(link), planted_tree() as root:
                outside = os.path.dirname(root)
                plant(outside, "elsewhere/up.cpp", up)
                plant(root, "tests/helper.h", up)
                plant(root, "src/mapedit/qt/map_edit_qt.h")
                plant(root, "src/map/map_state.h")
                os.makedirs(os.path.dirname(os.path.join(root, link)), exist_ok=True)
                if link == "src":
                    shutil.rmtree(os.path.join(root, "src"))
                    plant(outside, "elsewhere/mapedit/qt/map_edit_qt.h")
                os.symlink(os.path.join(root, target) if not target.startswith("..") else os.path.join(outside, target[3:]),
                           os.path.join(root, link), target_is_directory=folder)
                found = check(root)
                self.assertTrue(found and found[0].startswith(f"{link}: a symbolic link"), found)
                self.assertEqual(len(found), 1, found)
        # What a file of a room includes through a link is judged as what it opens.
        with planted_tree() as root:
            plant(os.path.dirname(root), "elsewhere/up.h", up)
            plant(root, "src/mapedit/qt/map_edit_qt.h")
            os.makedirs(os.path.join(root, "src/map"))
            os.symlink(os.path.join(os.path.dirname(root), "elsewhere/up.h"), os.path.join(root, "src/map/linked.h"))
            plant(root, "src/map/map_state.cpp", '#include "linked.h"\n')
            found = check(root)
            self.assertEqual(len(found), 2, found)
            self.assertTrue(found[0].startswith("src/map/linked.h: a symbolic link"), found)
            self.assertTrue(found[1].startswith('src/map/map_state.cpp:1: the window-free map includes a window header: '
                                                '#include "linked.h" (src/mapedit/qt/map_edit_qt.h, through '), found)

    def test_the_engine_includes_only_the_window_free_base(self):
        # (what engine/run.cpp includes, the fault, or None when it may)
        cases = [
            ('"mapedit/map_interaction.h"', "the engine includes mapedit (it may include only the window-free "
                                            "platform, resources, model, files)"),
            ('"src/mapedit/map_interaction.h"', "the engine includes mapedit"),
            ('"../src/calc/results_readers.h"', "the engine includes calc"),
            ('"shell/shell_state.h"', "the engine includes shell"),
            ('"platform/qt/qtext.h"', "the engine includes platform/qt"),
            ('"engine/../src/map/qt/map_form.h"', "the engine includes map/qt"),
            ("<model/model_state.h>", None),
            ('"files/pro_file.h"', None),
            ('"platform/fs.h"', None),
            ('"resources/string_table.h"', None),
            ('"engine/network.h"', None),
            ('"network.h"', None),
        ]
        headers = ["src/mapedit/map_interaction.h", "src/calc/results_readers.h", "src/shell/shell_state.h",
                   "src/platform/qt/qtext.h", "src/map/qt/map_form.h", "src/model/model_state.h",
                   "src/files/pro_file.h", "src/platform/fs.h", "src/resources/string_table.h", "engine/network.h"]
        trees = [dict({header: HEADER for header in headers}, **{"engine/run.cpp": f"#include <string>\n#include {include}\n"})
                 for include, _ in cases]
        for (include, why), found in zip(cases, check_each(trees)):
            with self.subTest(include):
                if why is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(f"engine/run.cpp:2: {why}"), found[0])

    def test_src_never_includes_the_engine(self):
        with planted_tree() as root:
            plant(root, "engine/network.h")
            plant(root, "src/model/planted.cpp", '#include "../../engine/network.h"\n')
            self.assertEqual(check(root), ['src/model/planted.cpp:1: model includes the engine: '
                                           '#include "../../engine/network.h" (engine/network.h)'])

    def test_an_upward_include_among_many_fails_the_tree_once(self):
        with planted_tree() as root:
            plant(root, "src/map/qt/map_form.cpp", '#include "map/qt/map_form.h"\n#include "map/map_state.h"\n')
            plant(root, "src/mapedit/qt/map_edit_qt.cpp", '#include "map/qt/map_form.h"\n#include "mapedit/qt/find_form.h"\n')
            plant(root, "src/map/qt/magnifier_form.cpp", '#include "map/map_state.h"\n  #  include "map/qt/magnifier.h"\n')
            plant(root, "src/map/qt/magnifier.h", '#pragma once\n#include "mapedit/qt/find_form.h"\n')
            for header in ["src/map/qt/map_form.h", "src/map/map_state.h", "src/mapedit/qt/find_form.h"]:
                plant(root, header)
            # Through the header, seen from its two sources and alone: one fault, the header's.
            self.assertEqual(check(root), ["src/map/qt/magnifier.h:2: map/qt includes the higher mapedit/qt: "
                                           '#include "mapedit/qt/find_form.h" (src/mapedit/qt/find_form.h)'])

    def test_a_clean_tree_passes(self):
        with planted_tree() as root:
            plant(root, "src/platform/fs.h", "#pragma once\n#include <string>\n")
            plant(root, "src/model/model_state.h", '#pragma once\n#include "platform/fs.h"\n')
            plant(root, "src/map/map_state.h", '#pragma once\n#include "model/model_state.h"\n')
            plant(root, "src/map/qt/map_form.h", '#pragma once\n#include <QString>\n#include "map/map_state.h"\n')
            plant(root, "src/map/qt/map_form.cpp", '#include "map_form.h"\n#include "../map_state.h"\n')
            plant(root, "src/mapedit/qt/map_edit_qt.cpp", '#include "map/qt/map_form.h"\n')
            plant(root, "src/app/main.cpp", '#include <QString>\n#include "mapedit/qt/map_edit_qt.h"\n')
            plant(root, "src/mapedit/qt/map_edit_qt.h", '#pragma once\n#include "map/qt/map_form.h"\n')
            plant(root, "engine/network.h", '#pragma once\n#include "model/model_state.h"\n')
            plant(root, "engine/run.cpp", '#include "engine/network.h"\n#include "platform/fs.h"\n')
            plant(root, "src/resources/strings.inc", '{1, "a", "b"},\n')
            self.assertEqual(check(root), [])

    def test_a_file_the_compiler_cannot_read_fails(self):
        with planted_tree() as root:
            plant(root, "src/map/map_state.h", '#pragma once\n#include "map/gone.h"\n')
            found = check(root)
            self.assertEqual(len(found), 1, found)
            self.assertTrue(found[0].startswith("src/map/map_state.h: the compiler cannot read it"), found[0])
            self.assertIn("gone.h", found[0])

    def test_without_a_configured_build_the_check_fails(self):
        with planted_tree() as root:
            plant(root, "src/map/map_state.h")
            found = check_layers.faults(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn("configure the build first", found[0])

    def test_a_source_file_outside_every_room_fails(self):
        # Else a header there could carry an include from a low room to a high one.
        with planted_tree() as root:
            plant(root, "src/bridge.h", '#include "mapedit/qt/map_edit_qt.h"\n')
            plant(root, "src/mapedit/qt/map_edit_qt.h")
            plant(root, "src/map/qt/map_form.cpp", '#include "../../bridge.h"\n')
            found = check(root)
            self.assertEqual(len(found), 2, found)
            self.assertIn("src/bridge.h", found[0])
            # What it carries counts for the file that includes it.
            self.assertEqual(found[1], 'src/map/qt/map_form.cpp:1: map/qt includes the higher mapedit/qt: '
                                       '#include "../../bridge.h" (src/mapedit/qt/map_edit_qt.h, through src/bridge.h)')

    def test_a_folder_outside_the_order_fails(self):
        with planted_tree() as root:
            plant(root, "src/reports/report.cpp", '#include "model/model_state.h"\n')
            plant(root, "src/reports/pages/page.tcc", '#include "model/model_state.h"\n')
            plant(root, "src/model/model_state.h")
            found = check(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn("src/reports", found[0])

    def test_every_folder_of_src_is_ordered(self):
        src = os.path.join(os.path.dirname(SCRIPT), "..", "src")
        for name in sorted(os.listdir(src)):
            if os.path.isdir(os.path.join(src, name)):
                self.assertIn((name, False), check_layers.RANK, name)


if __name__ == "__main__":
    unittest.main(verbosity=1, argv=sys.argv[:1])
