// Every window that runs a progress loop or a modal step, ended by OK, Cancel, Escape or its
// close box typed in one burst with arrows, letters and Return, through the window system's
// own queue as a user types them, on the sample and on a street grid of 12,100 junctions with
// every element selected (so that Network data reads its kinds long enough for the burst to
// arrive meanwhile). The judge: the process lives to the end of the burst -- each case runs
// in a child process of its own, so that one that ends the program tells which it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "map/qt/map_form.h"
#include "model/model_state.h"
#include "platform/qt/busy_input.h"
#include "shell/qt/project_windows_test.h"
#include "support/grid_project.h"
#include "support/typed_ahead.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

enum class Ending { kOk, kCancel, kEscape, kCloseBox };
const char* EndingName(Ending e) {
    switch (e) {
        case Ending::kOk:
            return "OK";
        case Ending::kCancel:
            return "Cancel";
        case Ending::kEscape:
            return "Escape";
        case Ending::kCloseBox:
            return "the close box";
    }
    return "";
}

class WindowEndsSweepTest;

// A window, opened as a user opens it; `burst` is called once it is up (inside a modal
// window's own loop), with the window to type into.
struct Window {
    const char* name;
    std::function<void(WindowEndsSweepTest&, std::function<void(QWidget*)> burst)> open;
    bool needsResults = false;
};

QString Plain(QString text) {
    return text.remove('&');
}

// The window's button of that caption, if it has one.
QAbstractButton* ButtonOf(QWidget* window, const char* caption) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && Plain(b->text()).compare(caption, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

// The ending as a user gives it: the button's Alt key (a click where it has none), Escape, or
// the close box of the window's frame.
void GiveEnding(QWidget* w, Ending ending) {
    if (ending == Ending::kEscape) return TypedAhead::Key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    if (ending == Ending::kCloseBox) {
        QWidget* frame = w;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame = sub;
        if (frame->isWindow()) return TypedAhead::CloseBox(frame);
        // A document window's close box: the button of its title bar.
        const QPoint box(frame->width() - 12, 10);
        return TypedAhead::ClickAt(frame, box);
    }
    QAbstractButton* button = ButtonOf(w, ending == Ending::kOk ? "OK" : "Cancel");
    if (!button) return TypedAhead::Key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (mnemonic.isEmpty()) return TypedAhead::Click(button);
    const QKeyCombination key = mnemonic[0];
    const QChar letter = QChar(key.key()).toLower();
    TypedAhead::Key(key.key(), key.keyboardModifiers(), QString(letter));
}

void Keys(std::initializer_list<int> keys) {
    for (int key : keys) TypedAhead::Key(key);
}

// Arrows, letters and Return around the ending: before it, or after it.
void Burst(QWidget* w, Ending ending, bool endingFirst) {
    if (endingFirst) GiveEnding(w, ending);
    Keys({Qt::Key_Down});
    if (!endingFirst) GiveEnding(w, ending);
    Keys({Qt::Key_Down, Qt::Key_Right});
    TypedAhead::Key(Qt::Key_A, Qt::NoModifier, "a");
    TypedAhead::Key(Qt::Key_7, Qt::NoModifier, "7");
    TypedAhead::Key(Qt::Key_Return, Qt::NoModifier, "\r");
    Keys({Qt::Key_Up});
}

class WindowEndsSweepTest : public ProjectWindowsTest {
public:
    void ChooseItem(const char* menu, const char* item) { Choose(menu, item); }
    MDIMain& Main() { return *main_; }

    // Events run until the burst has been taken and no dialog is left (one still open after
    // a while is closed as Cancel, as a user would at last).
    static void RunOut() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (clock.elapsed() > 250 && !QApplication::activeModalWidget() && HeldInputCount() == 0) break;
        }
    }
    // One case, in this process: the project opened, the window opened and the burst typed.
    void RunCase(const fs::path& project, const Window& window, Ending ending, bool endingFirst, bool grid) {
        main_ = ::pelmo::StartWorkbench(project.string());
        ASSERT_TRUE(main_);
        main_->resize(1200, 800);
        main_->show();
        QApplication::setActiveWindow(main_.get());
        if (grid) {
            for (int32_t n = 1; n <= NodeCount; ++n) SelectedNodes.Add(NodeNames(n), NodeNames(n));
            for (int32_t l = 1; l <= LinkCount; ++l) SelectedLinks.Add(LinkNames(l), LinkNames(l));
        }
        RunOut();
        // What a dialog asks on the way is answered by its default; one left open is closed.
        ModalScript::SetStandingAnswer(nullptr);
        QTimer closer;
        closer.setInterval(1000);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        closer.start();
        window.open(*this, [ending, endingFirst](QWidget* w) {
            if (auto* topLevel = w->window()) QApplication::setActiveWindow(topLevel);
            Burst(w, ending, endingFirst);
        });
        RunOut();
        closer.stop();
        ModalScript::SetStandingAnswer(nullptr);
    }
};

// Network data: its "Show data" box holds the focus, and Down reads a kind.
void OpenNetworkData(WindowEndsSweepTest& t, std::function<void(QWidget*)> burst) {
    t.Main().ApplyMenuState("mnuEdit");
    t.Main().Item("mnuEditData")->trigger();
    WindowEndsSweepTest::RunOut();
    frmData* w = TheDataWindow();
    ASSERT_TRUE(w);
    w->cboData->setFocus();
    burst(w);
}

// A modal window of the Edit menu: the burst is typed once it is shown.
Window Modal(const char* name, const char* menu, const char* item) {
    return {name, [menu, item](WindowEndsSweepTest& t, std::function<void(QWidget*)> burst) {
                ModalScript::Push([burst](QDialog* d) { burst(d); });
                t.ChooseItem(menu, item);
            }};
}

// The node editor, from Edit > Node > Modify and a click on the map's first junction.
void OpenNodeEditor(WindowEndsSweepTest& t, std::function<void(QWidget*)> burst) {
    ModalScript::Push([burst](QDialog* d) { burst(d); });
    t.ChooseItem("mnuEdit", "mnuEditNodeModify");
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    const QPointF p = map->PixelOf(NodeX(1), NodeY(1));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(map->Map, &e);
    }
}

// File > Print through its page set-up, whose own burst ends it or not.
void OpenPrint(WindowEndsSweepTest& t, std::function<void(QWidget*)> burst) {
    ModalScript::Push([burst](QDialog* d) { burst(d); });
    t.ChooseItem("mnuFile", "mnuFilePrint");
}

// Report > Table on the results, a document window with its own grid.
void OpenTable(WindowEndsSweepTest& t, std::function<void(QWidget*)> burst) {
    ModalScript::SetStandingAnswer([](QDialog* d) { d->accept(); });
    t.ChooseItem("mnuReport", "mnuReportTable");
    WindowEndsSweepTest::RunOut();
    ModalScript::SetStandingAnswer(nullptr);
    QMdiSubWindow* sub = t.Main().MdiArea()->activeSubWindow();
    ASSERT_TRUE(sub && sub->widget());
    sub->widget()->setFocus();
    burst(sub->widget());
}

const std::vector<Window>& Windows() {
    static const std::vector<Window> windows = {
        {"Network data", OpenNetworkData},
        Modal("Curves", "mnuEdit", "mnuEditCurve"),
        Modal("Patterns", "mnuEdit", "mnuEditDemand"),
        Modal("Controls", "mnuEdit", "mnuEditControls"),
        {"the node editor", OpenNodeEditor},
        {"File > Print", OpenPrint},
        {"Report > Table", OpenTable, true},
    };
    return windows;
}

class WindowEndsSweep : public WindowEndsSweepTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(WindowEndsSweep, TheProgramLivesWhateverEndsTheWindowInTheMidstOfItsWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Window& window = Windows()[GetParam()];
    // The grid, written once for the cases (each child reads it).
    const fs::path grid = test::MakeTempDir("endsgrid");
    test::WriteGridProject(grid, 110);
    const fs::path sample = window.needsResults ? CalculatedSample("endscalc") : SampleCopy("endssample");
    struct Network {
        const char* name;
        fs::path project;
        bool grid;
    };
    // Report > Table needs the sample's results, opened as such.
    std::vector<Network> networks = {
        {"the sample", sample / (window.needsResults ? "TOWN.OUT" : "TOWN.PRO"), false}};
    if (!window.needsResults) networks.push_back({"a grid of 12,100 junctions", grid / "GRID.PRO", true});
    for (const Network& network : networks)
        for (Ending ending : {Ending::kOk, Ending::kCancel, Ending::kEscape, Ending::kCloseBox})
            for (bool endingFirst : {true, false}) {
                if (!network.grid && !endingFirst) continue;
                SCOPED_TRACE(std::string(window.name) + " on " + network.name + ", " + EndingName(ending) +
                             (endingFirst ? " first" : " after Down"));
                EXPECT_EXIT(
                    {
                        RunCase(network.project, window, ending, endingFirst, network.grid);
                        std::_Exit(::testing::Test::HasFailure() ? 3 : 0);
                    },
                    ::testing::ExitedWithCode(0), "");
            }
}

std::string CaseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (char c : std::string(Windows()[info.param].name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowEndsSweep, ::testing::Range<std::size_t>(0, Windows().size()),
                         CaseName);

}  // namespace
}  // namespace pelmo::test
