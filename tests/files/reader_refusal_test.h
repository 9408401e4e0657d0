#pragma once
// The readers' refusals, whose tests stand in more than one file: the small network of the
// basic/ fixtures copied into the project folder, opened, and its basic-data file written anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/section_test_util.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "support/open_project.h"

namespace pelmo::test {

namespace fs = std::filesystem;

class ReaderRefusalTest : public SectionFileTest {
protected:
    void CopyNet() {
        for (const char* name : {"NET.PRO", "NET.BAS", "NET.XY", "NET.PXY", "NET.PHF", "NET.CON"})
            CopyFixture(std::string("basic/") + name, name);
    }
    bool Open() {
        ResetModelState();
        return OpenProjectFile(PathOf("NET.PRO"));
    }
    void WriteBas(const std::vector<std::string>& lines) {
        CopyNet();
        WriteFileBytes(fs::path(Dir()) / "NET.BAS", CrLf(lines));
    }
    void ExpectConsistent() const {
        const std::vector<std::string> problems = CheckModelConsistency();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
};

}  // namespace pelmo::test
