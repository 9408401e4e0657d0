// A valve or pump whose two nodes share a point (converted networks hold many) is picked as
// a user picks it: found with Ctrl+F, then Edit > Link > Modify and a click on its mark, a
// little off the point where the pipes end. The choice list offers it among the pipes there,
// and choosing it opens its editor. Every such link x clicks around its point.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/qt/link_form.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/conversions.h"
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

// A coordinates line of the sample with its node moved to x, y.
std::string Moved(std::string xy, const std::string& node, const char* x, const char* y) {
    const std::size_t at = xy.find("\n" + node + " ");
    EXPECT_NE(at, std::string::npos) << node;
    if (at == std::string::npos) return xy;
    const std::size_t end = xy.find('\r', at + 1);
    std::string line = node;
    line.resize(17, ' ');
    line += x;
    line.resize(33, ' ');
    line += y;
    line.resize(49, ' ');
    line += "0";
    xy.replace(at + 1, end - at - 1, line);
    return xy;
}

class LinkPicksAtAPointTest : public test::EditorMapTest {
protected:
    // The sample with PRV1 (J25-J26) and PUMP1 (RIVER-J01) of no length: J26 on J25, where
    // P20 and P40 end and P42 begins; RIVER on J01, where P01 and P21 begin.
    void StartOnFixture() {
        const fs::path dir = SampleCopy("one-point");
        std::string xy = ReadFileBytes(dir / "TOWN.XY");
        xy = Moved(xy, "J26", "1400", "2400");
        xy = Moved(xy, "RIVER", "1000", "2000");
        WriteFileBytes(dir / "TOWN.XY", xy);
        main_.reset();
        dir_ = dir;
        StartOn(dir / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        ASSERT_EQ(NodeX(FindNodeIndex("J26")), NodeX(FindNodeIndex("J25")));
    }
    // Ctrl+F on the map with the name typed and Return: the link is marked.
    void Find(const std::string& name) {
        ModalScript::Push([&](QDialog* d) {
            auto* f = dynamic_cast<frmFind*>(d);
            ASSERT_TRUE(f);
            f->txtFind->setFocus();
            test::TypeOverText(f->txtFind, name);
            test::SendKey(f->txtFind, Qt::Key_Return, "\r");
            if (f->isVisible()) f->cmdCancel->click();
        });
        test::SendKey(form_->Map, Qt::Key_F, "f", Qt::ControlModifier);
        ModalScript::Clear();
    }
    // The choice list, which must offer `name`: its names kept, `name` chosen with Return.
    void ChooseFromList(const std::string& name, std::vector<std::string>& offered) {
        ModalScript::Push([name, &offered](QDialog* d) {
            auto* list = dynamic_cast<frmChoice*>(d);
            if (!list) {
                offered.push_back("(no choice list: " + FromQ(d->windowTitle()) + ")");
                return d->reject();
            }
            for (int i = 0; i < list->lstElements->count(); ++i)
                offered.push_back(FromQ(list->lstElements->item(i)->text()));
            const auto found = list->lstElements->findItems(ToQ(name), Qt::MatchExactly);
            if (found.isEmpty()) return list->reject();
            list->lstElements->setCurrentItem(found.front());
            test::SendKey(list->lstElements, Qt::Key_Return, "\r");
        });
    }
};

TEST_F(LinkPicksAtAPointTest, ALinkOfNoLengthFoundAndClickedOnOpensItsEditor) {
    StartOnFixture();
    std::vector<std::string> faults;
    int picks = 0;
    for (const char* name : {"PRV1", "PUMP1"}) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0);
        for (double radius : {0.0, 0.6, 1.5, 2.5})
            for (int step = 0; step < 8; ++step) {
                Find(name);
                ASSERT_EQ(SelectedLinks.Count(), 1) << name;
                ASSERT_EQ(SelectedLinks.Item(1), name);
                const double angle = step * std::acos(-1.0) / 4 + 0.2;
                const QPointF at =
                    At(LinkNode1(link)) + QPointF(radius * std::cos(angle), radius * std::sin(angle));
                std::vector<std::string> offered;
                ChooseFromList(name, offered);
                std::string opened;
                PickFromEditMenu<LinkForm>("mnuEditLinkModify", at,
                                           [&](LinkForm& f) { opened = FromQ(f.LinkName->text()); });
                ModalScript::Clear();
                ++picks;
                std::string list;
                for (const std::string& n : offered) list += " " + n;
                if (opened != name)
                    faults.push_back(std::string(name) + " clicked " + std::to_string(radius) +
                                     " px off at step " + std::to_string(step) + ": the editor of \"" +
                                     opened + "\" opened; offered" + list);
            }
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << picks << " picks:\n" << all;
}

}  // namespace
}  // namespace pelmo
