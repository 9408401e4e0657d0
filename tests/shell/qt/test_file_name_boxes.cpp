// The file-name boxes of File > Save As and of File > Open's project dialog ("Modified
// Project"), reached through the menus: a paste holding a character their key filter refuses
// is refused as the key is, naming the box, and the box keeps its text; a name that reaches
// OK holding one all the same (an input method, a drop) is refused naming the box it stands
// in, and no file is written and no name stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <utility>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class FileNameBoxesTest : public ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        pro_ = ReadFileBytes(dir_ / "TOWN.PRO");
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ProjectWindowsTest::TearDown();
    }
    // Ctrl+V into the box, its text selected as a click into it selects it.
    static void Paste(QLineEdit* box, const std::string& text) {
        QGuiApplication::clipboard()->setText(ToQ(text));
        box->setFocus();
        box->selectAll();
        PressKey(box, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    }
    // The paste and the typed key refused alike, the box as it was, the paste told naming it.
    void ExpectRefused(QLineEdit* box, const std::string& caption, const std::string& pasted,
                       const std::string& refused) {
        SCOPED_TRACE(caption);
        const QString before = box->text();
        AnswerMessage(vbOK);
        const std::size_t said = messages_.size();
        Paste(box, pasted);
        EXPECT_EQ(box->text(), before);
        ASSERT_EQ(messages_.size(), said + 1);
        EXPECT_EQ(messages_.back(), caption + ": a file name holds no " + refused +
                                        ", and the paste does. Nothing was pasted.");
        box->setFocus();
        box->deselect();
        box->setCursorPosition(int(box->text().size()));
        PressKey(box, Qt::Key_Semicolon, Qt::NoModifier, ";");
        EXPECT_EQ(box->text(), before);
    }
    std::string pro_;
};

TEST_F(FileNameBoxesTest, SaveAsRefusesTheNameInTheBoxItWasTypedInAndStoresNone) {
    ModalScript::Push([this](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        for (const auto& [box, caption] : {std::pair{form->BasisBox, "Basic data file"},
                                           {form->ProjectBox, "Project file"},
                                           {form->SturingBox, "Controls file"},
                                           {form->CoordBox, "Coordinates file"}})
            ExpectRefused(box, caption, "X;Y", "\";\"");
        ExpectRefused(form->PumpBox, "Curves file", "my pumps.v2", "\" \" \".\"");
        // A name holding one all the same: OK is refused, naming the box; Cancel stores none.
        form->BasisBox->setText("X;Y");
        AnswerMessage(vbOK);
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages_.back(),
                  "Basic data file: the name \"X;Y\" holds \";\", which a file name cannot hold. "
                  "Type another name.");
        form->Cancel->click();
    });
    Choose("mnuFile", "mnuFileSaveAs");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << Messages();
    EXPECT_EQ(AppObject().Files().BASfile, "TOWN.BAS");
    // The next save writes the project file as it was.
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified) << Messages();
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.PRO"), pro_);
    EXPECT_FALSE(fs::exists(dir_ / "X;Y.BAS"));
}

TEST_F(FileNameBoxesTest, TheProjectDialogsModifiedProjectRefusesTheNameAndWritesNothing) {
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push([this](QDialog* d) {
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        form->mnuPopOpen[1]->trigger();
        ASSERT_TRUE(form->WaterQuaBox->isEnabled());
        ExpectRefused(form->WaterQuaBox, "Water quality file", "Q;W", "\";\"");
        ExpectRefused(form->FileBox, "Project file", "A:B", "\":\"");
        form->WaterQuaBox->setFocus();
        form->WaterQuaBox->setText("Q;W");
        AnswerMessage(vbOK);
        form->cmdOpen->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages_.back(),
                  "Water quality file: the name \"Q;W\" holds \";\", which a file name cannot "
                  "hold. Type another name.");
        form->cmdCancel->click();
    });
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << Messages();
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().WQIfile, "TOWN.WQI");
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.PRO"), pro_);
    EXPECT_FALSE(fs::exists(dir_ / "Q;W.WQI"));
    EXPECT_FALSE(fs::exists(dir_ / "Q"));
}

}  // namespace
}  // namespace pelmo::test
