// Edit > Polylines on the sample project: the tree and the grid through their controls, OK
// with File > Save and the polylines file on disk, and Cancel putting everything back.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "editors/qt/editor_window_test.h"
#include "files/con_file.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "options/polylines_edit.h"
#include "options/qt/contour_form.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "support/typed_ahead.h"

namespace pelmo::test {
namespace {

class ContourFormTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("polylines");
        StartWorkbench();
        ASSERT_TRUE(main_);
        ASSERT_TRUE(ConFileLoaded);
        ASSERT_EQ(PolylineCount(), 1);
    }
    void Polylines(std::function<void(ContourForm&)> work) {
        OpenFromMenu<ContourForm>({"mnuEdit"}, "mnuEditContour", std::move(work));
    }
    static void Popup(ContourForm& form, const char* action) {
        QAction* a = form.mnuPopup->findChild<QAction*>(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    static QTreeWidgetItem* Node(ContourForm& form, int i) {
        return form.TreeView1->topLevelItem(0)->child(i - 1);
    }
};

TEST_F(ContourFormTest, EditsThroughTheTreeAndGridReachThePolylinesFile) {
    ScopedRegionalOfOpenProject regional(CommaSymbols());
    Polylines([&](ContourForm& form) {
        ASSERT_EQ(form.TreeView1->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(FromQ(Node(form, 1)->text(0)), "20m");
        EXPECT_EQ(form.CurrentPolyline, 1);
        ASSERT_EQ(form.Grid1->MaxRows(), 3);
        // A changed coordinate typed with the regional comma.
        TypeKeys(form.Grid1, 1, 2, "1260,5");
        // An inserted row left empty goes when the grid is stored.
        form.Grid1->SetActiveCell(1, 1);
        form.AddRow->click();
        EXPECT_EQ(form.Grid1->MaxRows(), 4);
        form.StoreGridPoints();
        EXPECT_EQ(form.Grid1->MaxRows(), 3);

        // A new polyline: number 2, ticked, black, no points; then one point typed.
        Popup(form, "mnuPopupAddLine");
        EXPECT_EQ(form.CurrentPolyline, 2);
        EXPECT_EQ(FromQ(Node(form, 2)->text(0)), "2");
        EXPECT_EQ(Node(form, 2)->checkState(0), Qt::Checked);
        EXPECT_EQ(form.Grid1->MaxRows(), 0);
        form.AppendRow->click();
        TypeKeys(form.Grid1, 1, 1, "1500");
        TypeKeys(form.Grid1, 2, 1, "1700");  // only
        // Back to polyline 1: polyline 2 keeps its point.
        form.SelectNode(1);
        EXPECT_EQ(form.Grid1->Text(1, 2).substr(0, 4), "1260");
        ASSERT_EQ(ContourLines(2).Points.UBound(), 1);
        EXPECT_DOUBLE_EQ(ContourLines(2).Points(1).X, 1500);
        // Clearing the root's box clears every polyline's.
        form.TreeView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(Node(form, 1)->checkState(0), Qt::Unchecked);
        form.cmdOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(ProjectModified);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).X, 1260.5);
    EXPECT_FALSE(ContourLines(1).Visible);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    const std::string con = ReadFileBytes(dir_ / "TOWN.CON");
    EXPECT_NE(con.find("1260.5"), std::string::npos) << con;
    EXPECT_NE(con.find("OFF"), std::string::npos) << con;
    EXPECT_NE(con.find("20m"), std::string::npos) << con;
    EXPECT_NE(con.find("1500"), std::string::npos) << con;
    EXPECT_EQ(con.find("ON "), std::string::npos) << con;
}

// A point typed at the grid's limits, under either decimal symbol, is kept as a point: X of
// 100000000000000000000 is written as 1E+20 (never the break "*"), the polyline comes back
// whole after a reopen; a number beyond the limits is refused at entry, saying why.
TEST_F(ContourFormTest, APointAtTheGridsLimitsStaysAPointInThePolylinesFile) {
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        SCOPED_TRACE(symbols.decimal);
        ScopedRegionalOfOpenProject regional(symbols);
        messages_.clear();
        Polylines([&](ContourForm& form) {
            TypeKeys(form.Grid1, 1, 2, "100000000000000000000");
            TypeKeys(form.Grid1, 1, 3, "-100000000000000000000");
            TypeKeys(form.Grid1, 2, 3, "2" + symbols.decimal + "5");
            // Beyond the limits: refused, the cell edited again on what was typed.
            ExpectMessage();
            TypeKeys(form.Grid1, 2, 1, "100000100000000000000");
            QLineEdit* again = OpenEditorOf(form.Grid1);
            ASSERT_TRUE(again);
            EXPECT_EQ(FromQ(again->text()), "100000100000000000000");
            again->setText("1950");
            SendKey(again, Qt::Key_Return);
            QCoreApplication::processEvents();
            form.cmdOK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0],
                  "Y coordinate, row 1: \"100000100000000000000\" does not fit this cell. Type a number from "
                  "-1E+20 to 1E+20.");
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        const std::string con = ReadFileBytes(dir_ / "TOWN.CON");
        EXPECT_NE(con.find("\r\n 1E+20  2250\r\n-1E+20  2.5\r\n"), std::string::npos) << con;
        EXPECT_EQ(con.find("\r\n*\r\n"), std::string::npos) << con;
        messages_.clear();
        ExpectMessage();
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        EXPECT_EQ(ModalScript::Pending(), 1);  // nothing was said
        ModalScript::Clear();
        ASSERT_EQ(PolylineCount(), 1);
        ASSERT_EQ(ContourLines(1).Points.UBound(), 3);
        EXPECT_EQ(ContourLines(1).Points(2).X, double(float(1E20)));
        EXPECT_EQ(ContourLines(1).Points(3).X, -double(float(1E20)));
    }
}

// A pasted coordinate beyond the grid's limit is told as every grid tells a refused paste:
// the cells taken are kept, the one refused named with why; nothing vanishes without a word.
TEST_F(ContourFormTest, APastedPointBeyondTheGridsLimitIsToldAsTheOtherGridsTellIt) {
    Polylines([&](ContourForm& form) {
        const std::string before = form.Grid1->Text(1, 1);
        form.Grid1->setFocus();
        form.Grid1->SetActiveCell(1, 1);
        Clipboard().SetText("1E21\t2000\r\n3000\t4000\r\n");
        ExpectMessage();
        SendKey(form.Grid1, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        EXPECT_EQ(form.Grid1->Text(1, 1), before);
        EXPECT_EQ(form.Grid1->Text(2, 1).substr(0, 4), "2000");
        EXPECT_EQ(form.Grid1->Text(1, 2).substr(0, 4), "3000");
        form.cmdOK->click();
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Pasted cells not taken: 1. The first, \"1E21\" in row 1, column 1: "
              "Type a number from -1E+20 to 1E+20.");
}

// The label editor of the tree, open on polyline i, or null.
QLineEdit* LabelEditor(ContourForm& form) {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (QLineEdit* e : form.TreeView1->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// F2 on polyline i, the text typed over the label, Enter.
void Rename(ContourForm& form, QTreeWidgetItem* item, const QString& text) {
    form.TreeView1->setCurrentItem(item);
    form.TreeView1->editItem(item);
    QLineEdit* editor = LabelEditor(form);
    ASSERT_TRUE(editor);
    editor->setText(text);
    SendKey(editor, Qt::Key_Return);
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// A label the polylines file cannot give back the same (a blank or ";" would break the file,
// a point turns the word into a number, a letter outside the code page into "?") is refused
// at entry with the reason and edited again on what was typed; the label taken is saved and
// comes back the same after a reopen.
TEST_F(ContourFormTest, ALabelIsRefusedAtEntryUnlessTheFileGivesItBackTheSame) {
    Polylines([&](ContourForm& form) {
        for (const QString& bad : {QString("North boundary"), QString("a;b"), QString("a.b"), QString(""),
                                   QString::fromUtf8("N\xC5\x81")}) {
            ExpectMessage();
            Rename(form, Node(form, 1), bad);
            EXPECT_EQ(ContourLines(1).Label, "20m");
            QLineEdit* again = LabelEditor(form);
            ASSERT_TRUE(again) << "edited again on the typed text";
            EXPECT_EQ(again->text(), bad);
            SendKey(again, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        Rename(form, Node(form, 1), "North_boundary");
        EXPECT_EQ(ContourLines(1).Label, "North_boundary");
        form.cmdOK->click();
    });
    ASSERT_EQ(messages_.size(), 5u);
    EXPECT_EQ(messages_[0],
              "Label \"North boundary\" cannot be kept in the polylines file: 1 to 80 characters, "
              "no blank, comma, semicolon or full stop.");
    EXPECT_EQ(messages_[1].rfind("Label \"a;b\" cannot be kept", 0), 0u) << messages_[1];
    EXPECT_EQ(messages_[2].rfind("Label \"a.b\" cannot be kept", 0), 0u) << messages_[2];
    EXPECT_EQ(messages_[3].rfind("Label \"\" cannot be kept", 0), 0u) << messages_[3];
    EXPECT_EQ(messages_[4],
              "Rename polyline: the character U+0141 cannot be kept in the project's files, which hold "
              "the characters of Windows-1252 only.");
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_NE(ReadFileBytes(dir_ / "TOWN.CON").find("*    32768  ON  North_boundary\r\n"), std::string::npos);
    main_.reset();
    const int unanswered = ModalScript::UnscriptedCount();
    StartWorkbench();
    ASSERT_TRUE(main_);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unanswered);
    ASSERT_EQ(PolylineCount(), 1);
    EXPECT_EQ(ContourLines(1).Label, "North_boundary");
}

// Every polyline deleted and saved: the file holds none, and a reopen shows none.
TEST_F(ContourFormTest, DeletingEveryPolylineSavesAFileWithoutThem) {
    Polylines([&](ContourForm& form) {
        Popup(form, "mnuPopupAddLine");
        while (form.TreeView1->topLevelItem(0)->childCount() > 0) {
            form.SelectNode(1);
            Popup(form, "mnuPopupDelLine");
        }
        form.cmdOK->click();
    });
    EXPECT_EQ(PolylineCount(), 0);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    const std::string con = ReadFileBytes(dir_ / "TOWN.CON");
    EXPECT_EQ(con.find("\r\n*"), std::string::npos) << con;
    main_.reset();
    StartWorkbench();
    ASSERT_TRUE(main_);
    EXPECT_TRUE(ConFileLoaded);
    EXPECT_EQ(PolylineCount(), 0);
}

TEST_F(ContourFormTest, CancelPutsBackWhatTheWindowFound) {
    const std::string before = ConFileText();
    Polylines([&](ContourForm& form) {
        Popup(form, "mnuPopupAddLine");
        Popup(form, "mnuPopupAddLine");
        form.SelectNode(1);
        Popup(form, "mnuPopupDelLine");
        EXPECT_EQ(form.TreeView1->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(FromQ(Node(form, 1)->text(0)), "2");  // renumbered, label kept
        Node(form, 1)->setText(0, "renamed");
        EXPECT_EQ(ContourLines(1).Label, "renamed");
        form.cmdCancel->click();
    });
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(ConFileText(), before);
    // Deleting the only polyline leaves the root, an empty grid and no Delete command.
    Polylines([&](ContourForm& form) {
        Popup(form, "mnuPopupDelLine");
        EXPECT_EQ(form.TreeView1->currentItem(), form.TreeView1->topLevelItem(0));
        EXPECT_EQ(form.Grid1->MaxRows(), 0);
        EXPECT_FALSE(form.mnuPopup->findChild<QAction*>("mnuPopupDelLine")->isEnabled());
        EXPECT_FALSE(form.AppendRow->isEnabled());
        form.close();  // the close box is Cancel too
    });
    EXPECT_EQ(ConFileText(), before);
}

TEST_F(ContourFormTest, DigitisedPointsComeBackIntoTheWindow) {
    const std::string before = ConFileText();
    for (bool ok : {false, true}) {
        Polylines([&](ContourForm& form) {
            ASSERT_TRUE(form.cmdCreatePolyLine->isEnabled());
            form.cmdCreatePolyLine->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(ToolkitStep, 8);
        ASSERT_TRUE(ContourFormWaitingForPoints());
        // Two clicks on the map, then the closing right click.
        ASSERT_TRUE(TheMapEdit());
        TheMapEdit()->MapClickPolygonPoint(1300, 2000);
        TheMapEdit()->MapClickPolygonPoint(1400, 2100);
        bool shownAgain = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<ContourForm*>(d);
            ASSERT_TRUE(form);
            shownAgain = true;
            ASSERT_EQ(form->Grid1->MaxRows(), 2);
            EXPECT_EQ(form->Grid1->Text(1, 2).substr(0, 4), "1400");
            (ok ? form->cmdOK : form->cmdCancel)->click();
        });
        TheMapEdit()->FinishPolygon(0);
        EXPECT_TRUE(shownAgain);
        EXPECT_FALSE(ContourFormWaitingForPoints());
        EXPECT_EQ(ToolkitStep, 0);
        if (!ok) {
            EXPECT_EQ(ConFileText(), before);  // Cancel undoes the digitised points too
        }
    }
    ASSERT_EQ(ContourLines(1).Points.UBound(), 2);
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).Y, 2100);
    EXPECT_TRUE(ProjectModified);
}

// A cell emptied is no coordinate: a point left with one of its two is refused where the user
// goes on (OK, a row command, another polyline, the tree's root), told with the polyline, the
// row and the cell, and the grid keeps what it holds; the point is never moved to 0.
TEST_F(ContourFormTest, ACoordinateLeftBlankIsRefusedNotTakenAsZero) {
    const ContourPoint before = ContourLines(1).Points(2);
    const std::string told =
        "Polyline 20m, row 2: the cell Y coordinate is empty. Type a number, or remove the row.";
    Polylines([&](ContourForm& form) {
        // Emptied as a user empties a cell: Ctrl+A, Backspace, Return.
        TypeKeys(form.Grid1, 2, 2, "", false);
        QLineEdit* editor = OpenEditorOf(form.Grid1);
        ASSERT_TRUE(editor);
        editor->selectAll();
        Key(editor, Qt::Key_Backspace);
        Key(editor, Qt::Key_Return);
        OpenEditorOf(form.Grid1);
        EXPECT_EQ(form.Grid1->Text(2, 2), "");
        ExpectMessage();
        form.cmdOK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Grid1->ActiveCol(), 2);
        EXPECT_EQ(form.Grid1->ActiveRow(), 2);
        ExpectMessage();
        form.AppendRow->click();
        EXPECT_EQ(form.Grid1->MaxRows(), 3);
        ExpectMessage();
        Popup(form, "mnuPopupAddLine");
        EXPECT_EQ(PolylineCount(), 1);
        ExpectMessage();
        form.SelectNode(0);
        EXPECT_EQ(form.TreeView1->currentItem(), Node(form, 1));
        EXPECT_EQ(form.Grid1->Text(2, 2), "");
        EXPECT_EQ(ContourLines(1).Points(2).Y, before.Y);
        TypeKeys(form.Grid1, 2, 2, "2000");
        form.cmdOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 4u);
    for (const std::string& m : messages_) EXPECT_EQ(m, told);
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).X, before.X);
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).Y, 2000);
}

// OK pressed while a cell is still being edited on a text it refuses: that refusal alone is
// told (not a second one calling the cell empty), OK is refused and the text is kept to correct.
TEST_F(ContourFormTest, OkWhileACellHoldsARefusedTextTellsThatTextOnce) {
    const ContourPoint before = ContourLines(1).Points(2);
    Polylines([&](ContourForm& form) {
        TypeKeys(form.Grid1, 2, 2, "", false);
        QLineEdit* editor = OpenEditorOf(form.Grid1);
        ASSERT_TRUE(editor);
        // Text the key filter would refuse, as a paste puts it there.
        editor->setText("12x");
        ExpectMessage();
        form.cmdOK->click();
        EXPECT_TRUE(form.isVisible());
        editor = OpenEditorOf(form.Grid1);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text().toStdString(), "12x");
        Key(editor, Qt::Key_Escape);
        OpenEditorOf(form.Grid1);
        form.cmdCancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("\"12x\" does not fit this cell."), std::string::npos) << messages_[0];
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).Y, before.Y);
}

// ---- Driven as a user drives the window: clicks and keys through the window system's queue.

void Settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A press and release of the button at a point of the widget, queued as the system queues them.
void Press(QWidget* widget, const QPointF& at, Qt::MouseButton button) {
    QWindow* window = widget->window()->windowHandle();
    ASSERT_TRUE(window);
    const QPointF local = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<TypedAhead::Queued>(window, local, global, button, button,
                                                                 QEvent::MouseButtonPress, Qt::NoModifier,
                                                                 Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::handleMouseEvent<TypedAhead::Queued>(window, local, global, Qt::NoButton, button,
                                                                 QEvent::MouseButtonRelease, Qt::NoModifier,
                                                                 Qt::MouseEventNotSynthesized);
    Settle();
}

// A click on a node of the tree: on its text, or on its check box, or with the right button.
void ClickNode(ContourForm& form, QTreeWidgetItem* item, bool checkBox = false,
               Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidget* tree = form.TreeView1;
    const QRect rect = tree->visualItemRect(item);
    QPointF at(rect.left() + rect.width() / 2.0, rect.center().y());
    if (checkBox) {
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = rect;
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        at = box.center();
    } else {
        // The text, past the check box.
        at.setX(rect.left() + 40);
    }
    Press(tree->viewport(), at, button);
}

void ClickButton(QWidget* button) {
    Press(button, QPointF(button->width() / 2.0, button->height() / 2.0), Qt::LeftButton);
}

// The window in front, as the menu leaves it for the user.
void InFront(QWidget& form) {
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    Settle();
}

// The lines of the points of the polyline of that label in the polylines file's bytes, as the
// file lists them under its start line (up to the next start line or an empty line).
std::vector<std::string> PointLinesOf(const std::string& bytes, const std::string& label) {
    std::vector<std::string> lines, points;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    bool in = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '*') {
            in = line.size() >= label.size() + 2 &&
                 line.substr(line.size() - label.size() - 2) == "  " + label;
            continue;
        }
        if (line.empty() || line[0] == '[') in = false;
        if (in) points.push_back(line);
    }
    return points;
}

// The root of the tree shows no points and makes no polyline current: a click on its text, on
// its check box, a polyline added from its popup or by Insert with the root current, then OK and
// File > Save keep every point of every polyline (judged by the saved file's own lines).
TEST_F(ContourFormTest, TheRootChangesNoPolylinesPoints) {
    const std::vector<std::string> points = PointLinesOf(ReadFileBytes(dir_ / "TOWN.CON"), "20m");
    ASSERT_EQ(points.size(), 3u);
    struct Way {
        const char* name;
        std::function<void(ContourForm&)> act;
    } ways[] = {
        {"a click on the root's text",
         [](ContourForm& form) { ClickNode(form, form.TreeView1->topLevelItem(0)); }},
        {"a click on the root's check box",
         [](ContourForm& form) {
             QTreeWidgetItem* root = form.TreeView1->topLevelItem(0);
             const Qt::CheckState before = root->checkState(0);
             ClickNode(form, root, true);
             EXPECT_NE(root->checkState(0), before) << "the click reached the box";
             EXPECT_EQ(Node(form, 1)->checkState(0), root->checkState(0));
         }},
        {"the root's popup, Add polyline, and a click back on the root",
         [](ContourForm& form) {
             ClickNode(form, form.TreeView1->topLevelItem(0), false, Qt::RightButton);
             ASSERT_TRUE(form.mnuPopup->isVisible());
             QAction* add = form.mnuPopup->findChild<QAction*>("mnuPopupAddLine");
             Press(form.mnuPopup, form.mnuPopup->actionGeometry(add).center(), Qt::LeftButton);
             EXPECT_EQ(form.TreeView1->topLevelItem(0)->childCount(), 2);
             ClickNode(form, form.TreeView1->topLevelItem(0));
         }},
        {"Insert with the root current",
         [](ContourForm& form) {
             ClickNode(form, form.TreeView1->topLevelItem(0));
             form.TreeView1->setFocus();
             TypedAhead::Key(Qt::Key_Insert);
             Settle();
             EXPECT_EQ(form.TreeView1->topLevelItem(0)->childCount(), PolylineCount());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Polylines([&](ContourForm& form) {
            InFront(form);
            way.act(form);
            EXPECT_EQ(form.CurrentPolyline == 0,
                      form.TreeView1->currentItem() == form.TreeView1->topLevelItem(0));
            ClickButton(form.cmdOK);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_EQ(PointLinesOf(ReadFileBytes(dir_ / "TOWN.CON"), "20m"), points);
    }
}

// A row the grid refuses to store (X alone) keeps the tree on the polyline the grid shows when
// another is clicked, and Delete removes the row the message names; the other points stay.
TEST_F(ContourFormTest, ARefusedRowKeepsTheTreeOnItsPolylineAndDeleteRemovesIt) {
    const std::vector<std::string> points = PointLinesOf(ReadFileBytes(dir_ / "TOWN.CON"), "20m");
    Polylines([&](ContourForm& form) {
        InFront(form);
        Popup(form, "mnuPopupAddLine");
        ClickNode(form, Node(form, 1));
        ASSERT_EQ(form.CurrentPolyline, 1);
        ClickButton(form.AppendRow);
        ASSERT_EQ(form.Grid1->MaxRows(), 4);
        TypeKeys(form.Grid1, 1, 4, "500");
        ExpectMessage();
        ClickNode(form, Node(form, 2));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0],
                  "Polyline 20m, row 4: the cell Y coordinate is empty. Type a number, or remove the row.");
        EXPECT_EQ(form.CurrentPolyline, 1);
        EXPECT_EQ(form.TreeView1->currentItem(), Node(form, 1));
        EXPECT_EQ(form.TreeView1->selectedItems(), QList<QTreeWidgetItem*>{Node(form, 1)});
        EXPECT_EQ(form.Grid1->MaxRows(), 4);
        EXPECT_EQ(form.Grid1->ActiveRow(), 4);
        ClickButton(form.RemoveRow);
        EXPECT_EQ(messages_.size(), 1u) << messages_.back();
        EXPECT_EQ(form.Grid1->MaxRows(), 3);
        ClickNode(form, Node(form, 2));
        EXPECT_EQ(form.CurrentPolyline, 2);
        ClickButton(form.cmdOK);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(messages_.size(), 1u);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_EQ(PointLinesOf(ReadFileBytes(dir_ / "TOWN.CON"), "20m"), points);
}

}  // namespace
}  // namespace pelmo::test
