// The choice list among equally near elements, as the map's searches show it.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include "editors/qt/editor_window_test.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

// The fixture opens the workbench on a copied sample and requires the chooseElement hook to be
// set, because the test reaches the choice dialog through that hook instead of building the form
// itself.
class ChoiceListTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("choice");
        StartWorkbench();
        ASSERT_TRUE(main_);
        ASSERT_TRUE(MapEditHooksOf().chooseElement);
    }
};

TEST_F(ChoiceListTest, EnterTakesTheFirstNameAndAnotherCanBePicked) {
    struct Case {
        int32_t captionId;
        int row;  // -1: Enter at once
        const char* chosen;
    } cases[] = {{1900, -1, "J1"}, {1902, -1, "P7"}, {1900, 2, "J3"}};
    for (const Case& c : cases) {
        const std::vector<std::string> names = c.captionId == 1900
                                                   ? std::vector<std::string>{"J1", "J2", "J3"}
                                                   : std::vector<std::string>{"P7", "P8"};
        std::string title;
        // Queued before chooseElement is called, since that call returns only after the dialog has
        // been answered; the captured locals are still alive when the script runs.
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<frmChoice*>(d);
            ASSERT_TRUE(form);
            title = FromQ(form->windowTitle());
            EXPECT_EQ(form->lstElements->count(), int(names.size()));
            EXPECT_EQ(form->lstElements->currentRow(), 0);
            // Row -1 leaves the preselected row 0, so Enter gives "J1" or "P7"; row 2 of the three
            // names gives "J3".
            if (c.row >= 0) form->lstElements->setCurrentRow(c.row);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Sent straight to the list, so the key does not depend on which widget has the focus.
            QApplication::sendEvent(form->lstElements, &enter);
            QCoreApplication::processEvents();
            EXPECT_FALSE(form->isVisible());
        });
        EXPECT_EQ(MapEditHooksOf().chooseElement(names, c.captionId), c.chosen);
        EXPECT_EQ(title, Str(c.captionId));
    }
}

}  // namespace
}  // namespace pelmo::test
