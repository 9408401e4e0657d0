#pragma once
// The calculation settings dialog and Calculate > Start, whose tests stand in more than one
// file: the workbench started on a copy of the sample without its engine settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "calc/calc_test_util.h"
#include "files/project.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/form_arrays.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "support/workbench_test.h"
#include "tables/qt/report_form.h"

namespace pelmo::test {

namespace fs = std::filesystem;

class HydrFormTest : public CalcTest {
protected:
    // A box's text as it shows it.
    static std::string Text(const QLineEdit* box) { return FromQ(box->text()); }

    void SetUp() override {
        CalcTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        Shell() = ShellHooks();
        WindowFactories() = FormFactories();
        ModalScript::Clear();
        ModalScript::ClearShown();
        dir_ = CopySampleWithoutEngineSettings("calc");
    }
    void TearDown() override {
        main_.reset();
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        Shell() = ShellHooks();
        WindowFactories() = FormFactories();
        CalcTest::TearDown();
    }
    // Opens the project as the program does when it is named on the command line.
    void OpenProgram(const fs::path& pro) {
        main_ = StartWorkbench(pro.string());
        ASSERT_TRUE(main_);
        ASSERT_EQ(AppObject().Status, 1);
    }
    // Calculate > Start as the user reaches it.
    void StartFromMenu() {
        main_->ApplyMenuState("mnuCalc");
        ASSERT_TRUE(main_->Item("mnuCalcStandard")->isEnabled());
        main_->Item("mnuCalcStandard")->trigger();
    }
    // The recent projects as the opened File menu lists them.
    std::vector<std::string> RecentItems() {
        emit main_->Menu("mnuFile")->aboutToShow();
        std::vector<std::string> items;
        for (QAction* a : main_->Menu("mnuFile")->actions())
            if (a->objectName().startsWith("mnuFileArray") && !a->isSeparator())
                items.push_back(FromQ(a->text()));
        return items;
    }
    // The report windows open, in the order of their slots.
    static std::vector<ReportForm*> OpenReports() {
        std::vector<ReportForm*> reports;
        for (int32_t slot = 0; slot <= ReportFormCount; ++slot)
            if (ReportFormUsed.InRange(slot) && ReportFormUsed[slot] != 0)
                if (ReportForm* r = ReportFormAt(slot)) reports.push_back(r);
        return reports;
    }
    static ReportForm* OpenReport() {
        const std::vector<ReportForm*> reports = OpenReports();
        return reports.empty() ? nullptr : reports.front();
    }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    fs::path dir_;
};

}  // namespace pelmo::test
