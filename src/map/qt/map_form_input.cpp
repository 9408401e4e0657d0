// The mouse and the keys of the map window: presses, moves and releases on the picture handed
// to the map's interaction modes, the magnifier under Shift+Ctrl, and the keys of the map
// (Escape, copy, the Alt hand, find, copy and paste of the model).
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "files/model_text.h"
#include "map/draw_faults.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/magnifier_form.h"
#include "map/qt/map_edit_session.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

void MapForm::RightButton() {
    Edit->Controller().RightButton();
}

namespace {
int32_t ButtonOf(Qt::MouseButton button) {
    return button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 0;
}
}  // namespace

void MapForm::Map_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& p) {
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseDown(ButtonOf(button), ShiftOf(mods), float(x), float(y));
    Panning = MapModes().PanActive;
    // A press the pan did not take went to what waits: the pointer says that, not the hand
    // (a dialog the press opened may have taken the Alt key's release).
    if (!Panning) HandCursorShown = false;
    // What the press ended or started, the dialogs of a mode included, leaves the status
    // line and the pointer saying what the next click does.
    SayWhatWaits();
    ShowArmedPointer();
}

void MapForm::Map_MouseMove(const QPointF& p, Qt::KeyboardModifiers mods) {
    // The hand goes with the Alt key, also when its release reached another window.
    if (HandCursorShown && !(mods & Qt::AltModifier)) {
        HandCursorShown = false;
        ShowArmedPointer();
    }
    // Shift and Ctrl held: the magnifier follows the mouse.
    if (MagnifierKeysHeld()) DrawStep([&] { MagnifyOnMap(*this, p); });
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseMove(0, ShiftOf(QGuiApplication::keyboardModifiers()), float(x), float(y));
}

void MapForm::Map_MouseUp(Qt::MouseButton button, const QPointF& p) {
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseUp(ButtonOf(button), ShiftOf(QGuiApplication::keyboardModifiers()), float(x),
                                   float(y));
    Panning = MapModes().PanActive;
    // A pan ends the quick view, a click may end a pick: the line says what still waits.
    SayWhatWaits();
    ShowArmedPointer();
}

void MapForm::Map_LostFocus() {
    // Also reached while the window is being taken apart.
    if (Edit) Edit->Controller().Map_LostFocus();
}

void MapForm::Form_KeyDown(int key, int shift) {
    if (key == 0x1B) {
        // Escape ends whatever the map waits for, handing nothing on.
        if (Edit) Edit->Controller().EndAllModes(true);
        SayWhatWaits();
        return;
    }
    if ((shift & 2) && (key == 0x43 || key == 0x2D)) {
        ClipButton->click();
    } else if (shift == 4) {
        // The hand only where an Alt press would pan: an armed mode takes the press instead.
        if (!Panning && Edit && Edit->Controller().AltPressPans()) {
            Map->setCursor(Qt::OpenHandCursor);
            HandCursorShown = true;
        }
    } else if (key == 0x46 && shift == 2) {
        if (!MapServices().showFindDialog) return;
        MapServices().showFindDialog();
        DrawTarget t(&Imap);
        Renderer.RestoreScale(t);
        t.FontName = ToQ(MapFontName);
        t.FontSize = MapFontSize;
        if (SelectedNodes.Count() == 1) {
            const int32_t node = FindNodeIndex(SelectedNodes.Item(1));
            if (node >= 1 && NodeInfoFlags.InRange(node)) {
                NodeInfoFlags(node) |= 0x0001;
                Renderer.DrawNodeLabels(t, node, 1);
            }
        } else if (SelectedLinks.Count() == 1) {
            const int32_t link = FindLinkIndex(SelectedLinks.Item(1));
            if (link >= 1 && LinkInfoFlags.InRange(link)) {
                LinkInfoFlags(link) |= 0x0200;
                Renderer.DrawLinkLabels(t, link, 1);
            }
        }
        Map->update();
    } else if (key == 0x59 && shift == 2) {
        if (AppObject().Status != 1) return;
        // The copy takes the whole network and empties the selection sets: their markers
        // (and the area that made them) go first.
        if (Edit) Edit->Controller().ResetPolygon();
        CopyModelToClipboard();
        RightButton();
        SetStatusText(Str(266), 1);
    } else if (key == 0x59 && shift == 1) {
        if (AppObject().Status != 1) return;
        const ModelPasteOutcome outcome = PasteModelFromClipboard();
        FullRedrawNeeded = true;
        DrawMap();
        SetStatusText(ModelPasteStatus(outcome), 1);
    }
}

void MapForm::Form_KeyUp() {
    if (HandCursorShown) {
        HandCursorShown = false;
        ShowArmedPointer();
    }
}

void MapForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return Form_KeyDown(0x1B, ShiftOf(event->modifiers()));
    QWidget::keyPressEvent(event);
}

}  // namespace pelmo
