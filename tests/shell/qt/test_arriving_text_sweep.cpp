// Every text box and grid cell of every window a user reaches (found from the windows' own
// widget trees: every item of every menu on the sample's project and on its results, the
// windows a click on the map opens, the project dialog of File > Open and File > Save As)
// is given eight hostile texts -- a megabyte on one line, 10,000 lines, a NUL, U+0001, a tab,
// a line end, a letter and cells with characters Windows-1252 lacks -- by each way a text arrives: the paste
// keys, the context menu's Paste, the middle button and a drop (a grid: its paste keys, and each of those
// ways on its open cell editor). Each answers within half a second of the program's CPU; the box keeps its
// text (and says why) or takes exactly what typed keys would; and no message quotes more than 80 characters
// of the text, or a control character of it, and none quotes a character the files cannot hold as a "?" (one
// that names it, names it by its code).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_paste.h"
#include "shell/qt/every_window_test.h"
#include "support/arriving_text.h"
#include "support/paste_cost.h"
#include "support/test_env.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

// A hostile text, and the characters a quote of it that ran on would repeat (as a message
// shows them, "¶" for a line end). A text in UTF-8 holds characters Windows-1252 lacks (each of
// its bytes from 0x80 is part of one): no message quotes it with a "?" for one of them
// (`withQuestionMark`), and a message about its one such character names it by `code`.
struct Hostile {
    const char* name;
    std::string text;
    std::string runOf;
    bool utf8 = false;
    std::string withQuestionMark{};
    std::string code{};
};

// The text as a clipboard, a selection or a drop holds it.
QString QOf(const Hostile& hostile) {
    return hostile.utf8 ? QString::fromStdString(hostile.text) : ToQ(hostile.text);
}

// Whether a text of the hostile holds a character Windows-1252 lacks.
bool HoldsOutside(const Hostile& hostile, const std::string& piece) {
    if (!hostile.utf8) return false;
    for (const char c : piece)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}
bool HoldsOutside(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return true;
    return false;
}

std::string Repeated(const std::string& unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

const std::vector<Hostile>& HostileTexts() {
    static const std::vector<Hostile> texts = {
        {"1 MB one line", std::string(1 << 20, '9'), "9"},
        {"10,000 lines", Repeated("7\n", 10000), "7\xB6"},
        {"NUL",
         std::string("7\0"
                     "8",
                     3),
         ""},
        {"U+0001",
         "7\x01"
         "8",
         ""},
        {"a tab", "7\t8", ""},
        {"a line end", "7\n8", ""},
        {"a Greek letter", "night \xCE\xA9 x", "", true, "night ?", "U+03A9"},
        {"cells with a Chinese letter and an emoji",
         "1\t7\xE6\xB0\xB4"
         "8\n2\t7\xF0\x9F\x98\x80"
         "8",
         "", true, "7?8", ""},
    };
    return texts;
}

// The text as the box gets it: line ends as LF, a one-line box's last ones left out.
QString AsArriving(const Hostile& hostile, bool oneLine) {
    QString q = QOf(hostile);
    q.replace("\r\n", "\n");
    q.replace('\r', '\n');
    if (oneLine)
        while (q.endsWith('\n')) q.chop(1);
    return q;
}

// Whether no key types a character of the text into a multi-line box (a line end is typed by
// Enter, a tab by Tab where Tab does not move the focus).
bool TypedIntoMultiLine(const QString& text, bool tabTyped) {
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != '\n' && !(c == '\t' && tabTyped)) || c.unicode() == 0x7F)
            return false;
    return true;
}

// The longest run in the message of characters of `chars`.
std::size_t LongestRun(const std::string& message, const std::string& chars) {
    std::size_t longest = 0, run = 0;
    for (char c : message) {
        run = chars.find(c) != std::string::npos ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string FaultOfMessage(const std::string& message, const Hostile& hostile) {
    for (char c : message) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\r' && c != '\n') || u == 0x7F) return "a control character in the message";
    }
    if (!hostile.runOf.empty() && LongestRun(message, hostile.runOf) > 80)
        return "more than 80 characters quoted";
    if (message.size() > 2000) return "a message of " + std::to_string(message.size()) + " characters";
    if (!hostile.withQuestionMark.empty() && message.find(hostile.withQuestionMark) != std::string::npos)
        return "a character of the text quoted as \"?\"";
    if (!hostile.code.empty() && message.find(hostile.code) == std::string::npos)
        return "the character refused not named";
    return {};
}

// The text of every cell of a grid, by its model.
std::vector<std::vector<QString>> CellTexts(const QAbstractItemView& grid) {
    const QAbstractItemModel* model = grid.model();
    std::vector<std::vector<QString>> cells(std::size_t(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            cells[std::size_t(r)].push_back(model->data(model->index(r, c), Qt::DisplayRole).toString());
    return cells;
}

class ArrivingTextSweepTest : public EveryWindowTest {
protected:
    void SetUp() override {
        EveryWindowTest::SetUp();
        AnswerEveryDialog();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EveryWindowTest::TearDown();
    }

    // Every dialog shown with no answer queued: a message box is kept and answered (No where
    // it asks, else its default); any other is swept once by its name, then cancelled.
    void AnswerEveryDialog() {
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                messages_.push_back(FromQ(box->text()));
                shownInMenuClick_ = shownInMenuClick_ || MenuClickAtWork();
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
                if (QAbstractButton* b = box->defaultButton()) return b->click();
                if (QAbstractButton* b = box->escapeButton()) return b->click();
                return d->reject();
            }
            Sweep(d);
            if (d->isVisible()) d->reject();
        });
    }
    void AfterItem() override { AnswerEveryDialog(); }
    void SubWindowShown(QWidget* window) override { Sweep(window); }

    // Each window once, by its name.
    void Sweep(QWidget* window) {
        std::string name = FromQ(window->objectName());
        if (name.empty()) name = window->metaObject()->className();
        if (!swept_.insert(name).second) return;
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (qobject_cast<QAbstractItemView*>(box->parentWidget() ? box->parentWidget()->parentWidget()
                                                                     : nullptr))
                continue;  // a cell editor: its grid's sweep gives it the texts
            if (!box->isEnabled() || box->isReadOnly()) continue;
            SweepBox(name, box);
        }
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
            if (box->isEnabled() && !box->isReadOnly()) SweepBox(name, box);
        for (QTextEdit* box : window->findChildren<QTextEdit*>())
            if (box->isEnabled() && !box->isReadOnly()) SweepBox(name, box);
        // The grids by their own classes (neither declares itself to Qt's casts).
        for (QTableView* view : window->findChildren<QTableView*>()) {
            if (!view->isEnabled()) continue;
            if (auto* grid = dynamic_cast<SpreadGrid*>(view)) SweepSpreadGrid(name, grid);
            if (auto* grid = dynamic_cast<DataGrid*>(view)) SweepDataGrid(name, grid);
        }
    }

    // One way, timed, its messages judged.
    void Timed(const std::string& where, const Hostile& hostile, const char* way,
               const std::function<void()>& act) {
        messages_.clear();
        const double start = ProcessCpuSeconds();
        act();
        const double used = ProcessCpuSeconds() - start;
        if (shownInMenuClick_)
            faults_.push_back(where + ", " + hostile.name + ", " + way +
                              ": a message box shown while the context menu's click was at work");
        shownInMenuClick_ = false;
        ++done_;
        spent_ += used;
        if (used > slowest_) {
            slowest_ = used;
            slowestAt_ = where + ", " + hostile.name + ", " + way;
        }
        if (used > 0.5 * kBuildSlowdown)
            faults_.push_back(where + ", " + hostile.name + ", " + way + ": " + std::to_string(used) +
                              " s of CPU");
        for (const std::string& m : messages_)
            if (const std::string fault = FaultOfMessage(m, hostile); !fault.empty())
                faults_.push_back(where + ", " + hostile.name + ", " + way + ": " + fault + ": " +
                                  m.substr(0, 300));
    }
    void Fault(const std::string& where, const Hostile& hostile, const char* way, const std::string& what) {
        faults_.push_back(where + ", " + hostile.name + ", " + way + ": " + what);
    }

    void SweepBox(const std::string& window, QWidget* box) {
        const std::string where = window + "/" + FromQ(box->objectName());
        ++boxes_;
        auto* line = qobject_cast<QLineEdit*>(box);
        auto* plain = qobject_cast<QPlainTextEdit*>(box);
        auto* rich = qobject_cast<QTextEdit*>(box);
        auto text = [&] { return line ? line->text() : plain ? plain->toPlainText() : rich->toPlainText(); };
        auto restore = [&](const QString& t) {
            if (line)
                line->setText(t);
            else if (plain)
                plain->setPlainText(t);
            else
                rich->setPlainText(t);
        };
        const bool tabTyped = plain ? !plain->tabChangesFocus() : rich && !rich->tabChangesFocus();
        for (const Hostile& hostile : HostileTexts()) {
            const QString arriving = AsArriving(hostile, line != nullptr);
            for (Arrival way : kEveryArrival) {
                const QString before = text();
                // Keys and the menu paste at the end of the text; the mouse (at the box's top
                // left) at its start.
                const bool drop = way == Arrival::kDrop || way == Arrival::kMiddleButton;
                if (line) line->setCursorPosition(drop ? 0 : int(before.size()));
                if (!line) {
                    QTextCursor c = plain ? plain->textCursor() : rich->textCursor();
                    c.movePosition(drop ? QTextCursor::Start : QTextCursor::End);
                    plain ? plain->setTextCursor(c) : rich->setTextCursor(c);
                }
                bool arrived = true;
                Timed(where, hostile, ArrivalName(way), [&] { arrived = GiveQText(box, QOf(hostile), way); });
                const QString after = text();
                const bool typed = !line && !hostile.utf8 && TypedIntoMultiLine(arriving, tabTyped) &&
                                   after == (drop ? arriving + before : before + arriving);
                if (after == before) {
                    if (messages_.empty() && arrived)
                        Fault(where, hostile, ArrivalName(way), "kept its text without a word");
                } else if (!typed) {
                    Fault(where, hostile, ArrivalName(way), "took \"" + FromQ(after.left(60)) + "\"");
                }
                if (after != before) restore(before);
            }
        }
    }

    // What a typed cell becomes: the text the grid gives a cell of that type, or the cell as
    // it was where the cell refuses it.
    QString TypedCell(const SpreadGrid& grid, int32_t col, int32_t row, const std::string& piece,
                      const QString& was) {
        if (col > grid.MaxCols() || !grid.Editable(col, row) || !grid.Fits(col, row, piece)) return was;
        const GridCellType t = grid.CellType(col, row);
        const std::string key = std::to_string(t.type) + "/" + std::to_string(t.decimals) + "/" +
                                std::to_string(t.separator) + "/" + piece;
        if (const auto known = typed_.find(key); known != typed_.end()) return known->second;
        scratch_.SetMaxCols(1);
        scratch_.SetMaxRows(1);
        scratch_.SetCellType(1, 1, 1, 1, t);
        scratch_.SetText(1, 1, piece);
        return typed_[key] = ToQ(scratch_.Text(1, 1));
    }

    // The grid after a paste at (col, row) is the grid before with each pasted cell typed.
    void JudgeSpreadGrid(const std::string& where, const Hostile& hostile, const char* way,
                         const SpreadGrid& grid, int32_t col, int32_t row,
                         const std::vector<std::vector<QString>>& before) {
        std::vector<std::vector<QString>> expected = before;
        auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
        std::vector<std::string> rows = SplitClipRows(hostile.text);
        while (!rows.empty() && blank(rows.back())) rows.pop_back();
        const std::vector<std::vector<QString>> after = CellTexts(grid);
        expected.resize(after.size(), std::vector<QString>(std::size_t(grid.MaxCols())));
        bool refused = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> cells = SplitClipCells(rows[i]);
            for (std::size_t j = 0; j < cells.size(); ++j) {
                const int32_t c = col + int32_t(j), r = row + int32_t(i);
                // No key types a character the files cannot hold.
                if (HoldsOutside(hostile, cells[j]) && r <= grid.MaxRows()) {
                    refused = true;
                    continue;
                }
                if (r > grid.MaxRows() || c > grid.MaxCols()) {
                    refused = refused || !blank(cells[j]);
                    continue;
                }
                QString& cell = expected[std::size_t(r - 1)][std::size_t(c - 1)];
                if (!grid.Editable(c, r)) {
                    // A cell that cannot change refuses a text other than its own.
                    refused = refused || FromQ(cell.trimmed()) != cells[j];
                    continue;
                }
                // No key types a control character into a cell, whatever the cell's own check says.
                const bool typed = grid.Fits(c, r, cells[j]) && TypedIntoMultiLine(ToQ(cells[j]), false) &&
                                   cells[j].find('\n') == std::string::npos;
                refused = refused || !typed;
                if (typed) cell = TypedCell(grid, c, r, cells[j], cell);
            }
        }
        if (after != expected) Fault(where, hostile, way, "the grid differs from the cells typed");
        if (refused && messages_.empty()) Fault(where, hostile, way, "refused cells without a word");
    }

    // The text given to a grid one way at a cell, timed; on the cell's editor at its end (keys
    // and the menu) or its start (the mouse). The editor, with its text before; false when the
    // cell has no editor to give it to.
    bool GiveToGrid(const std::string& where, const Hostile& hostile, const char* way,
                    std::optional<Arrival> onEditor, QAbstractItemView* grid, const QModelIndex& at,
                    QLineEdit*& editor, QString& editorBefore) {
        grid->setFocus();
        grid->setCurrentIndex(at);
        editor = nullptr;
        if (onEditor) {
            grid->edit(at);
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
            if (!editor) return false;
            // The editor has the keys as a user's has: the paste's refusal takes them away.
            editor->window()->activateWindow();
            editor->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            const bool atStart = *onEditor == Arrival::kDrop || *onEditor == Arrival::kMiddleButton;
            editor->setCursorPosition(atStart ? 0 : int(editor->text().size()));
        }
        editorBefore = editor ? editor->text() : QString();
        if (!onEditor) SetClipboardQText(QOf(hostile));
        Timed(where, hostile, way, [&] {
            if (onEditor)
                GiveQText(editor, QOf(hostile), *onEditor);
            else
                PressPasteKeys(grid);
            QCoreApplication::processEvents();
        });
        return true;
    }

    void SweepSpreadGrid(const std::string& window, SpreadGrid* grid) {
        std::vector<int32_t> rows;
        if (grid->MaxRows() >= 1) rows.push_back(1);
        if (grid->MaxRows() > 1) rows.push_back(grid->MaxRows());
        for (int32_t col = 1; col <= grid->MaxCols(); ++col)
            for (int32_t row : rows) {
                const std::string where = window + "/" + FromQ(grid->objectName()) + " column " +
                                          std::to_string(col) + " row " + std::to_string(row);
                ++cells_;
                for (const Hostile& hostile : HostileTexts())
                    for (const auto& [way, onEditor] : PasteWaysOfAGrid())
                        SweepCell(where, hostile, way, onEditor, grid, col, row);
            }
    }
    void SweepCell(const std::string& where, const Hostile& hostile, const char* way,
                   std::optional<Arrival> onEditor, SpreadGrid* grid, int32_t col, int32_t row) {
        const int32_t rowsBefore = grid->MaxRows();
        const std::vector<std::vector<QString>> before = CellTexts(*grid);
        QLineEdit* editor = nullptr;
        QString editorBefore;
        if (!GiveToGrid(where, hostile, way, onEditor, grid, grid->model()->index(row - 1, col - 1), editor,
                        editorBefore))
            return;  // a cell that cannot be edited has no editor to paste into
        // An editor still open has taken the text or kept its own; it is closed unchanged.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
            if (!e->isVisible()) continue;
            if (e->text() != editorBefore) {
                const QString piece = AsArriving(hostile, true);
                const bool atStart = *onEditor == Arrival::kDrop || *onEditor == Arrival::kMiddleButton;
                const QString typed = atStart ? piece + editorBefore : editorBefore + piece;
                if (HoldsOutside(e->text()) || !grid->Fits(col, row, FromQ(e->text())) ||
                    !TypedIntoMultiLine(e->text(), false) || e->text() != typed)
                    Fault(where, hostile, way, "the editor took \"" + FromQ(e->text().left(60)) + "\"");
            } else if (messages_.empty()) {
                Fault(where, hostile, way, "the editor kept its text without a word");
            }
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(e, &escape);
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        JudgeSpreadGrid(where, hostile, way, *grid, col, row, before);
        // The grid as it was, for the next text.
        grid->SetMaxRows(rowsBefore);
        for (int32_t r = 1; r <= rowsBefore; ++r)
            for (int32_t c = 1; c <= grid->MaxCols(); ++c)
                if (ToQ(grid->Text(c, r)) != before[std::size_t(r - 1)][std::size_t(c - 1)])
                    grid->SetText(c, r, FromQ(before[std::size_t(r - 1)][std::size_t(c - 1)]));
    }

    // The network data grid: what changes is in the pasted block only, and no cell takes a
    // control character.
    void SweepDataGrid(const std::string& window, DataGrid* grid) {
        QAbstractItemModel* model = grid->model();
        if (!model || model->rowCount() == 0) return;
        for (int col = 0; col < model->columnCount(); ++col) {
            const std::string where =
                window + "/" + FromQ(grid->objectName()) + " column " + std::to_string(col + 1);
            ++cells_;
            for (const Hostile& hostile : HostileTexts())
                for (const auto& [way, onEditor] : PasteWaysOfAGrid()) {
                    const std::vector<std::vector<QString>> before = CellTexts(*grid);
                    QLineEdit* editor = nullptr;
                    QString editorBefore;
                    if (!GiveToGrid(where, hostile, way, onEditor, grid, model->index(0, col), editor,
                                    editorBefore))
                        continue;
                    if (editor && editor->text() != editorBefore)
                        Fault(where, hostile, way, "the editor took it");
                    if (editor && editor->text() == editorBefore && messages_.empty())
                        Fault(where, hostile, way, "the editor kept its text without a word");
                    if (editor) {
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(editor, &escape);
                    }
                    QCoreApplication::processEvents();
                    const std::vector<std::vector<QString>> after = CellTexts(*grid);
                    for (std::size_t r = 0; r < after.size() && r < before.size(); ++r)
                        for (std::size_t c = 0; c < after[r].size(); ++c) {
                            if (after[r][c] == before[r][c]) continue;
                            if (int(c) < col || !TypedIntoMultiLine(after[r][c], false) ||
                                after[r][c].contains('\n') || HoldsOutside(after[r][c]))
                                Fault(where, hostile, way,
                                      "cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) +
                                          " took \"" + FromQ(after[r][c].left(60)) + "\"");
                        }
                }
        }
    }

    bool shownInMenuClick_ = false;
    SpreadGrid scratch_;
    std::map<std::string, QString> typed_;  // a typed piece as a cell of a type shows it
    std::set<std::string> swept_;
    std::vector<std::string> faults_;
    int boxes_ = 0, cells_ = 0, done_ = 0;
    double spent_ = 0, slowest_ = 0;
    std::string slowestAt_;
};

TEST_F(ArrivingTextSweepTest, EveryBoxAndCellOfEveryWindowAnswersQuicklyAndTakesOnlyWhatKeysType) {
    WalkEveryWindow("sweep", [this] {
        // The project dialog of File > Open and the dialog of File > Save As, swept and cancelled.
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        Choose("mnuFile", "mnuFileOpen");
        ModalScript::Clear();
        AnswerEveryDialog();
        Choose("mnuFile", "mnuFileSaveAs");
        ModalScript::Clear();
        AnswerEveryDialog();
    });

    std::string listing;
    for (const std::string& w : swept_) listing += w + "\n";
    RecordProperty("windows", listing);
    RecordProperty("boxes", boxes_);
    RecordProperty("cells", cells_);
    RecordProperty("arrivals", done_);
    std::cerr << swept_.size() << " windows, " << boxes_ << " boxes, " << cells_ << " cells, " << done_
              << " arrivals, " << spent_ << " s of CPU, the slowest " << slowest_ << " s (" << slowestAt_
              << ")\n";
    std::string faults;
    for (std::size_t i = 0; i < faults_.size() && i < 3000; ++i) faults += faults_[i] + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    // The windows the issue named are among those swept.
    for (const char* known : {"CurveForm", "frmPatterns", "CtrlSetForm", "ContourForm", "frmData", "frmInfo",
                              "ProjectForm", "ProjectOutForm"})
        EXPECT_TRUE(swept_.count(known)) << known << "\n" << listing;
}

}  // namespace
}  // namespace pelmo::test
