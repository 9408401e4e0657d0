// The model text pasted into the map with Shift+Y (copied with Ctrl+Y): a node every pasted
// link of which was refused stays behind alone and is told so, and a control rule the project
// holds already is refused and logged as an element of a name in use is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "files/model_clip.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"

namespace pelmo::test {
namespace {

class ModelTextPasteTest : public MapEditWindowBase {
protected:
    // A key on the map picture, as the window system delivers it.
    void KeyOnMap(Qt::KeyboardModifiers mods) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, mods, mods == Qt::ShiftModifier ? "Y" : "\x19");
        QApplication::sendEvent(form_->Map, &press);
        QCoreApplication::processEvents();
    }
    std::string Log() const { return ReadFileBytes(dir_ / "TOWN.log"); }
    ScopedMemoryClipboard clipboard_;
    std::vector<std::string> messages_;
};

TEST_F(ModelTextPasteTest, ANodeWhosePastedLinksWereAllRefusedIsToldToStandAlone) {
    PutModelOnClipboard(
        "<MODEL>\r\n"
        "<NODE><LABEL>NA</LABEL><XCOORD>1000</XCOORD><YCOORD>2000</YCOORD><ZCOORD>5</ZCOORD>"
        "<COMMENT></COMMENT></NODE>\r\n"
        "<NODE><LABEL>NB</LABEL><XCOORD>1010</XCOORD><YCOORD>2010</YCOORD><ZCOORD>5</ZCOORD>"
        "<COMMENT></COMMENT></NODE>\r\n"
        "<LINK><LABEL>L7</LABEL><NODE1>NA</NODE1><NODE2>NB</NODE2><DIAMETER>100</DIAMETER>"
        "<LENGTH>1E-46</LENGTH><ROUGHNESS>0.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV>"
        "<CLOSABLE>False</CLOSABLE><COMMENT></COMMENT></LINK>\r\n"
        "<LINK><LABEL>L8</LABEL><NODE1>NA</NODE1><NODE2>NB</NODE2><DIAMETER>1E30</DIAMETER>"
        "<LENGTH>10</LENGTH><ROUGHNESS>0.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV>"
        "<CLOSABLE>False</CLOSABLE><COMMENT></COMMENT></LINK>\r\n"
        "<LINK><LABEL>L9</LABEL><NODE1>NA</NODE1><NODE2>J01</NODE2><DIAMETER>100</DIAMETER>"
        "<LENGTH>10</LENGTH><ROUGHNESS>0.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV>"
        "<CLOSABLE>False</CLOSABLE><COMMENT></COMMENT></LINK>\r\n"
        "</MODEL>");
    for (int i = 0; i < 3; ++i) PushMessageAnswer(messages_, vbYes);
    KeyOnMap(Qt::ShiftModifier);
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_NE(messages_[0].find("L7"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[1].find("L8"), std::string::npos) << messages_[1];
    EXPECT_NE(messages_[2].find("Node NB stays in the network without a link: its pasted links L7, L8 were "
                                "refused."),
              std::string::npos)
        << messages_[2];
    // Kept, as every element the paste could take: the user connects or deletes it.
    EXPECT_GT(FindNodeIndex("NB"), 0);
    EXPECT_GT(FindLinkIndex("L9"), 0);
    EXPECT_NE(Log().find("Node NB stays in the network without a link"), std::string::npos) << Log();
    ProjectModified = false;
}

TEST_F(ModelTextPasteTest, TheProjectsOwnModelTextPastedIntoItAddsNoRuleTwice) {
    ASSERT_EQ(ControlRules.UBound(), 3);
    KeyOnMap(Qt::ControlModifier);
    ProjectModified = false;
    // The first refusal answered No: the rest go to the log book only.
    PushMessageAnswer(messages_, vbNo);
    KeyOnMap(Qt::ShiftModifier);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(ControlRules.UBound(), 3);
    EXPECT_FALSE(ProjectModified);
    const std::string log = Log();
    for (int32_t i = 1; i <= 3; ++i) {
        const std::string told =
            "Control rule " + ControlRules(i).RuleText.Trimmed() + " is in the project already";
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
    }
}

// The sample's river pump copied from another project (its names prefixed) into one whose
// library holds no such curve, a reservoir of a volume curve the library lacks and a rule
// naming a node as a link: each refused with why and logged, nothing of them added; the rest
// of the text is taken.
TEST_F(ModelTextPasteTest, ElementsNamingWhatTheProjectLacksAreRefusedAndLogged) {
    PutModelOnClipboard(
        "<MODEL>\r\n"
        "<NODE><LABEL>NB</LABEL><XCOORD>1000</XCOORD><YCOORD>2000</YCOORD><ZCOORD>5</ZCOORD>"
        "<COMMENT></COMMENT></NODE>\r\n"
        "<TANK><NODEID>TV</NODEID><XCOORD>1020</XCOORD><YCOORD>2020</YCOORD><ZCOORD>0</ZCOORD><TYPE>3</TYPE>"
        "<INITLEVEL>1</INITLEVEL><CURVEID>2</CURVEID><MINVOLUME>0</MINVOLUME><COMMENT></COMMENT></TANK>\r\n"
        "<LINK><LABEL>LB</LABEL><NODE1>NB</NODE1><NODE2>J01</NODE2><DIAMETER>100</DIAMETER>"
        "<LENGTH>10</LENGTH><ROUGHNESS>0.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV>"
        "<CLOSABLE>False</CLOSABLE><COMMENT></COMMENT></LINK>\r\n"
        "<PUMP><LABEL>PPPUMP1</LABEL><NODE1>RIVER</NODE1><NODE2>NB</NODE2><CURVEID>3</CURVEID>"
        "<COMMENT>river pump</COMMENT></PUMP>\r\n"
        "<CONTROL><CONTROLTEXT>LINK NB OPEN AT TIME 8 HOURS</CONTROLTEXT><COMMENT></COMMENT></CONTROL>\r\n"
        "</MODEL>");
    const int32_t rules = ControlRules.UBound();
    for (int i = 0; i < 3; ++i) PushMessageAnswer(messages_, vbYes);
    KeyOnMap(Qt::ShiftModifier);
    ASSERT_EQ(messages_.size(), 3u);
    const std::string more = "\nWould you like to see next error messages?";
    EXPECT_EQ(
        messages_[0],
        "TV: volume curve 2 is not in the project's pump and hydrant library (TOWN.PHF); the calculation "
        "takes no reservoir without its curve." +
            more);
    EXPECT_EQ(messages_[1],
              "PPPUMP1: pump curve 3 is not in the project's pump and hydrant library (TOWN.PHF); the "
              "calculation takes no pump without its curve." +
                  more);
    EXPECT_EQ(
        messages_[2],
        "Control rule LINK NB OPEN AT TIME 8 HOURS can not be added: NB is no link of the network." + more);
    EXPECT_EQ(FindNodeIndex("TV"), 0);
    EXPECT_EQ(FindLinkIndex("PPPUMP1"), 0);
    EXPECT_GT(FindLinkIndex("LB"), 0);
    EXPECT_EQ(ControlRules.UBound(), rules);
    const std::string log = Log();
    for (const char* told :
         {"- TV: volume curve 2", "- PPPUMP1: pump curve 3", "- Control rule LINK NB OPEN"})
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
    ProjectModified = false;
}

}  // namespace
}  // namespace pelmo::test
