/*
 * Opens table, graph and report windows from registered factories and ties each one to a numbered
 * slot. An opener reserves a slot, runs the factory, stores the window and its in-use flag, then
 * hands it to Adopt, which tags it, frames it in the document area and arranges for its
 * destruction to free the slot. When no window results, the opener has to free the slot itself,
 * since that arrangement does not exist yet.
 */
#include "shell/qt/form_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/units.h"
#include "shell/form_arrays.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

VArray<QPointer<QWidget>> ReportForms, TableForms, GraphForms;

namespace {

// Puts the window into the main window's document area (when there is one) and frees its
// slot when it goes.
QWidget* Adopt(QWidget* form, VArray<QPointer<QWidget>>& forms, VArray<int32_t>& used, int32_t slot) {
    SetTag(form, std::to_string(slot));
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A slot handed to a newer window in the meantime stays in use.
    QObject::connect(form, &QObject::destroyed, [&forms, &used, slot, form] {
        // The QPointer is already null when its own widget signals destroyed, so an empty entry
        // normally means this window's slot. A different live window there keeps its flag. The
        // range test comes first because deletion after a close is deferred and the array may have
        // shrunk by then.
        if (!forms.InRange(slot) || !forms[slot] || forms[slot].data() == form) FreeFormSlot(used, slot);
    });
    if (MDIMain* main = MainWindow()) {
        QMdiSubWindow* sub = main->MdiArea()->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        return sub;
    }
    return form;
}

// Twips as the screen has them, as every placement is written.
void Place(QWidget* frame, float left, float top, float height, float width) {
    if (width == 0 || height == 0) return;
    // At 15 twips per pixel, a width of 3000 becomes 200 pixels.
    const double tx = TwipsPerPixelX(frame), ty = TwipsPerPixelY(frame);
    frame->setGeometry(int(std::lround(left / tx)), int(std::lround(top / ty)), int(std::lround(width / tx)),
                       int(std::lround(height / ty)));
}

void Unload(VArray<QPointer<QWidget>>& forms, VArray<int32_t>& used, int32_t& count) {
    UnloadFormArray<QPointer<QWidget>>(forms, used, count, [](QPointer<QWidget>& form, int32_t) {
        if (!form) return;
        // An adopted form sits inside a subwindow, so that frame is closed and takes the form with
        // it; closing the form alone would leave the frame behind.
        QWidget* frame = form->parentWidget() ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
        if (frame)
            frame->close();
        else
            form->close();
    });
}

}  // namespace

FormFactories& WindowFactories() {
    static FormFactories factories;
    return factories;
}

int32_t OpenChartWindow(float left, float top, float height, float width, int32_t) {
    int32_t result = 0;
    if (WindowFactories().graph) {
        int32_t slot = GetFreeFormIndex(GraphForms, GraphFormUsed, GraphFormCount);
        // The flag is cleared before the factory runs, so that a cancel left by an earlier dialog
        // cannot discard this graph.
        DialogCancelled = false;
        QWidget* form = slot >= 0 ? WindowFactories().graph() : nullptr;
        if (!form) {
            FreeFormSlot(GraphFormUsed, slot);
        } else if (DialogCancelled) {
            delete form;
            FreeFormSlot(GraphFormUsed, slot);
        } else {
            GraphForms[slot] = form;
            GraphFormUsed[slot] = -1;
            QWidget* frame = Adopt(form, GraphForms, GraphFormUsed, slot);
            Place(frame, left, top, height, width);
            frame->show();
            result = slot;
        }
    }
    // Reached on failure too, so the next graph does not inherit this kind.
    GraphKind = 0;
    return result;
}

int32_t OpenTableWindow(float left, float top, float height, float width, int32_t) {
    if (!WindowFactories().table) return 0;
    int32_t slot = GetFreeFormIndex(TableForms, TableFormUsed, TableFormCount);
    QWidget* form = slot >= 0 ? WindowFactories().table() : nullptr;
    if (!form) {
        FreeFormSlot(TableFormUsed, slot);
        return 0;
    }
    TableForms[slot] = form;
    TableFormUsed[slot] = -1;
    QWidget* frame = Adopt(form, TableForms, TableFormUsed, slot);
    Place(frame, left, top, height, width);
    frame->show();
    return slot;
}

int32_t NewReportFormSlot() {
    if (!WindowFactories().report) return -1;
    int32_t slot = GetFreeFormIndex(ReportForms, ReportFormUsed, ReportFormCount);
    if (slot < 0) return -1;
    // A slot that still holds a window reuses it and only renews its tag. Unlike the other
    // openers, this one neither places nor shows the window.
    if (!ReportForms[slot]) {
        QWidget* form = WindowFactories().report();
        if (!form) {
            FreeFormSlot(ReportFormUsed, slot);
            return -1;
        }
        ReportForms[slot] = form;
        Adopt(form, ReportForms, ReportFormUsed, slot);
    } else {
        SetTag(ReportForms[slot], std::to_string(slot));
    }
    return slot;
}

void UnloadAllFormArrays() {
    Unload(ReportForms, ReportFormUsed, ReportFormCount);
    Unload(TableForms, TableFormUsed, TableFormCount);
    Unload(GraphForms, GraphFormUsed, GraphFormCount);
}

}  // namespace pelmo
