// The model text pasted into the map with Shift+Y (copied with Ctrl+Y): a node every pasted
// link of which was refused stays behind alone and is told so, and a control rule the project
// holds already is refused and logged as an element of a name in use is. The status line says
// what the paste did: all pasted, some refused, nothing pasted.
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
#include "shell/qt/mdi_main.h"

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

// Names the controls file reads as words of its own (GLOBAL, the words of the rules) are
// refused and logged, as the node and link editors refuse them, whatever the element's kind
// and the name's case; the rest is taken and File > Save writes it.
TEST_F(ModelTextPasteTest, NamesTheFilesReadAsTheirOwnWordsAreRefusedAndLogged) {
    const std::string place = "<XCOORD>1000</XCOORD><YCOORD>2000</YCOORD><ZCOORD>5</ZCOORD>";
    const std::string pipe =
        "<DIAMETER>100</DIAMETER><LENGTH>10</LENGTH><ROUGHNESS>0.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS>"
        "<CV>False</CV><CLOSABLE>False</CLOSABLE><COMMENT></COMMENT>";
    const std::string lines[] = {
        "<NODE><LABEL>GLOBAL</LABEL>" + place + "<COMMENT></COMMENT></NODE>",
        "<NODE><LABEL>NG</LABEL>" + place + "<COMMENT></COMMENT></NODE>",
        "<DEMAND><NODEID>Above</NODEID>" + place + "<AVGDEMAND>1</AVGDEMAND></DEMAND>",
        "<TANK><NODEID>time</NODEID>" + place +
            "<TYPE>1</TYPE><INITLEVEL>1</INITLEVEL><COMMENT></COMMENT></TANK>",
        "<LINK><LABEL>If</LABEL><NODE1>NG</NODE1><NODE2>J01</NODE2>" + pipe + "</LINK>",
        "<VALVE><LABEL>OPEN</LABEL><TYPE>PRV</TYPE><NODE1>NG</NODE1><NODE2>J02</NODE2><DIAMETER>100</"
        "DIAMETER>"
        "<SETTING>30</SETTING></VALVE>",
        "<LINK><LABEL>LG</LABEL><NODE1>NG</NODE1><NODE2>J01</NODE2>" + pipe + "</LINK>"};
    std::string model = "<MODEL>\r\n";
    for (const std::string& line : lines) model += line + "\r\n";
    PutModelOnClipboard(model + "</MODEL>");
    for (int i = 0; i < 5; ++i) PushMessageAnswer(messages_, vbYes);
    KeyOnMap(Qt::ShiftModifier);
    const std::string node = " cannot be used: the controls file reads ";
    const std::vector<std::string> told = {"Node name \"GLOBAL\"" + node + "GLOBAL as a word of its own",
                                           "Node name \"Above\"" + node + "Above as a word of its own",
                                           "Node name \"time\"" + node + "time as a word of its own",
                                           "Link name \"If\"" + node + "If as a word of its own",
                                           "Link name \"OPEN\"" + node + "OPEN as a word of its own"};
    ASSERT_EQ(messages_.size(), told.size());
    const std::string log = Log();
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_NE(messages_[i].find(told[i]), std::string::npos) << messages_[i];
        EXPECT_NE(log.find("- " + told[i]), std::string::npos) << told[i] << "\n" << log;
    }
    for (const char* name : {"GLOBAL", "ABOVE", "TIME"}) EXPECT_EQ(FindNodeIndex(name), 0) << name;
    for (const char* name : {"IF", "OPEN"}) EXPECT_EQ(FindLinkIndex(name), 0) << name;
    EXPECT_GT(FindNodeIndex("NG"), 0);
    EXPECT_GT(FindLinkIndex("LG"), 0);
    // What was taken is saved: the save's reading back finds no name it reads otherwise.
    ASSERT_TRUE(ProjectModified);
    Menu("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(messages_.size(), told.size());
    EXPECT_NE(ReadFileBytes(dir_ / "TOWN.BAS").find("\r\nLG "), std::string::npos);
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

// The status line after the paste: the model pasted; pasted but for what was refused; nothing
// pasted, as every element was refused (the project's own model text) or as the clipboard held
// no model.
TEST_F(ModelTextPasteTest, TheStatusLineSaysWhetherAllSomeOrNothingWasPasted) {
    auto node = [](const char* name) {
        return std::string("<NODE><LABEL>") + name +
               "</LABEL><XCOORD>1000</XCOORD><YCOORD>2000</YCOORD><ZCOORD>5</ZCOORD><COMMENT></COMMENT>"
               "</NODE>\r\n";
    };
    struct Case {
        const char* what;
        std::string model;  // "" for the project's own, copied with Ctrl+Y
        int refusals;
        bool added;
        std::string status;
    } cases[] = {
        {"all taken", "<MODEL>\r\n" + node("NX1") + "</MODEL>", 0, true,
         "Model in clipboard is pasted in this model"},
        {"one refused", "<MODEL>\r\n" + node("J01") + node("NX2") + "</MODEL>", 1, true,
         "Part of the model in clipboard is pasted in this model: 1 refused, see the log book"},
        {"every element refused", "", 1, false,
         "Nothing was pasted: every element of the model in clipboard was refused, see the log book"},
        {"no model", "no model at all", 0, false,
         "Nothing was pasted: the clipboard holds no elements of a model"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t nodes = NodeCount;
        if (c.model.empty())
            KeyOnMap(Qt::ControlModifier);
        else
            PutModelOnClipboard(c.model);
        ProjectModified = false;
        messages_.clear();
        // The first refusal answered No: the rest go to the log book only.
        for (int i = 0; i < c.refusals; ++i) PushMessageAnswer(messages_, vbNo);
        KeyOnMap(Qt::ShiftModifier);
        EXPECT_EQ(int(messages_.size()), c.refusals);
        EXPECT_EQ(main_->StatusText(), c.status);
        EXPECT_EQ(NodeCount > nodes, c.added);
        EXPECT_EQ(ProjectModified, c.added);
    }
    ProjectModified = false;
}

}  // namespace
}  // namespace pelmo::test
