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

# (file in src/, the header it includes, whether the check must fail)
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
]


def plant(root, relpath, text):
    path = os.path.join(root, "src", relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_planted_includes(self):
        for relpath, header, fails in CASES:
            with self.subTest(file=relpath, includes=header), tempfile.TemporaryDirectory() as root:
                plant(root, relpath, f'#include <vector>\n\n#include "{header}"\n')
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
            self.assertEqual(check_layers.faults(root),
                             [os.path.join("src", "map", "qt", "magnifier_form.cpp") + ":2: map/qt includes the higher "
                              'mapedit/qt: #  include "mapedit/qt/find_form.h"'])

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
