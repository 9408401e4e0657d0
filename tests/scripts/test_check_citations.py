#!/usr/bin/env python3
"""The citation check on small planted trees: a line that points at the text the program was
written from, or at the tracker, fails it wherever it stands; ordinary English passes."""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_citations.py")
loader = importlib.util.spec_from_file_location("check_citations", SCRIPT)
check_citations = importlib.util.module_from_spec(loader)
loader.loader.exec_module(check_citations)

# (a line of a file, whether the check must fail on it)
LINES = [
    ("constexpr double kTwips = 15.0;  // twips per pixel of the control geometry the Parts give", True),
    ("// (Part 5.112) the columns in this order", True),
    ("// Parts 2.101 and 2.103 both read it", True),
    ("# as Part II has it", True),
    ("// the order of § 4.1", True),
    ("// as its Part says, the list is closed first", True),
    ("/* The Parts name the control txtName. */", True),
    ("// This Part's table of limits", True),
    ("// Parts give no bound here", True),
    ("// per the spec the list is sorted", True),
    ("// rounded as the specification gives", True),
    ("    // Spec says: halves away from zero", True),
    ("// the spec's own rounding", True),
    ("see piece-03.md for the file layout", True),
    ("  `/work/shared/spec/overview.md`", True),
    ("// mends issue 55", True),
    ("# Issue #12: the window kept its size", True),
    # Ordinary English and code.
    ("// part of the file is read twice", False),
    ("// Part of the work is done by the reader.", False),
    ("// the parts of a name, in order", False),
    ("// the 2 parts of the time", False),
    ("const auto parts = fuzz::Parts(data, size, 7);", False),
    ("std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count);", False),
    ('{901, "Number of lines with demand specifications exceeds number of demands"},', False),
    ("    for (const ButtonSpec& spec : buttons) {", False),
    ('spec = importlib.util.spec_from_file_location("name", SCRIPT)', False),
    ("        timespec modified{}, changed{};", False),
    ("bool NetworkFromModel(Network* net, ModelInputIssues* issues, bool release_read);", False),
    ("// the issues of the input go to the report, errors first", False),
    ("// a specific gravity of 1 and the spectrum of the legend", False),
    ("// a piece of the pipe, a piecewise curve", False),
]

# Every folder the check reads, and a file at the root.
PLACES = ["src/map/qt/planted.cpp", "engine/planted.h", "tests/model/planted.cpp", "bench/planted.cpp",
          "fuzz/planted.cpp", "scripts/planted.py", "docs/planted.md", ".ci/run", "README.md", "CMakeLists.txt"]


def plant(root, relpath, text):
    path = os.path.join(root, relpath)
    os.makedirs(os.path.dirname(path) or root, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(root):
    with contextlib.redirect_stdout(io.StringIO()) as out:
        status = check_citations.main(["check_citations", root])
    return status, out.getvalue()


class CheckCitationsTest(unittest.TestCase):
    def test_planted_lines(self):
        for line, fails in LINES:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as root:
                plant(root, "src/model/planted.cpp", f"#include <vector>\n\n{line}\nint x;\n")
                found = check_citations.citations(root)
                status, out = run(root)
                if fails:
                    self.assertEqual(len(found), 1, found)
                    # The fault names the file and line.
                    self.assertTrue(found[0].startswith("src/model/planted.cpp:3: cites "), found[0])
                    self.assertEqual(status, 1)
                    self.assertIn(found[0], out)
                else:
                    self.assertEqual(found, [])
                    self.assertEqual((status, out), (0, ""))

    def test_every_folder_is_read(self):
        for place in PLACES:
            with self.subTest(file=place), tempfile.TemporaryDirectory() as root:
                plant(root, place, "first line\n// the Parts give it\n")
                self.assertEqual([f[: len(place) + 3] for f in check_citations.citations(root)], [place + ":2:"])

    def test_a_citation_wrapped_onto_the_next_line(self):
        for text in ["// the twips of the\n// Parts give", "# as the\n#   Part says", "/* per the\n * spec */",
                     "// see Part\n// 5.112", "// mends issue\n// 55"]:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as root:
                plant(root, "src/planted.cpp", "int x;\n" + text + "\n")
                found = check_citations.citations(root)
                # Told where it starts (its second line may hold a citation of its own).
                self.assertEqual(found[0].split(": ")[0], "src/planted.cpp:2", found)

    def test_a_file_outside_the_folders_is_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, "samples/notes.txt", "the Parts give it\n")
            plant(root, "build/tests/out.log", "the Parts give it\n")
            self.assertEqual(check_citations.citations(root), [])

    def test_several_lines_and_files_are_all_told(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, "src/a.cpp", "// the Parts give it\nint a;\n// per the spec\n")
            plant(root, "docs/b.md", "nothing here\n\nsee issue 3\n")
            found = check_citations.citations(root)
            self.assertEqual(sorted(f.split(": ")[0] for f in found), ["docs/b.md:3", "src/a.cpp:1", "src/a.cpp:3"])

    def test_file_names(self):
        for name, fails in [("src/model/spec_table.cpp", True), ("docs/piece-03.md", True),
                            ("tests/files/part_5_112.cpp", True), ("src/model/specific_gravity.cpp", False),
                            ("src/files/section_parts.cpp", False), ("src/model/spectrum.h", False)]:
            with self.subTest(file=name), tempfile.TemporaryDirectory() as root:
                plant(root, name, "int x;\n")
                found = check_citations.citations(root)
                self.assertEqual(len(found), 1 if fails else 0, found)

    def test_only_the_check_and_its_test_may_hold_the_words(self):
        with tempfile.TemporaryDirectory() as root:
            for own in check_citations.OWN:
                plant(root, own, "# the Parts give it\n")
            plant(root, "scripts/other_check.py", "# the Parts give it\n")
            plant(root, "src/check_citations.py", "# the Parts give it\n")
            self.assertEqual(sorted(f.split(":")[0] for f in check_citations.citations(root)),
                             ["scripts/other_check.py", "src/check_citations.py"])

    def test_a_binary_file_is_not_read_as_text(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tests", "fixtures"))
            with open(os.path.join(root, "tests", "fixtures", "results.bin"), "wb") as f:
                f.write(b"\0\1the Parts give\0")
            self.assertEqual(check_citations.citations(root), [])


if __name__ == "__main__":
    unittest.main(verbosity=1)
