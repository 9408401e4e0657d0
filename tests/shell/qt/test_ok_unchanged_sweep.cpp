// A window stores what it holds, not what it shows. Every window with an OK that edits the
// network (the node, pipe, pump and valve editors on every element, the pump editor's curve
// button, the curves, demand patterns, controls, water-quality options and concentration
// patterns, the polylines, the network data in each of its kinds, Tools > Options, File >
// Properties), on the sample and on shared networks whose curves and patterns hold more
// decimals than their grids show, is closed with OK and nothing typed, or with every box and
// cell typed in and put back as it showed; then the project is saved. The oracle is the
// files' own bytes: every file as a plain open and save (no window opened) writes it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/named_records.h"
#include "editors/qt/link_form.h"
#include "editors/qt/node_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/typed_value_test.h"
#include "support/test_env.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// The files of a project folder by name, as bytes.
std::map<std::string, std::string> FilesOf(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

// The first line where two texts differ, both shown.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    auto line = [start](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
    return "\n    plain save: \"" + line(a) + "\"\n    after OK:   \"" + line(b) + "\"";
}

// The button that ends a window with OK.
QAbstractButton* OkOf(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const std::string name = FromQ(b->objectName());
        if ((name == "OK" || name == "cmdOK" || name == "cmdOk" || name == "OKButton") &&
            b->isVisibleTo(window) && b->isEnabled())
            return b;
    }
    return nullptr;
}

// The editable cell editor open in a grid, or null.
QLineEdit* CellEditorOf(QAbstractItemView* grid) {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Keys typed over the whole text of a box.
void TypeOver(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) KeyOn(box, Qt::Key_Delete, "");
    for (QChar c : text) KeyOn(box, c.toUpper().unicode(), QString(c));
    QCoreApplication::processEvents();
}

class OkUnchangedSweepTest : public ProjectWindowsTest {
protected:
    // A writable copy of a shared network's folder, or empty (the test then skips or fails).
    static fs::path SharedCopy(const char* folder, const char* hint) {
        return CopyFolder(NetworksDir() / folder, hint);
    }

    // The project opened and saved, with `work` done between.
    void OpenAndSave(const fs::path& pro, const std::function<void()>& work) {
        StartOn(pro);
        ASSERT_TRUE(main_);
        ASSERT_EQ(AppObject().Status, 1) << pro;
        AnswerEveryDialog();
        if (work) work();
        ModalScript::Clear();
        AnswerEveryDialog();
        Choose("mnuFile", "mnuFileSave");
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModalScript::Clear();
    }

    // Two copies of the project: one opened and saved, one opened, swept and saved. Every
    // file of the two must be the same bytes.
    void SweepAgainstPlainSave(const fs::path& folder, const std::string& pro) {
        const fs::path plain = CopyFolder(folder, "plain");
        const fs::path swept = CopyFolder(folder, "swept");
        OpenAndSave(plain / pro, {});
        network_ = pro;
        OpenAndSave(swept / pro, [this] { SweepEveryWindow(); });
        const auto a = FilesOf(plain), b = FilesOf(swept);
        for (const auto& [name, bytes] : a) {
            const auto other = b.find(name);
            if (other == b.end())
                Fault(pro, name + " is missing after the sweep");
            else if (other->second != bytes)
                Fault(pro, name + " differs from a plain save:" + FirstDifference(bytes, other->second));
        }
        for (const auto& [name, bytes] : b)
            if (!a.count(name)) Fault(pro, name + " was written by the sweep alone");
    }

    // Message boxes are kept and answered with their default; a window is typed in and put
    // back (when asked), then closed with OK; one that refuses OK is a fault, and cancelled.
    void AnswerEveryDialog() {
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                said_.push_back(where_ + ": " + FromQ(box->text()));
                if (QAbstractButton* b = box->defaultButton()) return b->click();
                if (QAbstractButton* b = box->escapeButton()) return b->click();
                return d->reject();
            }
            std::string name = FromQ(d->objectName());
            if (name.empty()) name = d->metaObject()->className();
            ++windowsOpened_[name];
            const std::size_t saidBefore = said_.size();
            if (typeBack_ && typeHere_) TypeAndPutBack(name, d);
            // The pump editor's curve button opens the curve window on the pump's curve.
            if (QPushButton* curves = d->findChild<QPushButton*>("cmdCurves");
                curves && curves->isVisibleTo(d) && curves->isEnabled() && !inCurves_) {
                inCurves_ = true;
                curves->click();
                inCurves_ = false;
            }
            QAbstractButton* ok = OkOf(d);
            if (!ok) {
                ++windowsOpened_[name + " (no OK: cancelled)"];
                return d->reject();
            }
            ok->click();
            QCoreApplication::processEvents();
            if (d->isVisible()) {
                std::string said;
                for (std::size_t i = saidBefore; i < said_.size(); ++i) said += " \"" + said_[i] + "\"";
                Fault(where_, name + " refused OK with nothing changed:" + said);
                d->reject();
            }
        });
    }

    // Every box of the window typed in and put back to the text it showed; every cell of its
    // grids that shows a text likewise, through the cell's editor.
    void TypeAndPutBack(const std::string& name, QWidget* window) {
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (IsCellEditor(box) || !box->isVisibleTo(window) || !box->isEnabled() || box->isReadOnly())
                continue;
            // What a user types back: the text without the blanks around it, which no key of a
            // number box types (a pump's curve list shows " 1").
            const QString before = box->text().trimmed();
            TypeOver(box, before == "7" ? "8" : "7");
            TypeOver(box, before);
            ++boxes_;
            if (box->text().trimmed() != before)
                Fault(where_, name + "/" + NameOf(box) + " shows \"" + FromQ(box->text()) +
                                  "\" after \"" + FromQ(before) + "\" was typed back");
        }
        for (SpreadGrid* grid : window->findChildren<SpreadGrid*>()) {
            if (!grid->isVisibleTo(window) || !grid->isEnabled()) continue;
            for (int32_t r = 1; r <= grid->MaxRows(); ++r)
                for (int32_t c = 1; c <= grid->MaxCols(); ++c) {
                    const QString before = ToQ(grid->Text(c, r));
                    if (before.isEmpty() || !grid->Editable(c, r)) continue;
                    for (const QString& text : {QString(before == "7" ? "8" : "7"), before}) {
                        grid->setFocus();
                        grid->SetActiveCell(c, r);
                        static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(r - 1, c - 1));
                        QLineEdit* editor = CellEditorOf(grid);
                        if (!editor) break;
                        TypeOver(editor, text);
                        KeyOn(editor, Qt::Key_Return, "\r");
                        CellEditorOf(grid);
                    }
                    ++cells_;
                    if (ToQ(grid->Text(c, r)) != before)
                        Fault(where_, name + "/" + FromQ(grid->objectName()) + " row " + std::to_string(r) +
                                          " column " + std::to_string(c) + " shows \"" + grid->Text(c, r) +
                                          "\" after \"" + FromQ(before) + "\" was typed back");
                }
        }
    }

    // An item of a menu, when it is offered.
    bool Offered(const char* menu, const char* item) {
        emit main_->Menu("mnuEdit")->aboutToShow();
        emit main_->Menu(menu)->aboutToShow();
        QAction* a = MenuItem(menu, item);
        return a && a->isEnabled();
    }

    void SweepEveryWindow() {
        // Every node and every link, each through its editor (the map's Edit on the element).
        // Typed in and put back: every element of the sample; of a shared network every tank,
        // pump and valve and every sixth junction and pipe (every kind, in seconds).
        const bool sample = network_ == "TOWN.PRO";
        for (int32_t i = 1; i <= NodeCount; ++i) {
            where_ = network_ + " node " + named::Clean(NodeNames(i));
            typeHere_ = sample || i % 6 == 1 || NodeKinds(i) != 0;
            HighlightNodeIndex = i;
            mnuPopEN_Click();
        }
        for (int32_t i = 1; i <= LinkCount; ++i) {
            where_ = network_ + " link " + named::Clean(LinkNames(i));
            typeHere_ = sample || i % 6 == 1 || !IsPipeKind(LinkKinds(i));
            HighlightLinkIndex = i;
            mnuPopEL_Click();
        }
        typeHere_ = true;
        // The windows of the menus.
        const std::pair<const char*, const char*> items[] = {
            {"mnuEdit", "mnuEditDemand"},         {"mnuEdit", "mnuEditCurve"},
            {"mnuEdit", "mnuEditControls"},       {"mnuEditQual", "mnuEditQualOptions"},
            {"mnuEditQual", "mnuEditConcPatterns"}, {"mnuEdit", "mnuEditContour"},
            {"mnuTools", "mnuToolsOptions"},      {"mnuFile", "mnuFileProperties"},
        };
        for (const auto& [menu, item] : items) {
            where_ = network_ + " " + item;
            if (!Offered(menu, item)) {
                notOffered_.insert(network_ + " " + item);
                continue;
            }
            Choose(menu, item);
            QCoreApplication::processEvents();
            CloseSubWindowsWithOk();
        }
        // The network data, in each of its kinds.
        for (int kind = 0;; ++kind) {
            where_ = network_ + " mnuEditData kind " + std::to_string(kind);
            if (!Offered("mnuEdit", "mnuEditData")) break;
            Choose("mnuEdit", "mnuEditData");
            QCoreApplication::processEvents();
            frmData* data = nullptr;
            for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
                if (auto* d = dynamic_cast<frmData*>(sub->widget())) data = d;
            if (!data) break;
            const int kinds = data->cboData->count();
            if (kind < kinds) {
                data->cboData->setCurrentIndex(kind);
                QCoreApplication::processEvents();
                ++windowsOpened_["frmData " + FromQ(data->cboData->itemText(kind))];
                if (typeBack_) TypeBackDataGrid(data);
            }
            const QPointer<frmData> guarded(data);
            data->cmdOK->click();
            QCoreApplication::processEvents();
            if (guarded && guarded->isVisible()) Fault(where_, "the network data refused OK with nothing changed");
            if (guarded) guarded->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (kind + 1 >= kinds) break;
        }
    }

    // A window the menu opened in the main window's area, closed with its OK.
    void CloseSubWindowsWithOk() {
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) {
            QWidget* w = sub->widget();
            if (QAbstractButton* ok = OkOf(w)) {
                std::string name = FromQ(w->objectName());
                ++windowsOpened_[name.empty() ? w->metaObject()->className() : name];
                if (typeBack_) TypeAndPutBack(name, w);
                ok->click();
            }
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The first rows of each kind of the network data, every column typed in and put back.
    void TypeBackDataGrid(frmData* data) {
        auto* model = qobject_cast<DataTableModel*>(data->grdData->model());
        if (!model) return;
        for (int row = 0; row < std::min(model->rowCount(), 3); ++row)
            for (int col = 0; col < model->columnCount(); ++col) {
                const QModelIndex at = model->index(row, col);
                if (!(model->flags(at) & Qt::ItemIsEditable)) continue;
                const QString before = model->data(at, Qt::EditRole).toString();
                for (const QString& text : {QString(before == "7" ? "8" : "7"), before}) {
                    data->grdData->setFocus();
                    data->grdData->setCurrentIndex(at);
                    data->grdData->edit(at);
                    QLineEdit* editor = CellEditorOf(data->grdData);
                    if (!editor) break;
                    TypeOver(editor, text);
                    KeyOn(editor, Qt::Key_Return, "\r");
                    CellEditorOf(data->grdData);
                }
                ++cells_;
            }
    }

    void Fault(const std::string& where, const std::string& what) { faults_.push_back(where + ": " + what); }

    void Report() {
        std::string windows;
        for (const auto& [name, n] : windowsOpened_) windows += name + " x" + std::to_string(n) + "\n";
        RecordProperty("windows", windows);
        std::cerr << windows << boxes_ << " boxes and " << cells_ << " cells typed back\n";
        for (const std::string& item : notOffered_) std::cerr << "not offered: " << item << "\n";
        std::string faults;
        for (std::size_t i = 0; i < faults_.size() && i < 60; ++i) faults += faults_[i] + "\n";
        EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    }

    void SweepSampleAndSharedNetworks() {
        SweepAgainstPlainSave(SampleFolder(), "TOWN.PRO");
        for (const auto& [folder, pro] : {std::pair{"Net3", "NET3.PRO"}, std::pair{"Net1", "NET1.PRO"}}) {
            if (!fs::exists(NetworksDir() / folder / pro)) {
                Report();
                PELMO_SHARED_MISSING(std::string(folder) + "/" + pro);
            }
            SweepAgainstPlainSave(NetworksDir() / folder, pro);
        }
        // Every kind of window was reached.
        for (const char* w : {"NodeForm", "LinkForm", "CurveForm", "frmPatterns", "CtrlSetForm", "frmOptions",
                              "ContourForm"}) {
            bool seen = false;
            for (const auto& [name, n] : windowsOpened_) seen = seen || name.rfind(w, 0) == 0;
            EXPECT_TRUE(seen) << w << " was never opened";
        }
        Report();
    }

    bool typeBack_ = false, typeHere_ = true, inCurves_ = false;
    std::string network_, where_;
    std::map<std::string, int> windowsOpened_;
    std::set<std::string> notOffered_;
    std::vector<std::string> said_, faults_;
    int boxes_ = 0, cells_ = 0;
};

TEST_F(OkUnchangedSweepTest, EveryWindowClosedWithOkAndNothingTypedSavesWhatAPlainSaveWrites) {
    SweepSampleAndSharedNetworks();
}

TEST_F(OkUnchangedSweepTest, EveryBoxAndCellTypedInAndPutBackSavesWhatAPlainSaveWrites) {
    typeBack_ = true;
    SweepSampleAndSharedNetworks();
    EXPECT_GT(boxes_, 0);
    EXPECT_GT(cells_, 0);
}

}  // namespace
}  // namespace pelmo::test
