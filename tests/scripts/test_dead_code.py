#!/usr/bin/env python3
"""The dead-code census on a small planted tree: a function that only tests call is found
even where a used function of another class or namespace shares its name (or a member of
another class, called through an object declared with it), and a kept function's reason
is checked."""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "dead_code.py")
loader = importlib.util.spec_from_file_location("dead_code", SCRIPT)
dead_code = importlib.util.module_from_spec(loader)
loader.loader.exec_module(dead_code)

TREE = {
    # A free function and a port's member of one name: the product calls only the member.
    "src/platform/ui_port.h": """#pragma once
#include <string>
namespace pelmo {
class UiPort {
public:
    virtual ~UiPort() = default;
    virtual std::string BrowseForFolder(const std::string& title) = 0;
};
UiPort& Ui();
}  // namespace pelmo
""",
    "src/model/system_helpers.cpp": """#include "platform/ui_port.h"
namespace pelmo {
std::string BrowseForFolder(const std::string& title) {
    return Ui().BrowseForFolder(title);
}
}  // namespace pelmo
""",
    "src/shell/save_as.cpp": """#include "platform/ui_port.h"
namespace pelmo {
// BrowseForFolder(title) is what a comment may say.
std::string ChangeFolder() { return Ui().BrowseForFolder("Select a directory"); }
}  // namespace pelmo
""",
    # A namespace's function and a class's member of one name.
    "src/platform/profile.cpp": """#include <string>
#include <vector>
namespace pelmo::profile {
std::vector<std::string> Sections(const std::string& path) { return {path}; }
}  // namespace pelmo::profile
""",
    "src/model/object_model.h": """#pragma once
namespace pelmo {
class cModel {
public:
    int Sections() { return 1; }
    // KEEP-UNUSED: part of the model's interface; nothing calls it yet.
    int Pumps() { return 2; }
    // KEEP-UNUSED: part of the model's interface; nothing calls it yet.
    int Links() { return 3; }
    // KEEP-UNUSED: tests set the model up with it.
    void SetUp() {}
    void Refresh() {}
};
extern cModel* Model;
}  // namespace pelmo
""",
    "src/model/sections.cpp": """#include "model/object_model.h"
namespace pelmo {
int CountSections() { return Model->Sections() + Model->Links(); }
void RefreshLater(const char* how) { (void)how; }
void RefreshAll() { RefreshLater("Refresh"); }
}  // namespace pelmo
""",
    # A free function and a member of one name in the engine; the member is called bare
    # from the class's own function, and a file's own helper beside a namesake of another
    # namespace.
    "engine/quality.h": """#pragma once
#include <cstddef>
namespace qorsim {
inline size_t NodeValue(int nodes, int block, int n) { return size_t(block * nodes + n); }
class QualityModel {
public:
    double NodeValue(int n) const;
    double Total() const;
};
}  // namespace qorsim
""",
    "engine/quality.cpp": """#include "engine/quality.h"
namespace qorsim {
namespace {
double Half(double v) { return v / 2; }
}  // namespace
double QualityModel::NodeValue(int n) const { return n; }
double QualityModel::Total() const { return Half(NodeValue(1)); }
}  // namespace qorsim
int main() { return int(qorsim::QualityModel().Total()) + pelmo::CountSections(); }
""",
    "engine/other.cpp": """namespace qorsim::other {
double Half(double v) { return v * 0.5; }
}  // namespace qorsim::other
""",
    # Two classes' members of one name: a call through an object declared with one of them
    # is that class's.
    "src/platform/controls.h": """#pragma once
namespace pelmo {
class ListControl {
public:
    void Remove(int index) { (void)index; }
};
class ComboControl {
public:
    void Remove(int index) { (void)index; }
};
}  // namespace pelmo
""",
    "tests/platform/test_controls.cpp": """#include "platform/controls.h"
void Check() {
    pelmo::ListControl list;
    list.Remove(0);
}
""",
    "tests/model/test_helpers.cpp": """#include "engine/quality.h"
void Check() {
    pelmo::BrowseForFolder("a");
    pelmo::profile::Sections("x.ini");
    qorsim::NodeValue(1, 2, 3);
    qorsim::other::Half(2);
}
""",
}


class DeadCodeTest(unittest.TestCase):
    def test_planted_tree(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in TREE.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            nowhere, tests_only, observers, untrue, kept = dead_code.census(root)
            # cModel::Refresh is called by its name in a string.
            self.assertEqual(nowhere, ["src/shell/save_as.cpp:4: ChangeFolder", "src/model/sections.cpp:5: RefreshAll",
                                       "src/platform/controls.h:9: ComboControl::Remove"])
            self.assertEqual(tests_only, ["src/model/system_helpers.cpp:3: BrowseForFolder",
                                          "engine/other.cpp:2: qorsim::other::Half",
                                          "engine/quality.h:4: qorsim::NodeValue",
                                          "src/platform/controls.h:5: ListControl::Remove",
                                          "src/platform/profile.cpp:4: profile::Sections"])
            self.assertEqual(observers, [])
            # A kept function the product calls, and one kept for tests that do not call it.
            self.assertEqual(untrue, ["src/model/object_model.h:9: cModel::Links: called at src/model/sections.cpp:3",
                                      "src/model/object_model.h:11: cModel::SetUp: kept for tests, fuzz targets or "
                                      "benchmarks that do not call it"])
            self.assertIn("src/model/object_model.h:7: cModel::Pumps: part of the model's interface; nothing "
                          "calls it yet.", kept)
            with contextlib.redirect_stdout(io.StringIO()) as out:
                status = dead_code.main(root, [])
            self.assertEqual(status, 1)
            self.assertIn("called only from tests (5):\n  src/model/system_helpers.cpp:3: BrowseForFolder\n",
                          out.getvalue())


if __name__ == "__main__":
    unittest.main(verbosity=1)
