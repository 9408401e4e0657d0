// File > Open, the project, the arrow beside Open, "Modified Project", Open: from every state
// the program can be in when a user gets there -- results on screen after a calculation, the
// results closed again, the workbench started on a results file, a water-quality file typed
// in -- the project opens with the names the dialog shows, and the program goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <functional>
#include <string>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "project_windows_test.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class ModifiedProjectStatesTest : public ProjectWindowsTest {
protected:
    // Calculate > Start with a day, OK: the results on screen.
    void Calculate() {
        AnswerCalculationDialog();
        Choose("mnuCalc", "mnuCalcStandard");
        ASSERT_EQ(AppObject().Status, 2) << Messages();
    }
    // File > Open, TOWN.PRO, "Modified Project" from the arrow beside Open, the water-quality
    // box given `quality` when it is not empty, Open.
    void OpenModified(const std::string& quality) {
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog([quality](ProjectForm& form) {
            form.mnuPopOpen[1]->trigger();
            if (!quality.empty()) {
                form.WaterQuaBox->setFocus();
                form.WaterQuaBox->setText(ToQ(quality));
            }
        }));
        Choose("mnuFile", "mnuFileOpen");
    }
};

TEST_F(ModifiedProjectStatesTest, OpensFromEveryStateAUserReachesItIn) {
    struct Case {
        const char* state;
        std::function<void()> reach;
        const char* quality;  // typed into the water-quality box
        const char* wqiFile;  // the project's water-quality file afterwards
    };
    const Case cases[] = {
        {"results after a calculation",
         [this] {
             StartOn(dir_ / "TOWN.PRO");
             Calculate();
         },
         "", "TOWN.WQI"},
        {"results after a calculation, a water-quality file typed in",
         [this] {
             StartOn(dir_ / "TOWN.PRO");
             Calculate();
         },
         "OTHER", "OTHER.WQI"},
        {"results closed with File > Close",
         [this] {
             StartOn(dir_ / "TOWN.PRO");
             Calculate();
             Choose("mnuFile", "mnuFileClose");
             ASSERT_EQ(AppObject().Status, 0);
         },
         "", "TOWN.WQI"},
        {"started on a results file",
         [this] {
             dir_ = CalculatedSample("modout");
             StartOn(dir_ / "TOWN.OUT");
             ASSERT_EQ(AppObject().Status, 2);
         },
         "", "TOWN.WQI"},
        {"started on a results file, a water-quality file typed in",
         [this] {
             dir_ = CalculatedSample("modoutq");
             StartOn(dir_ / "TOWN.OUT");
             ASSERT_EQ(AppObject().Status, 2);
         },
         "NEWQ", "NEWQ.WQI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        main_.reset();
        messages_.clear();
        ModalScript::Clear();
        dir_ = SampleCopy("modstate");
        c.reach();
        if (HasFatalFailure()) return;
        OpenModified(c.quality);
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << Messages();
        EXPECT_EQ(AppObject().Status, 1) << Messages();
        EXPECT_GT(NodeCount, 0);
        EXPECT_GT(FindNodeIndex(NodeNames(1).c_str()), 0);
        EXPECT_EQ(AppObject().Files().WQIfile, c.wqiFile);
        EXPECT_TRUE(fs::exists(dir_ / c.wqiFile));
        EXPECT_NE(ReadFileBytes(dir_ / "TOWN.PRO").find(std::string(c.wqiFile) + "\r\n"), std::string::npos);
        // Nothing failed on the way: no fault was told.
        for (const std::string& m : messages_) EXPECT_EQ(m.find("failed"), std::string::npos) << m;
        ModalScript::Clear();
    }
}

}  // namespace
}  // namespace pelmo::test
