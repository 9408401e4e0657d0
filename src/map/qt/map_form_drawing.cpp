// The map window's drawing: the pass into the off-screen image and its copy onto the picture,
// the redraws after a change of options or of the labels, and the picture copied to the
// clipboard with its time stamp.
#include <QScrollBar>

#include "map/draw_faults.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_edit_session.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/clipboard.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

void MapForm::DrawMap() {
    if (MapDrawing) return;
    if (parentWidget() && parentWidget()->isMinimized()) return;
    if (Imap.size() != Map->size()) Imap = QImage(Map->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    MDIMain* main = MainWindow();
    // The status line is given back as it was, its sign too (a mode's prompt keeps it); a
    // prompt says what waits once drawn, for the drawing may come from what ended the mode
    // (a pan ends the quick view).
    const std::string status = main ? main->StatusText() : std::string();
    const int32_t statusMode = main && main->StatusIconVisible() ? 1 : 0;
    const bool prompt = StatusSaysWhatWaits();
    if (main) main->TimeScroll()->setEnabled(false);
    MapDrawing = true;
    SetProgressVisible(true, Str(1280));
    UpdateScrollBars();
    if (QAction* contour = MainItem("mnuViewContour")) ShowContours = contour->isChecked();
    if (main)
        if (QAction* location = main->ToolbarButton("ShowLocation")) ShowLocationMark = location->isChecked();
    {
        DrawTarget t(&Imap);
        const bool full = FullRedrawNeeded || t.BackColor() != SchemeBack();
        if (full) t.SetBackColor(SchemeBack());
        Renderer.RestoreScale(t);
        DrawStep([&] { Renderer.DrawLayers(t, full); });
    }
    SetProgressVisible(false, "");
    if (MapOptionFlags(20) != 0) MapOptionFlags(20) = ~MapOptionFlags(20);
    Map->update();  // the copy of the image onto the picture
    if (Edit) Edit->BlitMapImage();
    if (main) main->TimeScroll()->setEnabled(true);
    if (main && prompt)
        SayWhatWaitsNow();
    else if (main)
        SetStatusText(status, statusMode);
    MapDrawing = false;
    FullRedrawNeeded = true;
    ++DrawCount;
    if (AppObject().Status == 2 && DrawnStep != MapValuesStep) {
        DrawnStep = MapValuesStep;
        SetMapCaption();
    }
}

void MapForm::OptionsChanged() {
    ComputeSymbolSizes();
    LegendBoxes[0]->update();
    LegendBoxes[1]->update();
    Splitter1->ChangeLanguage();
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
}

void MapForm::ClearNetworkMap() {
    FullRedrawNeeded = true;
    ClearAnnotationOptions();
    for (int32_t i = 1; i <= NodeCount && NodeInfoFlags.InRange(i); ++i) NodeInfoFlags(i) = 0;
    for (int32_t i = 1; i <= LinkCount && LinkInfoFlags.InRange(i); ++i) LinkInfoFlags(i) = 0;
    LegendBoxes[0]->update();
    LegendBoxes[1]->update();
    FullRedrawNeeded = true;
    DrawMap();
}

void MapForm::Clipbutton_Click() {
    // The copy carries the time label of the values: a picture left at another step (a
    // table window followed the time bar) is drawn again first.
    if (AppObject().Status == 2 && DrawnStep != MapValuesStep) DrawMap();
    Map->setCursor(Qt::WaitCursor);
    // The picture as shown, legend boxes included; the magnifier or another window over
    // the map is not part of it.
    QImage image = Map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        DrawTarget t(&image);
        t.SetBackColor(SchemeBack());
        // SetBackColor clears: draw the grabbed picture back before the time stamp.
        t.Painter().drawImage(0, 0, Map->grab().toImage());
        Renderer.RestoreScale(t);
        Renderer.DrawTimeStamp(t);
    }
    ClipboardImage clip;
    clip.width = image.width();
    clip.height = image.height();
    clip.rgba.reserve(std::size_t(clip.width) * std::size_t(clip.height) * 4);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            clip.rgba.insert(clip.rgba.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)), 255});
        }
    Clipboard().SetImage(clip);
    FullRedrawNeeded = true;
    DrawMap();
    ShowArmedPointer();
}

}  // namespace pelmo
