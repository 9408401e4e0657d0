// The file-name boxes of File > Save As and of File > Open's project dialog ("Modified
// Project"), reached through the menus: a paste holding a character their key filter refuses
// is refused as the key is, naming the box, and the box keeps its text; a name that reaches
// OK holding one all the same (an input method, a drop) is refused naming the box it stands
// in, and no file is written and no name stored. A control character, pasted or dropped, is
// refused the same way, and a name the disk cannot make is refused before the project file is
// written, with the real reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "support/arriving_text.h"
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
    // Every control character a paste or drop may bring, by each way a text arrives: refused
    // naming the box, the box as it was.
    void ExpectControlRefused(QLineEdit* box, const std::string& caption) {
        const struct {
            std::string text, why;
        } cases[] = {
            {"A\tB", "the text holds a tab, which no key types into this box. Nothing was pasted."},
            {"A\x01"
             "B",
             "the text holds the control character U+0001, which no key types into this box. "
             "Nothing was pasted."},
            {"A\x7F"
             "B",
             "the text holds the control character U+007F, which no key types into this box. "
             "Nothing was pasted."},
            {"A\nB", "a box takes one line; the paste holds more. Nothing was pasted."},
        };
        for (const auto& c : cases)
            for (Arrival way : kEveryArrival) {
                SCOPED_TRACE(caption + ", " + ArrivalName(way) + ", " + c.why.substr(0, 30));
                const QString before = box->text();
                AnswerMessage(vbOK);
                const std::size_t said = messages_.size();
                ASSERT_TRUE(GiveText(box, c.text, way));
                EXPECT_EQ(box->text(), before);
                ASSERT_EQ(messages_.size(), said + 1);
                EXPECT_EQ(messages_.back(), caption + ": " + c.why);
            }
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
        ExpectControlRefused(form->BasisBox, "Basic data file");
        ExpectControlRefused(form->ProjectBox, "Project file");
        // A name holding a tab that reaches OK all the same is refused as well, the tab shown.
        form->BasisBox->setText("A\tB");
        AnswerMessage(vbOK);
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages_.back(),
                  "Basic data file: the name \"A\xB7"
                  "B\" holds a tab, which a file name cannot hold. "
                  "Type another name.");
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
    EXPECT_FALSE(fs::exists(dir_ / "A\tB.BAS"));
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
        ExpectControlRefused(form->WaterQuaBox, "Water quality file");
        ExpectControlRefused(form->FileBox, "Project file");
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

TEST_F(FileNameBoxesTest, ModifiedProjectRefusesANameTheDiskCannotMakeBeforeTheProjectFileIsWritten) {
    const struct {
        std::string name;
        const char* shown;
    } cases[] = {
        {std::string(300, 'Q'),
         "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ\x85"},
        // The name fits, the temporary file the project file's writing makes beside it not.
        {std::string(249, 'R'),
         "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\x85"},
    };
    auto Entries = [this] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push([this, &c](QDialog* d) {
            auto* form = qobject_cast<ProjectForm*>(d);
            ASSERT_NE(form, nullptr);
            form->mnuPopOpen[1]->trigger();
            form->WaterQuaBox->setText(ToQ(c.name));
            AnswerMessage(vbOK);
            form->cmdOpen->click();
            // The dialog stays open on the box, the name as typed.
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->WaterQuaBox->text(), ToQ(c.name));
            form->cmdCancel->click();
        });
        Choose("mnuFile", "mnuFileOpen");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], std::string("Water quality file: \"") + c.shown +
                                    "\" could not be written: the name is too long or not allowed.");
        // The project keeps its water quality and its project file.
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_EQ(AppObject().Files().WQIfile, "TOWN.WQI");
        EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.PRO"), pro_);
    }
    // No file of the name was made, not even a probe's.
    for (const std::string& name : Entries())
        EXPECT_TRUE(name.find("QQQ") == std::string::npos && name.find("RRR") == std::string::npos) << name;
}

}  // namespace
}  // namespace pelmo::test
