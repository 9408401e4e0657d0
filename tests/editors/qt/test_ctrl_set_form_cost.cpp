// Edit > Controls on a city network and with a text far beyond its grid, as a user meets
// them, measured side by side with the sample: the window opens at once whatever the size of
// the network (the program's CPU and the memory it holds), its name boxes still offer every
// name of the kind by every way a user picks one; and a paste far beyond the rule grid is
// answered as quickly as the refusal of one character.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor_window_test.h"
#include "editors/qt/ctrl_set_form.h"
#include "model/model_state.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/spread_grid.h"
#include "support/grid_project.h"
#include "support/paste_cost.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// The memory the process holds, in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

class CtrlSetFormCostTest : public test::EditorWindowTest {
protected:
    // Edit > Controls on the open project: the CPU and the memory its opening took, until the
    // window is shown, and then `work` on it.
    void OpenMeasured(double& cpu, double& bytes, std::function<void(CtrlSetForm&)> work = {}) {
        main_->ApplyMenuState("mnuEdit");
        ASSERT_TRUE(main_->Item("mnuEditControls")->isEnabled());
        bool shown = false;
        const double cpuBefore = test::ProcessCpuSeconds(), bytesBefore = ResidentBytes();
        ModalScript::Push([&](QDialog* d) {
            cpu = test::ProcessCpuSeconds() - cpuBefore;
            bytes = ResidentBytes() - bytesBefore;
            shown = true;
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            if (work) work(*form);
            if (form->isVisible()) form->Cancel->click();
        });
        main_->Item("mnuEditControls")->trigger();
        EXPECT_TRUE(shown);
    }
};

// 200 x 200 junctions and 79,601 pipes against the sample's 30 elements: the window's opening
// takes no more CPU than the sample's and a tenth of a second, and no more memory than the
// sample's and 4 MB (filling its name box took seconds and 90 MB on a city network).
TEST_F(CtrlSetFormCostTest, OpensAtOnceOnACityNetworkAndOffersEveryName) {
    CopySample("controls-cost");
    StartWorkbench();
    ASSERT_TRUE(main_);
    double sampleCpu = 1e9, sampleBytes = 1e12;
    for (int i = 0; i < 3; ++i) {
        double cpu = 0, bytes = 0;
        OpenMeasured(cpu, bytes);
        sampleCpu = std::min(sampleCpu, cpu);
        sampleBytes = std::min(sampleBytes, bytes);
    }
    main_.reset();

    dir_ = test::MakeTempDir("city");
    test::WriteGridProject(dir_, 200);
    main_ = ::pelmo::StartWorkbench((dir_ / "GRID.PRO").string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(NodeCount, 200 * 200 + 1);
    const int32_t links = LinkCount;
    double cpu = 0, bytes = 0;
    OpenMeasured(cpu, bytes, [links](CtrlSetForm& form) {
        form.cmdWizard->click();
        ComboControl& name = *form.cboItemName[0];
        // Every link, in the network's order, the first one chosen.
        EXPECT_EQ(name.ListCount(), links);
        EXPECT_EQ(name.Text(), "P0");
        EXPECT_EQ(name.List(links - 1), "P" + std::to_string(links - 1));
        // Chosen from the list: its last name.
        name.SetListIndex(links - 1);
        EXPECT_EQ(name.Text(), "P" + std::to_string(links - 1));
        EXPECT_EQ(form.PreviewPlainText(), "LINK P" + std::to_string(links - 1) + " OPEN IF LINK P0 ABOVE 0");
        // Typed: the box completes a beginning from the names, as it did.
        name.lineEdit()->setFocus();
        name.lineEdit()->selectAll();
        QTest::keyClicks(name.lineEdit(), "p12345");
        EXPECT_EQ(name.Text().substr(0, 6), "p12345");
        ASSERT_TRUE(name.completer());
        EXPECT_EQ(name.completer()->currentCompletion().toStdString().substr(0, 6), "P12345");
        // The drop-down list opens and shows its names at once.
        const double before = test::ProcessCpuSeconds();
        name.showPopup();
        QCoreApplication::processEvents();
        EXPECT_TRUE(name.view()->isVisible());
        name.hidePopup();
        EXPECT_LT(test::ProcessCpuSeconds() - before, 0.1 * test::kBuildSlowdown);
        // A node's kind lists every node, a tank's the one reservoir.
        form.cboItemType[1]->SetText("NODE");
        EXPECT_EQ(form.cboItemName[1]->ListCount(), NodeCount);
        EXPECT_EQ(form.cboItemName[1]->Text(), "J0");
        form.cboItemType[0]->SetText("TANK");
        EXPECT_EQ(name.ListCount(), 1);
        EXPECT_EQ(name.Text(), "R1");
    });
    std::printf("Edit > Controls: %.3f s of CPU and %.1f MB on %d nodes; %.3f s and %.1f MB on the sample\n",
                cpu, bytes / 1e6, NodeCount, sampleCpu, sampleBytes / 1e6);
    EXPECT_LT(cpu, sampleCpu + 0.1 * test::kBuildSlowdown);
    EXPECT_LT(bytes, sampleBytes + 4e6 * (test::kBuildSlowdown > 1 ? 4 : 1));
}

// Each text far beyond what the rule grid takes by each way, against the refusal of one
// character there, in the rule column and in the comment column: a megabyte on one line, a
// megabyte of cells on one line (the first row takes one or two of them), 10,000 lines
// longer than a rule (and a comment).
TEST_F(CtrlSetFormCostTest, APasteFarBeyondTheGridIsAnsweredAsQuicklyAsOneCharacter) {
    CopySample("controls-paste-cost");
    StartWorkbench();
    ASSERT_TRUE(main_);
    double cpu = 0, bytes = 0;
    const std::pair<const char*, std::string> kTexts[] = {
        {"a megabyte on one line", std::string(1 << 20, '9')},
        {"a megabyte of short cells", test::RepeatedText("150\t", 1 << 18)},
        {"a megabyte of cells longer than a rule", test::RepeatedText(std::string(61, 'x') + "\t", 1 << 14)},
        {"10,000 lines longer than a rule", test::RepeatedText(std::string(61, 'x') + "\n", 10000)},
    };
    OpenMeasured(cpu, bytes, [&kTexts](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        for (int col = 0; col < 2; ++col) {
            const QModelIndex at = grid->model()->index(1, col);
            for (const auto& [way, onEditor] : test::PasteWaysOfAGrid()) {
                double one = 1e9;
                for (int i = 0; i < 3; ++i)
                    one = std::min(one, test::TimedGridPaste(grid, at, ";", onEditor));
                for (const auto& [name, text] : kTexts) {
                    const int32_t rows = grid->MaxRows();
                    const QString q = QString::fromStdString(text);
                    double used = 1e9;
                    for (int i = 0; i < 3; ++i) {
                        used = std::min(used, test::TimedGridPaste(grid, at, q, onEditor));
                        // No row but the first took a cell: the grid has not grown.
                        EXPECT_EQ(grid->MaxRows(), rows) << name << " by " << way;
                        grid->SetMaxRows(rows);
                    }
                    std::printf("column %d, %s by %s: %.3f s of CPU (one character: %.3f s)\n", col + 1, name,
                                way, used, one);
                    EXPECT_LT(used, one + test::kFarPasteMargin * test::kBuildSlowdown)
                        << name << " by " << way;
                }
            }
        }
    });
}

}  // namespace
