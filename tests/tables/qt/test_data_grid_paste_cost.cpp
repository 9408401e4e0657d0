// Edit > Network data: a paste far beyond what the grid takes -- a megabyte on one line,
// 10,000 lines, a megabyte of cells -- is answered as quickly as a paste of one cell the grid
// refuses, side by side (the program's CPU), and it pastes and refuses exactly what a paste of
// the part the grid can take would: the rows up to the last, each cell as typed, the rest told.
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "editors/qt/editor_window_test.h"
#include "model/model_state.h"
#include "platform/clipboard.h"
#include "support/paste_cost.h"
#include "support/test_env.h"
#include "tables/qt/data_form.h"
#include "tables/qt/data_form_util.h"

namespace pelmo::test {
namespace {

class DataGridPasteCostTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("paste-cost");
        StartWorkbench();
        ASSERT_TRUE(main_);
        main_->resize(1100, 800);
    }
    // Edit > Network data, its pipes shown.
    frmData* OpenPipes() {
        frmData* w = OpenDataWindow(*main_);
        if (w) ChooseText(w->cboData, "Pipes (Geo)");
        return w;
    }
    // Every cell's text, row by row.
    static std::vector<std::string> Cells(const frmData* w) {
        std::vector<std::string> cells;
        const QAbstractItemModel* m = w->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                cells.push_back(FromQ(m->data(m->index(r, c), Qt::DisplayRole).toString()));
        return cells;
    }
    // The grid after Ctrl+V of the text at the second row's diameter, in a window opened for
    // it and cancelled after, with what the paste said.
    std::vector<std::string> Pasted(const std::string& text, std::string& said) {
        frmData* w = OpenPipes();
        EXPECT_TRUE(w);
        if (!w) return {};
        messages_.clear();
        ExpectMessage();
        clipboard_.SetText(text);
        w->grdData->setCurrentIndex(w->Model()->index(1, kPipeDiameter));
        w->grdData->setFocus();
        QTest::keyClick(w->grdData, Qt::Key_V, Qt::ControlModifier);
        ModalScript::Clear();
        said = messages_.empty() ? "" : messages_.front();
        const std::vector<std::string> cells = Cells(w);
        ModalScript::PushMsgBoxAnswer(vbNo);  // Cancel asks whether to keep the changes
        w->cmdCancel->click();
        ModalScript::Clear();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return cells;
    }
    ScopedMemoryClipboard clipboard_;
};

// Each text far beyond the grid by each way, against the refusal of one character there.
TEST_F(DataGridPasteCostTest, APasteFarBeyondTheGridIsAnsweredAsQuicklyAsOneCharacter) {
    frmData* w = OpenPipes();
    ASSERT_TRUE(w);
    const QModelIndex at = w->Model()->index(1, kPipeDiameter);
    for (const auto& [way, onEditor] : PasteWaysOfAGrid()) {
        double one = 1e9;
        for (int i = 0; i < 3; ++i) one = std::min(one, TimedGridPaste(w->grdData, at, "x", onEditor));
        for (const auto& [name, text] : FarBeyondTexts()) {
            const QString q = QString::fromStdString(text);
            double used = 1e9;
            for (int i = 0; i < 3; ++i) used = std::min(used, TimedGridPaste(w->grdData, at, q, onEditor));
            std::printf("%s by %s: %.3f s of CPU (one character: %.3f s)\n", name, way, used, one);
            EXPECT_LT(used, one + kFarPasteMargin * kBuildSlowdown) << name << " by " << way;
        }
    }
    ModalScript::PushMsgBoxAnswer(vbNo);  // the changes of the pastes that were taken
    w->cmdCancel->click();
    ModalScript::Clear();
}

// What such a paste takes and refuses is what a paste of the rows the grid holds takes, with
// the rows beyond told by their number.
TEST_F(DataGridPasteCostTest, APasteFarBeyondTheGridTakesTheRowsItHolds) {
    int rows = 0;
    {
        frmData* w = OpenPipes();
        ASSERT_TRUE(w);
        rows = w->Model()->rowCount();
        w->cmdCancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_GT(rows, 3);
    for (const auto& [name, text] : FarBeyondTexts()) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = text.find('\n', from);
            lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from));
            from = end == std::string::npos ? text.size() : end + 1;
        }
        // The rows from the second one to the last.
        std::string held;
        for (std::size_t i = 0; i < lines.size() && i < std::size_t(rows - 1); ++i) held += lines[i];
        std::string said, saidHeld;
        const std::vector<std::string> whole = Pasted(text, said);
        const std::vector<std::string> part = Pasted(held, saidHeld);
        EXPECT_EQ(whole, part);
        EXPECT_FALSE(said.empty());
        EXPECT_LE(said.size(), 2000u);
        const std::size_t beyond =
            lines.size() > std::size_t(rows - 1) ? lines.size() - std::size_t(rows - 1) : 0;
        if (beyond > 0) {
            EXPECT_NE(said.find("Rows not pasted: " + std::to_string(beyond)), std::string::npos) << said;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
