// A section file added to a project that has none, the way a user adds it: File > Open, the
// project, the arrow beside Open, "Modified Project", a name typed into the file's box, Open.
// The files are made empty and listed in the project file; a water-quality file added so
// takes the water-quality options and the calculation gives its results.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QRadioButton>
#include <filesystem>
#include <string>

#include "editors/qt/quality_forms.h"
#include "model/app_objects.h"
#include "project_windows_test.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class AddingSectionFilesTest : public ProjectWindowsTest {
protected:
    // The sample without its water-quality, reliability and polylines files.
    void WithoutOptionalFiles() {
        std::string pro = ReadFileBytes(dir_ / "TOWN.PRO");
        for (const char* name : {"TOWN.WQI", "TOWN.BRK", "TOWN.CON"}) {
            fs::remove(dir_ / name);
            const std::size_t at = pro.find(name);
            ASSERT_NE(at, std::string::npos) << name;
            pro.erase(at, std::string(name).size());
        }
        WriteFileBytes(dir_ / "TOWN.PRO", pro);
    }
    bool Enabled(const char* menu, const std::string& item) {
        emit main_->Menu(menu)->aboutToShow();
        QAction* action = MenuItem(menu, item);
        return action && action->isEnabled();
    }
};

TEST_F(AddingSectionFilesTest, ModifiedProjectAddsWaterQualityReliabilityAndPolylinesFiles) {
    WithoutOptionalFiles();
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_FALSE(Enabled("mnuEdit", "mnuEditQual"));
    EXPECT_FALSE(Enabled("mnuEdit", "mnuEditContour"));

    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(ProjectDialog([](ProjectForm& form) {
        // The arrow beside Open offers the two ways; the modified one opens the boxes.
        EXPECT_EQ(FromQ(form.mnuPopOpen[0]->text()), "&Original Project");
        EXPECT_EQ(FromQ(form.mnuPopOpen[1]->text()), "&Modified Project");
        EXPECT_FALSE(form.WaterQuaBox->isEnabled());
        form.mnuPopOpen[1]->trigger();
        EXPECT_TRUE(form.WaterQuaBox->isEnabled());
        EXPECT_EQ(FromQ(form.WaterQuaBox->text()), "Enter filename");
        for (QLineEdit* box : {form.WaterQuaBox, form.ReliabilityBox, form.ContourBox}) {
            box->setFocus();
            box->setText("TOWN");
        }
    }));
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << Messages();
    ASSERT_EQ(AppObject().Status, 1);
    for (const char* name : {"TOWN.WQI", "TOWN.BRK", "TOWN.CON"}) {
        EXPECT_TRUE(fs::exists(dir_ / name)) << name;
        EXPECT_NE(ReadFileBytes(dir_ / "TOWN.PRO").find(std::string(name) + "\r\n"), std::string::npos)
            << name;
    }
    EXPECT_TRUE(Enabled("mnuEdit", "mnuEditContour"));
    ASSERT_TRUE(Enabled("mnuEdit", "mnuEditQual"));

    // Edit > Water Quality > Water Quality Options: the water's age.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<QuaOptionsForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(FromQ(form->Option1[3]->text()), "Average age");
        form->Option1[3]->setChecked(true);
        form->OK->click();
    });
    emit main_->Menu("mnuEdit")->aboutToShow();
    Choose("mnuEditQual", "mnuEditQualOptions");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Settings().Qualflag, 2);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_NE(ReadFileBytes(dir_ / "TOWN.WQI").find("AGE"), std::string::npos);

    // Calculate > Start: the results hold the water's age.
    AnswerCalculationDialog();
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Status, 2);
    EXPECT_EQ(AppObject().Settings().Qualflag, 2);
}

}  // namespace
}  // namespace pelmo::test
