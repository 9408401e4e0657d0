// A value typed into the link editor and OK, then the value it showed typed back and OK,
// leaves the link as it was: its status too, where the controls file closes or opens it, a
// diameter of 1 mm or less shuts it, or rules name it. Every box and tick of the editor, on
// every link whose files hold a status, a setting or a closed state, reached as a user does
// (Edit > Link > Modify, a click on the link); the oracle is the saved files' bytes against a
// plain open and save of the same files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/qt/link_form.h"
#include "map/qt/map_form.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// The text with `from` replaced once by `to`; the test fails when it is not there.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::map<std::string, std::string> FilesOf(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

// The links whose files hold a state of their own: a valve and a pump the controls file
// closes, pipes of each kind closed there, a pipe of 0.5 mm the controls file opens, a pipe
// and a pump the rules name, and pipes of each kind with nothing said of them.
const char* const kLinks[] = {"PRV1", "PUMP1", "P23", "P28", "P42", "P07", "P12", "P10", "P41", "P05"};

class LinkFormPutBackTest : public test::EditorMapTest {
protected:
    // The sample with those states written into its files.
    fs::path Fixture(const char* hint) {
        const fs::path dir = SampleCopy(hint);
        std::string stf = ReadFileBytes(dir / "TOWN.STF");
        stf = Replaced(stf, "P23  CLOSED \r\n",
                       "P23  CLOSED \r\nPRV1  CLOSED \r\nPUMP1  CLOSED \r\nP28  CLOSED \r\n"
                       "P42  CLOSED \r\nP07  OPEN \r\n");
        WriteFileBytes(dir / "TOWN.STF", stf);
        std::string bas = ReadFileBytes(dir / "TOWN.BAS");
        bas = Replaced(bas, "P07 J08 J09 110 ", "P07 J08 J09 0.5 ");
        WriteFileBytes(dir / "TOWN.BAS", bas);
        return dir;
    }
    void StartOnFolder(const fs::path& dir) {
        main_.reset();
        dir_ = dir;
        StartOn(dir / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        // Questions (a rename reaching the rules) are answered as answer_ says, else with
        // their default, and kept.
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                said_.push_back(FromQ(box->text()));
                if (QAbstractButton* b = box->button(answer_)) return b->click();
                if (QAbstractButton* b = box->defaultButton()) return b->click();
            }
            d->reject();
        });
    }
    // The editor of the link named `name`, reached by Edit > Link > Modify and a click on
    // its middle; `work` gets it.
    bool EditLink(const std::string& name, const std::function<void(LinkForm&)>& work) {
        const int32_t link = FindLinkIndex(name);
        if (link < 1) {
            ADD_FAILURE() << name << " is gone";
            return false;
        }
        const int before = shown_;
        PickFromEditMenu<LinkForm>("mnuEditLinkModify", (At(LinkNode1(link)) + At(LinkNode2(link))) / 2,
                                   work);
        return shown_ == before + 1;
    }
    // Each box and tick of the editor shown for the link.
    static std::vector<QWidget*> FieldsOf(LinkForm& f) {
        std::vector<QWidget*> fields;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 f.LinkName, f.Name1, f.Name2, f.Diam, f.Lgth, f.Rc, f.PVc, f.VSet, f.Vpv, f.Comment,
                 f.BulkCoeff, f.BulkCoeffCom, f.WallCoeff, f.WallCoeffCom, f.chkValve, f.chkClosed})
            if (w && w->isVisibleTo(&f) && w->isEnabled()) fields.push_back(w);
        return fields;
    }
    // What the field shows; "1"/"0" for a tick.
    static std::string Shown(QWidget* w) {
        if (auto* box = qobject_cast<QLineEdit*>(w)) return FromQ(box->text().trimmed());
        return static_cast<QCheckBox*>(w)->isChecked() ? "1" : "0";
    }
    static void Put(QWidget* w, const std::string& text) {
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            box->setFocus();
            box->selectAll();
            if (text.empty()) test::SendKey(box, Qt::Key_Delete);
            test::TypeOverText(box, text);
        } else {
            static_cast<QCheckBox*>(w)->click();
        }
    }
    // The field of that name in the editor now open.
    static QWidget* Named(LinkForm& f, const std::string& name) {
        for (QWidget* w : FieldsOf(f))
            if (FromQ(w->objectName()) == name) return w;
        return nullptr;
    }

    // The link's field typed to `other` and OK; when OK took it, the editor opened again on
    // the link (by its new name after a rename) and the value it showed typed back, and OK.
    void TypeAndPutBack(const std::string& link, const std::string& field, const std::string& other) {
        std::string was, nameAfter = link;
        bool taken = false;
        const std::string where = link + "/" + field + " typed \"" + other + "\"";
        const int32_t statusBefore = LinkStatus(FindLinkIndex(link));
        EditLink(link, [&](LinkForm& f) {
            QWidget* w = Named(f, field);
            if (!w) return;
            was = Shown(w);
            if (qobject_cast<QLineEdit*>(w) && was == other) return;
            Put(w, other);
            if (field == FromQ(f.LinkName->objectName())) nameAfter = other;
            f.OK->click();
            taken = !f.isVisible();
        });
        if (!taken) return;  // refused: nothing stored, as the bytes show
        ++putBack_;
        EditLink(nameAfter, [&](LinkForm& f) {
            QWidget* w = Named(f, field);
            ASSERT_TRUE(w) << where;
            Put(w, was);
            f.OK->click();
            EXPECT_FALSE(f.isVisible()) << where << ", then \"" << was << "\" typed back: refused";
        });
        EXPECT_EQ(LinkStatus(FindLinkIndex(link)), statusBefore)
            << where << ", then \"" << was << "\" typed back";
    }

    void Sweep(const std::vector<std::string>& others) {
        for (const char* link : kLinks) {
            std::vector<std::string> fields;
            ASSERT_TRUE(EditLink(link, [&](LinkForm& f) {
                for (QWidget* w : FieldsOf(f)) fields.push_back(FromQ(w->objectName()));
            })) << link;
            for (const std::string& field : fields)
                for (const std::string& other : others) TypeAndPutBack(link, field, other);
        }
    }

    std::vector<std::string> said_;
    QMessageBox::StandardButton answer_ = QMessageBox::NoButton;  // else the default
    int putBack_ = 0;
};

TEST_F(LinkFormPutBackTest, EveryFieldTypedAndPutBackWithOkEachTimeSavesWhatAPlainSaveWrites) {
    const fs::path plain = Fixture("plain");
    StartOnFolder(plain);
    Save();
    const auto expected = FilesOf(plain);

    StartOnFolder(Fixture("swept"));
    // "1" and "0.5" shut a pipe or valve by its diameter; "7" is an ordinary other value.
    Sweep({"1", "0.5", "7"});
    EXPECT_GT(putBack_, 100);
    Save();
    const auto saved = FilesOf(dir_);
    for (const auto& [name, bytes] : expected) {
        const auto other = saved.find(name);
        ASSERT_NE(other, saved.end()) << name;
        EXPECT_EQ(other->second, bytes) << name << " differs from a plain save";
    }
}

// The line after the first line that begins with `start`.
std::string LineAfter(const std::string& text, const std::string& start) {
    std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "(no line begins \"" + start + "\")";
    at = text.find('\n', at + 1);
    const std::size_t end = text.find('\r', at + 1);
    return text.substr(at + 1, end - at - 1);
}

// A link renamed in its editor (Edit > Link > Modify, the name typed over, OK), the rules'
// question answered Yes or No: each comment of the controls file stays after the line of
// its element, under the new name in [INITIAL] whatever the rules, in [CONTROLS] as the
// answer left the rule; the save tells of no comment whose element is gone. Links with a
// closed start only, with a rule only, with both (a pump), a valve and a pipe.
TEST_F(LinkFormPutBackTest, ARenamedLinksControlsCommentsFollowIt) {
    struct Case {
        const char* link;
        QMessageBox::StandardButton answer;
    } cases[] = {{"P23", QMessageBox::Yes}, {"PRV1", QMessageBox::Yes}, {"P28", QMessageBox::Yes},
                 {"P12", QMessageBox::Yes}, {"P12", QMessageBox::No},   {"PUMP1", QMessageBox::Yes},
                 {"PUMP1", QMessageBox::No}};
    for (const Case& c : cases) {
        const fs::path dir = Fixture(c.link);
        std::string stf = ReadFileBytes(dir / "TOWN.STF");
        for (const char* line : {"P23  CLOSED ", "PRV1  CLOSED ", "P28  CLOSED ", "PUMP1  CLOSED "})
            stf = Replaced(stf, std::string(line) + "\r\n",
                           std::string(line) + "\r\n; about " +
                               std::string(line).substr(0, std::string(line).find(' ')) + "\r\n");
        stf = Replaced(stf, "; morning\r\n", "; morning\r\n; about the rule of P12\r\n");
        stf = Replaced(stf, "; empty\r\n", "; empty\r\n; about the rules of PUMP1\r\n");
        WriteFileBytes(dir / "TOWN.STF", stf);
        StartOnFolder(dir);
        answer_ = c.answer;
        const std::string renamed = std::string(c.link) + "X";
        ASSERT_TRUE(EditLink(c.link, [&](LinkForm& f) {
            f.LinkName->setFocus();
            test::TypeOverText(f.LinkName, renamed);
            f.OK->click();
            EXPECT_FALSE(f.isVisible());
        }));
        ASSERT_GT(FindLinkIndex(renamed), 0);
        said_.clear();
        Save();
        const std::string saved = ReadFileBytes(dir / "TOWN.STF");
        const std::string where = std::string(c.link) + (c.answer == QMessageBox::Yes ? " (Yes)" : " (No)");
        for (const char* link : {"P23", "PRV1", "P28", "PUMP1"}) {
            const std::string now = link == std::string(c.link) ? renamed : link;
            EXPECT_EQ(LineAfter(saved, now + "  CLOSED"), std::string("; about ") + link) << where;
        }
        // A rule's comment stays after it, under the name the answer left it.
        for (const std::string rule : {"P12", "PUMP1"}) {
            const bool renamedThere = c.link == rule && c.answer == QMessageBox::Yes;
            EXPECT_EQ(LineAfter(saved, "LINK " + rule + (renamedThere ? "X" : "") + " OPEN"),
                      (rule == "P12" ? "; about the rule of " : "; about the rules of ") + rule)
                << where;
        }
        for (const std::string& text : said_) ADD_FAILURE() << where << ": the save said \"" << text << "\"";
        answer_ = QMessageBox::NoButton;
    }
}

}  // namespace
}  // namespace pelmo
