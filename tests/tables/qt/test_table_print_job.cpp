// File > Print of a table window as a job the user follows: a print of many pages is asked
// about with its count before anything begins (No prints nothing and asks for no file), the
// pages done show in the status bar with Stop while the windows go on, and Stop or Escape ends
// the job with nothing printed and no file left.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/printer_port.h"
#include "shell/qt/page_setup_form.h"
#include "support/test_env.h"
#include "table_window_test.h"
#include "tables/qt/table_print_job.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class TablePrintJobTest : public TableWindowTest {
protected:
    void TearDown() override {
        PrinterPort::Current().SetOutputFileName("");
        TableWindowTest::TearDown();
    }
    // The results open, a table of one quantity over the period active, the PDF printer
    // writing pdf_.
    void OpenPeriodTable() {
        ASSERT_NO_FATAL_FAILURE(OpenResults());
        frmTable* table = OpenTable();
        ASSERT_TRUE(table);
        table->cboTableType->SetListIndex(2);
        Activate(table);
        ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
        pdf_ = MakeTempDir("printjob") / "table.pdf";
        PrinterPort::Current().SetOutputFileName(pdf_.string());
    }
    // File > Print with that many copies in the print options, the question of many pages
    // answered (0: none is expected); the pages of the PDF written (0 when none is there).
    int32_t Print(const std::string& copies, int32_t answer = 0) {
        fs::remove(pdf_);
        ModalScript::Push([copies](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            ASSERT_NE(page, nullptr);
            page->txtNumCopies->setText(ToQ(copies));
            page->cmdOK_Click();
        });
        if (answer != 0) ExpectMessage(answer);
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFilePrint")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0) << ::testing::PrintToString(messages_);
        return fs::exists(pdf_) ? PdfPageCount(ReadFileBytes(pdf_)) : 0;
    }
    fs::path pdf_;
};

TEST_F(TablePrintJobTest, APrintOfManyPagesIsAskedAboutWithItsCount) {
    ASSERT_NO_FATAL_FAILURE(OpenPeriodTable());
    // Few pages: printed without a question.
    const int32_t one = Print("1");
    ASSERT_GE(one, 1);
    ASSERT_LE(one, kPrintPagesAsked);
    EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
    const int32_t copies = kPrintPagesAsked / one + 1, pages = copies * one;
    const std::string asked =
        "The table takes " + std::to_string(pages) + " pages (" + std::to_string(copies) + " copies of ";
    // No: nothing printed, no file asked for or written.
    PrinterPort::Current().SetOutputFileName("");
    const int unscripted = ModalScript::UnscriptedCount();
    EXPECT_EQ(Print(std::to_string(copies), vbNo), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind(asked, 0), 0u) << messages_[0];
    EXPECT_NE(messages_[0].find(" pages each). Print them?"), std::string::npos) << messages_[0];
    // Yes: the pages said are the pages printed.
    PrinterPort::Current().SetOutputFileName(pdf_.string());
    messages_.clear();
    EXPECT_EQ(Print(std::to_string(copies), vbYes), pages);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind(asked, 0), 0u) << messages_[0];
}

// While the pages are made the status bar counts them with the indicator and Stop, and the
// windows' events go on; the Stop button, or Escape, ends the job: told at which page, no PDF
// file left, and the status bar and menus as before.
TEST_F(TablePrintJobTest, ThePagesShowAsTheyAreMadeAndStopEndsTheJob) {
    ASSERT_NO_FATAL_FAILURE(OpenPeriodTable());
    QMdiSubWindow* const printed = main_->MdiArea()->activeSubWindow();
    ASSERT_TRUE(printed);
    auto* table = qobject_cast<frmTable*>(printed->widget());
    ASSERT_TRUE(table);
    // The main window active as on a desktop, the focus in the table's grid.
    main_->activateWindow();
    QApplication::setActiveWindow(main_.get());
    table->Grid1->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget() && printed->isAncestorOf(QApplication::focusWidget()));
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "Stop button" : "Escape");
        messages_.clear();
        std::vector<std::string> shown;
        bool stopShown = false, progressShown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const std::string status = main_->StatusText();
            if (status.rfind("Printing page ", 0) != 0) return;
            if (shown.empty() || shown.back() != status) shown.push_back(status);
            if (shown.size() < 2) return;
            poll.stop();
            stopShown = main_->StopButton()->isVisible();
            progressShown = main_->ProgressVisible();
            ExpectMessage(vbOK);
            if (button) {
                // As a mouse click reaches it: the button takes the focus.
                QTest::mouseClick(main_->StopButton(), Qt::LeftButton);
            } else {
                PressKey(main_.get(), Qt::Key_Escape);
            }
        });
        poll.start();
        EXPECT_EQ(Print("2000", vbYes), 0);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_TRUE(stopShown);
        EXPECT_TRUE(progressShown);
        ASSERT_EQ(messages_.size(), 2u) << ::testing::PrintToString(messages_);
        const std::string total = messages_[0].substr(16, messages_[0].find(' ', 16) - 16);
        EXPECT_EQ(shown.back().rfind("Printing page ", 0), 0u);
        EXPECT_NE(shown.back().find(" of " + total + "..."), std::string::npos) << shown.back();
        EXPECT_EQ(messages_[1].rfind("The printing was stopped at page ", 0), 0u) << messages_[1];
        EXPECT_NE(messages_[1].find(" of " + total +
                                    ": the document is abandoned, and nothing of it is printed or written."),
                  std::string::npos)
            << messages_[1];
        EXPECT_FALSE(fs::exists(pdf_));
        EXPECT_FALSE(main_->StopButton()->isVisible());
        EXPECT_FALSE(main_->ProgressVisible());
        EXPECT_EQ(main_->StatusText().rfind("Printing", 0), std::string::npos);
        main_->ApplyMenuState("mnuFile");
        EXPECT_TRUE(main_->Item("mnuFilePrint")->isEnabled());
        // The table printed stays the active window, the focus in it.
        QApplication::processEvents();
        EXPECT_EQ(main_->MdiArea()->activeSubWindow(), printed);
        QWidget* focus = main_->focusWidget();
        EXPECT_TRUE(focus && printed->isAncestorOf(focus))
            << (focus
                    ? focus->metaObject()->className() + std::string(" ") + focus->objectName().toStdString()
                    : std::string("none"));
    }
}

// File > Exit or the main window's close box while a long print runs ask, as during a run.
// No lets the print go on (Stop then ends it as ever); Yes stops it, says nothing more, leaves
// no file, and the program exits once the print has ended.
TEST_F(TablePrintJobTest, ExitOrTheCloseBoxDuringAPrintAsksAndYesStopsItAndExits) {
    const std::string question = "Printing is under way: stop the printing and exit?";
    struct Way {
        const char* what;
        int32_t answer;
        std::function<void()> ask;
    };
    const auto closeBox = [this] {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        qApp->notify(main_.get(), &close);
    };
    const auto fileExit = [this] {
        emit main_->Menu("mnuFile")->aboutToShow();
        QAction* exit = main_->Item("mnuFileExit");
        // The File menu offers the exit alone meanwhile.
        EXPECT_TRUE(exit->isEnabled());
        EXPECT_FALSE(main_->Item("mnuFilePrint")->isEnabled());
        exit->trigger();
    };
    const Way ways[] = {{"the close box, No", vbNo, closeBox},
                        {"the close box, Yes", vbYes, closeBox},
                        {"File > Exit, Yes", vbYes, fileExit}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        main_.reset();
        ASSERT_NO_FATAL_FAILURE(OpenPeriodTable());
        messages_.clear();
        bool asked = false, goesOn = false;
        std::string pageAsked;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const std::string status = main_->StatusText();
            if (status.rfind("Printing page ", 0) != 0) return;
            if (!asked) {
                ExpectMessage(way.answer);
                way.ask();
                asked = true;
                pageAsked = status;
                if (way.answer != vbNo) poll.stop();
                return;
            }
            // The print goes on after No; Stop ends it as ever.
            if (status == pageAsked) return;
            poll.stop();
            goesOn = main_->isVisible();
            ExpectMessage(vbOK);
            QTest::mouseClick(main_->StopButton(), Qt::LeftButton);
        });
        poll.start();
        const int32_t said = ModalScript::UnscriptedCount();
        EXPECT_EQ(Print("2000", vbYes), 0);
        ASSERT_TRUE(asked);
        // The exit says nothing more than its question: no box that the print failed.
        EXPECT_EQ(ModalScript::UnscriptedCount(), said);
        EXPECT_FALSE(fs::exists(pdf_));
        ASSERT_GE(messages_.size(), 2u) << ::testing::PrintToString(messages_);
        EXPECT_EQ(messages_[1], question);
        if (way.answer == vbNo) {
            EXPECT_TRUE(goesOn);
            ASSERT_EQ(messages_.size(), 3u) << ::testing::PrintToString(messages_);
            EXPECT_EQ(messages_[2].rfind("The printing was stopped at page ", 0), 0u) << messages_[2];
            EXPECT_TRUE(main_->isVisible());
            continue;
        }
        EXPECT_EQ(messages_.size(), 2u) << ::testing::PrintToString(messages_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (main_->isVisible() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(main_->isVisible());
        EXPECT_EQ(AppObject().Status, 0);
    }
}

}  // namespace
}  // namespace pelmo::test
