// The link editors the way a user reaches them: Edit > Link > Add and two clicks on the map
// open the add-link dialog, Edit > Link > Modify and a click on a link or the link popup's
// Edit open the link editor; the windows' fields by type, their refusals, OK or Cancel; File
// > Save and the bytes on disk; the engine run on the saved project.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_readers.h"
#include "editor_map_test.h"
#include "editor_window_test.h"
#include "editors/curve_tables.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/link_form.h"
#include "editors/qt/link_frm2.h"
#include "engine_results.h"
#include "files/project.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class LinkFormTest : public test::EditorMapTest {
protected:
    QPointF Node(const char* name) const {
        const int32_t n = FindNodeIndex(name);
        EXPECT_GT(n, 0) << name;
        return At(n);
    }
    // Edit > Link > Add, a click on each node; the add-link dialog handed to `work`.
    void AddFromMenu(const char* from, const char* to, std::function<void(LinkFrm2&)> work) {
        Menu("mnuEdit", "mnuEditLinkAdd");
        Click(Node(from));
        ASSERT_TRUE(MapModes().LinkStartPicked);
        OnForm<LinkFrm2>(std::move(work));
        Click(Node(to));
    }
    // Edit > Link > Modify, a click on the middle of the link; the editor handed to `work`.
    void EditFromMenu(const char* name, std::function<void(LinkForm&)> work) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0) << name;
        Menu("mnuEdit", "mnuEditLinkModify");
        EXPECT_TRUE(ChangeLinkMode);
        OnForm<LinkForm>(std::move(work));
        Click((At(LinkNode1(link)) + At(LinkNode2(link))) / 2);
    }
    // The link popup's Edit on the link.
    void EditFromPopup(const char* name, std::function<void(LinkForm&)> work) {
        HighlightLinkIndex = FindLinkIndex(name);
        ASSERT_GT(HighlightLinkIndex, 0) << name;
        main_->LinkPopup_Click();
        ASSERT_TRUE(main_->Item("mnuPopEL")->isEnabled());
        OnForm<LinkForm>(std::move(work));
        main_->Item("mnuPopEL")->trigger();
    }
    // The lines of a section of a saved file, from its head to the next empty line.
    std::string Section(const char* file, const char* head) const {
        const std::string text = File(file);
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return "no " + std::string(head);
        return text.substr(at, text.find("\r\n\r\n", at) - at);
    }
    static std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
    static std::string Text(const QLabel* label) { return FromQ(label->text()); }
    static bool Shown(const QWidget* w) { return w->isVisibleTo(w->window()); }
    // The flow of a link at a step of the results the engine wrote.
    static float Flow(const char* name, int32_t step) {
        VArray<float> v(1, 5);
        const int32_t link = FindLinkIndex(name);
        EXPECT_GT(link, 0) << name;
        if (link > 0) ReadLinkStepResults(link, step, v);
        return v(2);
    }
};

// ---------------------------------------------------------------------------------------
// The add-link dialog

TEST_F(LinkFormTest, APipeDrawnOnTheMapIsCompletedSavedAndCalculated) {
    const int32_t links = LinkCount, pipes = PipeBlockCount();
    const int32_t a = FindNodeIndex("J01"), b = FindNodeIndex("J27");
    const std::string length =
        FormatDecimals(RegionalNumberText(std::hypot(NodeX(a) - NodeX(b), NodeY(a) - NodeY(b))), 1);
    const QPointF middle = (At(a) + At(b)) / 2;
    const QRgb before = form_->Imap.pixel(middle.toPoint());
    AddFromMenu("J01", "J27", [&](LinkFrm2& form) {
        EXPECT_EQ(LinkCount, links + 1);  // the slot of the drawn link
        EXPECT_EQ(FromQ(form.windowTitle()), "Add pipe menu");
        EXPECT_EQ(Text(form.LinkName), "001");
        EXPECT_EQ(FromQ(form.TypeBox->currentText()), "Pipe");
        EXPECT_EQ(form.TypeBox->count(), 9);
        EXPECT_EQ(Text(form.Name1), "J01");
        EXPECT_EQ(Text(form.Name2), "J27");
        EXPECT_EQ(Text(form.Lgth), length);
        EXPECT_EQ(Text(form.Diam), "100");
        EXPECT_EQ(Text(form.Rc), "0.1");
        EXPECT_EQ(Text(form.units1[2]), "mm");  // Darcy-Weisbach
        EXPECT_EQ(Text(form.PVc), "0");
        EXPECT_TRUE(Shown(form.chkValve));
        EXPECT_TRUE(Shown(form.chkClosed));  // a controls file is loaded
        EXPECT_FALSE(Shown(form.PumpID));
        EXPECT_FALSE(Shown(form.VSet));
        EXPECT_TRUE(Shown(form.BulkCoeff));  // a chemical is calculated
        EXPECT_EQ(Text(form.BulkCoeff), "-0.5");
        EXPECT_EQ(Text(form.WallCoeff), "-0.1");
        SavePicture(form, "link-frm2-pipe");
        // Typed: capitals, and the blank refused.
        form.LinkName->clear();
        test::TypeOverText(form.LinkName, "da iry");
        EXPECT_EQ(Text(form.LinkName), "DAIRY");
        test::TypeOverText(form.Diam, "150");
        form.Comment->setText("second feed");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(shown_, 1);
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(LinkCount, links + 1);
    const int32_t link = FindLinkIndex("DAIRY");
    EXPECT_EQ(link, pipes + 1);
    EXPECT_EQ(LinkNames(link + 1), "PUMP1");
    EXPECT_EQ(AddedLinkIndex, link);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_NE(form_->Imap.pixel(middle.toPoint()), before);  // drawn on the map

    // The next new link offers the diameter just entered; Cancel gives its slot back.
    AddFromMenu("J02", "J27", [](LinkFrm2& form) {
        EXPECT_EQ(Text(form.LinkName), "001");
        EXPECT_EQ(Text(form.Diam), "150");
        form.Cancel->click();
    });
    EXPECT_EQ(LinkCount, links + 1);
    EXPECT_TRUE(DialogCancelled);
    // The close box too.
    AddFromMenu("J03", "J27", [](LinkFrm2& form) { form.close(); });
    EXPECT_EQ(LinkCount, links + 1);

    EXPECT_FLOAT_EQ(LinkLengths(link), SafeCSng(length));
    Save();
    EXPECT_NE(Section("TOWN.BAS", "[PIPES]").find("\r\nDAIRY J01 J27 150     7"), std::string::npos)
        << Section("TOWN.BAS", "[PIPES]");
    EXPECT_NE(File("TOWN.BAS").find("; second feed"), std::string::npos);
    // The coefficients were the global ones: no record of its own.
    EXPECT_EQ(File("TOWN.WQI").find("DAIRY"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    EXPECT_GT(std::fabs(Flow("DAIRY", 8)), 0.01f);
}

TEST_F(LinkFormTest, APumpAndAValveFromTheTypeListGoToTheEndOfTheirGroups) {
    const int32_t links = LinkCount;
    AddFromMenu("J10", "J15", [](LinkFrm2& form) {
        form.TypeBox->setCurrentIndex(2);
        EXPECT_EQ(FromQ(form.windowTitle()), "Add pump menu");
        EXPECT_EQ(Text(form.Label12), "&Pump No.");
        EXPECT_TRUE(Shown(form.PumpID));
        EXPECT_TRUE(Shown(form.cmdCurves));
        EXPECT_FALSE(Shown(form.Diam));
        EXPECT_FALSE(Shown(form.chkValve));
        ASSERT_EQ(form.PumpID->count(), 1);
        EXPECT_EQ(FromQ(form.PumpID->currentText()).find('1') != std::string::npos, true);
        EXPECT_EQ(CurveToShow, 1);
        form.LinkName->setText("BOOST");
        SavePicture(form, "link-frm2-pump");
        form.OK->click();
    });
    ASSERT_EQ(LinkCount, links + 1);
    EXPECT_EQ(PumpCount, 2);
    EXPECT_EQ(FindLinkIndex("BOOST"), PipeBlockCount() + 2);
    EXPECT_EQ(LinkStatus(FindLinkIndex("BOOST")), kStatusOpen);
    AddFromMenu("J11", "J16", [](LinkFrm2& form) {
        form.TypeBox->setCurrentIndex(7);
        EXPECT_EQ(FromQ(form.windowTitle()), "Add valve menu");
        EXPECT_EQ(Text(form.Units3), "m3/hr");
        EXPECT_EQ(Text(form.VSet), "0");
        EXPECT_EQ(Text(form.Vpv), "0");
        EXPECT_TRUE(Shown(form.Diam));
        EXPECT_FALSE(Shown(form.Lgth));
        form.TypeBox->setCurrentIndex(4);
        EXPECT_EQ(Text(form.Units3), "m head (+MSL)");
        form.TypeBox->setCurrentIndex(8);
        EXPECT_EQ(Text(form.Units3), "");
        form.TypeBox->setCurrentIndex(7);
        form.LinkName->setText("LIMIT");
        test::TypeOverText(form.VSet, "12.5");
        SavePicture(form, "link-frm2-fcv");
        form.OK->click();
    });
    ASSERT_EQ(LinkCount, links + 2);
    EXPECT_EQ(FindLinkIndex("LIMIT"), LinkCount);
    EXPECT_EQ(ValveCount, 2);
    // No hydrant curves: the list stays empty and OK asks for a number.
    AddFromMenu("J12", "J17", [this](LinkFrm2& form) {
        form.TypeBox->setCurrentIndex(3);
        EXPECT_EQ(form.PumpID->count(), 0);
        EXPECT_EQ(form.PumpID->currentIndex(), -1);
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        form.Cancel->click();
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Enter hydrant number.");
    EXPECT_EQ(LinkCount, links + 2);

    Save();
    EXPECT_NE(Section("TOWN.BAS", "[PUMPS]").find("BOOST J10 J15  1 ; "), std::string::npos)
        << Section("TOWN.BAS", "[PUMPS]");
    EXPECT_NE(Section("TOWN.BAS", "[VALVES]")
                  .find("LIMIT            J11              J16               100     FCV  12.5"),
              std::string::npos)
        << Section("TOWN.BAS", "[VALVES]");
}

TEST_F(LinkFormTest, AHazenWilliamsProjectOffersACValueAndTheNewPipeCarriesWater) {
    // The sample under Hazen-Williams: its pipes' roughness as C values.
    main_.reset();
    std::string stf = File("TOWN.STF");
    stf.replace(stf.find("HEADLOSS D-W1"), 13, "HEADLOSS H-W");
    test::WriteFileBytes(dir_ / "TOWN.STF", stf);
    std::string bas = File("TOWN.BAS");
    for (std::size_t at = bas.find("     .1 "); at != std::string::npos; at = bas.find("     .1 ", at))
        bas.replace(at, 8, "     130");
    test::WriteFileBytes(dir_ / "TOWN.BAS", bas);
    StartOn(dir_ / "TOWN.PRO");
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    ASSERT_EQ(HeadLossFormula, 0);
    AddFromMenu("J01", "J02", [](LinkFrm2& form) {
        EXPECT_EQ(Text(form.Rc), "120");
        EXPECT_EQ(Text(form.units1[2]), "C (Hazen-Williams)");
        form.LinkName->setText("TWIN");
        SavePicture(form, "link-frm2-hazen-williams");
        form.OK->click();
    });
    ASSERT_GT(FindLinkIndex("TWIN"), 0);
    Save();
    EXPECT_NE(Section("TOWN.BAS", "[PIPES]").find("TWIN J01 J02 100     100     120"), std::string::npos)
        << Section("TOWN.BAS", "[PIPES]");
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    // A 100 mm pipe beside the 200 mm one between the same nodes carries a fair share.
    const float twin = std::fabs(Flow("TWIN", 8)), main = std::fabs(Flow("P01", 8));
    ASSERT_GT(main, 1);
    EXPECT_GT(twin, 0.05f * main);
}

// ---------------------------------------------------------------------------------------
// The link editor

TEST_F(LinkFormTest, EachKindOpensLaidOutForItsTypeAndTheTypeListRefillsTheFields) {
    struct Case {
        const char* link;
        const char* caption;
        const char* type;
        bool valveBox, valveTicked, closedBox, closedTicked;
    } cases[] = {
        {"P10", "Pipe modification menu", "Pipe", true, true, true, false},
        {"P23", "Pipe modification menu", "Pipe", true, false, true, true},  // closed in the controls file
        {"P42", "Pipe modification menu", "Checkvalve", false, false, false, false},
        {"PUMP1", "Pump modification menu", "Pump", false, false, false, false},
        {"PRV1", "Valve modification menu", "PRV", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EditFromPopup(c.link, [&](LinkForm& form) {
            EXPECT_EQ(FromQ(form.windowTitle()), c.caption);
            EXPECT_EQ(FromQ(form.TypeBox->currentText()), c.type);
            EXPECT_EQ(Shown(form.chkValve), c.valveBox);
            EXPECT_EQ(form.chkValve->isChecked(), c.valveTicked);
            EXPECT_EQ(Shown(form.chkClosed), c.closedBox);
            EXPECT_EQ(form.chkClosed->isChecked(), c.closedTicked);
            form.Cancel->click();
        });
        EXPECT_TRUE(DialogCancelled);
        EXPECT_EQ(HighlightLinkIndex, 0);
    }
    EditFromPopup("PUMP1", [](LinkForm& form) {
        EXPECT_EQ(FromQ(form.PumpID->currentText()), " 1");
        EXPECT_EQ(CurveToShow, 1);
        EXPECT_EQ(Text(form.Name1), "RIVER");
        EXPECT_FALSE(Shown(form.Diam));
        SavePicture(form, "link-form-pump");
        form.Cancel->click();
    });
    EditFromPopup("PRV1", [](LinkForm& form) {
        EXPECT_EQ(Text(form.VSet), "25");
        EXPECT_EQ(Text(form.Diam), "110");
        EXPECT_EQ(Text(form.Units3), "m head (+MSL)");
        SavePicture(form, "link-form-prv");
        // Another valve type: the record's values again and the unit of the type.
        form.VSet->setText("99");
        form.TypeBox->setCurrentIndex(7);
        EXPECT_EQ(FromQ(form.windowTitle()), "Valve modification menu");
        EXPECT_EQ(Text(form.Units3), "m3/hr");
        EXPECT_EQ(Text(form.VSet), "25");
        form.TypeBox->setCurrentIndex(6);
        EXPECT_EQ(Text(form.Units3), "m head");  // the head-unit setting of the sample
        form.Cancel->click();
    });
    EditFromPopup("P01", [](LinkForm& form) {
        EXPECT_EQ(Text(form.Diam), "200");
        EXPECT_EQ(Text(form.Lgth), "100");
        EXPECT_EQ(Text(form.Rc), "0.1");
        // A pipe made a pump: the library's numbers, none chosen for a pipe.
        form.TypeBox->setCurrentIndex(2);
        EXPECT_EQ(FromQ(form.windowTitle()), "Pump modification menu");
        EXPECT_EQ(form.PumpID->count(), 1);
        EXPECT_EQ(form.PumpID->currentIndex(), -1);
        // Made a PRV: setting and loss 0, its own diameter.
        form.TypeBox->setCurrentIndex(4);
        EXPECT_EQ(Text(form.VSet), "0");
        EXPECT_EQ(Text(form.Vpv), "0");
        EXPECT_EQ(Text(form.Diam), "200");
        form.Cancel->click();
    });
    EXPECT_FALSE(ProjectModified);
}

TEST_F(LinkFormTest, AValveChangedOnTheMapIntoAPipeMovesToThePipesAndIsCalculated) {
    const int32_t pipes = PipeBlockCount();
    EditFromMenu("PRV1", [](LinkForm& form) {
        form.TypeBox->setCurrentIndex(1);
        EXPECT_EQ(FromQ(form.windowTitle()), "Pipe modification menu");
        EXPECT_EQ(Text(form.Lgth), "25");  // a valve has no length
        EXPECT_EQ(Text(form.Rc), "0.1");
        EXPECT_TRUE(Shown(form.chkValve));
        test::TypeOverText(form.Lgth, "60");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(shown_, 1);
    EXPECT_FALSE(ChangeLinkMode);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(ValveCount, 0);
    EXPECT_EQ(FindLinkIndex("PRV1"), pipes + 1);
    EXPECT_EQ(LinkKinds(pipes + 1), kLinkPipe);
    // The pump renamed through the popup: Yes carries the name into its rules.
    EditFromPopup("PUMP1", [this](LinkForm& form) {
        form.LinkName->setText("riverpump");
        Answer(vbYes);
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Do you want to modify the control file?\n\nThe control rules concerned:\n"
              "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5\nLINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
    EXPECT_EQ(HighlightLinkIndex, 0);

    Save();
    EXPECT_EQ(Section("TOWN.BAS", "[VALVES]"), "[VALVES]");
    EXPECT_NE(
        Section("TOWN.BAS", "[PIPES]").find("PRV1 J25 J26 110     60      .1     ; to the lower district"),
        std::string::npos)
        << Section("TOWN.BAS", "[PIPES]");
    EXPECT_NE(Section("TOWN.BAS", "[PUMPS]").find("RIVERPUMP RIVER J01  1 ; river pump"), std::string::npos);
    EXPECT_NE(File("TOWN.STF").find("LINK RIVERPUMP CLOSED IF NODE TOWER ABOVE"), std::string::npos);
    EXPECT_EQ(File("TOWN.STF").find("PUMP1"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    EXPECT_GT(std::fabs(Flow("PRV1", 8)), 0.01f);
    EXPECT_GT(std::fabs(Flow("RIVERPUMP", 0)), 1);
}

void Paste(QLineEdit* box, const QString& text);
void PasteAtCursor(QLineEdit* box, const QString& text);

TEST_F(LinkFormTest, RefusalsSayWhyKeepWhatWasTypedAndChangeNothing) {
    const std::string bas = File("TOWN.BAS");
    EditFromPopup("P42", [this](LinkForm& form) {
        // A check valve with an empty length.
        form.Lgth->clear();
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Text(form.Lgth), "");
        form.Lgth->setText("100");
        // A start node that is none: the stored one comes back.
        form.Name1->setText("NOWHERE");
        Answer();
        form.OK->click();
        EXPECT_EQ(Text(form.Name1), "J26");
        // Another link's name.
        form.LinkName->setText("p41");
        Answer();
        form.OK->click();
        EXPECT_EQ(Text(form.LinkName), "p41");
        // Pasted with blanks, and too long: refused whole, the box as it was, with a message each.
        Answer();
        Paste(form.LinkName, "A B C");
        EXPECT_EQ(Text(form.LinkName), "p41");
        Answer();
        Paste(form.LinkName, "ABCDEFGHIJKLMNOP");
        EXPECT_EQ(Text(form.LinkName), "p41");
        // A blank typed is refused without a word.
        form.LinkName->clear();
        test::TypeOverText(form.LinkName, "p 9");
        EXPECT_EQ(Text(form.LinkName), "P9");
        form.Cancel->click();
    });
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(messages_,
              (std::vector<std::string>{
                  "Length: Type a number above 0, up to 1000000.", "Start node name does not exist.",
                  "Pipe name already exists.",
                  "Link name \"A B C\" cannot be used: 1 to 15 characters, no blank and none of \" ' < > / "
                  "\\ + = | "
                  "* , ; : . [ and not beginning with $$.",
                  "Name: no more than 15 characters; with the paste it would hold 16. Nothing was pasted."}));
    EXPECT_TRUE(DialogCancelled);
    EXPECT_FALSE(ProjectModified);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_EQ(File("TOWN.BAS"), bas);
}

TEST_F(LinkFormTest, AnUnknownPumpNumberOpensTheCurveEditorWhoseNewCurveCanThenBeChosen) {
    EditFromPopup("PUMP1", [this](LinkForm& form) {
        form.PumpID->setEditText("7");
        Answer();
        // The curve editor opens on pump curves; a curve 7 made there.
        test::PushNewCurve(kPumpCurves, "7");
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(form.PumpID->count(), 2);
        EXPECT_EQ(FromQ(form.PumpID->itemText(1)), " 7");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Pump number not known in pump curve file\nFirst prepare the pump curve.");
    EXPECT_EQ(LinkCurveNumbers(FindLinkIndex("PUMP1")), 7);
}

TEST_F(LinkFormTest, TheCurveButtonOfARefusedLibrarySaysSoAndMakesNoOtherOne) {
    const std::string refused = "[PUMPS]\r\n1 QH 3\r\n0 30\r\n";
    test::WriteFileBytes(dir_ / "TOWN.PHF", refused);
    Answer();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(SectionFileNotRead(SectionKind::kPhf));
    messages_.clear();
    ModalScript::ClearShown();
    EditFromPopup("PUMP1", [this](LinkForm& form) {
        Answer();
        form.cmdCurves->click();
        EXPECT_FALSE(form.PumpID->isEnabled());
        form.Cancel->click();
    });
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("TOWN.PHF could not be read when the project was opened", 0), 0u)
        << messages_[0];
    // No file dialog for a new library, no curve editor: the link editor and the message only.
    EXPECT_EQ(ModalScript::Shown().size(), 2u);
    EXPECT_EQ(AppObject().Files().PHFfile, "TOWN.PHF");
    EXPECT_FALSE(PhfFileLoaded);
    EXPECT_EQ(File("TOWN.PHF"), refused);
}

TEST_F(LinkFormTest, TheCurveButtonWithoutALibraryOffersToMakeOne) {
    PhfFileLoaded = false;
    AppObject().Files().PHFfile.clear();
    EditFromPopup("PUMP1", [this](LinkForm& form) {
        // Cancelled: no curve editor, and no number to choose.
        Answer();
        ModalScript::PushReject();
        form.cmdCurves->click();
        EXPECT_FALSE(form.PumpID->isEnabled());
        EXPECT_FALSE(PhfFileLoaded);
        // A library named: the curve editor opens on pump curves.
        Answer();
        ModalScript::PushFileName((dir_ / "PUMPS.PHF").string());
        bool opened = false;
        ModalScript::Push([&opened](QDialog* d) {
            auto* editor = dynamic_cast<CurveForm*>(d);
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->Kind(), kPumpCurves);
            opened = true;
            d->reject();
        });
        form.cmdCurves->click();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(form.PumpID->isEnabled());
        EXPECT_EQ(AppObject().Files().PHFfile, "PUMPS.PHF");
        form.Cancel->click();
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0],
              "To store the pattern data, we'll first create a new pump and reservoir library.");
}

// Ctrl+V into a box of the link windows: the clipboard's text, its line end dropped.
void Paste(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    PasteAtCursor(box, text);
}
void PasteAtCursor(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text + "\r\n");
    test::SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
}

// A name pasted that the network's files cannot keep whole is refused, the box as it was, and
// OK keeps the link's name; a loss the files cannot keep as typed is refused at OK naming its
// box, while one they keep exactly is taken and saved so.
TEST_F(LinkFormTest, ANameOrLossTheFilesCannotKeepAsTypedIsRefusedWhereItIsTyped) {
    const std::string bas = File("TOWN.BAS");
    EditFromPopup("PRV1", [this](LinkForm& form) {
        Answer();
        form.LinkName->setFocus();
        form.LinkName->setCursorPosition(4);
        PasteAtCursor(form.LinkName, QString(300, 'X'));
        EXPECT_EQ(Text(form.LinkName), "PRV1");
        for (const char* loss : {"10000000001", "123456789", "1E-46"}) {
            SCOPED_TRACE(loss);
            test::TypeOverText(form.Vpv, loss);
            Answer();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(Text(form.Vpv), loss);
        }
        test::TypeOverText(form.Vpv, "1E10");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(messages_[0],
              "Name: no more than 15 characters; with the paste it would hold 304. Nothing was pasted.");
    EXPECT_EQ(messages_[1],
              "Additional losses: \"10000000001\" cannot be kept as typed: the file would keep 1E+10. Type a "
              "number of no more digits than the field keeps.");
    EXPECT_NE(messages_[2].find("\"123456789\" cannot be kept as typed"), std::string::npos) << messages_[2];
    EXPECT_NE(messages_[3].find("\"1E-46\" cannot be kept as typed"), std::string::npos) << messages_[3];
    EXPECT_GT(FindLinkIndex("PRV1"), 0);
    Save();
    EXPECT_NE(Section("TOWN.BAS", "[VALVES]").find("PRV1 "), std::string::npos);
    EXPECT_NE(File("TOWN.BAS"), bas);
}

// A number pasted into the link windows reads as it reads typed, under a decimal comma and
// a decimal point: never ten times larger, a grouped number refused with the reason, and a
// length or roughness of 0 refused at OK; what is taken is saved as read, reopens and is
// calculated.
TEST_F(LinkFormTest, PastedNumbersReadAsTypedUnderBothNotationsAndTheEngineLimitsHold) {
    {
        test::ScopedRegional comma(test::CommaSymbols());
        EditFromPopup("P10", [this](LinkForm& form) {
            Paste(form.Lgth, "2.5");
            EXPECT_EQ(Text(form.Lgth), "2.5");
            Paste(form.Rc, "0.25");
            // Grouped, the paste is refused and the box keeps its text.
            Answer();
            Paste(form.PVc, "1.234,5");
            EXPECT_EQ(Text(form.PVc), "0");
            // A diameter of 0 is refused at OK: the engine takes no such pipe.
            test::TypeOverText(form.Diam, "0");
            Answer();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            test::TypeOverText(form.Diam, "150");
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        const int32_t p10 = FindLinkIndex("P10");
        EXPECT_FLOAT_EQ(LinkLengths(p10), 2.5f);
        EXPECT_FLOAT_EQ(LinkRoughness(p10), 0.25f);
        EditFromPopup("P11", [this](LinkForm& form) {
            test::TypeOverText(form.Lgth, "0");
            Answer();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            // Pasted, a roughness of 0 is refused at once; the box keeps its value.
            Answer();
            Paste(form.Rc, "0");
            EXPECT_EQ(Text(form.Rc), "0,1");
            form.Cancel->click();
        });
        // A new pipe's diameter pasted with a point.
        AddFromMenu("J01", "J27", [](LinkFrm2& form) {
            form.LinkName->setText("NEWP");
            Paste(form.Diam, "150.5");
            form.OK->click();
        });
        EXPECT_FLOAT_EQ(LinkDiameters(FindLinkIndex("NEWP")), 150.5f);
    }
    {
        test::ScopedRegional point(test::PointSymbols());
        EditFromPopup("P12", [](LinkForm& form) {
            Paste(form.Lgth, "1,5");
            form.OK->click();
        });
        EXPECT_FLOAT_EQ(LinkLengths(FindLinkIndex("P12")), 1.5f);
    }
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(messages_[0],
              "Additional losses: \"1.234,5\" is not read as a number: type it without digit "
              "grouping and with one decimal mark (\",\", or a point or comma). Type a number from 0 "
              "to 1E+10.");
    EXPECT_EQ(messages_[1], "Diameter: Type a number above 0, up to 100000.");
    EXPECT_EQ(messages_[2], "Length: Type a number above 0, up to 1000000.");
    EXPECT_EQ(messages_[3], "Wall r.c.: Type a number above 0, up to 10000.");
    Save();
    const std::string pipes = Section("TOWN.BAS", "[PIPES]");
    EXPECT_NE(pipes.find("P10 J12 J13 150     2.5     .25"), std::string::npos) << pipes;
    EXPECT_NE(pipes.find("P12 J14 J15 110     1.5 "), std::string::npos) << pipes;
    EXPECT_NE(pipes.find("NEWP J01 J27 150.5"), std::string::npos) << pipes;
    // The project opens again without a word, and the engine calculates it.
    main_.reset();
    const int unanswered = ModalScript::UnscriptedCount();
    StartOn(dir_ / "TOWN.PRO");
    form_ = TheMapForm();
    EXPECT_EQ(ModalScript::UnscriptedCount(), unanswered);
    EXPECT_FLOAT_EQ(LinkLengths(FindLinkIndex("P10")), 2.5f);
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    EXPECT_GT(std::fabs(Flow("NEWP", 8)), 0.001f);
}

TEST_F(LinkFormTest, NumbersUnderACommaDecimalSymbol) {
    test::ScopedRegionalOfOpenProject::Switch({",", ".", ",", "."});
    EditFromPopup("P41", [](LinkForm& form) {
        EXPECT_EQ(Text(form.Rc), "0,1");
        EXPECT_EQ(Text(form.PVc), "0,5");
        test::TypeOverText(form.Rc, "0.25");  // "." groups digits here: kept as typed, read as 0,25
        EXPECT_EQ(Text(form.Rc), "0.25");
        form.OK->click();
    });
    EXPECT_FLOAT_EQ(LinkRoughness(FindLinkIndex("P41")), 0.25f);
    Save();
    EXPECT_NE(File("TOWN.BAS").find("P41 J05 TOWER 250     180     .25     .5"), std::string::npos)
        << Section("TOWN.BAS", "[PIPES]");
}

}  // namespace
}  // namespace pelmo
