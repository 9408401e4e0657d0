#pragma once
// The network data overview driven the way a user drives it: Edit > Network data with the
// menu opened first, a cell typed through the grid's editor and ended with Enter, a list's
// entry chosen, the adjustment row.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <string>

#include "editors/qt/editor_window_test.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {

// Edit > Network data, the menu opened first; the window shown.
inline frmData* OpenDataWindow(MDIMain& main) {
    main.ApplyMenuState("mnuEdit");
    EXPECT_TRUE(main.Item("mnuEditData")->isEnabled());
    main.Item("mnuEditData")->trigger();
    QCoreApplication::processEvents();
    frmData* w = TheDataWindow();
    EXPECT_TRUE(w && w->isVisible());
    return w;
}

inline void ChooseText(QComboBox* box, const std::string& text) {
    const int i = box->findText(ToQ(text));
    ASSERT_GE(i, 0) << text;
    box->setCurrentIndex(i);
}

// The cell editor open in the overview's grid once the calls queued by closing an editor
// have run, or null.
inline QLineEdit* DataCellEditor(frmData* w) {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (QLineEdit* e : w->grdData->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Types into a cell through the grid's editor and ends the edit with Enter; the edit is
// written, and a refusal told, by the calls queued on closing.
inline void TypeDataCell(frmData* w, int row, int col, const std::string& text) {
    const QModelIndex at = w->Model()->index(row, col);
    w->grdData->setFocus();
    w->grdData->setCurrentIndex(at);
    w->grdData->edit(at);
    QLineEdit* editor = DataCellEditor(w);
    ASSERT_TRUE(editor) << row << "," << col;
    editor->selectAll();
    for (char c : text) SendKey(editor, KeyCodeOf(c), QString(QChar(c)));
    SendKey(editor, Qt::Key_Return);
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The adjustment row: field, operator and value typed, then its button.
inline void AdjustData(frmData* w, const std::string& field, const std::string& op,
                       const std::string& value) {
    if (!w->chkChange->isChecked()) w->chkChange->click();
    ChooseText(w->cboChange, field);
    ChooseText(w->cboGAOperator, op);
    TypeOverText(w->txtChange, value);
    w->cmdChange->click();
}

// The row of the view that shows the element, -1 when none does.
inline int DataRowOf(frmData* w, const std::string& name) {
    for (int r = 0; r < w->Model()->rowCount(); ++r)
        if (FromQ(w->Model()->index(r, 0).data(Qt::EditRole).toString()) == name) return r;
    return -1;
}

}  // namespace pelmo::test
