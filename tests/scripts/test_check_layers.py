#!/usr/bin/env python3
"""The layer check on small planted trees: an include that points up fails it, one that
points down passes."""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")
spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# (file in src/, the header it includes as it is written, whether the check must fail); the
# header is planted at the path it resolves to (HEADER_FILE).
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
    # Every include resolved to its file first: relative, angled, through "..", beside the file.
    ("map/qt/planted.cpp", "../../mapedit/qt/map_edit_qt.h", True),
    ("map/qt/planted.cpp", "<mapedit/qt/map_edit_qt.h>", True),
    ("map/qt/planted.cpp", "<../mapedit/qt/map_edit_qt.h>", False),  # no file: above src/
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


def header_file(relpath, header):
    """Where a planted include's header lies in src/: beside the including file when it is
    quoted and does not start with a room's name, else in src/."""
    name = header.strip("<>")
    rooms = {room[0] for room in check_layers.ranks()}
    if not header.startswith("<") and name.split("/")[0] not in rooms:
        return os.path.normpath(os.path.join(os.path.dirname(relpath), name))
    return os.path.normpath(name)


def plant(root, relpath, text):
    path = os.path.join(root, "src", relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_planted_includes(self):
        for relpath, header, fails in CASES:
            with self.subTest(file=relpath, includes=header), tempfile.TemporaryDirectory() as root:
                target = header_file(relpath, header)
                if not target.startswith(os.pardir):
                    plant(root, target, "#pragma once\n")
                include = header if header.startswith("<") else f'"{header}"'
                plant(root, relpath, f"#include <vector>\n\n#include {include}\n")
                found = check_layers.faults(root)
                with contextlib.redirect_stdout(io.StringIO()) as out:
                    status = check_layers.main(["check_layers", root])
                if fails:
                    self.assertEqual(len(found), 1, found)
                    # The fault names the file and line of the include.
                    self.assertTrue(found[0].startswith(os.path.join("src", relpath) + ":3: "), found[0])
                    self.assertEqual(status, 1)
                    self.assertIn(found[0], out.getvalue())
                else:
                    self.assertEqual(found, [])
                    self.assertEqual((status, out.getvalue()), (0, ""))

    def test_upward_include_among_many_fails_the_tree(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, "map/qt/map_form.cpp", '#include "map/qt/map_form.h"\n#include "mapedit/map_interaction.h"\n')
            plant(root, "mapedit/qt/map_edit_qt.cpp", '#include "map/qt/map_form.h"\n')
            plant(root, "map/qt/magnifier_form.cpp", '#include "map/map_state.h"\n  #  include "mapedit/qt/find_form.h"\n')
            for header in ["map/qt/map_form.h", "map/map_state.h", "mapedit/map_interaction.h", "mapedit/qt/find_form.h"]:
                plant(root, header, "#pragma once\n")
            self.assertEqual(check_layers.faults(root),
                             [os.path.join("src", "map", "qt", "magnifier_form.cpp") + ":2: map/qt includes the higher "
                              'mapedit/qt: #  include "mapedit/qt/find_form.h"'])

    def test_resolved_include_names_its_file(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, "mapedit/qt/map_edit_qt.h", "#pragma once\n")
            plant(root, "map/qt/map_form.cpp", '#include <map>\n#include <string>\n#include "../../mapedit/qt/map_edit_qt.h"\n')
            self.assertEqual(check_layers.faults(root),
                             [os.path.join("src", "map", "qt", "map_form.cpp") + ":3: map/qt includes the higher "
                              'mapedit/qt: #include "../../mapedit/qt/map_edit_qt.h" (src/mapedit/qt/map_edit_qt.h)'])

    def test_a_source_file_outside_every_room_fails(self):
        # Else a header there could carry an include from a low room to a high one.
        with tempfile.TemporaryDirectory() as root:
            plant(root, "bridge.h", '#include "mapedit/qt/map_edit_qt.h"\n')
            plant(root, "map/qt/map_form.cpp", '#include "../bridge.h"\n')
            found = check_layers.faults(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn("src/bridge.h", found[0])

    def test_a_folder_outside_the_order_fails(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, "reports/report.cpp", '#include "model/model_state.h"\n')
            found = check_layers.faults(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn("src/reports", found[0])

    def test_every_folder_of_src_is_ordered(self):
        src = os.path.join(os.path.dirname(SCRIPT), "..", "src")
        ordered = set(check_layers.ranks())
        for name in sorted(os.listdir(src)):
            if os.path.isdir(os.path.join(src, name)):
                self.assertIn((name, False), ordered, name)


if __name__ == "__main__":
    unittest.main(verbosity=1)
