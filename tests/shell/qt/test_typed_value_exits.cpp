// Every box and grid cell of every window with an OK that a user reaches on the sample's
// project -- through each item of each menu, and the node and link editors the map opens --
// given a value by the keys and ended by OK, and again by Cancel. A box of text is given as
// many characters as the file field that keeps it holds (field_widths.h, from the files'
// formats), a box or cell of numbers 1000000001, more digits than a Single keeps. After OK the
// window is either still open with a word that names the box, or closed: then File > Save
// takes the project without a word, and the window opened again the same way shows what the
// box showed at OK (a number as the same number). After Cancel nothing has changed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_paste.h"
#include "shell/project_commands.h"
#include "shell/qt/every_window_test.h"
#include "shell/qt/field_widths.h"
#include "shell/qt/typed_value_test.h"

namespace pelmo::test {
namespace {

// The button of the window that ends it so, OK or Cancel: by its name, else by its caption
// (a window may have other buttons captioned OK, such as the patterns' time step's).
QAbstractButton* EndButton(QWidget* window, bool ok) {
    const std::vector<std::string> names = ok ? std::vector<std::string>{"OK", "cmdOK", "cmdOk"}
                                              : std::vector<std::string>{"Cancel", "cmdCancel"};
    for (const std::string& name : names)
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>(ToQ(name)))
            if (b->isVisibleTo(window)) return b;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && PlainCaption(b->text()) == (ok ? "OK" : "Cancel")) return b;
    return nullptr;
}

// The value a user gives the place: as many characters as its field keeps, or a number of
// more digits than a Single keeps.
QString ValueFor(const KeptIn& field) {
    if (field.width == kNumber) return "1000000001";
    QString text;
    for (int i = 0; i < field.width; ++i) text += QChar('A' + i % 26);
    return text;
}

// Whether two texts of a box say the same: a number the same number.
bool SameValue(const QString& a, const QString& b, bool number) {
    if (!number) return a == b;
    double x = 0, y = 0;
    const bool readA = ReadTypedNumber(FromQ(a), x), readB = ReadTypedNumber(FromQ(b), y);
    return readA == readB && (!readA || x == y);
}

class TypedValueExitsTest : public EveryWindowTest {
protected:
    void SubWindowShown(QWidget*) override {}

    // A way to a window, and the place in it.
    struct Way {
        std::string name;
        std::function<void()> open;
    };
    struct Place {
        std::string name;  // the box's name, or "grid column N"
        bool cell = false;
        KeptIn field;
    };

    void Answer() {
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                messages_.push_back(FromQ(box->text()));
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
                if (QAbstractButton* b = box->defaultButton()) return b->click();
                return d->reject();
            }
            if (visit_ && !visited_) {
                visited_ = true;
                visit_(d);
            }
            if (d->isVisible()) d->reject();
        });
    }
    // Opens the way; `act` gets its window while it is shown (a dialog) or open (a window of
    // the area, closed afterwards). False when no window came.
    bool Visit(const Way& way, const std::function<void(QWidget*)>& act) {
        Answer();
        visit_ = act;
        visited_ = false;
        const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
        way.open();
        QCoreApplication::processEvents();
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) {
            if (before.contains(sub) || visited_) continue;
            visited_ = true;
            QPointer<QMdiSubWindow> guarded(sub);
            act(sub->widget());
            if (guarded) guarded->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModalScript::Clear();
        Answer();
        visit_ = nullptr;
        return visited_;
    }

    // The ways: every item of every menu on the project, but those that leave it or start
    // another program, and the node and link editors of the map.
    std::vector<Way> Ways() {
        std::vector<Way> ways;
        const std::set<std::string> leftOut = {
            "mnuFileOpen",   "mnuFileClose",       "mnuFileExit",  "mnuFileSaveAs", "mnuFileWorkSpaceOpen",
            "mnuEditEditor", "mnuReliabilityCalc", "mnuViewClear", "mnuFileNew",    "mnuFileSave"};
        std::function<void(QMenu*, std::vector<std::string>)> add = [&](QMenu* menu,
                                                                        std::vector<std::string> chain) {
            chain.push_back(FromQ(menu->objectName()));
            emit menu->aboutToShow();
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) continue;
                if (item->menu()) {
                    add(item->menu(), chain);
                    continue;
                }
                const std::string name = FromQ(item->objectName());
                if (name.empty() || leftOut.count(name) || name.rfind("mnuFileArray", 0) == 0 ||
                    !item->isEnabled())
                    continue;
                // By names: the workbench is started afresh between the cases.
                ways.push_back({name, [this, chain, name] {
                                    for (const std::string& m : chain)
                                        if (QMenu* open = main_->findChild<QMenu*>(ToQ(m)))
                                            emit open->aboutToShow();
                                    QAction* a = main_->FindItem(name);
                                    if (a && a->isEnabled()) a->trigger();
                                }});
            }
        };
        for (QAction* top : main_->menuBar()->actions())
            if (top->menu()) add(top->menu(), {});
        // By their numbers: a name typed and kept renames them.
        const int32_t j13 = FindNodeIndex("J13"), j14 = FindNodeIndex("J14");
        auto at = [this](int32_t node) { return TheMapForm()->PixelOf(NodeX(node), NodeY(node)); };
        ways.push_back({"node editor", [this, at, j13] {
                            Choose("mnuEdit", "mnuEditNodeModify");
                            ClickMap(at(j13));
                        }});
        ways.push_back({"link editor", [this, at, j13, j14] {
                            Choose("mnuEdit", "mnuEditLinkModify");
                            ClickMap((at(j13) + at(j14)) / 2);
                        }});
        return ways;
    }

    // The places of the window: its boxes and its grids' columns, each with its field.
    std::vector<Place> PlacesOf(const std::string& window, QWidget* w) {
        std::vector<Place> places;
        std::set<std::string> seen;
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            if (IsCellEditor(box) || !box->isEnabled() || box->isReadOnly() || !Shown(box, w)) continue;
            const std::string name = NameOf(box);
            if (!seen.insert(name).second) continue;
            const auto found = FieldsOfBoxes().find(window + "/" + name);
            if (found == FieldsOfBoxes().end()) {
                unknown_.insert(window + "/" + name);
                continue;
            }
            if (found->second.width == kOneLine) continue;
            places.push_back({name, false, found->second});
        }
        for (SpreadGrid* grid : w->findChildren<SpreadGrid*>())
            for (int32_t col = 1; col <= grid->MaxCols() && grid->MaxRows() >= 1; ++col) {
                if (!grid->Editable(col, 1)) continue;
                const std::string name = FromQ(grid->objectName()) + " column " + std::to_string(col);
                const auto found = FieldsOfBoxes().find(window + "/" + name);
                if (found == FieldsOfBoxes().end()) {
                    unknown_.insert(window + "/" + name);
                    continue;
                }
                places.push_back({name, true, found->second});
            }
        return places;
    }

    // Whether the window shows the box, on its tab: a box its type or kind hides is not shown.
    static bool Shown(QWidget* box, QWidget* window) {
        for (QWidget* w = box; w && w != window; w = w->parentWidget())
            if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget())) return false;
        return true;
    }
    // The tab the place stands on brought forward, as a user clicks it.
    static void BringForward(QWidget* place) {
        for (QWidget* w = place; w && w->parentWidget(); w = w->parentWidget())
            if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(pages->parentWidget())) tabs->setCurrentWidget(w);
        QCoreApplication::processEvents();
    }
    static QLineEdit* BoxNamed(QWidget* w, const std::string& name) {
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            if (!IsCellEditor(box) && NameOf(box) == name) return box;
        return nullptr;
    }
    static SpreadGrid* GridOf(QWidget* w, const std::string& place, int32_t& col) {
        const std::size_t at = place.find(" column ");
        col = std::stoi(place.substr(at + 8));
        return w->findChild<SpreadGrid*>(ToQ(place.substr(0, at)));
    }
    // What the place shows.
    static QString Shown(QWidget* w, const Place& p) {
        if (!p.cell) {
            QLineEdit* box = BoxNamed(w, p.name);
            return box ? box->text() : QString();
        }
        int32_t col = 0;
        SpreadGrid* grid = GridOf(w, p.name, col);
        return grid ? ToQ(grid->Text(col, 1)) : QString();
    }
    // The value typed into the place by its keys; what it then shows.
    static QString Type(QWidget* w, const Place& p, const QString& value) {
        if (!p.cell) {
            QLineEdit* box = BoxNamed(w, p.name);
            if (!box) return {};
            BringForward(box);
            box->setFocus();
            box->selectAll();
            TypeKeys(box, value);
            return box->text();
        }
        int32_t col = 0;
        SpreadGrid* grid = GridOf(w, p.name, col);
        if (!grid) return {};
        BringForward(grid);
        grid->setFocus();
        const QModelIndex at = grid->model()->index(0, col - 1);
        grid->setCurrentIndex(at);
        static_cast<QAbstractItemView*>(grid)->edit(at);
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) {
                e->selectAll();
                TypeKeys(e, value);
                return e->text();
            }
        return {};
    }

    void Fault(const std::string& where, const std::string& what) { faults_.push_back(where + ": " + what); }

    // The project as copied, opened afresh.
    void StartAfresh() {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& entry : std::filesystem::directory_iterator(pristine_))
            std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        StartOn(dir_ / "TOWN.PRO");
        ProjectModified = false;
    }

    void ExitCases(const Way& way, const std::string& window, const Place& p);

    std::function<void(QWidget*)> visit_;
    bool visited_ = false;
    std::vector<std::string> messages_;
    std::vector<std::string> faults_;
    std::set<std::string> unknown_;
    std::filesystem::path pristine_;
    int places_ = 0, cases_ = 0;
};

void TypedValueExitsTest::ExitCases(const Way& way, const std::string& window, const Place& p) {
    const std::string where = window + "/" + p.name;
    const QString value = ValueFor(p.field);
    const bool number = p.field.width == kNumber;
    // Cancel: nothing changes.
    ++cases_;
    QString original;
    Visit(way, [&](QWidget* w) {
        original = Shown(w, p);
        Type(w, p, value);
        if (QAbstractButton* cancel = EndButton(w, false)) cancel->click();
    });
    if (ProjectModified) {
        Fault(where, "Cancel kept a change");
        StartAfresh();
    }
    // OK: refused naming the place, or kept as shown.
    ++cases_;
    QString shown;
    bool refused = false;
    std::string said;
    Visit(way, [&](QWidget* w) {
        QPointer<QWidget> window(w);
        shown = Type(w, p, value);
        QAbstractButton* ok = EndButton(w, true);
        if (!ok) return;
        messages_.clear();
        std::vector<std::string> names =
            p.cell ? std::vector<std::string>{} : NamesOfBox(BoxNamed(w, p.name));
        if (p.cell) {
            // A cell by its column, or its row (a rule, a curve's row is refused whole).
            int32_t col = 0;
            if (SpreadGrid* grid = GridOf(w, p.name, col))
                names = {PlainCaption(ToQ(grid->Text(col, 0))), grid->CellName(col, 1), "row 1", "Row 1"};
        }
        ok->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const std::string& m : messages_) said += m + "\n";
        // A window of the area closes with its frame.
        refused = window && window->isVisible() &&
                  (!window->parentWidget() || !qobject_cast<QMdiSubWindow*>(window->parentWidget()) ||
                   window->parentWidget()->isVisible());
        if (refused && !Names(said, names))
            Fault(where, "OK kept the window open without a word naming the place: \"" + said + "\"");
    });
    if (refused) {
        if (ProjectModified) {
            Fault(where, "a refused OK kept a change");
            StartAfresh();
        }
        return;
    }
    const bool changed = ProjectModified;
    if (changed) {
        messages_.clear();
        Choose("mnuFile", "mnuFileSave");
        QCoreApplication::processEvents();
        if (!messages_.empty())
            Fault(where, "OK took \"" + FromQ(shown.left(40)) + "\"; the save said: " + messages_[0]);
    }
    QString again;
    Visit(way, [&](QWidget* w) {
        again = Shown(w, p);
        if (QAbstractButton* cancel = EndButton(w, false)) cancel->click();
    });
    if (!SameValue(again, shown, number))
        Fault(where, "showed \"" + FromQ(shown.left(40)) + "\" at OK; opened again it shows \"" +
                         FromQ(again.left(40)) + "\"");
    if (changed) StartAfresh();
}

TEST_F(TypedValueExitsTest, EveryBoxAndCellKeepsWhatOkTakesExactlyAndCancelKeepsNothing) {
    pristine_ = SampleCopy("typed-pristine");
    dir_ = SampleCopy("typed-exits");
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_TRUE(main_);
    // The calculation's OK writes its settings; the run itself is not wanted here.
    ProjectDialogs().runCalculation = [] {};
    std::set<std::string> windows;
    for (const Way& way : Ways()) {
        if (getenv("SWEEP_TRACE")) std::cerr << "way " << way.name << "\n";
        std::string window;
        std::vector<Place> places;
        const bool shown = Visit(way, [&](QWidget* w) {
            window = FromQ(w->objectName());
            if (window.empty()) window = w->metaObject()->className();
            if (EndButton(w, true)) places = PlacesOf(window, w);
        });
        if (!shown || places.empty() || !windows.insert(window).second) continue;
        for (const Place& p : places) {
            ++places_;
            if (getenv("SWEEP_TRACE")) std::cerr << way.name << " " << window << "/" << p.name << "\n";
            ExitCases(way, window, p);
        }
    }
    std::string listing;
    for (const std::string& w : windows) listing += " " + w;
    std::cerr << windows.size() << " windows," << listing << "; " << places_ << " places, " << cases_
              << " cases\n";
    RecordProperty("places", places_);
    std::string unknown;
    for (const std::string& place : unknown_) unknown += place + "\n";
    EXPECT_TRUE(unknown_.empty()) << "boxes and cells whose file field the sweep does not know:\n" << unknown;
    std::string faults;
    for (std::size_t i = 0; i < faults_.size() && i < 400; ++i) faults += faults_[i] + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
}

}  // namespace
}  // namespace pelmo::test
