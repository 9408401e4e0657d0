// Page set-up, extra print text and the print and copy commands on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/folders.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/project_printer.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/print_text_form.h"
#include "shell/qt/printer_commands.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class ProjectPrintingTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ModalScript::Clear();
        ModalScript::ClearShown();
        std::error_code ec;
        fs::remove(fs::path(UserSettingsDir()) / "printer.cfg", ec);
        PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName);
        PrinterPort::Current().SetOrientation(1);
        CreatePrinterSettings(PrinterFacts{}, "");
        DialogCancelled = false;
    }
    void TearDown() override {
        UnloadPageForm();
        PrinterSettings.reset();
        ModalScript::Clear();
        ShellTest::TearDown();
    }
    ScopedQtUi ui_;
};

TEST_F(ProjectPrintingTest, PageSetupStoresChoicesAndKeepsBadMarginsOut) {
    PageForm form;
    EXPECT_GE(form.cboPrinterName->findText(PrinterPort::kPdfPrinterName), 0);
    EXPECT_TRUE(form.Units[1]->isChecked());
    EXPECT_EQ(FromQ(form.Text1[3]->text()), "2.54");

    // Switching to inches converts the margins shown; the stored ones wait for Apply or OK.
    form.Units_Click(0);
    EXPECT_TRUE(PrinterSettings->MarginSI());
    EXPECT_EQ(FromQ(form.Text1[3]->text()), "1");

    // Margins wider than the page: refused, nothing stored, the dialog stays.
    form.Text1[1]->setText("100");
    ModalScript::PushMsgBoxAnswer(vbOK);
    form.cmdOK_Click();
    EXPECT_EQ(ModalScript::Shown().size(), 1u);
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 1.27f);
    EXPECT_TRUE(PrinterSettings->MarginSI());

    // Landscape turns the extra text off; an empty copies box becomes 1.
    form.Text1[1]->setText("0.75");
    form.Text1[0]->setText("  Header  ");
    form.WithText->setChecked(true);
    form.optOrientation_Click(1);
    EXPECT_FALSE(form.WithText->isEnabled());
    form.txtNumCopies->setText("");
    form.cmdApply_Click();
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 0.75f);
    EXPECT_EQ(PrinterSettings->PrintTitle, "Header");
    EXPECT_EQ(PrinterSettings->Orientation, 2);
    EXPECT_FALSE(PrinterSettings->WithTextValue);
    EXPECT_EQ(PrinterSettings->Copies, 1);
    EXPECT_EQ(PrinterSettings->DeviceName, PrinterPort::kPdfPrinterName);
}

TEST_F(ProjectPrintingTest, MarginsShowAndReadWithTheRegionalDecimalSymbol) {
    test::ScopedRegional comma(test::CommaSymbols());
    PageForm form;
    EXPECT_EQ(FromQ(form.Text1[1]->text()), "1,27");
    form.Units_Click(0);
    EXPECT_EQ(FromQ(form.Text1[3]->text()), "1");
    EXPECT_EQ(FromQ(form.Text1[1]->text()), "0,5");
    form.Text1[1]->setText("0,25");
    form.cmdApply_Click();
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 0.25f);
}

// A margin that is no number is refused by its box, with why, and nothing is stored; under
// either decimal symbol a margin typed with a point or a comma is read.
TEST_F(ProjectPrintingTest, AMarginThatIsNoNumberIsRefusedByItsBox) {
    for (const auto& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional regional(symbols);
        PageForm form;
        std::vector<std::string> messages;
        form.Text1[2]->setText("1.2.3");
        ModalScript::Push([&messages](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            messages.push_back(box ? FromQ(box->text()) : "not a message box");
            d->reject();
        });
        form.cmdApply_Click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Right: \"1.2.3\"", 0), 0u) << messages[0];
        EXPECT_EQ(FromQ(form.Text1[2]->text()), "1.2.3");
        EXPECT_FLOAT_EQ(PrinterSettings->MarginRight, 1.27f);
        for (const char* typed : {"0.5", "0,5"}) {
            form.Text1[2]->setText(typed);
            form.cmdApply_Click();
            EXPECT_FLOAT_EQ(PrinterSettings->MarginRight, 0.5f) << typed;
        }
        EXPECT_EQ(ModalScript::Pending(), 0);
        PrinterSettings->MarginRight = 1.27f;
    }
}

// A margin typed and then a click on the other unit: the typed value goes with the unit,
// converted (and back again as typed), under either decimal symbol; a box that holds no
// number keeps its text. Cancel keeps neither the margins nor the unit; OK keeps both.
TEST_F(ProjectPrintingTest, AMarginTypedSurvivesTheUnitsSwitchConvertedAndCancelKeepsNothing) {
    const struct {
        const char* typed;  // in centimetres, then shown in inches
        const char* inches;
        bool comma;
    } cases[] = {{"2.54", "1", false},      {"0.762", "0.3", false}, {"5", "1.968504", false},
                 {"1,27", "0,5", true},     {"3,81", "1,5", true},   {"0", "0", false},
                 {"1.2.3", "1.2.3", false}, {"", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        test::ScopedRegional regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        ModalScript::Push([&c](QDialog* d) {
            auto* form = qobject_cast<PageForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Text1[1]->setText(c.typed);
            form->Units[0]->click();
            EXPECT_EQ(FromQ(form->Text1[1]->text()), c.inches);
            EXPECT_EQ(FromQ(form->Text1[2]->text()), c.comma ? "0,5" : "0.5");
            form->Units[1]->click();
            EXPECT_EQ(FromQ(form->Text1[1]->text()), c.typed);
            form->Units[0]->click();
            form->cmdCancel->click();
        });
        std::string header;
        std::array<float, 5> margins{};
        EXPECT_FALSE(SetPrintOptions(true, header, margins));
        EXPECT_TRUE(PrinterSettings->MarginSI());
        EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 1.27f);
        EXPECT_FLOAT_EQ(PrinterSettings->MarginRight, 1.27f);
    }
    // OK keeps the margin typed, in the unit chosen after it.
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<PageForm*>(d);
        form->Text1[1]->setText("3.81");
        form->Units[0]->click();
        form->cmdOK->click();
    });
    std::string header;
    std::array<float, 5> margins{};
    ASSERT_TRUE(SetPrintOptions(true, header, margins));
    EXPECT_FALSE(PrinterSettings->MarginSI());
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 1.5f);
    EXPECT_FLOAT_EQ(PrinterSettings->MarginRight, 0.5f);
    EXPECT_NEAR(margins[1], 1.5 / PrinterPort::Current().PrintableWidthInches(), 1e-5);
}

TEST_F(ProjectPrintingTest, SetPrintOptionsGivesMarginsAsPageFractions) {
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<PageForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Units_Click(0);
        form->Text1[1]->setText("1");
        form->cmdOK_Click();
    });
    std::string header;
    std::array<float, 5> margins{};
    ASSERT_TRUE(SetPrintOptions(true, header, margins));
    const double w = PrinterPort::Current().PrintableWidthInches();
    EXPECT_NEAR(margins[1], 1 / w, 1e-5);
    // Cancelled: nothing handed over.
    ModalScript::Push([](QDialog* d) { qobject_cast<PageForm*>(d)->cmdCancel_Click(); });
    EXPECT_FALSE(SetPrintOptions(true, header, margins));
}

// Margins that do not fit the page, as the print command's page set-up refuses them: the
// message names the box and what it may hold in the dialog's unit, the box gets the focus
// and keeps the typed text, nothing is stored; margins that fit are then taken.
TEST_F(ProjectPrintingTest, MarginsThatDoNotFitNameTheBoxAndItsLimit) {
    // The page as the dialog has chosen it.
    double w = 0, h = 0;
    // What a side holds once an inch is left to print on.
    auto limit = [](double inches) {
        return RegionalNumberText(std::floor((inches - 1) * 2.54 * 100 + 1e-9) / 100);
    };
    std::vector<std::string> messages;
    auto answer = [&messages] {
        ModalScript::Push([&messages](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            messages.push_back(box ? FromQ(box->text()) : "not a message box");
            d->reject();
        });
    };
    bool focused = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<PageForm*>(d);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Units[1]->isChecked());
        w = PrinterPort::Current().PrintableWidthInches();
        h = PrinterPort::Current().PrintableHeightInches();
        form->Text1[3]->setText("80");
        answer();
        form->cmdOK_Click();
        EXPECT_TRUE(form->isVisible());
        focused = form->Text1[3]->hasFocus() || !form->isActiveWindow();
        EXPECT_EQ(FromQ(form->Text1[3]->text()), "80");
        form->Text1[3]->setText("2");
        form->Text1[1]->setText("15");
        form->Text1[2]->setText("15");
        answer();
        form->cmdOK_Click();
        form->Text1[1]->setText("2.5");
        form->Text1[2]->setText("2.5");
        form->cmdOK_Click();
    });
    std::string header;
    std::array<float, 5> margins{};
    ASSERT_TRUE(SetPrintOptions(true, header, margins));
    EXPECT_TRUE(focused);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "Invalid page margins\nTop: type a number from 0 to " + limit(h) +
                  " centimeters, so that 2.54 centimeters of the printable height of the page is "
                  "left to print on.");
    EXPECT_EQ(messages[1], "Invalid page margins\nLeft and Right together: at most " + limit(w) +
                               " centimeters, so that 2.54 centimeters of the printable width of the page is "
                               "left to print on.");
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 2.5f);
    EXPECT_NEAR(margins[1], 2.5 / 2.54 / w, 1e-5);
}

TEST_F(ProjectPrintingTest, ExtraTextDialogWritesTheFile) {
    const fs::path dir = test::MakeTempDir("text");
    AppObject().Files().SetPath(dir.string());
    TitleLines(1) = "Town";
    PrtFileForm form;
    EXPECT_EQ(FromQ(form.Text1[0]->text()), "Town");
    EXPECT_EQ(FromQ(form.Text1[1]->text()), "");
    form.Text1[9]->setText("last");
    form.OK_Click();
    EXPECT_FALSE(DialogCancelled);
    const std::string bytes = test::ReadFileBytes(dir / "PrtFile.bin");
    ASSERT_EQ(bytes.size(), 800u);
    EXPECT_EQ(bytes.substr(720, 4), "last");
    PrtFileForm again;
    again.Cancel_Click();
    EXPECT_TRUE(DialogCancelled);
}

TEST_F(ProjectPrintingTest, PrintAndCopyPressTheWindowsOwnButtons) {
    QWidget window;
    auto* print = new QPushButton(&window);
    print->setObjectName("PrintButton");
    int printed = 0;
    QObject::connect(print, &QPushButton::clicked, [&] { ++printed; });
    PrintActiveForm(&window);
    CopyActiveForm(&window);  // no ClipButton: passed over
    PrintActiveForm(nullptr);
    EXPECT_EQ(printed, 1);
}

}  // namespace
