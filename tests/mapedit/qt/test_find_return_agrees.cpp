// The find dialog (Ctrl+F on the map) says while a name is typed what Return then does: for
// every node and link name of the sample, typed as it stands, in lower case, with blanks
// before or after it, and cut to its beginning, and for texts of blanks and of no name, the
// live list (or the count under the box) and Return are judged against one reading of the
// name written here: blanks around it dropped, the case of its letters ignored. Return finds
// the element of that name and no other, the live list offers exactly the names beginning
// so, and the element Return finds is among them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "map/qt/map_form.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"

namespace pelmo {
namespace {

// The reading of a typed name: no blanks around it, ASCII letters in upper case.
std::string Reading(const std::string& typed) {
    const std::size_t a = typed.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    std::string key = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

struct Element {
    int kind = 0;  // 1 node, 2 link
    std::string name;
};

class FindReturnAgreesTest : public test::PickWindowBase {
protected:
    std::vector<Element> Elements() const {
        std::vector<Element> all;
        for (int32_t n = 1; n <= NodeCount; ++n) all.push_back({1, CleanString(NodeNames(n), false)});
        for (int32_t l = 1; l <= LinkCount; ++l) all.push_back({2, CleanString(LinkNames(l), false)});
        return all;
    }
};

TEST_F(FindReturnAgreesTest, TheLiveListSaysWhatReturnFinds) {
    const std::vector<Element> elements = Elements();
    ASSERT_GT(elements.size(), 50u);
    std::vector<std::string> texts = {" ", "   ", "  jx", "zz", "j2 x"};
    for (const Element& e : elements) {
        const std::string lower = Lower(e.name);
        for (const std::string& t :
             {e.name, lower, "   " + lower, lower + "  ", " " + e.name + " ", "  " + lower.substr(0, 2)})
            texts.push_back(t);
    }
    std::vector<std::string> faults;
    for (const std::string& typed : texts) {
        const std::string key = Reading(typed);
        // What the reading finds: a node of the name first, then a link; and the names that begin so.
        Element expected;
        std::set<std::string> beginning;
        for (const Element& e : elements) {
            const std::string name = Reading(e.name);
            if (!key.empty() && name == key && (expected.kind == 0 || (expected.kind == 2 && e.kind == 1)))
                expected = e;
            if (!key.empty() && name.compare(0, key.size(), key) == 0) beginning.insert(e.name);
        }
        std::set<std::string> listed;
        std::string said;
        bool stayed = false;
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
        ModalScript::Push([&](QDialog* d) {
            auto* f = dynamic_cast<frmFind*>(d);
            ASSERT_TRUE(f);
            Type(f->txtFind, typed);
            if (!f->fplFind->isHidden())
                for (int i = 0; i < f->fplFind->count(); ++i)
                    listed.insert(FromQ(f->fplFind->item(i)->text()));
            if (!f->lblMatches->isHidden()) said = FromQ(f->lblMatches->text());
            Key(f->txtFind, Qt::Key_Return, Qt::NoModifier, "\r");
            stayed = f->isVisible();
            if (stayed) f->cmdCancel->click();
        });
        ModalScript::PushMsgBoxAnswer(vbOK);  // a name no element has, should Return say so
        Key(form_->Map, Qt::Key_F, Qt::ControlModifier, "f");
        ModalScript::Clear();
        const std::string where = "\"" + typed + "\"";
        // Return.
        const std::string found = SelectedNodes.Count() == 1   ? SelectedNodes.Item(1)
                                  : SelectedLinks.Count() == 1 ? SelectedLinks.Item(1)
                                                               : "";
        if (found != expected.name || (expected.kind == 1) != (SelectedNodes.Count() == 1))
            faults.push_back(where + ": Return found \"" + found + "\", not \"" + expected.name + "\"");
        if (expected.kind == 0 && !stayed) faults.push_back(where + ": Return closed the dialog on no name");
        // The live list: the names themselves when they are few, else their number, else that none begins so.
        const std::size_t n = beginning.size();
        if (n >= 1 && n <= kFindListMax && listed != beginning)
            faults.push_back(where + ": the list offers " + std::to_string(listed.size()) +
                             " names, not the " + std::to_string(n) + " that begin with it");
        if (n > kFindListMax && said.rfind(std::to_string(n) + " names begin with", 0) != 0)
            faults.push_back(where + ": said \"" + said + "\" for " + std::to_string(n) + " names");
        if (n == 0 && !key.empty() && said.rfind("No node or link name begins with", 0) != 0)
            faults.push_back(where + ": said \"" + said + "\" where no name begins so");
        // What Return finds is offered.
        if (expected.kind != 0 && !listed.count(expected.name) && n <= kFindListMax)
            faults.push_back(where + ": Return finds " + expected.name + ", which the list does not offer");
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << texts.size() << " texts:\n" << all;
}

}  // namespace
}  // namespace pelmo
