// Every text box and grid cell of every window a user reaches (the windows of
// every_window_test.h) is given, by the keys, what a user types: one character more than the
// file field that keeps its text holds (field_widths.h, from the files' formats), and a
// character without a Windows-1252 form, typed and pasted; then a value typed in every box and
// cell, followed by a click on every other control of its window and back. Each keeps what
// was typed exactly, or refuses it where it is typed with a word that names the box or cell;
// a click elsewhere changes no box or cell.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/qt/number_rows.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_paste.h"
#include "shell/qt/every_window_test.h"
#include "shell/qt/field_widths.h"
#include "shell/qt/typed_value_test.h"
#include "support/arriving_text.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

// A character with no Windows-1252 form (a Polish L with a stroke).
const QString kOutside = QString(QChar(0x0141));

// The text a box shows: one line, several lines, or an editable combo box's.
QString TextOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->toPlainText();
    return static_cast<QTextEdit*>(box)->toPlainText();
}
void SetTextOf(QWidget* box, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setPlainText(text);
    else
        static_cast<QTextEdit*>(box)->setPlainText(text);
}

bool Editable(QWidget* box) {
    if (!box->isEnabled()) return false;
    if (auto* line = qobject_cast<QLineEdit*>(box)) return !line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return !plain->isReadOnly();
    return !static_cast<QTextEdit*>(box)->isReadOnly();
}

// The buttons that end a window: its OK, Cancel and Close (its own cases), by their captions.
bool EndsTheWindow(const QAbstractButton* b) {
    const std::string name = FromQ(b->objectName());
    for (const char* end : {"OK", "cmdOK", "Cancel", "cmdCancel", "cmdClose", "Close", "CloseButton", "cmdOk",
                            "OKButton", "CancelButton", "cmdExit"})
        if (name == end) return true;
    const std::string text = PlainCaption(b->text());
    return text == "OK" || text == "Cancel" || text == "Close";
}

class TypedValueSweepTest : public EveryWindowTest {
protected:
    void SetUp() override {
        EveryWindowTest::SetUp();
        AnswerEveryDialog();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EveryWindowTest::TearDown();
    }

    // A message box is kept and answered (No where it asks, else its default); any other
    // dialog is swept once by its name and cancelled -- one a click of the sweep opened is
    // cancelled at once.
    void AnswerEveryDialog() {
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                messages_.push_back(FromQ(box->text()));
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
                if (QAbstractButton* b = box->defaultButton()) return b->click();
                if (QAbstractButton* b = box->escapeButton()) return b->click();
                return d->reject();
            }
            if (!clicking_) Sweep(d);
            if (d->isVisible()) d->reject();
        });
    }
    void AfterItem() override { AnswerEveryDialog(); }
    void SubWindowShown(QWidget* window) override { Sweep(window); }

    void Fault(const std::string& where, const std::string& what) { faults_.push_back(where + ": " + what); }
    // The words said since `from`: the messages and the tip beside the box.
    std::string Said(std::size_t from = 0) const {
        std::string said;
        for (std::size_t i = from; i < messages_.size(); ++i) said += messages_[i] + "\n";
        return said + FromQ(QToolTip::text());
    }

    const KeptIn* FieldOf(const std::string& place) {
        const auto& fields = FieldsOfBoxes();
        const auto found = fields.find(place);
        if (found != fields.end()) return &found->second;
        unknown_.insert(place);
        return nullptr;
    }

    // Each window once, by its name.
    void Sweep(QWidget* window) {
        std::string name = FromQ(window->objectName());
        if (name.empty()) name = window->metaObject()->className();
        if (!swept_.insert(name).second) return;
        if (getenv("SWEEP_TRACE")) std::cerr << "sweeping " << name << "\n";
        std::vector<QWidget*> boxes;
        for (QLineEdit* box : window->findChildren<QLineEdit*>())
            if (!IsCellEditor(box) && Editable(box)) boxes.push_back(box);
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
            if (Editable(box)) boxes.push_back(box);
        for (QTextEdit* box : window->findChildren<QTextEdit*>())
            if (Editable(box)) boxes.push_back(box);
        for (QWidget* box : boxes) {
            const std::string where = name + "/" + NameOf(box);
            ++boxes_;
            const KeptIn* field = FieldOf(where);
            if (field && field->width > 0 && field->width < kOneLine) WidthCase(where, box, *field);
            OutsideCase(where, box);
        }
        for (QTableView* view : window->findChildren<QTableView*>()) {
            if (!view->isEnabled()) continue;
            if (auto* grid = dynamic_cast<SpreadGrid*>(view)) SweepSpreadGrid(name, grid);
            if (auto* grid = dynamic_cast<DataGrid*>(view)) SweepDataGrid(name, grid);
        }
        // The network data in each of its kinds.
        if (auto* data = dynamic_cast<frmData*>(window))
            for (int kind = 0; kind < data->cboData->count(); ++kind) {
                data->cboData->setCurrentIndex(kind);
                QCoreApplication::processEvents();
                SweepDataGrid(name + " " + FromQ(data->cboData->itemText(kind)), data->grdData);
            }
        SwitchCase(name, window, boxes);
    }

    // One character more than the field keeps, typed: the box keeps no more than its field,
    // and says so when it refuses the last key.
    void WidthCase(const std::string& where, QWidget* box, const KeptIn& field) {
        ++cases_;
        const QString before = TextOf(box);
        SetTextOf(box, "");
        box->setFocus();
        QToolTip::hideText();
        messages_.clear();
        TypeKeys(box, QString(field.width + 1, 'A'));
        const QString after = TextOf(box);
        if (after.size() > field.width)
            Fault(where, "took " + std::to_string(after.size()) + " characters; " + field.field + " keeps " +
                             std::to_string(field.width));
        else if (after.size() == field.width && !Names(Said(), NamesOfBox(box)))
            Fault(where, "refused the key past " + std::to_string(field.width) +
                             " characters without a word naming it: \"" + Said() + "\"");
        // Pasted whole into the empty box: refused whole, the box as it was.
        ++cases_;
        SetTextOf(box, "");
        messages_.clear();
        const QString pasted(field.width + 1, 'A');
        QGuiApplication::clipboard()->setText(pasted);
        Clipboard().SetText(FromQ(pasted));
        PressPasteKeys(box);
        QCoreApplication::processEvents();
        if (!TextOf(box).isEmpty())
            Fault(where + ", pasted", "took " + std::to_string(TextOf(box).size()) + " of " +
                                          std::to_string(pasted.size()) + " characters pasted; " +
                                          field.field + " keeps " + std::to_string(field.width));
        else if (!Names(Said(), NamesOfBox(box)))
            Fault(where + ", pasted", "refused the paste without a word naming it: \"" + Said() + "\"");
        SetTextOf(box, before);
    }

    // A character the files cannot hold, typed and pasted: refused, the box named.
    void OutsideCase(const std::string& where, QWidget* box) {
        for (const bool pasted : {false, true}) {
            ++cases_;
            const QString before = TextOf(box);
            box->setFocus();
            messages_.clear();
            if (pasted) {
                QGuiApplication::clipboard()->setText(kOutside);
                Clipboard().SetText(FromQ(kOutside));
                PressPasteKeys(box);
            } else {
                KeyOn(box, Qt::Key_unknown, kOutside);
            }
            QCoreApplication::processEvents();
            const char* way = pasted ? ", pasted" : ", typed";
            if (TextOf(box) != before) {
                Fault(where + way, "took \"" + FromQ(TextOf(box).left(40)) + "\"");
                SetTextOf(box, before);
            } else if (!Names(Said(), NamesOfBox(box))) {
                Fault(where + way,
                      "refused U+0141 without a word naming it: \"" + Said() + "\"" +
                          (NamesOfBox(box).empty() ? " (the box has no label nor caption)" : ""));
            }
        }
    }

    void SweepSpreadGrid(const std::string& window, SpreadGrid* grid);
    void SweepDataGrid(const std::string& window, DataGrid* grid);
    void SwitchCase(const std::string& window, QWidget* form, const std::vector<QWidget*>& boxes);
    void TypeAndJudge(const std::string& window, QWidget* box, const std::vector<QWidget*>& boxes);

    bool clicking_ = false;
    std::vector<std::string> messages_;
    std::set<std::string> swept_, unknown_;
    std::vector<std::string> faults_;
    int boxes_ = 0, cells_ = 0, cases_ = 0, clicks_ = 0;
};

// ---------------------------------------------------------------------------------------
// Cells

// The editor of the cell, opened as F2 opens it; null when the cell takes no edit.
QLineEdit* OpenCellEditor(QAbstractItemView* grid, const QModelIndex& at) {
    grid->setFocus();
    grid->setCurrentIndex(at);
    grid->edit(at);
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

void CloseCellEditor(QAbstractItemView* grid, QLineEdit* editor, bool keep) {
    if (keep)
        KeyOn(editor, Qt::Key_Return, "\r");
    else
        KeyOn(editor, Qt::Key_Escape, "");
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)grid;
}

void TypedValueSweepTest::SweepSpreadGrid(const std::string& window, SpreadGrid* grid) {
    if (grid->MaxRows() < 1) return;
    for (int32_t col = 1; col <= grid->MaxCols(); ++col) {
        if (!grid->Editable(col, 1)) continue;
        const std::string where = window + "/" + FromQ(grid->objectName()) + " column " + std::to_string(col);
        ++cells_;
        const std::vector<std::string> names = {PlainCaption(ToQ(grid->Text(col, 0))),
                                                grid->CellName(col, 1)};
        const QModelIndex at = grid->model()->index(0, col - 1);
        const std::string before = grid->Text(col, 1);
        const KeptIn* field = FieldOf(where);
        if (field && field->width > 0 && field->width < kOneLine) {
            ++cases_;
            messages_.clear();
            QToolTip::hideText();
            if (QLineEdit* editor = OpenCellEditor(grid, at)) {
                editor->clear();
                TypeKeys(editor, QString(field->width + 1, 'A'));
                const std::string said = Said();
                CloseCellEditor(grid, editor, true);
                const std::string after = grid->Text(col, 1);
                if (after.size() > std::size_t(field->width))
                    Fault(where, "took " + std::to_string(after.size()) + " characters; " + field->field +
                                     " keeps " + std::to_string(field->width));
                else if (after.size() == std::size_t(field->width) && !Names(said + Said(), names))
                    Fault(where, "refused the key past " + std::to_string(field->width) +
                                     " characters without a word naming it: \"" + said + "\"");
                grid->SetText(col, 1, before);
            }
        }
        // A character the files cannot hold: typed in the cell's editor, pasted into it and
        // pasted onto the grid.
        for (int way = 0; way < 3; ++way) {
            ++cases_;
            messages_.clear();
            QGuiApplication::clipboard()->setText(kOutside);
            Clipboard().SetText(FromQ(kOutside));
            QLineEdit* editor = nullptr;
            if (way < 2) {
                editor = OpenCellEditor(grid, at);
                if (!editor) continue;
                if (way == 0)
                    KeyOn(editor, Qt::Key_unknown, kOutside);
                else
                    PressPasteKeys(editor);
                QCoreApplication::processEvents();
                if (editor->text().contains(kOutside)) Fault(where, "its editor took U+0141");
                CloseCellEditor(grid, editor, true);
            } else {
                grid->setFocus();
                grid->setCurrentIndex(at);
                PressPasteKeys(grid);
            }
            QCoreApplication::processEvents();
            const char* how = way == 0   ? ", typed"
                              : way == 1 ? ", pasted in its editor"
                                         : ", pasted on the grid";
            if (grid->Text(col, 1) != before) {
                Fault(where + how, "took \"" + grid->Text(col, 1).substr(0, 40) + "\"");
                grid->SetText(col, 1, before);
            } else if (!Names(Said(), names) && !Names(Said(), {"row 1, column " + std::to_string(col)})) {
                Fault(where + how, "refused U+0141 without a word naming it: \"" + Said() + "\"");
            }
        }
    }
}

void TypedValueSweepTest::SweepDataGrid(const std::string& window, DataGrid* grid) {
    auto* model = qobject_cast<DataTableModel*>(grid->model());
    if (!model || model->rowCount() == 0) return;
    for (int col = 0; col < model->columnCount(); ++col) {
        const QModelIndex at = model->index(0, col);
        if (!(model->flags(at) & Qt::ItemIsEditable)) continue;
        const std::string where =
            window + "/" + FromQ(grid->objectName()) + " column " + std::to_string(col + 1);
        ++cells_;
        const std::vector<std::string> names = {
            FromQ(model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString())};
        const QString before = model->data(at, Qt::EditRole).toString();
        const KeptIn* field = FieldOf(where);
        if (field && field->width > 0 && field->width < kOneLine) {
            ++cases_;
            messages_.clear();
            QToolTip::hideText();
            if (QLineEdit* editor = OpenCellEditor(grid, at)) {
                editor->clear();
                TypeKeys(editor, QString(field->width + 1, 'A'));
                const std::string said = Said();
                CloseCellEditor(grid, editor, true);
                const QString after = model->data(at, Qt::EditRole).toString();
                if (after.size() > field->width)
                    Fault(where, "took " + std::to_string(after.size()) + " characters; " + field->field +
                                     " keeps " + std::to_string(field->width));
                else if (after.size() == field->width && !Names(said + Said(), names))
                    Fault(where, "refused the key past " + std::to_string(field->width) +
                                     " characters without a word naming it: \"" + said + "\"");
                std::string why;
                model->WriteText(at, before, why);
            }
        }
        for (int way = 0; way < 3; ++way) {
            ++cases_;
            messages_.clear();
            QGuiApplication::clipboard()->setText(kOutside);
            Clipboard().SetText(FromQ(kOutside));
            if (way < 2) {
                QLineEdit* editor = OpenCellEditor(grid, at);
                if (!editor) continue;
                if (way == 0)
                    KeyOn(editor, Qt::Key_unknown, kOutside);
                else
                    PressPasteKeys(editor);
                QCoreApplication::processEvents();
                if (editor->text().contains(kOutside)) Fault(where, "its editor took U+0141");
                CloseCellEditor(grid, editor, true);
            } else {
                grid->setFocus();
                grid->setCurrentIndex(at);
                PressPasteKeys(grid);
            }
            QCoreApplication::processEvents();
            const char* how = way == 0   ? ", typed"
                              : way == 1 ? ", pasted in its editor"
                                         : ", pasted on the grid";
            if (model->data(at, Qt::EditRole).toString() != before) {
                Fault(where + how,
                      "took \"" + FromQ(model->data(at, Qt::EditRole).toString().left(40)) + "\"");
                std::string why;
                model->WriteText(at, before, why);
            } else if (!Names(Said(), names) &&
                       !Names(Said(), {"row 1, column " + std::to_string(col + 1)})) {
                Fault(where + how, "refused U+0141 without a word naming it: \"" + Said() + "\"");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// A click elsewhere

// A control clicked as a user does and set back as it was: a check box twice, an option of a
// group and then the one chosen before, another item of a list and then the first, another
// tab and back, a button once. False for a control that is not clicked.
bool ClickAndBack(QWidget* control, const std::function<void()>& meanwhile) {
    if (!control->isEnabled()) return false;
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->click();
        QCoreApplication::processEvents();
        meanwhile();
        if (check->isEnabled()) check->click();
        return true;
    }
    if (auto* option = qobject_cast<QRadioButton*>(control)) {
        if (option->isChecked()) return false;
        QRadioButton* chosen = nullptr;
        for (QRadioButton* other :
             option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (other->isChecked()) chosen = other;
        option->click();
        QCoreApplication::processEvents();
        meanwhile();
        if (chosen && chosen->isEnabled()) chosen->click();
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (EndsTheWindow(button)) return false;
        button->click();
        return true;
    }
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        if (list->count() < 2) return false;
        const int was = list->currentIndex();
        const QString wasText = list->currentText();
        const int other = was == 0 ? 1 : 0;
        list->setCurrentIndex(other);
        emit list->activated(other);
        QCoreApplication::processEvents();
        if (was >= 0) {
            list->setCurrentIndex(was);
            emit list->activated(was);
        } else {
            list->setEditText(wasText);
        }
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        const int was = tabs->currentIndex();
        for (int t = 0; t < tabs->count(); ++t)
            if (t != was && tabs->isTabEnabled(t)) tabs->setCurrentIndex(t);
        QCoreApplication::processEvents();
        tabs->setCurrentIndex(was);
        return true;
    }
    return false;
}

// The boxes that follow others by design, and those they follow: the report's start follows
// the calculation's start or its single time, and their units.
const std::map<std::string, std::vector<std::string>>& Followers() {
    static const std::map<std::string, std::vector<std::string>> follow = {
        {"HydrForm/RStart", {"HStart", "Tijdstip"}},
        {"HydrForm/Combo4", {"Combo1", "Combo2"}},
    };
    return follow;
}

// The boxes a window makes from others by design, and what makes them: a legend's class
// limits from its lower limit and step (or its standard levels, a preset), the rule the
// builder composes, the diameter limits of the line widths generated from their interval.
const std::map<std::string, std::set<std::string>>& Derived() {
    static const std::set<std::string> limits = {"txtGrens", "txtGrootte", "DefLevels", "cboPresets"};
    static const std::set<std::string> builder = {
        "cboItemType0",  "cboItemType1",  "cboItemName0", "cboItemName1",  "cboValue1",
        "cboItemUnits0", "cboItemUnits1", "cboIfAt",      "cboBelowAbove", "txtValue2"};
    static const std::map<std::string, std::set<std::string>> derived = [] {
        std::map<std::string, std::set<std::string>> d;
        for (int k = 0; k < 9; ++k) d["LegendForm/ScaleBox" + std::to_string(k)] = limits;
        d["LegendForm/txtGrens"] = {"DefLevels", "cboPresets"};
        d["LegendForm/txtGrootte"] = {"DefLevels", "cboPresets"};
        d["CtrlSetForm/txtExample"] = builder;
        for (int k = 0; k < 10; ++k) d["frmOptions/txtDiameter" + std::to_string(k)] = {"cmdApplyLineWidth"};
        return d;
    }();
    return derived;
}

// Whether the box may show what it shows after `cause` (a box typed in or a control clicked):
// the text of a box it follows, or a text made from the cause.
bool FollowsItsSource(const std::string& where, QWidget* box, const std::vector<QWidget*>& boxes,
                      const std::string& cause = {}) {
    if (const auto d = Derived().find(where); d != Derived().end() && d->second.count(cause)) return true;
    const auto f = Followers().find(where);
    if (f == Followers().end()) return false;
    for (QWidget* source : boxes)
        for (const std::string& name : f->second)
            if (NameOf(source) == name && TextOf(source) == TextOf(box)) return true;
    return false;
}

// A value typed in the box by its keys: another box of the window changes only by following
// the boxes it follows.
void TypedValueSweepTest::TypeAndJudge(const std::string& window, QWidget* box,
                                       const std::vector<QWidget*>& boxes) {
    std::vector<QString> before;
    for (QWidget* b : boxes) before.push_back(TextOf(b));
    messages_.clear();
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
    TypeKeys(box, IsNumberBox(box) ? "7" : "T");
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i] == box || TextOf(boxes[i]) == before[i]) continue;
        const std::string where = window + "/" + NameOf(boxes[i]);
        if (!FollowsItsSource(where, boxes[i], boxes, NameOf(box)) && !Names(Said(), NamesOfBox(boxes[i])))
            Fault(where, "changed from \"" + FromQ(before[i].left(40)) + "\" to \"" +
                             FromQ(TextOf(boxes[i]).left(40)) + "\" as " + NameOf(box) + " was typed in");
    }
}

void TypedValueSweepTest::SwitchCase(const std::string& window, QWidget* window_,
                                     const std::vector<QWidget*>& boxes) {
    const QPointer<QWidget> form(window_);
    // A value typed in every box (a number in a box of numbers), as its keys take it.
    std::vector<QPointer<QWidget>> typed;
    for (QWidget* box : boxes) {
        if (!Editable(box)) continue;
        ++cases_;
        TypeAndJudge(window, box, boxes);
        typed.emplace_back(box);
    }
    QCoreApplication::processEvents();
    std::vector<QString> state;
    for (const QPointer<QWidget>& box : typed) state.push_back(box ? TextOf(box) : QString());
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabWidget*>(w) ||
            (qobject_cast<QComboBox*>(w) && !static_cast<QComboBox*>(w)->isEditable()))
            controls.emplace_back(w);
    clicking_ = true;
    for (const QPointer<QWidget>& control : controls) {
        if (!form) break;
        if (!control) continue;
        messages_.clear();
        const std::string name = NameOf(control);
        // What the click enabled is typed in too, while it stands.
        std::vector<bool> enabled;
        for (QWidget* box : boxes) enabled.push_back(Editable(box));
        const bool clicked = ClickAndBack(control, [&] {
            for (std::size_t i = 0; i < boxes.size() && form; ++i)
                if (!enabled[i] && Editable(boxes[i])) {
                    ++cases_;
                    TypeAndJudge(window, boxes[i], boxes);
                }
        });
        if (!clicked) continue;
        ++clicks_;
        ++cases_;
        QCoreApplication::processEvents();
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (!typed[i]) continue;
            if (TextOf(typed[i]) == state[i]) continue;
            const std::string where = window + "/" + NameOf(typed[i]);
            if (!FollowsItsSource(where, typed[i], boxes, name) && !Names(Said(), NamesOfBox(typed[i])))
                Fault(where, "lost \"" + FromQ(state[i].left(40)) + "\" to a click on " + name +
                                 ": it shows \"" + FromQ(TextOf(typed[i]).left(40)) + "\"");
            SetTextOf(typed[i], state[i]);
        }
    }
    clicking_ = false;
}

TEST_F(TypedValueSweepTest, EveryBoxAndCellKeepsWhatIsTypedOrRefusesItWhereItIsTyped) {
    WalkEveryWindow("typed");
    std::string listing;
    for (const std::string& w : swept_) listing += w + "\n";
    RecordProperty("windows", listing);
    RecordProperty("boxes", boxes_);
    RecordProperty("cells", cells_);
    RecordProperty("cases", cases_);
    std::cerr << swept_.size() << " windows, " << boxes_ << " boxes, " << cells_ << " cells, " << cases_
              << " cases, " << clicks_ << " clicks\n";
    std::string unknown;
    for (const std::string& place : unknown_) unknown += place + "\n";
    EXPECT_TRUE(unknown_.empty()) << "boxes and cells whose file field the sweep does not know:\n" << unknown;
    std::string faults;
    for (std::size_t i = 0; i < faults_.size() && i < 400; ++i) faults += faults_[i] + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
}

}  // namespace
}  // namespace pelmo::test
