// Input typed ahead while Edit > Network data loads a kind of data: it waits for the load to
// end, and nothing reaches the window once OK has closed it.
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "platform/qt/busy_input.h"
#include "support/grid_project.h"
#include "support/typed_ahead.h"
#include "tables/qt/data_form_util.h"

namespace pelmo::test {
namespace {

class DataFormTypedAheadTest : public EditorWindowTest {
protected:
    static void Settle() {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

void Keys(std::initializer_list<int> keys) {
    for (int key : keys) TypedAhead::Key(key);
}

TEST_F(DataFormTypedAheadTest, InputTypedWhileAKindLoadsWaitsAndNeverReachesTheWindowOkClosed) {
    struct Burst {
        const char* name;
        std::function<void(frmData*)> queue;
        bool closes;  // the burst ends the window
    };
    const std::vector<Burst> bursts = {
        {"Down, Alt+O, Left, Up, Down, Up, Down",
         [](frmData*) {
             TypedAhead::Key(Qt::Key_Down);
             TypedAhead::Key(Qt::Key_O, Qt::AltModifier, "o");
             Keys({Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down});
         },
         false},
        {"Down, a click on OK, Up, Down, Up, Down",
         [](frmData* w) {
             TypedAhead::Key(Qt::Key_Down);
             TypedAhead::Click(w->cmdOK);
             Keys({Qt::Key_Up, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down});
         },
         true},
        {"Down, the main window's close box (Alt+F4), Down, Up",
         [](frmData* w) {
             TypedAhead::Key(Qt::Key_Down);
             TypedAhead::CloseBox(w);
             Keys({Qt::Key_Down, Qt::Key_Up});
         },
         true},
    };
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        CopySample("typed_ahead_data");
        StartWorkbench();
        ASSERT_TRUE(main_);
        main_->resize(1400, 1000);
        main_->show();
        QApplication::setActiveWindow(main_.get());
        QPointer<frmData> w = OpenDataWindow(*main_);
        ASSERT_TRUE(w);
        // The "Show data" box opened and closed with Escape keeps the focus.
        w->cboData->setFocus();
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), w->cboData);
        const int told = ModalScript::UnscriptedCount();
        burst.queue(w);
        Settle();
        // The input acted after the load: the window shows a kind, or is gone with OK.
        EXPECT_EQ(!w, burst.closes);
        if (w) {
            EXPECT_EQ(w->Kind(), w->cboData->currentIndex());
        }
        // No handler failed, and nothing else was said.
        EXPECT_EQ(ModalScript::UnscriptedCount(), told) << ModalScript::Shown().back();
        main_.reset();
        Settle();
    }
}

// On a street grid of 12,100 junctions, every one selected: the keys typed into "Show data"
// while it reads a kind act on that box, not on the grid the kind is then shown in.
TEST_F(DataFormTypedAheadTest, KeysTypedIntoShowDataWhileAKindLoadsActOnThatBox) {
    dir_ = test::MakeTempDir("typedgrid");
    test::WriteGridProject(dir_, 110);
    main_ = ::pelmo::StartWorkbench((dir_ / "GRID.PRO").string());
    ASSERT_TRUE(main_);
    main_->resize(1400, 1000);
    main_->show();
    QApplication::setActiveWindow(main_.get());
    for (int32_t n = 1; n <= NodeCount; ++n) SelectedNodes.Add(NodeNames(n), NodeNames(n));
    std::vector<double> xs;
    for (int32_t n = 1; n <= NodeCount; ++n) xs.push_back(NodeX(n));
    QPointer<frmData> w = OpenDataWindow(*main_);
    ASSERT_TRUE(w);
    w->cboData->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), w->cboData);
    TypedAhead::Key(Qt::Key_Down);
    TypedAhead::Key(Qt::Key_Down);
    TypedAhead::Key(Qt::Key_Right);
    TypedAhead::Key(Qt::Key_7, Qt::NoModifier, "7");
    TypedAhead::Key(Qt::Key_Return, Qt::NoModifier, "\r");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && (HeldInputCount() > 0 || clock.elapsed() < 500)) Settle();
    ASSERT_TRUE(w);
    // The box moved twice: the second kind is shown; no cell was typed.
    EXPECT_EQ(w->cboData->currentIndex(), 1);
    EXPECT_EQ(w->Kind(), 1);
    EXPECT_FALSE(w->ChangesMade());
    w->cmdOK->click();
    Settle();
    for (int32_t n = 1; n <= NodeCount; ++n) ASSERT_EQ(NodeX(n), xs[std::size_t(n - 1)]) << NodeNames(n);
}

}  // namespace
}  // namespace pelmo::test
