#pragma once
// The editors reached from the map window of the sample started through the real start-up:
// clicks on the map picture, the editor's window answered through ModalScript, message boxes
// answered and kept, File > Save and the saved files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor_window_test.h"
#include "editors/curve_tables.h"
#include "editors/qt/curve_form.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/app_objects.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "support/test_env.h"

namespace pelmo::test {

class EditorMapTest : public MapEditWindowBase {
protected:
    void TearDown() override {
        MapEditWindowBase::TearDown();
        SetRegional({".", ",", ".", ","});
        AppObject().Settings().Qualflag = 0;
    }
    void Click(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, form_->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
            QApplication::sendEvent(form_->Map, &e);
        }
    }
    // The next modal dialog, which must be a `Form`, handed to `work`; closed afterwards if
    // `work` left it open.
    template <class Form>
    void OnForm(std::function<void(Form&)> work) {
        ModalScript::Push([this, work](QDialog* d) {
            auto* form = dynamic_cast<Form*>(d);
            ASSERT_TRUE(form) << "not the expected window";
            ++shown_;
            work(*form);
            if (form->isVisible()) form->close();
        });
    }
    // Edit > `item` with the menu opened first, then a click on the map at `at`: the window the
    // pick opens, which must be a `Form`, handed to `work`.
    template <class Form>
    void PickFromEditMenu(const char* item, QPointF at, std::function<void(Form&)> work) {
        Menu("mnuEdit", item);
        OnForm<Form>(std::move(work));
        Click(at);
    }
    // Answers the next message box with `answer` and keeps its text.
    void Answer(int32_t answer = vbOK) { PushMessageAnswer(messages_, answer); }
    void Save() {
        main_->ApplyMenuState("mnuFile");
        ASSERT_TRUE(main_->Item("mnuFileSave")->isEnabled());
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
    }
    std::string File(const char* name) const { return ReadFileBytes(dir_ / name); }
    // A picture of the window in $PELMO_EDITOR_PNG_DIR, when that is set, for a person to look at.
    static void SavePicture(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("PELMO_EDITOR_PNG_DIR"))
            w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    int shown_ = 0;
    std::vector<std::string> messages_;
};

// The next modal dialog, which must be the curve editor on curves of `kind`, gets a new
// curve numbered `number` (a reservoir's table with the two rows the library needs) and OK.
inline void PushNewCurve(int32_t kind, const std::string& number) {
    ModalScript::Push([kind, number](QDialog* d) {
        auto* editor = dynamic_cast<CurveForm*>(d);
        ASSERT_TRUE(editor) << "not the curve editor";
        EXPECT_EQ(editor->Kind(), kind);
        editor->cmdAdd->click();
        const int32_t row = editor->Grid1->MaxRows();
        editor->Grid1->SetActiveCell(1, row);
        ASSERT_TRUE(editor->Grid1->CommitUserText(1, row, number));
        editor->Grid1_LostFocus();
        if (kind == kTankCurves) {
            SpreadGrid* points = editor->Grid2;
            points->SetActiveCell(1, 1);
            ASSERT_TRUE(points->CommitUserText(1, 1, "0") && points->CommitUserText(2, 1, "0"));
            editor->Grid2_Advance(true);
            ASSERT_TRUE(points->CommitUserText(1, 2, "10") && points->CommitUserText(2, 2, "100"));
            editor->Grid2_LostFocus();
        }
        editor->cmdOK->click();
        if (editor->isVisible()) {
            ADD_FAILURE() << "the curve editor refused the new curve";
            editor->reject();
        }
    });
}

}  // namespace pelmo::test
