// Work that takes seconds on a city network shows its progress in the status bar while it goes
// on, as a user reaches it: Network data's OK after every pipe was changed, a filter marked on
// the map, Report > Any File on a long file. The progress shows from the start here, as a
// slower machine or a larger network shows it; what the work leaves is as without it.
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "editors/qt/editor_window_test.h"
#include "map/qt/map_form.h"
#include "model/model_state.h"
#include "model/work_progress.h"
#include "shell/qt/mdi_main.h"
#include "tables/qt/data_form.h"
#include "tables/qt/data_form_util.h"
#include "tables/qt/report_form.h"
#include "tables/summary_source.h"

namespace pelmo::test {
namespace {

class LongWorkProgressTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        WorkProgress::Delay() = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        WorkProgress::Delay() = std::chrono::milliseconds(500);
        EditorWindowTest::TearDown();
    }
    // Whether the status bar said `text` with the indicator shown while `work` went on.
    bool ShownDuring(const std::string& text, const std::function<void()>& work) {
        bool shown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (main_->StatusText() == text && main_->ProgressVisible()) shown = true;
        });
        poll.start();
        work();
        poll.stop();
        return shown;
    }
};

TEST_F(LongWorkProgressTest, LongWorkShowsItsProgressAndLeavesWhatItWouldWithout) {
    CopySample("long-work");
    StartWorkbench();
    ASSERT_TRUE(main_);
    main_->resize(1100, 800);
    main_->show();
    QCoreApplication::processEvents();

    // Every pipe a metre longer, then OK.
    std::vector<double> lengths;
    for (int32_t l = 1; l <= LinkCount; ++l) lengths.push_back(LinkLengths(l));
    frmData* w = OpenDataWindow(*main_);
    ASSERT_TRUE(w);
    ChooseText(w->cboData, "Pipes (Geo)");
    AdjustData(w, "Length", "+", "1");
    EXPECT_TRUE(ShownDuring("Storing the changes in the network...", [w] { w->cmdOK->click(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheDataWindow());
    for (int32_t l = 1; l <= PipeBlockCount(); ++l)
        EXPECT_FLOAT_EQ(LinkLengths(l), float(lengths[std::size_t(l - 1)] + 1)) << LinkNames(l);

    // A filter marked on the map: every pipe of the view, and no other.
    w = OpenDataWindow(*main_);
    ASSERT_TRUE(w);
    ChooseText(w->cboData, "Pipes (Geo)");
    w->chkSyncWithMap->click();
    EXPECT_TRUE(ShownDuring("Marking the filter on the map...", [w] {
        if (!w->chkFilter->isChecked()) w->chkFilter->click();
        ChooseText(w->cboFilter, "Diameter");
        ChooseText(w->cboOperator, ">=");
        TypeOverText(w->txtFilter, "0");
        w->cmdAddFilter->click();
    }));
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    EXPECT_EQ(int32_t(map->Renderer.DataLinks.size()), w->Model()->rowCount());
    w->cmdCancel->click();
    QCoreApplication::processEvents();

    // Report > Any File on a file of 2 MB: shown whole, line for line.
    std::string bytes;
    for (int line = 0; bytes.size() < 2'000'000; ++line)
        bytes += "Line " + std::to_string(line) + " of a long report, \xe9\xe8 and all\r\n";
    bytes += "The last line, without an end";
    const auto file = dir_ / "LONG.RPT";
    WriteFileBytes(file, bytes);
    ModalScript::PushFileName(file.string());
    EXPECT_TRUE(ShownDuring("Read file...", [this] {
        main_->ApplyMenuState("mnuReport");
        main_->Item("mnuReportOpen")->trigger();
    }));
    QMdiSubWindow* sub = main_->MdiArea()->activeSubWindow();
    auto* report = sub ? qobject_cast<ReportForm*>(sub->widget()) : nullptr;
    ASSERT_TRUE(report);
    const std::string shown = report->ReportText();
    const std::string expected = ReportTextOfBytes(bytes);
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    EXPECT_FALSE(main_->ProgressVisible());
}

}  // namespace
}  // namespace pelmo::test
