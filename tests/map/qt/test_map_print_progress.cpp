// File > Print of the map of a city network (a copy of BWSN2, 12,523 junctions; a missing one
// fails where the shared networks are required): the status bar shows the print's progress
// with Stop while the windows repaint, Stop abandons the document (no PDF file, told so), and
// a print let run writes its page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "map/qt/map_form.h"
#include "map/qt/map_print.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class MapPrintProgressTest : public test::WorkbenchTest {
protected:
    void TearDown() override {
        MapPrintProgressAfter = std::chrono::milliseconds(500);
        PrinterPort::Current().SetOutputFileName("");
        WorkbenchTest::TearDown();
    }
    // File > Print through the page set-up, one copy; the pages of the PDF written (0: none).
    int32_t Print() {
        fs::remove(pdf_);
        PrintThroughPageSetup("1");
        EXPECT_EQ(ModalScript::Pending(), 0);
        return fs::exists(pdf_) ? test::PdfPageCount(test::ReadFileBytes(pdf_)) : 0;
    }
    fs::path pdf_;
    std::vector<std::string> messages_;
};

TEST_F(MapPrintProgressTest, ALongPrintShowsItsProgressAndStopAbandonsIt) {
    const fs::path from = test::NetworksDir() / "BWSN_Network_2";
    if (!fs::exists(from / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    const fs::path dir = test::CopyFolder(from, "mapprintprogress");
    StartOn(dir / "BWSN2.PRO");
    ASSERT_TRUE(TheMapForm());
    ASSERT_GT(NodeCount, 12000);
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    pdf_ = dir / "map.pdf";
    PrinterPort::Current().SetOutputFileName(pdf_.string());
    // The progress from the start, as a slower machine shows it.
    MapPrintProgressAfter = std::chrono::milliseconds(0);
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let run");
        messages_.clear();
        bool shown = false, stopShown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (main_->StatusText() != "Printing the map..." || !main_->ProgressVisible()) return;
            poll.stop();
            shown = true;
            stopShown = main_->StopButton()->isVisible();
            if (!stop) return;
            test::PushMessageAnswer(messages_, vbOK);
            QTest::mouseClick(main_->StopButton(), Qt::LeftButton);
        });
        poll.start();
        // The page drawn, the writing of the document is said, without a Stop that would do nothing.
        bool writing = false, stopWhileWriting = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (main_->StatusText() != "Writing the document (this can no longer be stopped)...") return;
            writing = true;
            stopWhileWriting = stopWhileWriting || main_->StopButton()->isVisible();
        });
        watch.start();
        const int32_t pages = Print();
        EXPECT_EQ(writing, !stop);
        EXPECT_FALSE(stopWhileWriting);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(stopShown);
        EXPECT_FALSE(main_->StopButton()->isVisible());
        EXPECT_FALSE(main_->ProgressVisible());
        EXPECT_NE(main_->StatusText(), "Printing the map...");
        if (stop) {
            EXPECT_EQ(pages, 0);
            EXPECT_FALSE(fs::exists(pdf_));
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0],
                      "The printing of the map was stopped: the document is abandoned, and nothing "
                      "of it is printed or written.");
        } else {
            EXPECT_EQ(pages, 1);
            EXPECT_TRUE(messages_.empty()) << messages_[0];
        }
    }
}

}  // namespace
}  // namespace pelmo
